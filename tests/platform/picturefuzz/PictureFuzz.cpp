// Feeds picture files through the picture loader: an input that starts as a BMP, TIFF,
// JPEG, GIF, PNG or Photoshop file does is loaded as it is (the seed folder holds small files
// of each, for the fuzzer to mutate); any other input describes a file to write (Photoshop,
// Photo CD, TIFF, BMP, GIF or JPEG), which it then damages. Any crash, sanitizer report, or
// failure other than the kit's numbers for a file that cannot be read is a fault.

#include "imaging/Codecs.h"

#include "core/NumberedError.h"

#include "JpegFiles.h"
#include "PictureFiles.h"
#include "TiffFiles.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

// Overwrites a few bytes at places the input chooses, and may cut the file short.
void Damage(FuzzedDataProvider& in, QByteArray& file)
{
    const int edits = in.ConsumeIntegralInRange<int>(0, 8);
    for (int i = 0; i < edits && !file.isEmpty(); ++i) {
        const auto at = in.ConsumeIntegralInRange<qsizetype>(0, file.size() - 1);
        file[at] = char(in.ConsumeIntegral<std::uint8_t>());
    }
    if (in.ConsumeBool() && !file.isEmpty()) file.truncate(in.ConsumeIntegralInRange<qsizetype>(0, file.size()));
}

// A well-formed small Photoshop file whose fields and levels come from the input.
QByteArray Photoshop(FuzzedDataProvider& in)
{
    vt::test::PsdSpec s;
    s.width = in.ConsumeIntegralInRange<int>(1, 48);
    s.height = in.ConsumeIntegralInRange<int>(1, 48);
    s.mode = in.PickValueInArray({1, 3, 4, 0, 2, 7, 8, 9});
    s.channels = in.ConsumeIntegralInRange<int>(1, 6);
    s.depth = in.PickValueInArray({8, 16, 1, 32});
    s.compression = in.ConsumeIntegralInRange<int>(0, 1);
    s.dpi = in.ConsumeIntegralInRange<int>(0, 1200);
    s.composite = in.ConsumeProbability<float>() > 0.05f;
    const std::vector<std::uint8_t> levels = in.ConsumeBytes<std::uint8_t>(64);
    s.sample = [&](int c, int x, int y) {
        if (levels.empty()) return 0;
        const int v = levels[std::size_t(c * 7 + x * 3 + y) % levels.size()];
        return s.depth == 16 ? v * 257 : v;
    };
    QByteArray file = vt::test::PsdFile(s);
    Damage(in, file);
    return file;
}

// A Photo CD pack: a grey pack written once, with its orientation and some of its picture
// bytes from the input. (The pack is large; building it anew for every input would leave
// little time for anything else.)
QByteArray PhotoCd(FuzzedDataProvider& in)
{
    static const QByteArray grey = vt::test::PhotoCdFile([](int x, int y) {
        return std::array<std::uint8_t, 3>{std::uint8_t(x ^ y), 156, 137};
    });
    QByteArray file = grey;
    file[0x0e02] = char(in.ConsumeIntegral<std::uint8_t>());
    const std::vector<std::uint8_t> levels = in.ConsumeBytes<std::uint8_t>(256);
    const auto at = in.ConsumeIntegralInRange<qsizetype>(0x30000, file.size() - 1);
    for (std::size_t i = 0; i < levels.size() && at + qsizetype(i) < file.size(); ++i) file[at + qsizetype(i)] = char(levels[i]);
    Damage(in, file);
    return file;
}

// A small TIFF whose kind, layout and levels come from the input.
QByteArray Tiff(FuzzedDataProvider& in)
{
    vt::test::TiffSpec s;
    s.width = in.ConsumeIntegralInRange<int>(1, 40);
    s.height = in.ConsumeIntegralInRange<int>(1, 40);
    s.bits = in.PickValueInArray({8, 16, 1, 2, 4, 12, 32});
    s.photometric = in.PickValueInArray({PHOTOMETRIC_RGB, PHOTOMETRIC_MINISBLACK, PHOTOMETRIC_MINISWHITE,
                                         PHOTOMETRIC_PALETTE, PHOTOMETRIC_SEPARATED, PHOTOMETRIC_YCBCR});
    s.samples = in.ConsumeIntegralInRange<int>(1, 5);
    s.planar = in.ConsumeBool();
    if (in.ConsumeBool()) s.tileWidth = s.tileHeight = 16;
    else s.rowsPerStrip = in.ConsumeIntegralInRange<int>(0, 8);
    s.compression = in.PickValueInArray({COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE, COMPRESSION_PACKBITS});
    s.bigEndian = in.ConsumeBool();
    if (in.ConsumeBool()) s.extraSamples = {in.PickValueInArray<uint16_t>({0, 1, 2})};
    if (in.ConsumeProbability<float>() < 0.1f) s.sampleFormat = in.PickValueInArray({1, 2, 3});
    if (s.photometric == PHOTOMETRIC_PALETTE && s.bits <= 8) s.colourMap.assign(std::size_t(3) << s.bits, 0x8000);
    const std::vector<std::uint8_t> levels = in.ConsumeBytes<std::uint8_t>(64);
    const unsigned mask = s.bits >= 32 ? 0xFFFFFFFFu : (1u << s.bits) - 1;
    s.sample = [&](int c, int x, int y) {
        if (levels.empty()) return 0u;
        return unsigned(levels[std::size_t(c * 7 + x * 3 + y) % levels.size()]) * 0x01010101u & mask;
    };
    QByteArray file = vt::test::TiffFile(s);
    Damage(in, file);
    return file;
}

