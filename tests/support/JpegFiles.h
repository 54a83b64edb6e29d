#pragma once
// JPEG files written with libjpeg into memory, for the loader's tests and its fuzz target:
// any colour space libjpeg writes (CMYK included, with Adobe's marker and the inks stored as
// given), baseline or progressive. Whoever includes this links libjpeg.

#include <QByteArray>

#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

namespace vt::test {

struct JpegSpec {
    int width = 1;
    int height = 1;
    int components = 3;
    J_COLOR_SPACE space = JCS_RGB;
    bool progressive = false;
    int quality = 90;
    int restartRows = 0;  // a restart marker after every this many rows of blocks (0: none)
    // The stored value of component c at (x, y).
    std::function<std::uint8_t(int c, int x, int y)> sample = [](int, int, int) { return std::uint8_t(0); };
};

inline QByteArray JpegFile(const JpegSpec& s)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = JDIMENSION(s.width);
    cinfo.image_height = JDIMENSION(s.height);
    cinfo.input_components = s.components;
    cinfo.in_color_space = s.space;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, s.quality, TRUE);
    if (s.progressive) jpeg_simple_progression(&cinfo);
    cinfo.restart_in_rows = s.restartRows;
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<std::uint8_t> row(std::size_t(s.width) * std::size_t(s.components));
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = int(cinfo.next_scanline);
        for (int x = 0; x < s.width; ++x)
            for (int c = 0; c < s.components; ++c) row[std::size_t(x * s.components + c)] = s.sample(c, x, y);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    std::free(out);
    return bytes;
}

}  // namespace vt::test
