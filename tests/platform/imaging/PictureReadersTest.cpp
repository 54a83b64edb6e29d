// The picture readers on small files made here: TIFF written with libtiff in every layout
// scanners and raw converters use, BMP headers of every version, JPEG files as editors pad
// them and as they arrive damaged, and the kit's numbers for files that cannot be read.

#include "imaging/Codecs.h"
#include "imaging/KitErrors.h"

#include "JpegFiles.h"
#include "PictureFiles.h"
#include "TestPictures.h"
#include "TiffFiles.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace imaging;
using namespace imaging::test;
using vt::test::BmpFile;
using vt::test::BmpSpec;
using vt::test::TiffFile;
using vt::test::TiffSpec;
using vt::test::With;
using vt::test::detail::Le;

namespace {

// ---- TIFF ----

// Sample values spread over the whole range of `bits`, different for every sample.
unsigned Spread(int bits, int c, int x, int y)
{
    // The sum wraps in 32 bits, which is harmless here. At 16 bits the upper half of the product
    // is taken; below that the remainder is, so x = 1, y = 0, c = 0 gives 7919 % 256 = 239 at 8
    // bits and 15 at 4 bits. The depth has to stay under 32 for the shift to be defined; the
    // floating-point case sets its own sample function.
    const unsigned v = unsigned(x) * 7919u + unsigned(y) * 104729u + unsigned(c) * 15485863u;
    return bits == 16 ? (v * 2654435761u) >> 16 : v % (1u << bits);
}

// A stored level as 8 bits: the nearest level, computed apart from the reader.
int Expected8(unsigned v, int bits)
{
    // At 16 bits 32768 becomes 127.502 and so 128; at 4 bits 8 becomes exactly 136. No tested
    // depth gives an exact half: the 16-bit divisor is 257, which is odd, and the smaller depths
    // divide evenly. The rounding mode for ties therefore has no effect.
    return int(std::nearbyint(double(v) * 255.0 / double((1u << bits) - 1)));
}

struct TiffCase {
    const char* name;
    TiffSpec spec;
    // The depth expected after loading, not the one in the file: 16-bit RGB comes back as 24, with
    // alpha as 32, grey and palette pictures as 8, and only one-bit files keep their depth.
    int loadedBits;
};

TiffSpec Spec(int w, int h, int bits, int samples, int photometric)
{
    // The depth is captured by value, so changing bits in the spec afterwards would leave the old
    // sample range in place. The same function is asked again by ExpectStoredPixels, so it must
    // give the same answer for the same position.
    return vt::test::TiffOf(w, h, bits, samples, photometric, [bits](int c, int x, int y) { return Spread(bits, c, x, y); });
}

// Every pixel of the loaded picture against the levels the spec stored.
void ExpectStoredPixels(const TiffSpec& s, const Picture& pic)
{
    // A wrong size ends only this helper, before pixel() could be asked for a position outside the
    // picture; the calling loop goes on with its next case.
    ASSERT_EQ(pic.Width(), s.width);
    ASSERT_EQ(pic.Height(), s.height);
    // Alpha is expected only where the spec declares an extra sample. A fourth sample that is left
    // undeclared would be compared here as if the picture were opaque.
    const bool alpha = !s.extraSamples.empty();
    int wrong = 0;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            const QRgb got = pic.Image().pixel(x, y);
            int r = 0, g = 0, b = 0, a = 255;
            if (s.photometric == PHOTOMETRIC_RGB) {
                r = Expected8(s.sample(0, x, y), s.bits);
                g = Expected8(s.sample(1, x, y), s.bits);
                b = Expected8(s.sample(2, x, y), s.bits);
                if (alpha) a = Expected8(s.sample(3, x, y), s.bits);
            } else if (s.photometric == PHOTOMETRIC_PALETTE) {
                // The map holds all reds, then all greens, then all blues. With 4 bits it has 48
                // entries and n is 16, so index 5 reads entries 5, 21 and 37. The entries are
                // 16-bit levels whatever the depth of the index.
                const std::size_t n = s.colourMap.size() / 3, i = s.sample(0, x, y);
                r = Expected8(s.colourMap[i], 16);
                g = Expected8(s.colourMap[n + i], 16);
                b = Expected8(s.colourMap[2 * n + i], 16);
            } else {
                r = g = b = Expected8(s.sample(0, x, y), s.bits);
                // The level is turned round after scaling, so a stored 0 becomes 255. The file
                // keeps the raw sample; only the expectation is inverted.
                if (s.photometric == PHOTOMETRIC_MINISWHITE) r = g = b = 255 - r;
                if (alpha) a = Expected8(s.sample(1, x, y), s.bits);
            }
            const QRgb want = qRgba(r, g, b, a);
            // The counter moves only on a mismatch, because && skips it otherwise. Five pixels are
            // described at most, while the total still reaches the check after the loop.
            if (got != want && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got << " instead of " << want;
        }
    EXPECT_EQ(wrong, 0);
}

// Makes three runs of 2^bits entries, in the plane order TIFF uses. The factor 40503 is odd, so no
// value repeats within a run, and the step of 21011 between runs sets the channels apart: entry 0
// is 0 in red and 21011 in green. A reader that mixed up indexes or planes would show wrong
// colours.
std::vector<uint16_t> ColourMap(int bits)
{
    std::vector<uint16_t> map;
    const int n = 1 << bits;
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < n; ++i) map.push_back(uint16_t((unsigned(i) * 40503u + unsigned(c) * 21011u) & 0xFFFFu));
    return map;
}

