// Crafted files against the picture readers: rows that never end, headers cut at every
// field, pixel offsets that point back into the file's own headers, counts no picture has,
// scan data with stray bytes, and the layouts that readers get wrong (bits stored lowest
// first, signed samples). Each gives its picture or the kit's number. Every file is loaded
// from a heap block of exactly its own size, so that under AddressSanitizer a read one byte
// past its end is reported.

#include "imaging/Codecs.h"
#include "imaging/KitErrors.h"

#include "JpegFiles.h"
#include "PictureFiles.h"
#include "TestPictures.h"
#include "TiffFiles.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <vector>

using namespace imaging;
using namespace imaging::test;
using vt::test::BmpFile;
using vt::test::BmpSpec;
using vt::test::GifFile;
using vt::test::GifSpec;
using vt::test::TiffFile;
using vt::test::TiffSpec;

namespace {

// Loads `file` from a copy in a heap block of exactly its size.
Picture LoadExact(const QByteArray& file)
{
    const auto block = std::make_unique<char[]>(std::size_t(std::max<qsizetype>(file.size(), 1)));
    std::memcpy(block.get(), file.constData(), std::size_t(file.size()));
    return LoadPictureFromMemory(QByteArray::fromRawData(block.get(), file.size()));
}

long ErrorLoading(const QByteArray& file)
{
    return ErrorOf([&] { LoadExact(file); });
}

const QRgb kRed = qRgb(255, 0, 0), kGreen = qRgb(0, 255, 0), kBlue = qRgb(0, 0, 255);

// The colour of every pixel, row by row, top row first.
std::vector<QRgb> Pixels(const Picture& pic)
{
    std::vector<QRgb> out;
    for (int y = 0; y < pic.Height(); ++y)
        for (int x = 0; x < pic.Width(); ++x) out.push_back(pic.Image().pixel(x, y) | 0xFF000000u);
    return out;
}

QByteArray Repeated(const QByteArray& unit, qsizetype times)
{
    QByteArray out;
    out.reserve(unit.size() * times);
    for (qsizetype i = 0; i < times; ++i) out += unit;
    return out;
}

// ---- BMP ----

TEST(CraftedPictures, RunLengthRowsRunningPastTheEdgeEndThere)
{
    const std::vector<QRgb> palette = {kRed, kGreen, kBlue};
    const QByteArray end("\x00\x01", 2);
    // 8.5 million runs of 255 pixels: the column would pass 2^31 long before the data end.
    const qsizetype endless = 8'500'000;
    struct Case {
        const char* name;
        BmpSpec spec;
        std::vector<QRgb> pixels;  // top row first; empty: refused with `number`
        long number;
    };
    const Case cases[] = {
        {"RLE8, 1 x 1, one row of 2 billion pixels", {40, 1, 1, 8, 1, {}, palette, Repeated(QByteArray("\xFF\x01", 2), endless) + end},
         {kGreen}, 0},
        {"RLE4, 1 x 1, one row of 2 billion pixels", {40, 1, 1, 4, 2, {}, palette, Repeated(QByteArray("\xFF\x12", 2), endless) + end},
         {kGreen}, 0},
        {"RLE8, the endless row without an end", {40, 1, 1, 8, 1, {}, palette, Repeated(QByteArray("\xFF\x01", 2), 1000)}, {},
         kerr::FileRead},
        // Bottom row: a run of 255 1s, 5 indices as they are, a move 200 to the right, a run
        // past the edge; top row: two 2s. Only what lies inside the picture is drawn.
        {"RLE8, runs and moves past the edge, then the next row",
         {40, 3, 2, 8, 1, {}, palette,
          QByteArray("\xFF\x01\x00\x05\x02\x02\x02\x02\x02\x00\x00\x02\xC8\x00\x07\x02\x00\x00\x02\x02\x00\x01", 22)},
         {kBlue, kBlue, kRed, kGreen, kGreen, kGreen}, 0},
        {"RLE4, runs and moves past the edge, then the next row",
         {40, 3, 2, 4, 2, {}, palette,
          QByteArray("\xFF\x11\x00\x05\x22\x22\x20\x00\x00\x02\xC8\x00\x07\x22\x00\x00\x02\x22\x00\x01", 20)},
         {kBlue, kBlue, kRed, kGreen, kGreen, kGreen}, 0},
        // Top row first: the first stored row is the top one, and a move goes on down.
        {"RLE8, top-down, a move to the next row", {40, 2, -3, 8, 1, {}, palette,
          QByteArray("\x02\x01\x00\x00\x00\x02\x01\x01\x01\x02\x00\x01", 12)},
         {kGreen, kGreen, kRed, kRed, kRed, kBlue}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray file = BmpFile(c.spec);
        if (c.pixels.empty()) {
            EXPECT_EQ(ErrorLoading(file), c.number);
            continue;
        }
        const Picture pic = LoadExact(file);
        EXPECT_EQ(Pixels(pic), c.pixels);
    }
}

TEST(CraftedPictures, BmpHeadersOfEveryLengthCutAtEveryByte)
{
    // 2 x 2 pixels of 24 bits, bottom row first, each row padded to 8 bytes.
    const QByteArray rows("\x00\x00\xFF\x00\xFF\x00\x00\x00" "\xFF\x00\x00\x00\x00\x00\x00\x00", 16);
    for (int header : {12, 16, 28, 29, 30, 31, 40, 52, 56, 64}) {
        SCOPED_TRACE(header);
        const BmpSpec spec{header, 2, 2, 24, 0, {}, {}, rows};
        const QByteArray file = BmpFile(spec);
        const Picture pic = LoadExact(file);
        EXPECT_EQ(Pixels(pic), (std::vector<QRgb>{kBlue, qRgb(0, 0, 0), kRed, kGreen}));
        // The resolution fields are read only where the header holds them.
        EXPECT_EQ(pic.ResolutionX(), header >= 28 ? 72 : kDefaultDpi);
        EXPECT_EQ(pic.ResolutionY(), header >= 32 ? 72 : kDefaultDpi);
        for (qsizetype cut = 2; cut < file.size(); ++cut)
            ASSERT_EQ(ErrorLoading(file.left(cut)), kerr::FileRead) << "cut after " << cut << " bytes";
    }
}

TEST(CraftedPictures, BmpPixelOffsetInsideTheHeadersIsNotBelieved)
{
    std::vector<QRgb> full(256, qRgb(9, 9, 9));
    full[1] = kGreen;
    full[2] = kBlue;
    const QByteArray indices = QByteArray("\x02\x01\x00\x00", 4);
    struct Case {
        const char* name;
        BmpSpec spec;
        std::vector<QRgb> pixels;
    };
    const Case cases[] = {
        {"8 bits, 256 colours, offset into the palette", {40, 2, 1, 8, 0, {}, full, indices, 72, 14 + 40 + 64}, {kBlue, kGreen}},
        {"8 bits, 3 colours used, offset into the palette", {40, 2, 1, 8, 0, {}, {kRed, kGreen, kBlue}, indices, 72, 14 + 40 + 4},
         {kBlue, kGreen}},
        {"24 bits, offset into the header", {40, 1, 1, 24, 0, {}, {}, QByteArray("\x00\xFF\x00\x00", 4), 72, 30}, {kGreen}},
        {"OS/2 1.x, 256 colours, offset into the header", {12, 2, 1, 8, 0, {}, full, indices, 72, 20}, {kBlue, kGreen}},
        // A header that cannot say how long its palette is: the pixels start where it ends.
        {"OS/2 1.x, 3 colours", {12, 2, 1, 8, 0, {}, {kRed, kGreen, kBlue}, indices}, {kBlue, kGreen}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Pixels(LoadExact(BmpFile(c.spec))), c.pixels);
    }
}

// A header that says all 256 colours (0 used) over a palette of three, the pixels right after
// it: the file ends before a whole palette and the pixels could, so the offset is believed.
TEST(CraftedPictures, BmpPaletteShorterThanItsHeaderSaysEndsAtThePixels)
{
    QByteArray file = BmpFile({40, 2, 1, 8, 0, {}, {kRed, kGreen, kBlue}, QByteArray("\x02\x01\x00\x00", 4)});
    for (int i = 0; i < 4; ++i) file[46 + i] = 0;
    EXPECT_EQ(Pixels(LoadExact(file)), (std::vector<QRgb>{kBlue, kGreen}));
}

// The last palette entry whose three colour bytes lie before the pixel offset is kept, though
// the offset covers its unused fourth byte. An offset at the palette's start leaves no palette
// at all and is not believed: the pixels follow the palette the header states, and when they
// are one byte short the file is refused, as every file whose pixel data are cut short.
TEST(CraftedPictures, BmpPaletteKeepsEveryEntryWhoseColoursLieBeforeThePixels)
{
    // 8 x 1 at one bit: four red pixels, then four green; the pixels start on the fourth byte of
    // the red entry.
    QByteArray overlapping = BmpFile({40, 8, 1, 1, 0, {}, {kGreen, kRed}, QByteArray("\xF0\x00\x00\x00", 4), 72, 14 + 40 + 7});
    overlapping.remove(14 + 40 + 7, 1);
    EXPECT_EQ(Pixels(LoadExact(overlapping)), (std::vector<QRgb>{kRed, kRed, kRed, kRed, kGreen, kGreen, kGreen, kGreen}));

    // 127 x 64 at 8 bits, 252 colours, the pixel offset at the palette's start.
    std::vector<QRgb> colours;
    for (int i = 0; i < 252; ++i) colours.push_back(qRgb(i, 255 - i, i / 2));
    QByteArray rows;
    for (int stored = 0; stored < 64; ++stored)
        for (int x = 0; x < 128; ++x) rows.append(char((x + stored) % 252));
    const BmpSpec whole{40, 127, 64, 8, 0, {}, colours, rows, 72, 14 + 40};
    const Picture pic = LoadExact(BmpFile(whole));
    for (int y : {0, 63})
        for (int x : {0, 126}) EXPECT_EQ(pic.Image().pixel(x, y) | 0xFF000000u, colours[std::size_t((x + 63 - y) % 252)]);
    BmpSpec cut = whole;
    cut.rows.chop(1);
    EXPECT_EQ(ErrorLoading(BmpFile(cut)), kerr::FileRead);
}

// ---- TIFF ----

// Sets the value of a one-value tag of a little-endian classic TIFF's first directory.
void SetTag(QByteArray& tiff, quint16 tag, quint32 value)
{
    auto u16 = [&](qsizetype i) { return quint16(uchar(tiff[i]) | uchar(tiff[i + 1]) << 8); };
    auto u32 = [&](qsizetype i) { return quint32(u16(i)) | quint32(u16(i + 2)) << 16; };
    const qsizetype dir = u32(4);
    for (int e = 0; e < u16(dir); ++e) {
        const qsizetype at = dir + 2 + 12 * e;
        if (u16(at) != tag) continue;
        ASSERT_EQ(u32(at + 4), 1u);
        for (int i = 0; i < 4; ++i) tiff[at + 8 + i] = char(u16(at + 2) == 3 && i >= 2 ? 0 : (value >> (8 * i)) & 0xFF);
        return;
    }
    FAIL() << "no tag " << tag;
}

// One strip of grey (the first of `samples`).
TiffSpec Grey(int w, int h, int bits, int samples = 1)
{
    return vt::test::With(vt::test::TiffOf(w, h, bits, samples, PHOTOMETRIC_MINISBLACK,
                                           [](int c, int x, int y) { return unsigned(c * 40 + x * 3 + y * 7) & 0xFF; }),
                          [h](TiffSpec& s) { s.rowsPerStrip = h; });
}

TEST(CraftedPictures, TiffHeadersNoPictureHasAreRefused)
{
    // What the header claims of the strips, with pixels left out: the file is a few hundred
    // bytes whatever it claims.
    auto claimed = [](TiffSpec s) {
        s.writePixels = false;
        s.compression = COMPRESSION_LZW;
        return TiffFile(s);
    };
    QByteArray stripPastTheEnd = TiffFile(Grey(300, 200, 8));
    SetTag(stripPastTheEnd, TIFFTAG_STRIPOFFSETS, quint32(stripPastTheEnd.size() - 1000));
    struct Case {
        const char* name;
        QByteArray file;
        long number;
    };
    const Case cases[] = {
        {"255 samples per pixel, 1600 x 1600", claimed(Grey(1600, 1600, 8, 255)), kerr::UnsupportedSubtype},
        {"57 samples per pixel", claimed(Grey(16, 16, 8, 57)), kerr::UnsupportedSubtype},
        {"an uncompressed strip running past the end of the file", stripPastTheEnd, kerr::FileRead},
        {"an uncompressed strip running past the end, bits lowest first", [] {
             TiffSpec s = Grey(300, 200, 16);
             s.fillOrder = FILLORDER_LSB2MSB;
             QByteArray f = TiffFile(s);
             SetTag(f, TIFFTAG_STRIPOFFSETS, quint32(f.size() - 1000));
             return f;
         }(),
         kerr::FileRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.file.isEmpty());
        EXPECT_EQ(ErrorLoading(c.file), c.number);
    }
    // 56 samples, the most read: the grey of the first.
    const TiffSpec most = Grey(5, 3, 8, 56);
    const Picture pic = LoadExact(TiffFile(most));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(GreyAt(pic, x, y), int(most.sample(0, x, y))) << x << "," << y;
}

TEST(CraftedPictures, SignedSixteenBitTiffReadsNegativesAsBlack)
{
    const int levels[] = {-32768, -1, 0, 1000, 16384, 32767};
    // Non-negative values as unsigned 16-bit levels are: v * 255 / 65535, rounded.
    auto expected = [](int v) { return v <= 0 ? 0 : int(std::lround(v * 255.0 / 65535.0)); };
    TiffSpec grey = Grey(6, 2, 16);
    grey.sampleFormat = SAMPLEFORMAT_INT;
    grey.sample = [&](int, int x, int y) { return unsigned(quint16(qint16(levels[(x + y) % 6]))); };
    TiffSpec rgb = grey;
    rgb.samples = 3;
    rgb.photometric = PHOTOMETRIC_RGB;
    rgb.sample = [&](int c, int x, int y) { return unsigned(quint16(qint16(levels[(x + y + 2 * c) % 6]))); };
    struct Case {
        const char* name;
        TiffSpec spec;
    };
    auto with = [](TiffSpec s, bool bigEndian, int compression) {
        s.bigEndian = bigEndian;
        s.compression = compression;
        return s;
    };
    const Case cases[] = {
        {"grey, straight from the file", grey},
        {"grey, big-endian, LZW", with(grey, true, COMPRESSION_LZW)},
        {"RGB, straight from the file", rgb},
        {"RGB, big-endian", with(rgb, true, COMPRESSION_NONE)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture pic = LoadExact(TiffFile(c.spec));
        const bool colour = c.spec.samples == 3;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 6; ++x) {
                const QRgb p = pic.Image().pixel(x, y);
                auto want = [&](int ch) { return expected(levels[(x + y + (colour ? 2 * ch : 0)) % 6]); };
                EXPECT_EQ(qRed(p), want(0)) << x << "," << y;
                EXPECT_EQ(qGreen(p), want(colour ? 1 : 0)) << x << "," << y;
                EXPECT_EQ(qBlue(p), want(colour ? 2 : 0)) << x << "," << y;
            }
    }
}

// A fax strip that ends before its last row: libtiff decodes the rows it holds and reports
// the strip whole. The rows it left are white on every load, whatever the memory held before
// (fresh memory, or the rows of the strip before).
TEST(CraftedPictures, FaxStripThatEndsEarlyLeavesItsLastRowsWhite)
{
    struct Case {
        const char* name;
        int rowsPerStrip;
        int written;  // rows the file holds, all black
    };
    const Case cases[] = {
        {"one strip, 20 of its 64 rows", 64, 20},
        {"two strips, the second with 8 of its 32 rows", 32, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TiffSpec s = vt::test::TiffOf(64, 64, 1, 1, PHOTOMETRIC_MINISWHITE, [](int, int, int) { return 1u; });
        s.compression = COMPRESSION_CCITTFAX4;
        s.rowsPerStrip = c.rowsPerStrip;
        s.writtenRows = c.written;
        const QByteArray file = TiffFile(s);
        ASSERT_FALSE(file.isEmpty());
        for (int fill : {0x0F, 0xF0}) {
            // Memory the loader allocates holds the complement of `fill` until it is written.
            mallopt(M_PERTURB, fill);
            const Picture pic = LoadExact(file);
            mallopt(M_PERTURB, 0);
            std::vector<int> wrongRows;
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                    if (GreyAt(pic, x, y) != (y < c.written ? 0 : 255)) {
                        wrongRows.push_back(y);
                        break;
                    }
            EXPECT_EQ(wrongRows, std::vector<int>()) << "fill " << fill;
        }
    }
}

// ---- JPEG ----

// Offsets of the restart markers in a JPEG's scan data.
std::vector<qsizetype> RestartMarkers(const QByteArray& j)
{
    std::vector<qsizetype> at;
    const qsizetype scan = j.indexOf(QByteArray("\xFF\xDA", 2));
    for (qsizetype i = scan + 2; i + 1 < j.size(); ++i)
        if (uchar(j[i]) == 0xFF && uchar(j[i + 1]) >= 0xD0 && uchar(j[i + 1]) <= 0xD7) at.push_back(i);
    return at;
}

TEST(CraftedPictures, JpegWithStrayBytesInItsScanOpensUnlessItsDataStopEarly)
{
    vt::test::JpegSpec spec;
    spec.width = 64;
    spec.height = 48;
    spec.restartRows = 1;
    spec.sample = [](int c, int x, int y) { return std::uint8_t(x * 3 + y * 5 * c + (x ^ y) * (c + 1)); };
    const QByteArray plain = vt::test::JpegFile(spec);
    const std::vector<qsizetype> restarts = RestartMarkers(plain);
    ASSERT_EQ(restarts.size(), 2u);
    const Picture reference = LoadExact(plain);
    auto inserted = [&](const QByteArray& bytes) { return QByteArray(plain).insert(restarts[0], bytes); };
    QByteArray withoutFirstRestart = plain;
    withoutFirstRestart.remove(restarts[0], 2);
    QByteArray shortInterval = plain;
    shortInterval.remove(restarts[0] - 20, 20);
    QByteArray renumbered = plain;
    renumbered[restarts[0] + 1] = char(0xD3);
    struct Case {
        const char* name;
        QByteArray file;
        long number;  // 0: the picture without the damage
    };
    const Case cases[] = {
        {"5 bytes before a restart marker", inserted(QByteArray("\x11\x22\x33\x44\x55", 5)), 0},
        // The stray bytes hold a marker of their own: libjpeg resynchronises at the restart.
        {"16 bytes with a stray marker before a restart marker",
         inserted(QByteArray("\x11\x22\x33\x44\x55\x66\x77\x88\x99\xAA\xBB\xCC\xDD\xEE\xFF\x10", 16)), 0},
        {"a restart marker numbered out of turn", renumbered, 0},
        {"a restart marker missing", withoutFirstRestart, kerr::FileRead},
        {"an interval 20 bytes short", shortInterval, kerr::FileRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.number) {
            EXPECT_EQ(ErrorLoading(c.file), c.number);
            continue;
        }
        const Picture pic = LoadExact(c.file);
        EXPECT_EQ(pic.Image(), reference.Image());
    }
}

// ---- GIF ----

TEST(CraftedPictures, GifScreenBeyondTheSizeLimitIsRefusedAndOneWithinItIsRead)
{
    auto gif = [](int screenW, int screenH, int imageW, int imageH) {
        GifSpec s;
        s.screenWidth = screenW;
        s.screenHeight = screenH;
        s.background = 2;
        s.left = 1;
        s.top = 1;
        s.width = imageW;
        s.height = imageH;
        s.palette = {kRed, kGreen, kBlue, qRgb(255, 255, 255)};
        s.index = [](int x, int y) { return (x + y) % 2; };
        return s;
    };
    const QByteArray huge = GifFile(gif(65535, 65535, 1, 1));
    const qsizetype descriptor = huge.indexOf(',', 13 + 12);
    ASSERT_GT(descriptor, 0);
    const QByteArray small = GifFile(gif(40, 30, 2, 1));
    struct Case {
        const char* name;
        QByteArray file;
        long number;
    };
    const Case cases[] = {
        {"65535 x 65535 screen, one pixel of data", huge, kerr::NoMemory},
        {"ends before its first image", huge.left(descriptor), kerr::FileRead},
        {"ends after its first image's code size", huge.left(descriptor + 11), kerr::FileRead},
        // Two bytes short: the image's data lack their last byte and their end.
        {"ends inside its first image's data", small.left(small.size() - 3), kerr::FileRead},
        {"LZW codes of 13 bits", QByteArray(huge).replace(descriptor + 10, 1, "\x0D"), kerr::FileRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ErrorLoading(c.file), c.number);
    }
    // A screen within the limit is read whatever its image: one pixel on 4097 x 4096.
    const Picture large = LoadExact(GifFile(gif(4097, 4096, 1, 1)));
    EXPECT_EQ(large.Width(), 4097);
    EXPECT_EQ(large.Height(), 4096);
    EXPECT_EQ(large.Image().pixel(1, 1) | 0xFF000000u, kRed);
    EXPECT_EQ(large.Image().pixel(4096, 4095) | 0xFF000000u, kBlue);
    // A small image on a larger screen: the rest is the background.
    const Picture pic = LoadExact(small);
    EXPECT_EQ(pic.Width(), 40);
    EXPECT_EQ(pic.Height(), 30);
    EXPECT_EQ(pic.Image().pixel(0, 0) | 0xFF000000u, kBlue);
    EXPECT_EQ(pic.Image().pixel(1, 1) | 0xFF000000u, kRed);
    EXPECT_EQ(pic.Image().pixel(2, 1) | 0xFF000000u, kGreen);
    EXPECT_EQ(pic.Image().pixel(39, 29) | 0xFF000000u, kBlue);
}

// ---- the fuzzer's seeds ----

TEST(CraftedPictures, EveryFuzzerSeedIsAPictureTheLoaderReads)
{
    // The picture fuzzer starts its mutations from these: each must load, or the fuzzer
    // would start from the loader's refusals.
    const QDir seeds(qEnvironmentVariable("VT_SOURCE_DIR") + QStringLiteral("/tests/platform/picturefuzz/seeds"));
    const QStringList names = seeds.entryList(QDir::Files);
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(LoadPicture(seeds.filePath(name)).IsEmpty());
    }
}

}  // namespace