// A 24 x 16 colour JPEG.
QByteArray SmallJpeg(bool progressive)
{
    vt::test::JpegSpec s;
    s.width = 24;
    s.height = 16;
    s.progressive = progressive;
    s.sample = [](int c, int x, int y) { return std::uint8_t((x * 3 + c) * 5 + y * 11); };
    return vt::test::JpegFile(s);
}

// A small JPEG written once (baseline or progressive), damaged by the input.
QByteArray Jpeg(FuzzedDataProvider& in)
{
    static const QByteArray written[2] = {SmallJpeg(false), SmallJpeg(true)};
    QByteArray file = written[in.ConsumeBool() ? 1 : 0];
    Damage(in, file);
    return file;
}

// A small BMP whose header, kind and pixel bytes come from the input.
QByteArray Bmp(FuzzedDataProvider& in)
{
    vt::test::BmpSpec s;
    s.header = in.PickValueInArray({12, 16, 28, 32, 40, 52, 56, 64, 108, 124});
    s.width = in.ConsumeIntegralInRange<int>(-2, 40);
    s.height = in.ConsumeIntegralInRange<int>(-40, 40);
    s.bits = in.PickValueInArray({1, 2, 4, 8, 16, 24, 32});
    s.compression = in.ConsumeIntegralInRange<int>(0, 6);
    if (s.compression == 3 || s.compression == 6) s.masks = {0xF800, 0x07E0, 0x001F, 0};
    if (s.bits <= 8) s.palette.assign(std::size_t(in.ConsumeIntegralInRange<int>(0, 1 << s.bits)), 0xFF336699u);
    if (in.ConsumeBool()) s.pixelsAt = in.ConsumeIntegralInRange<long>(0, 2000);
    s.rows = QByteArray::fromStdString(in.ConsumeRandomLengthString(2048));
    QByteArray file = vt::test::BmpFile(s);
    Damage(in, file);
    return file;
}

// A small GIF whose screen, image and indices come from the input.
QByteArray Gif(FuzzedDataProvider& in)
{
    vt::test::GifSpec s;
    s.screenWidth = in.ConsumeIntegralInRange<int>(0, 6000);
    s.screenHeight = in.ConsumeIntegralInRange<int>(0, 6000);
    s.left = in.ConsumeIntegralInRange<int>(0, 40);
    s.top = in.ConsumeIntegralInRange<int>(0, 40);
    s.width = in.ConsumeIntegralInRange<int>(1, 40);
    s.height = in.ConsumeIntegralInRange<int>(1, 40);
    s.background = in.ConsumeIntegralInRange<int>(0, 3);
    s.palette = {0xFF000000u, 0xFFFFFFFFu, 0xFF336699u, 0xFF996633u};
    const std::vector<std::uint8_t> levels = in.ConsumeBytes<std::uint8_t>(64);
    s.index = [&](int x, int y) { return levels.empty() ? 0 : levels[std::size_t(x * 3 + y) % levels.size()] & 3; };
    QByteArray file = vt::test::GifFile(s);
    Damage(in, file);
    return file;
}

// Whether the input starts as a file the loader tells by its first bytes.
bool StartsAsPicture(const std::uint8_t* data, std::size_t size)
{
    static const std::string_view signatures[] = {
        {"BM", 2}, {"II*\0", 4}, {"MM\0*", 4}, {"II+\0", 4}, {"MM\0+", 4}, {"\xFF\xD8\xFF", 3},
        {"GIF87a", 6}, {"GIF89a", 6}, {"\x89PNG\r\n\x1A\n", 8}, {"8BPS", 4}};
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    for (std::string_view signature : signatures)
        if (input.substr(0, signature.size()) == signature) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
        return true;
    }();
    (void)quiet;
    // The loader reads the file from a block of exactly its size (libFuzzer's own for an
    // input taken as it is), so that a read past its end is reported.
    QByteArray file;
    std::vector<char> written;
    if (StartsAsPicture(data, size)) {
        file = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    } else {
        // Photo CD packs are large and slow to decode (about 0.4 s under the sanitizers): one
        // input in 64.
        FuzzedDataProvider in(data, size);
        const int kind = in.ConsumeIntegralInRange<int>(0, 63);
        switch (kind < 63 ? kind % 8 : 8) {
        case 0: file = Bmp(in); break;
        case 1: file = Gif(in); break;
        case 2:
        case 3: file = Tiff(in); break;
        case 4: file = Jpeg(in); break;
        case 8: file = PhotoCd(in); break;
        default: file = Photoshop(in); break;
        }
        written.assign(file.cbegin(), file.cend());
        file = QByteArray::fromRawData(written.data(), qsizetype(written.size()));
    }
    try {
        const imaging::Picture pic = imaging::LoadPictureFromMemory(file);
        if (pic.IsEmpty()) std::abort();
    } catch (const vt::NumberedError& e) {
        switch (e.Number()) {
        case 20001:  // too large
        case 20007:  // damaged
        case 20009:  // not the format
        case 20011:  // no size
        case 20012:  // a kind not read
            break;
        default:
            std::fprintf(stderr, "unexpected error %ld\n", e.Number());
            std::abort();
        }
    }
    return 0;
}
