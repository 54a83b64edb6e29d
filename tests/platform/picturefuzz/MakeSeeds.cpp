// Writes the picture fuzzer's seeds: small files of every format and kind the loader reads
// (and a few it refuses), for the fuzzer to start its mutations from.
//   picture_fuzz_seeds <folder>      (the folder is tests/platform/picturefuzz/seeds)

#include "JpegFiles.h"
#include "PictureFiles.h"
#include "TiffFiles.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QString>

#include <cstdio>

namespace {

using namespace vt::test;

// Builds small TIFF, JPEG, BMP, GIF, PNG and Photoshop files in memory and writes each under a
// fixed name into the folder given on the command line. The writers for each group fill in a
// description of a file, have a builder turn it into bytes and pass these to Write. main must set
// the folder before it calls them, as they share it through this global. A file that cannot be
// written is counted and does not stop the rest; the count decides the exit status. Pixel values
// are computed from their positions, with nothing random in them.
QString gFolder;
int gFailures = 0;

void Write(const char* name, const QByteArray& bytes)
{
    QFile f(gFolder + "/" + name);
    // Empty bytes count as a failure before the file is even opened, so a builder that produced
    // nothing is reported instead of leaving an empty seed. A short write counts too.
    if (bytes.isEmpty() || !f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "picture_fuzz_seeds: %s was not written\n", name);
        ++gFailures;
    }
}

unsigned Level(int bits, int c, int x, int y)
{
    // Different factors for column, row and channel keep neighbours and channels apart. Column 1
    // of row 0 in channel 0 gives 37 at 8 bits and 37 % 16 = 5 at 4 bits.
    const unsigned v = unsigned(x) * 37u + unsigned(y) * 101u + unsigned(c) * 59u;
    // For 16 bits the value is spread by 331 first, as in such small pictures v stays in the
    // hundreds and would hardly touch the high byte: 37 becomes 12247.
    return bits == 16 ? v * 331u & 0xFFFFu : v % (1u << bits);
}

TiffSpec Tiff(int w, int h, int bits, int samples, int photometric)
{
    // The lambda takes bits by value because the description keeps it after this call has
    // returned. Two rows a strip split even these pictures into several strips: 5 rows make three,
    // the last with one row.
    return With(TiffOf(w, h, bits, samples, photometric, [bits](int c, int x, int y) { return Level(bits, c, x, y); }),
                [](TiffSpec& s) { s.rowsPerStrip = 2; });
}

void WriteTiffs()
{
    Write("grey8.tif", TiffFile(Tiff(7, 5, 8, 1, PHOTOMETRIC_MINISBLACK)));
    Write("grey16-fill-order-2.tif", TiffFile(With(Tiff(5, 4, 16, 1, PHOTOMETRIC_MINISBLACK), [](TiffSpec& s) {
              s.fillOrder = FILLORDER_LSB2MSB;
          })));
    Write("grey16-signed.tif", TiffFile(With(Tiff(5, 4, 16, 1, PHOTOMETRIC_MINISBLACK), [](TiffSpec& s) {
              s.sampleFormat = SAMPLEFORMAT_INT;
          })));
    Write("rgb16.tif", TiffFile(Tiff(5, 4, 16, 3, PHOTOMETRIC_RGB)));
    Write("rgb16-big-endian-lzw.tif", TiffFile(With(Tiff(5, 4, 16, 3, PHOTOMETRIC_RGB), [](TiffSpec& s) {
              s.bigEndian = true;
              s.compression = COMPRESSION_LZW;
          })));
    Write("rgba16-planes.tif", TiffFile(With(Tiff(5, 4, 16, 4, PHOTOMETRIC_RGB), [](TiffSpec& s) {
              s.planar = true;
              s.extraSamples = {EXTRASAMPLE_UNASSALPHA};
          })));
    Write("rgb8-tiles-deflate.tif", TiffFile(With(Tiff(20, 18, 8, 3, PHOTOMETRIC_RGB), [](TiffSpec& s) {
              // 20 x 18 needs two tiles each way, with those at the right and bottom only partly
              // covered by the picture.
              s.tileWidth = s.tileHeight = 16;
              s.compression = COMPRESSION_ADOBE_DEFLATE;
          })));
    Write("rgb8-packbits.tif", TiffFile(With(Tiff(9, 4, 8, 3, PHOTOMETRIC_RGB), [](TiffSpec& s) {
              s.compression = COMPRESSION_PACKBITS;
          })));
    Write("rgb8-bigtiff.tif", TiffFile(With(Tiff(4, 3, 8, 3, PHOTOMETRIC_RGB), [](TiffSpec& s) { s.bigTiff = true; })));
    Write("palette4.tif", TiffFile(With(Tiff(9, 3, 4, 1, PHOTOMETRIC_PALETTE), [](TiffSpec& s) {
              // Sixteen entries for each of three channels; the largest, 47 * 1361 = 63967, still
              // fits in 16 bits.
              for (int i = 0; i < 3 * 16; ++i) s.colourMap.push_back(uint16_t(i * 1361));
          })));
    Write("bilevel.tif", TiffFile(Tiff(19, 3, 1, 1, PHOTOMETRIC_MINISWHITE)));
    Write("cmyk8.tif", TiffFile(Tiff(4, 3, 8, 4, PHOTOMETRIC_SEPARATED)));
}