TEST(PictureReaders, TiffLayoutsLoadTheStoredLevels)
{
    // A width of 19 leaves rows that end inside a byte at low depths: 19 one-bit samples fill two
    // bytes and three bits, 19 four-bit samples nine and a half bytes. A reader that ignored the
    // row padding would shift the following rows.
    const TiffSpec rgb16 = Spec(19, 7, 16, 3, PHOTOMETRIC_RGB);
    const TiffSpec rgba16 = With(Spec(19, 7, 16, 4, PHOTOMETRIC_RGB), [](TiffSpec& s) {
        s.extraSamples = {EXTRASAMPLE_UNASSALPHA};
    });
    const TiffSpec rgb8 = Spec(37, 21, 8, 3, PHOTOMETRIC_RGB);
    // TIFF wants tile sides in multiples of 16. On 37 x 21 pixels this gives three tiles across
    // and two down, and the last column and row of tiles hold just 5 pixels of picture in that
    // direction; the rest is padding that must not reach the result.
    const auto tiles = [](TiffSpec& s) {
        s.tileWidth = 16;
        s.tileHeight = 16;
    };
    const auto planar = [](TiffSpec& s) { s.planar = true; };
    // Seven rows in strips of two make four strips, the last with a single row. With separate
    // planes that is repeated for each sample, so an RGB file has 12 strips and an RGBA file 16.
    const auto strips2 = [](TiffSpec& s) { s.rowsPerStrip = 2; };
    const auto lowBitsFirst = [](TiffSpec& s) { s.fillOrder = FILLORDER_LSB2MSB; };
    const TiffCase cases[] = {
        {"16-bit RGB, separate planes in strips", With(rgb16, [&](TiffSpec& s) { planar(s); strips2(s); }), 24},
        {"16-bit RGBA, separate planes in strips", With(rgba16, [&](TiffSpec& s) { planar(s); strips2(s); }), 32},
        {"16-bit RGB in tiles", With(Spec(37, 21, 16, 3, PHOTOMETRIC_RGB), tiles), 24},
        {"16-bit RGBA, separate planes in tiles",
         With(Spec(37, 21, 16, 4, PHOTOMETRIC_RGB), [&](TiffSpec& s) {
             s.extraSamples = {EXTRASAMPLE_UNASSALPHA};
             tiles(s);
             planar(s);
         }),
         32},
        {"16-bit RGB, big-endian, LZW", With(rgb16, [](TiffSpec& s) {
             s.bigEndian = true;
             s.compression = COMPRESSION_LZW;
         }),
         24},
        {"16-bit RGB, BigTIFF", With(rgb16, [](TiffSpec& s) { s.bigTiff = true; }), 24},
        {"8-bit RGB in strips", rgb8, 24},
        {"8-bit RGB, separate planes in tiles, deflate", With(rgb8, [&](TiffSpec& s) {
             tiles(s);
             planar(s);
             s.compression = COMPRESSION_ADOBE_DEFLATE;
         }),
         24},
        {"16-bit grey", Spec(19, 7, 16, 1, PHOTOMETRIC_MINISBLACK), 8},
        {"8-bit grey, 0 is white, in tiles", With(Spec(37, 21, 8, 1, PHOTOMETRIC_MINISWHITE), tiles), 8},
        {"8-bit grey with alpha", With(Spec(19, 7, 8, 2, PHOTOMETRIC_MINISBLACK), [](TiffSpec& s) {
             s.extraSamples = {EXTRASAMPLE_UNASSALPHA};
         }),
         32},
        {"4-bit grey", Spec(19, 7, 4, 1, PHOTOMETRIC_MINISBLACK), 8},
        {"1-bit, 0 is white", Spec(19, 7, 1, 1, PHOTOMETRIC_MINISWHITE), 1},
        {"1-bit in tiles", With(Spec(37, 21, 1, 1, PHOTOMETRIC_MINISBLACK), tiles), 1},
        {"4-bit palette", With(Spec(19, 7, 4, 1, PHOTOMETRIC_PALETTE), [](TiffSpec& s) { s.colourMap = ColourMap(4); }), 8},
        {"8-bit palette", With(Spec(19, 7, 8, 1, PHOTOMETRIC_PALETTE), [](TiffSpec& s) { s.colourMap = ColourMap(8); }), 8},
        // Fill order 2: the bits of every stored byte reversed, whatever the compression.
        {"8-bit grey, fill order 2", With(Spec(19, 7, 8, 1, PHOTOMETRIC_MINISBLACK), lowBitsFirst), 8},
        {"16-bit RGB, fill order 2", With(rgb16, lowBitsFirst), 24},
        {"8-bit RGB, fill order 2, LZW", With(rgb8, [&](TiffSpec& s) {
             lowBitsFirst(s);
             s.compression = COMPRESSION_LZW;
         }),
         24},
        {"16-bit grey, fill order 2, LZW", With(Spec(19, 7, 16, 1, PHOTOMETRIC_MINISBLACK), [&](TiffSpec& s) {
             lowBitsFirst(s);
             s.compression = COMPRESSION_LZW;
         }),
         8},
    };
    for (const TiffCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is built from the very spec that later supplies the expected levels, so a case
        // needs no pixel table of its own. An empty result means that the writing failed, and it
        // stops the test before the reader gets the blame.
        const QByteArray file = TiffFile(c.spec);
        ASSERT_FALSE(file.isEmpty());
        const Picture pic = LoadPictureFromMemory(file);
        EXPECT_EQ(pic.BitsPerPixel(), c.loadedBits);
        ExpectStoredPixels(c.spec, pic);
    }
}

