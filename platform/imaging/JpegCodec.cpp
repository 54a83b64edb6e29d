#include "imaging/JpegCodec.h"

#include "imaging/CodecParts.h"
#include "imaging/Codecs.h"
#include "imaging/KitErrors.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

namespace imaging {

namespace {

// libjpeg reports fatal errors through error_exit and warnings through emit_message; both
// jump back to the decoder's frame with the kit's number for what happened.
struct JpegErrors {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    long number = 0;
};

long NumberOfError(int code)
{
    switch (code) {
    case JERR_OUT_OF_MEMORY:
    case JERR_NO_BACKING_STORE:
    case JERR_IMAGE_TOO_BIG:
    case JERR_WIDTH_OVERFLOW: return kerr::NoMemory;
    case JERR_BAD_PRECISION:       // 12-bit samples
    case JERR_SOF_UNSUPPORTED:     // lossless, hierarchical
    case JERR_NOT_COMPILED:
    case JERR_ARITH_NOTIMPL:
    case JERR_CONVERSION_NOTIMPL:
    case JERR_NOTIMPL:
    case JERR_COMPONENT_COUNT:
    case JERR_EMPTY_IMAGE:         // the height given by a DNL marker
        return kerr::UnsupportedSubtype;
    case JERR_NO_SOI: return kerr::InvalidFormat;
    default: return kerr::FileRead;
    }
}

void ErrorExit(j_common_ptr cinfo)
{
    auto* e = reinterpret_cast<JpegErrors*>(cinfo->err);
    e->number = NumberOfError(e->mgr.msg_code);
    std::longjmp(e->jump, 1);
}

// Scan data that stop early make a damaged picture: libjpeg would go on and fill the rest
// with grey. Its other warnings (stray bytes before a marker, as editors and cameras write
// them; a restart marker out of turn, which libjpeg resynchronises at) are no error: when
// they cost data, the data then run short of the last row, and that is the warning above.
void Message(j_common_ptr cinfo, int level)
{
    auto* e = reinterpret_cast<JpegErrors*>(cinfo->err);
    if (level >= 0) return;
    const int code = e->mgr.msg_code;
    if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER) {
        e->number = kerr::FileRead;
        std::longjmp(e->jump, 1);
    }
}

struct Decoded {
    QImage image;
    int dpiX = 0;
    int dpiY = 0;
};

// Bytes of the coefficient buffers libjpeg keeps for the whole picture when it must see
// every scan before it can give out a row (progressive and multi-scan files).
qint64 CoefficientBytes(const jpeg_decompress_struct& cinfo)
{
    if (!cinfo.progressive_mode && cinfo.comps_in_scan >= cinfo.num_components) return 0;
    auto roundUp = [](qint64 v, qint64 m) { return m > 0 ? (v + m - 1) / m * m : v; };
    qint64 bytes = 0;
    for (int ci = 0; ci < cinfo.num_components; ++ci) {
        const jpeg_component_info& c = cinfo.comp_info[ci];
        bytes += roundUp(c.width_in_blocks, c.h_samp_factor) * roundUp(c.height_in_blocks, c.v_samp_factor) *
                 qint64(sizeof(JBLOCK));
    }
    return bytes;
}

// Turns a row of C, M, Y, K bytes into colour in place. Adobe's files store the inks
// inverted (255 = no ink).
void CmykToRgb(uchar* row, int width, bool inverted)
{
    auto* out = reinterpret_cast<QRgb*>(row);
    for (int x = 0; x < width; ++x) {
        const uchar* p = row + 4 * x;
        unsigned c = p[0], m = p[1], y = p[2], k = p[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        out[x] = 0xFF000000u | InkToLevel(c, k) << 16 | InkToLevel(m, k) << 8 | InkToLevel(y, k);
    }
}

// The libjpeg work. Only trivially destructible objects live in this frame, since libjpeg's
// failures jump back into it; the picture is owned by the caller. Returns the kit's number
// of the failure, 0 on success.
long RunDecoder(const QByteArray& data, JpegErrors& err, Decoded& out, QImage* reuse)
{
    jpeg_decompress_struct cinfo;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = ErrorExit;
    err.mgr.emit_message = Message;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return err.number ? err.number : kerr::FileRead;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.constData()), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&cinfo, TRUE);

    long failure = 0;
    const bool grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    jpeg_calc_output_dimensions(&cinfo);
    const qint64 w = cinfo.output_width, h = cinfo.output_height;
    if (w < 1 || h < 1) {
        failure = kerr::InvalidSize;
    } else if (w > kMaxPictureBytes / 4 / h) {
        failure = kerr::NoMemory;
    } else {
        const qint64 rowBytes = grey ? (w + 3) / 4 * 4 : w * 4;
        const qint64 pictureBytes = rowBytes * h;
        if (pictureBytes + CoefficientBytes(cinfo) > kMaxPictureBytes) failure = kerr::NoMemory;
        else cinfo.mem->max_memory_to_use = long(kMaxPictureBytes - pictureBytes);
    }
    if (!failure) {
        jpeg_start_decompress(&cinfo);
        const QSize size(int(cinfo.output_width), int(cinfo.output_height));
        const QImage::Format format = grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32;
        if (reuse && reuse->isDetached() && reuse->size() == size && reuse->format() == format)
            out.image.swap(*reuse);
        else
            out.image = AllocateImage(size.width(), size.height(), format);
        if (out.image.isNull()) {
            failure = kerr::NoMemory;
        } else {
            while (cinfo.output_scanline < cinfo.output_height) {
                JSAMPROW row = out.image.scanLine(int(cinfo.output_scanline));
                jpeg_read_scanlines(&cinfo, &row, 1);
                if (cmyk) CmykToRgb(row, size.width(), cinfo.saw_Adobe_marker);
            }
            // A progressive file must have brought every component's first scan.
            if (cinfo.progressive_mode && cinfo.coef_bits) {
                for (int ci = 0; ci < cinfo.num_components; ++ci)
                    if (cinfo.coef_bits[ci][0] < 0) failure = kerr::FileRead;
            }
            jpeg_finish_decompress(&cinfo);
            if (cinfo.density_unit == 1) {
                out.dpiX = cinfo.X_density;
                out.dpiY = cinfo.Y_density;
            } else if (cinfo.density_unit == 2) {
                out.dpiX = int(std::lround(cinfo.X_density * 2.54));
                out.dpiY = int(std::lround(cinfo.Y_density * 2.54));
            }
        }
    }
    jpeg_destroy_decompress(&cinfo);
    return failure;
}

}  // namespace

bool IsJpeg(const QByteArray& data)
{
    return data.size() >= 3 && std::memcmp(data.constData(), "\xFF\xD8\xFF", 3) == 0;
}

Picture DecodeJpeg(const QByteArray& data, QImage* reuse)
{
    JpegErrors err;
    Decoded out;
    if (const long failure = RunDecoder(data, err, out, reuse)) RaiseKitError(failure);
    Picture pic(std::move(out.image));
    pic.SetResolution(out.dpiX, out.dpiY);
    return pic;
}

}  // namespace imaging