QByteArray Jpeg(J_COLOR_SPACE space, int components, bool progressive, int restartRows)
{
    JpegSpec s;
    s.width = 24;
    s.height = 16;
    s.space = space;
    s.components = components;
    s.progressive = progressive;
    s.restartRows = restartRows;
    s.quality = 50;
    // The sum can pass 255 and wraps in the cast, which leaves sharp steps in the picture.
    s.sample = [](int c, int x, int y) { return std::uint8_t(x * 9 + y * 13 + c * 70); };
    return JpegFile(s);
}

void WriteJpegs()
{
    Write("baseline.jpg", Jpeg(JCS_RGB, 3, false, 0));
    Write("progressive.jpg", Jpeg(JCS_RGB, 3, true, 0));
    Write("restarts.jpg", Jpeg(JCS_RGB, 3, false, 1));
    Write("grey.jpg", Jpeg(JCS_GRAYSCALE, 1, false, 0));
    Write("cmyk.jpg", Jpeg(JCS_CMYK, 4, false, 0));
}

QByteArray Rows(int bytesPerRow, int rows)
{
    QByteArray out;
    // The cast keeps the low byte. As 37 is odd, all 256 byte values occur before the sequence
    // repeats.
    for (int i = 0; i < bytesPerRow * rows; ++i) out.append(char(i * 37 + 11));
    return out;
}

void WriteBmps()
{
    const std::vector<QRgb> four = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    // The length is given explicitly because the data holds zero bytes, at which a plain C string
    // would end.
    const QByteArray rle8("\x04\x01\x00\x00\x00\x03\x02\x01\x02\x00\x01\x00\x00\x02\x01\x01\x02\x03\x00\x01", 20);
    // The braces hold header size, width, height, bits per pixel, compression, masks, palette and
    // row bytes. BMP rows are padded to four bytes, so the length passed to Rows is already
    // rounded up: 5 pixels of 3 bytes are 15, stored as 16.
    Write("rgb24.bmp", BmpFile({40, 5, 3, 24, 0, {}, {}, Rows(16, 3)}));
    Write("palette8.bmp", BmpFile({40, 5, 3, 8, 0, {}, four, Rows(8, 3)}));
    Write("palette4-os2-64.bmp", BmpFile({64, 7, 2, 4, 0, {}, four, Rows(4, 2)}));
    Write("palette2.bmp", BmpFile({40, 9, 2, 2, 0, {}, four, Rows(4, 2)}));
    Write("mono.bmp", BmpFile({40, 19, 2, 1, 0, {}, {0xFF000000u, 0xFFFFFFFFu}, Rows(4, 2)}));
    Write("palette8-os2-12-short.bmp", BmpFile({12, 4, 2, 8, 0, {}, {four[0], four[1], four[2]}, Rows(4, 2)}));
    Write("rle8.bmp", BmpFile({40, 4, 3, 8, 1, {}, four, rle8}));
    // The same data under a negative height, which in a BMP means that the top row comes first.
    Write("rle8-top-down.bmp", BmpFile({40, 4, -3, 8, 1, {}, four, rle8}));
    Write("rle4.bmp", BmpFile({40, 5, 2, 4, 2, {}, four, QByteArray("\x05\x12\x00\x00\x00\x03\x31\x20\x00\x01", 10)}));
    Write("rgb565.bmp", BmpFile({40, 3, 2, 16, 3, {0xF800, 0x07E0, 0x001F}, {}, Rows(8, 2)}));
    Write("argb32-v4.bmp", BmpFile({108, 2, 2, 32, 3, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, {}, Rows(8, 2)}));
    Write("rgb32-56.bmp", BmpFile({56, 2, 2, 32, 0, {}, {}, Rows(8, 2)}));
}

void WriteOthers()
{
    GifSpec gif;
    gif.screenWidth = 12;
    gif.screenHeight = 9;
    // The 7 x 6 image at (2, 1) leaves a margin on every side of the 12 x 9 screen.
    gif.left = 2;
    gif.top = 1;
    gif.width = 7;
    gif.height = 6;
    gif.background = 2;
    gif.palette = {0xFF000000u, 0xFFFFFFFFu, 0xFF336699u, 0xFF996633u};
    gif.index = [](int x, int y) { return (x * 3 + y) % 4; };
    Write("small.gif", GifFile(gif));

    QImage image(6, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) image.setPixel(x, y, qRgb(x * 40, y * 60, 200));
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    // The result is not tested here; if nothing was encoded, Write gets empty bytes and counts the
    // failure.
    QImageWriter(&png, "png").write(image);
    Write("small.png", png.data());

    auto psd = [](int mode, int channels, int depth, int compression) {
        PsdSpec s;
        s.width = 6;
        s.height = 4;
        s.mode = mode;
        s.channels = channels;
        s.depth = depth;
        s.compression = compression;
        s.dpi = 300;
        // Depths other than 16 get levels from 0 to 255.
        s.sample = [depth](int c, int x, int y) { return int(Level(depth == 16 ? 16 : 8, c, x, y)); };
        return PsdFile(s);
    };
    Write("rgb8-raw.psd", psd(3, 3, 8, 0));
    Write("grey16-packbits.psd", psd(1, 1, 16, 1));
    // Five channels are one more than CMYK needs.
    Write("cmyk8-packbits.psd", psd(4, 5, 8, 1));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: picture_fuzz_seeds <folder>\n");
        // Status 2 means wrong usage, 1 that at least one seed was not written.
        return 2;
    }
    // The folder has to exist: nothing here creates it, and without it every file fails to open.
    gFolder = QString::fromLocal8Bit(argv[1]);
    WriteTiffs();
    WriteJpegs();
    WriteBmps();
    WriteOthers();
    return gFailures ? 1 : 0;
}