TEST(PictureReaders, TiffKindsThroughLibtiffAndPremultipliedAlpha)
{
    // CMYK goes through libtiff's conversion: pure inks give pure colours, in the stored
    // order (red and blue not exchanged).
    TiffSpec cmyk = Spec(4, 2, 8, 4, PHOTOMETRIC_SEPARATED);
    // Indexed by row, column and ink, in the order cyan, magenta, yellow, black. The first pixel
    // has full magenta and yellow and no cyan, which is red; the last of that row is black ink
    // alone.
    cmyk.sample = [](int c, int x, int y) {
        static const unsigned inks[2][4][4] = {{{0, 255, 255, 0}, {255, 255, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 255}},
                                               {{255, 0, 255, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}}};
        return inks[y][x][c];
    };
    const Picture p = LoadPictureFromMemory(TiffFile(cmyk));
    // Red and blue stand side by side in the first row, so an exchange of the two channels fails
    // at once, whereas white and black would not show it.
    const unsigned want[2][4] = {{0xFF0000, 0x0000FF, 0xFFFFFF, 0x000000}, {0x00FF00, 0xFFFF00, 0xFF00FF, 0x00FFFF}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(At(p, x, y), want[y][x]) << x << "," << y;

    // Four samples with no word on the fourth: alpha, with the colours premultiplied.
    TiffSpec pre = Spec(3, 1, 8, 4, PHOTOMETRIC_RGB);
    // The second pixel has alpha 51, a fifth of 255, so its colours have to be multiplied by five
    // on loading: 51 becomes 255 and 17 becomes 85. The first is opaque and must come through
    // unchanged.
    pre.sample = [](int c, int x, int) {
        static const unsigned stored[3][4] = {{255, 10, 20, 255}, {51, 17, 0, 51}, {0, 0, 0, 0}};
        return stored[x][c];
    };
    const Picture q = LoadPictureFromMemory(TiffFile(pre));
    EXPECT_EQ(q.Image().pixel(0, 0), qRgba(255, 10, 20, 255));
    EXPECT_EQ(q.Image().pixel(1, 0), qRgba(255, 85, 0, 51));
    // With alpha 0 there is nothing to divide by and the original colour is lost, so only the
    // alpha is checked.
    EXPECT_EQ(qAlpha(q.Image().pixel(2, 0)), 0);
}

TEST(PictureReaders, TiffRefusalsNameTheirReason)
{
    const TiffSpec rgb16 = Spec(40, 30, 16, 3, PHOTOMETRIC_RGB);
    const QByteArray whole = TiffFile(rgb16);
    struct Case {
        const char* name;
        QByteArray file;
        // The number the loader must throw. It separates files of a kind that is not read,
        // pictures too large to hold, and data that is missing.
        long number;
    };
    const Case cases[] = {
        {"32-bit floating point",
         TiffFile(With(Spec(4, 4, 32, 3, PHOTOMETRIC_RGB), [](TiffSpec& s) {
             s.sampleFormat = SAMPLEFORMAT_IEEEFP;
             s.sample = [](int, int x, int) { return x ? 0x3F800000u : 0u; };  // 1.0 and 0.0
         })),
         kerr::UnsupportedSubtype},
        {"12-bit grey", TiffFile(Spec(4, 4, 12, 1, PHOTOMETRIC_MINISBLACK)), kerr::UnsupportedSubtype},
        {"signed 8-bit", TiffFile(With(Spec(4, 4, 8, 1, PHOTOMETRIC_MINISBLACK), [](TiffSpec& s) {
             s.sampleFormat = SAMPLEFORMAT_INT;
         })),
         kerr::UnsupportedSubtype},
        {"16-bit palette",
         TiffFile(With(Spec(4, 4, 16, 1, PHOTOMETRIC_PALETTE), [](TiffSpec& s) { s.colourMap = ColourMap(16); })),
         kerr::UnsupportedSubtype},
        {"100000 x 100000, four 16-bit samples",
         TiffFile(With(Spec(100000, 100000, 16, 4, PHOTOMETRIC_RGB), [](TiffSpec& s) {
             // Four 16-bit samples take 8 bytes a pixel, so the picture would need 80,000,000,000
             // bytes. The pixels are left out of the file, and the refusal has to come from the
             // announced size.
             s.extraSamples = {EXTRASAMPLE_UNASSALPHA};
             s.rowsPerStrip = 100000;
             s.writePixels = false;
         })),
         kerr::NoMemory},
        {"one tile larger than the loader allows",
         TiffFile(With(Spec(16, 16, 16, 4, PHOTOMETRIC_RGB), [](TiffSpec& s) {
             // The picture is only 16 x 16, but one tile of 16384 x 16384 at 8 bytes a pixel takes
             // 2,147,483,648 bytes. A limit that looked at the picture's size alone would let this
             // through.
             s.tileWidth = s.tileHeight = 16384;
             s.writePixels = false;
         })),
         kerr::NoMemory},
        {"cut before its directory", whole.left(whole.size() * 3 / 5), kerr::FileRead},
        {"last strips never written", TiffFile(With(rgb16, [](TiffSpec& s) {
             // Thirty rows in strips of four make eight strips, and 20 written rows fill the first
             // five. The directory is complete, so the gap shows only when the pixels are read; it
             // must not load as blank rows.
             s.rowsPerStrip = 4;
             s.writtenRows = 20;
         })),
         kerr::FileRead},
        {"LZW strips never written", TiffFile(With(rgb16, [](TiffSpec& s) {
             s.compression = COMPRESSION_LZW;
             s.rowsPerStrip = 4;
             s.writtenRows = 20;
         })),
         kerr::FileRead},
        {"cut in its header", whole.left(6), kerr::FileRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty file might be refused with the expected number too, and the case would then
        // pass without testing anything.
        ASSERT_FALSE(c.file.isEmpty());
        EXPECT_EQ(ErrorOf([&] { LoadPictureFromMemory(c.file); }), c.number);
    }
}

// ---- JPEG ----

QByteArray JpegOf(const Picture& pic, bool progressive = false)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    // EXPECT is used because ASSERT returns without a value and so cannot stand in a function that
    // gives one back.
    EXPECT_TRUE(writer.write(pic.Image()));
    return buffer.data();
}

// The offset of the first header segment with this marker (-1 when there is none).
qsizetype SegmentAt(const QByteArray& j, uchar marker)
{
    // The walk starts behind the two-byte start marker. A segment's length is big-endian and
    // counts its own two bytes but not the marker, so a length of 16 leads to a segment 18 bytes
    // further on. The loop condition makes sure that marker and length both lie inside the data.
    qsizetype i = 2;
    while (i + 4 <= j.size() && uchar(j[i]) == 0xFF) {
        if (uchar(j[i + 1]) == marker) return i;
        // Coded picture data without a length follows the scan header, so the walk cannot go on
        // past it. The comparison comes first, which lets a search for 0xDA itself find the first
        // scan.
        if (uchar(j[i + 1]) == 0xDA) break;
        i += 2 + (uchar(j[i + 2]) << 8 | uchar(j[i + 3]));
    }
    return -1;
}

qsizetype AfterSegment(const QByteArray& j, uchar marker)
{
    const qsizetype at = SegmentAt(j, marker);
    // For the scan marker 0xDA this is the offset of the first byte of coded data, which the tests
    // for damaged files use as their cutting point.
    return at < 0 ? -1 : at + 2 + (uchar(j[at + 2]) << 8 | uchar(j[at + 3]));
}

QByteArray Insert(QByteArray j, qsizetype at, const QByteArray& bytes)
{
    // Catches the -1 of a failed search as well as a position inside the start marker. The array
    // is taken by value, so the caller's file stays as it was.
    EXPECT_GE(at, 2);
    return j.insert(at, bytes);
}

TEST(PictureReaders, JpegWithStrayBytesBetweenSegmentsLoadsAsWithout)
{
    const QByteArray plain = JpegOf(Gradient(64, 48));
    const Picture reference = LoadPictureFromMemory(plain);
    // The lengths are given explicitly because the literals contain zero bytes. The length field
    // says 16: its own two bytes and 14 of text with the closing zero. The marker makes it 18.
    const QByteArray app13 = QByteArray("\xFF\xED\x00\x10Photoshop 3.0\0", 18);
    // The literal is split after \x0E because the A that follows is a hexadecimal digit and would
    // be drawn into the escape.
    const QByteArray app14 = QByteArray("\xFF\xEE\x00\x0E" "Adobe\x00\x64\x00\x00\x00\x00\x01", 16);
    // None of these bytes is 0xFF, so no part of the junk can be taken for a marker; the reader
    // has to skip it to find the next segment.
    const QByteArray junk16 = QByteArray("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F", 16);
    struct Case {
        const char* name;
        QByteArray file;
    };
    const Case cases[] = {
        {"5 bytes before a DQT", Insert(plain, SegmentAt(plain, 0xDB), QByteArray("\x01\x02\x03\x04\x05", 5))},
        {"16 bytes after an APP13 block", Insert(plain, AfterSegment(plain, 0xE0), app13 + junk16)},
        {"1 byte after an APP14 block", Insert(plain, AfterSegment(plain, 0xE0), app14 + QByteArray(1, '\x07'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture pic = LoadPictureFromMemory(c.file);
        ASSERT_EQ(pic.Image().size(), reference.Image().size());
        // JPEG is lossy, yet exact equality is right here: both files hold the same coded data and
        // tables, and the inserted bytes must not alter the decoding.
        EXPECT_EQ(pic.Image(), reference.Image());
    }
}

TEST(PictureReaders, CmykJpegLoadsAsColour)
{
    // One colour as Adobe's programs write it, inks stored inverted: no cyan, all magenta and
    // yellow, no black.
    vt::test::JpegSpec cmyk;
    cmyk.width = cmyk.height = 16;
    cmyk.components = 4;
    cmyk.space = JCS_CMYK;
    cmyk.quality = 95;
    // Inverted storage makes 255 mean no ink. Cyan and black are 255, magenta and yellow 0, which
    // is pure red; read without the inversion it would come out black.
    cmyk.sample = [](int c, int, int) { return std::uint8_t(c == 0 || c == 3 ? 255 : 0); };
    const Picture pic = LoadPictureFromMemory(vt::test::JpegFile(cmyk));
    EXPECT_EQ(pic.BitsPerPixel(), 24);
    // A pixel inside the flat area, with a tolerance of five levels for the loss in compression.
    const QRgb p = pic.Image().pixel(8, 8);
    EXPECT_GE(qRed(p), 250);
    EXPECT_LE(qGreen(p), 5);
    EXPECT_LE(qBlue(p), 5);
}

TEST(PictureReaders, DamagedAndUnreadableJpegNameTheirReason)
{
    const QByteArray plain = JpegOf(Gradient(64, 48));
    const QByteArray eoi("\xFF\xD9", 2);
    const QByteArray progressive = JpegOf(Gradient(64, 48), true);
    const qsizetype firstScan = AfterSegment(progressive, 0xDA);
    ASSERT_GT(firstScan, 0);

    // A progressive header announcing 16383 x 16383: the picture alone would fit the
    // loader's limit, its coefficient buffers on top would not.
    QByteArray huge = progressive;
    const qsizetype sof = SegmentAt(huge, 0xC2);
    ASSERT_GT(sof, 0);
    // In a frame header the sample precision is at offset 4, the height at 5 and 6 and the width
    // at 7 and 8, high byte first. 0x3F and 0xFF together make 16383.
    huge[sof + 5] = huge[sof + 7] = char(0x3F);
    huge[sof + 6] = huge[sof + 8] = char(0xFF);
    huge.truncate(519);
    // The cut keeps every header up to and including the first scan's, so the refusal cannot be
    // put down to a missing header. The unpatched file serves for the measurement, as patching
    // moved no bytes.
    ASSERT_LT(AfterSegment(progressive, 0xDA), 519);

    // Changes one byte in a fresh copy of the baseline file, counted from the segment's 0xFF.
    // Offset 4 of the frame header is the sample precision, offset 1 the marker byte itself, so
    // 0xC3 turns the frame into a lossless one. The marker has to occur in the file.
    auto patched = [&](uchar marker, qsizetype offset, char value) {
        QByteArray j = plain;
        j[SegmentAt(j, marker) + offset] = value;
        return j;
    };
    struct Case {
        const char* name;
        QByteArray file;
        long number;
    };
    // The cuts come with and without an end marker, because neither sign is enough alone: an end
    // marker after half the data does not make a picture whole, and complete data without the
    // marker is refused as well.
    const Case cases[] = {
        {"cut in half", plain.left(plain.size() / 2), kerr::FileRead},
        {"cut in half, end marker appended", plain.left(plain.size() / 2) + eoi, kerr::FileRead},
        {"end marker missing", plain.chopped(2), kerr::FileRead},
        {"progressive, cut in its first scan, end marker appended", progressive.left(firstScan + 2) + eoi,
         kerr::FileRead},
        {"progressive, cut in a later scan", progressive.left(progressive.size() * 3 / 4), kerr::FileRead},
        {"progressive header of 16383 x 16383", huge, kerr::NoMemory},
        {"12-bit samples", patched(0xC0, 4, 12), kerr::UnsupportedSubtype},
        {"lossless process", patched(0xC0, 1, char(0xC3)), kerr::UnsupportedSubtype},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ErrorOf([&] { LoadPictureFromMemory(c.file); }), c.number);
    }
    // The whole progressive file is sound.
    EXPECT_EQ(LoadPictureFromMemory(progressive).Width(), 64);
}

// ---- orientation ----

TEST(PictureReaders, OrientationTagsAreNotApplied)
{
    // 9 x 4: red left half, blue right half.
    QImage img(9, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 9; ++x) img.setPixel(x, y, x < 4 ? 0xFFFF0000u : 0xFF0000FFu);
    QByteArray jpeg = JpegOf(Picture(img));
    // An Exif block saying "turn a quarter clockwise" (orientation 6).
    const QByteArray exif("\xFF\xE1\x00\x22" "Exif\0\0" "II*\0\x08\0\0\0" "\x01\0" "\x12\x01\x03\0\x01\0\0\0\x06\0\0\0"
                          "\0\0\0\0",
                          36);
    // Offset 2 puts the block straight after the start marker, where Exif readers look for it. Its
    // length field of 34 and the two marker bytes make up the 36 bytes inserted.
    jpeg.insert(2, exif);

    TiffSpec tiff = Spec(9, 4, 8, 3, PHOTOMETRIC_RGB);
    // This is orientation 6, the same turn that the Exif block asks for.
    tiff.orientation = ORIENTATION_RIGHTTOP;
    tiff.sample = [](int c, int x, int) { return x < 4 ? (c == 0 ? 255u : 0u) : (c == 2 ? 255u : 0u); };

    for (const auto& [name, file] : {std::pair{"JPEG", jpeg}, std::pair{"TIFF", TiffFile(tiff)}}) {
        SCOPED_TRACE(name);
        const Picture pic = LoadPictureFromMemory(file);
        // A reader that applied the turn would give 4 x 9. The two opposite corners checked below
        // would also reveal a half turn or a mirroring, with limits loose enough for JPEG's loss.
        EXPECT_EQ(pic.Width(), 9);
        EXPECT_EQ(pic.Height(), 4);
        EXPECT_GT(qRed(pic.Image().pixel(0, 0)), 200);
        EXPECT_GT(qBlue(pic.Image().pixel(8, 3)), 200);
    }
}

// ---- BMP ----

// Rows given top first, stored bottom first, each padded to four bytes.
QByteArray BottomUp(std::initializer_list<QByteArray> rowsTopFirst)
{
    QByteArray out;
    std::vector<QByteArray> rows(rowsTopFirst);
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        // A row of two bytes gets two zeros, one of four none. Top-down and run-length data must
        // not pass through here, since they are stored in another order or without this padding.
        QByteArray r = *it;
        while (r.size() % 4) r.append('\0');
        out += r;
    }
    return out;
}

// For 16-bit pixels, which BMP stores low byte first: 0x7FFF has to end up as FF 7F.
QByteArray Words16(std::initializer_list<quint32> values)
{
    QByteArray b;
    for (quint32 v : values) Le(b, v, 2);
    return b;
}

QByteArray Words32(std::initializer_list<quint32> values)
{
    QByteArray b;
    for (quint32 v : values) Le(b, v, 4);
    return b;
}

struct Probe {
    int x, y;
    // Includes the alpha byte, which is 255 except in the case with an alpha mask.
    QRgb argb;
};

TEST(PictureReaders, BmpVariantsLoadTheirColours)
{
    const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255), white = qRgb(255, 255, 255);
    struct Case {
        const char* name;
        // Filled in the order header size, width, height, bits, compression, masks, palette and
        // pixel bytes. A negative height means that the rows are stored top first.
        BmpSpec spec;
        int loadedBits;
        // Positions count from the top of the loaded picture, whatever the order in the file. The
        // same run-length bytes appear twice below: their first row is expected at y = 1 with
        // height 2 and at y = 0 with height -2.
        std::vector<Probe> probes;
    };
    // Levels of narrow fields are scaled to the full range and rounded: 16 of 31 is 131.6 and
    // gives 132, 32 of 63 is 129.5 and gives 130, 512 of 1023 is 127.6 and gives 128. In two-bit
    // rows the leftmost pixel is in the highest bits, so 0x1B reads 0, 1, 2, 3. An RLE4 run
    // alternates its two halves: 05 12 gives 1, 2, 1, 2, 1.
    const Case cases[] = {
        // 5-5-5: 31 is 255 (white stays white); 16 of 31 is 132, 30 of 31 is 247.
        {"16 bits, 5-5-5", {40, 2, 1, 16, 0, {}, {}, BottomUp({Words16({0x7FFF, 16u << 10 | 30})})}, 24,
         {{0, 0, white}, {1, 0, qRgb(132, 0, 247)}}},
        // 5-6-5 bit fields: 32 of 63 green is 130.
        {"16 bits, 5-6-5", {40, 2, 1, 16, 3, {0xF800, 0x07E0, 0x001F}, {}, BottomUp({Words16({0xFFFF, 16u << 11 | 32u << 5 | 1})})},
         24, {{0, 0, white}, {1, 0, qRgb(132, 130, 8)}}},
        // OS/2 1.x with a palette of three 3-byte entries.
        {"OS/2 1.x, short palette", {12, 4, 1, 8, 0, {}, {blue, green, red}, BottomUp({QByteArray("\x02\x01\x00\x02", 4)})}, 8,
         {{0, 0, red}, {1, 0, green}, {2, 0, blue}, {3, 0, red}}},
        // A Windows palette shorter than the depth allows.
        {"4 bits, two colours used", {40, 3, 1, 4, 0, {}, {green, blue}, BottomUp({QByteArray("\x10\x10", 2)})}, 8,
         {{0, 0, blue}, {1, 0, green}, {2, 0, blue}}},
        {"52-byte header, 10-10-10 bit fields",
         {52, 2, 1, 32, 3, {0x3FF00000, 0x000FFC00, 0x000003FF}, {}, BottomUp({Words32({0x3FFu << 20 | 512u << 10, 0x3FF})})},
         24, {{0, 0, qRgb(255, 128, 0)}, {1, 0, blue}}},
        {"56-byte header with alpha",
         {56, 1, 1, 32, 3, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, {}, BottomUp({Words32({0x800A141Eu})})}, 32,
         {{0, 0, qRgba(10, 20, 30, 128)}}},
        {"2 bits", {40, 5, 2, 2, 0, {}, {red, green, blue, white}, BottomUp({QByteArray("\x1B\x00", 2), QByteArray("\xE4\xC0", 2)})},
         8, {{0, 0, red}, {1, 0, green}, {2, 0, blue}, {3, 0, white}, {4, 0, red}, {0, 1, white}, {3, 1, red}}},
        {"top-down rows", {40, 1, -2, 24, 0, {}, {}, QByteArray("\x00\x00\xFF\x00\xFF\x00\x00\x00", 8)}, 24,
         {{0, 0, red}, {0, 1, blue}}},
        // RLE8, bottom row first: a run of four 1s; then 2,1,2 as they are and a run of one 0.
        {"RLE8", {40, 4, 2, 8, 1, {}, {red, green, blue}, QByteArray("\x04\x01\x00\x00\x00\x03\x02\x01\x02\x00\x01\x00\x00\x00\x00\x01", 16)},
         8, {{0, 1, green}, {3, 1, green}, {0, 0, blue}, {1, 0, green}, {2, 0, blue}, {3, 0, red}}},
        {"RLE4", {40, 5, 1, 4, 2, {}, {red, green, blue}, QByteArray("\x05\x12\x00\x01", 4)}, 8,
         {{0, 0, green}, {1, 0, blue}, {4, 0, green}}},
        // Top row first: a run of four 1s; then 2,1,2 as they are and a run of one 0.
        {"RLE8, top-down", {40, 4, -2, 8, 1, {}, {red, green, blue}, QByteArray("\x04\x01\x00\x00\x00\x03\x02\x01\x02\x00\x01\x00\x00\x00\x00\x01", 16)},
         8, {{0, 0, green}, {3, 0, green}, {0, 1, blue}, {1, 1, green}, {2, 1, blue}, {3, 1, red}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture pic = LoadPictureFromMemory(BmpFile(c.spec));
        EXPECT_EQ(pic.Width(), c.spec.width);
        EXPECT_EQ(pic.Height(), std::abs(c.spec.height));
        EXPECT_EQ(pic.BitsPerPixel(), c.loadedBits);
        // The 12-byte header has no resolution fields, so the default applies there; the longer
        // ones carry a resolution that must come through as 72.
        EXPECT_EQ(pic.ResolutionX(), c.spec.header == 12 ? kDefaultDpi : 72);
        for (const Probe& p : c.probes) {
            const QRgb got = pic.Image().pixel(p.x, p.y);
            // Only a 32-bit picture is compared with its alpha. At other depths the byte is forced
            // to 255, so that just the colours count.
            EXPECT_EQ(c.loadedBits == 32 ? got : got | 0xFF000000u, p.argb) << p.x << "," << p.y;
        }
    }
}

TEST(PictureReaders, BmpRefusalsNameTheirReason)
{
    // Four bytes are a full padded row for one 24-bit pixel or eight one-bit pixels, and the
    // 64-bit case doubles them. The pixel data is thus long enough, and the header has to be the
    // reason for refusal.
    const QByteArray row = BottomUp({QByteArray(4, '\0')});
    struct Case {
        const char* name;
        BmpSpec spec;
        long number;
    };
    // Known kinds that are not read get another number than headers no BMP version defines, such
    // as 7 bits. Compression 3 means bit fields after a 40-byte header but Huffman coding after
    // the 64-byte one. The run-length data of the last case fills one row of three and then stops.
    const Case cases[] = {
        {"JPEG inside", {40, 1, 1, 24, 4, {}, {}, row}, kerr::UnsupportedSubtype},
        {"PNG inside", {40, 1, 1, 24, 5, {}, {}, row}, kerr::UnsupportedSubtype},
        {"OS/2 2.x Huffman", {64, 8, 1, 1, 3, {}, {0, 0xFFFFFF}, row}, kerr::UnsupportedSubtype},
        {"64 bits", {40, 1, 1, 64, 0, {}, {}, row + row}, kerr::UnsupportedSubtype},
        {"7 bits", {40, 1, 1, 7, 0, {}, {}, row}, kerr::InvalidFormat},
        {"header of 8 bytes", {8, 1, 1, 24, 0, {}, {}, row}, kerr::InvalidFormat},
        {"width 0", {40, 0, 1, 24, 0, {}, {}, row}, kerr::InvalidSize},
        {"RLE8 ending before its last row", {40, 4, 3, 8, 1, {}, {0, 0xFFFFFF}, QByteArray("\x04\x01\x00\x00", 4)},
         kerr::FileRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ErrorOf([&] { LoadPictureFromMemory(BmpFile(c.spec)); }), c.number);
    }
}

// ---- PNG ----

TEST(PictureReaders, PngWithoutItsHeaderFirstIsNoPng)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(QImageWriter(&buffer, "png").write(Gradient(8, 8).Image()));
    QByteArray png = buffer.data();
    // Shows that the file loads before it is changed, so the later refusal is due to the inserted
    // chunk alone.
    ASSERT_EQ(LoadPictureFromMemory(png).Width(), 8);
    // A chunk of 0xFF bytes before the header: read as a header, it would announce a huge picture.
    png.insert(8, QByteArray("\x00\x00\x00\x08tEXt", 8) + QByteArray(8, '\xFF') + QByteArray(4, '\0'));
    // The chunk went in after the 8-byte signature, which puts its 0xFF bytes at offsets 16 to 23,
    // exactly where width and height normally stand. The reader has to check the chunk's type
    // before it believes them.
    EXPECT_EQ(ErrorOf([&] { LoadPictureFromMemory(png); }), kerr::InvalidFormat);
}

// ---- a file cut short while it loads ----

// True when a descriptor of this process refers to the file.
bool IsOpenHere(const std::string& file)
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        // A descriptor may be closed between the listing and this call. The error then goes into
        // the code instead of being thrown, and the empty path matches nothing.
        std::error_code linkError;
        if (std::filesystem::read_symlink(entry.path(), linkError).string() == file) return true;
    }
    return false;
}

TEST(PictureReaders, FileShrinkingWhileItLoadsGives20007OrTheWholePicture)
{
    const Picture pic = Gradient(1500, 1000);
    const QString path = TempPath("shrinking.bmp");
    SavePicture(pic, path, FileType::BMP, 24);
    QFile source(path);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray whole = source.readAll();
    source.close();
    // The links under /proc show resolved paths, so the name has to be resolved too or the
    // comparison would never succeed.
    const std::string canonical = std::filesystem::canonical(path.toStdString()).string();

    for (int round = 0; round < 12; ++round) {
        {
            // Each round starts from the whole file again, as the previous one left it cut. The
            // inner scope closes this descriptor before the cutter starts; left open, it would be
            // mistaken for the loader's.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(whole), whole.size());
        }
        // The cutter waits until the loader has the file open (it shows among the process's
        // open files), then cuts it to a different length each round.
        std::atomic<bool> finished = false;
        // Runs from 1/14 to 12/14 of the file, so the cut length is never zero and never the full
        // size.
        const qint64 keep = whole.size() * (round + 1) / 14;
        std::thread cutter([&] {
            // The flag is the second way out: a load that opens and closes the file between two
            // looks would otherwise leave this loop waiting for ever.
            while (!finished.load() && !IsOpenHere(canonical)) {
            }
            QFile::resize(path, keep);
        });
        long number = 0;
        Picture loaded;
        try {
            loaded = LoadPicture(path);
        } catch (const vt::NumberedError& e) {
            number = e.Number();
        }
        // Has to come before the join, which would not return if the cutter had missed the open
        // file. The join in turn must precede the next round, or a late cut could hit the freshly
        // written file.
        finished = true;
        cutter.join();
        // Either outcome is valid, as the timing decides. A load that reports success must have
        // all its rows; the two corners lie in the first and last stored rows, so one of them
        // depends on the end of the file.
        if (number == 0) {
            ASSERT_EQ(loaded.Width(), 1500);
            ASSERT_EQ(loaded.Height(), 1000);
            EXPECT_EQ(At(loaded, 1499, 999), At(pic, 1499, 999));
            EXPECT_EQ(At(loaded, 0, 0), At(pic, 0, 0));
        } else {
            EXPECT_EQ(number, kerr::FileRead);
        }
    }
}

}  // namespace
