// Photoshop and Photo CD pictures through the loader: depth, chosen pixels, resolution,
// orientation, and the kit's numbers for files that cannot be read.

#include "imaging/Codecs.h"
#include "imaging/KitErrors.h"

#include "PictureFiles.h"
#include "TestEnvironment.h"
#include "TestPictures.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace imaging;
using namespace imaging::test;
using vt::test::PhotoCdFile;
using vt::test::PsdFile;
using vt::test::PsdSpec;

namespace {

// Opening for writing truncates, so a name can be used again for the next case. The file is closed
// when f goes out of scope, before the caller sees the path. EXPECT is used because ASSERT cannot
// stand in a function that returns a value.
QString WriteFile(const std::string& name, const QByteArray& bytes)
{
    const QString path = TempPath(name.c_str());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// Level of channel c at (x, y): a flat run at the left of each row (where PackBits makes
// runs) and varied levels after it (where it makes literals).
int Level(int c, int x, int y) { return x < 5 ? 40 * (c + 1) : (x * 37 + y * 11 + c * 60) & 255; }

// qRgb sets alpha to 255, so callers mask with 0xFFFFFF before comparing with a plain colour.
QRgb Expected(int x, int y) { return qRgb(Level(0, x, y), Level(1, x, y), Level(2, x, y)); }

}  // namespace

TEST(PhotoshopFiles, CompositeLoadsAtTheFilesDepthWithItsPixelsAndResolution)
{
    struct Case {
        const char* name;
        int mode, channels, depth, compression;
        bool grey;
    };
    const Case cases[] = {
        {"rgb-raw", 3, 3, 8, 0, false},
        {"rgb-rle", 3, 3, 8, 1, false},
        {"rgb-alpha-rle", 3, 4, 8, 1, false},  // the extra channel is left out
        {"rgb-16-rle", 3, 3, 16, 1, false},
        {"grey-raw", 1, 1, 8, 0, true},
        {"grey-rle", 1, 1, 8, 1, true},
        {"grey-16-raw", 1, 2, 16, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PsdSpec s;
        s.width = 13;  // odd: rows of odd length
        s.height = 7;
        s.mode = c.mode;
        s.channels = c.channels;
        s.depth = c.depth;
        s.compression = c.compression;
        s.dpi = 300;
        // The sampler refers to c and must be used while this case is current; PsdFile runs in the
        // same pass of the loop.
        s.sample = [&](int ch, int x, int y) {
            const int v = ch == 3 ? 0 : Level(ch, x, y);
            // 257 spreads 0 to 255 evenly over 0 to 65535: 40 becomes 10280 and 255 becomes 65535.
            // Dividing by 257 gives the level back without rounding, so both depths share the same
            // expected pixels.
            return c.depth == 16 ? v * 257 : v;
        };
        const QByteArray bytes = PsdFile(s);
        // The same bytes go through a file and through memory, and both ways must give the same
        // picture. The list keeps both pictures alive for the whole loop.
        for (const Picture& pic : {LoadPicture(WriteFile(std::string(c.name) + ".psd", bytes)),
                                   LoadPictureFromMemory(bytes)}) {
            ASSERT_EQ(pic.Width(), 13);
            ASSERT_EQ(pic.Height(), 7);
            EXPECT_EQ(pic.BitsPerPixel(), c.grey ? 8 : 24);
            EXPECT_EQ(pic.GrayscaleState() != 0, c.grey);
            EXPECT_EQ(pic.ResolutionX(), 300);
            EXPECT_EQ(pic.ResolutionY(), 300);
            // (0, 0) and (4, 6) lie in the flat run, (5, 0) is the first varied level, (12, 3) is
            // in the odd last column and (9, 6) in the last row.
            for (auto [x, y] : {std::pair{0, 0}, {4, 6}, {5, 0}, {12, 3}, {9, 6}}) {
                if (c.grey)
                    EXPECT_EQ(GreyAt(pic, x, y), Level(0, x, y)) << x << "," << y;
                else
                    EXPECT_EQ(At(pic, x, y), Expected(x, y) & 0xFFFFFFu) << x << "," << y;
            }
        }
    }
}

TEST(PhotoshopFiles, SixteenBitLevelsRoundToTheNearestEightBitLevel)
{
    PsdSpec s;
    s.width = 4;
    s.mode = 1;
    s.channels = 1;
    s.depth = 16;
    // 0x6464 is 100 of 255 exactly; 0x64F0 is 100.54 (its high byte alone would say 100).
    const int levels[] = {0, 0x6464, 0x64F0, 65535};
    // Each column takes one entry of the table, so the width must stay equal to its length.
    s.sample = [&](int, int x, int) { return levels[x]; };
    const Picture pic = LoadPictureFromMemory(PsdFile(s));
    EXPECT_EQ(GreyAt(pic, 0, 0), 0);
    EXPECT_EQ(GreyAt(pic, 1, 0), 100);
    EXPECT_EQ(GreyAt(pic, 2, 0), 101);
    EXPECT_EQ(GreyAt(pic, 3, 0), 255);
}

TEST(PhotoshopFiles, CmykBecomesRgb)
{
    // Stored inverted: 255 is no ink. Red = magenta and yellow; a grey = half black.
    const std::array<int, 4> inks[] = {{255, 0, 0, 255}, {255, 255, 255, 128}, {255, 255, 255, 255}, {0, 255, 255, 255}};
    PsdSpec s;
    s.width = 4;
    s.mode = 4;
    s.channels = 4;
    s.compression = 1;
    // Each row of the table is one pixel and each entry in it one channel, in the order cyan,
    // magenta, yellow, black.
    s.sample = [&](int c, int x, int) { return inks[x][std::size_t(c)]; };
    const Picture pic = LoadPictureFromMemory(PsdFile(s));
    EXPECT_EQ(pic.BitsPerPixel(), 24);
    EXPECT_EQ(At(pic, 0, 0), 0xFF0000u);
    // No colour ink and a stored black of 128 give 255 * 128 / 255 = 128, which is 0x80 in each
    // channel.
    EXPECT_EQ(At(pic, 1, 0), 0x808080u);
    EXPECT_EQ(At(pic, 2, 0), 0xFFFFFFu);
    // Stored cyan of 0 is full ink, which takes out red and leaves green and blue.
    EXPECT_EQ(At(pic, 3, 0), 0x00FFFFu);
}

TEST(PhotoshopFiles, FilesThatCannotBeReadGiveTheKitNumbers)
{
    // The change is applied last, on top of a small packed picture, so each case states only what
    // sets it apart from the common one.
    auto psd = [](auto change) {
        PsdSpec s;
        s.width = 8;
        s.height = 4;
        s.compression = 1;
        s.sample = [](int c, int x, int y) { return Level(c, x, y); };
        change(s);
        return PsdFile(s);
    };
    const QByteArray whole = psd([](PsdSpec&) {});
    QByteArray overlong = psd([](PsdSpec& s) { s.compression = 0; });
    // A PackBits row that repeats past the end of its row.
    QByteArray overrun = psd([](PsdSpec& s) {
        s.width = 2;
        s.height = 1;
        s.channels = 3;
    });
    // The last row holds 120 twice, packed as a count byte and a value, which puts the count at
    // size - 2. A negative count n means 1 - n copies, so -3 asks for 4.
    overrun[overrun.size() - 2] = char(-3);  // last row: repeat 4 times into a row of 2

    struct Case {
        const char* name;
        QByteArray bytes;
        long number;
    };
    // The numbers tell three kinds of trouble apart: data that ends early or does not unpack, a
    // variant of the format that is known but not handled, and header fields that make no sense.
    const Case cases[] = {
        {"no composite", psd([](PsdSpec& s) { s.composite = false; }), kerr::FileRead},
        {"cut in the packed rows", whole.left(whole.size() - 5), kerr::FileRead},
        {"cut in the raw rows", overlong.left(overlong.size() - 1), kerr::FileRead},
        {"row runs past its end", overrun, kerr::FileRead},
        {"cut in the header", whole.left(20), kerr::FileRead},
        {"duotone", psd([](PsdSpec& s) { s.mode = 8; }), kerr::UnsupportedSubtype},
        {"Lab", psd([](PsdSpec& s) { s.mode = 9; }), kerr::UnsupportedSubtype},
        {"multichannel", psd([](PsdSpec& s) { s.mode = 7; }), kerr::UnsupportedSubtype},
        {"large-document variant", psd([](PsdSpec& s) { s.version = 2; }), kerr::UnsupportedSubtype},
        {"32-bit channels", psd([](PsdSpec& s) { s.depth = 32; }), kerr::UnsupportedSubtype},
        {"ZIP composite", psd([](PsdSpec& s) { s.compression = 2; }), kerr::UnsupportedSubtype},
        {"unknown compression", psd([](PsdSpec& s) { s.compression = 9; }), kerr::InvalidFormat},
        {"unknown mode", psd([](PsdSpec& s) { s.mode = 5; }), kerr::InvalidFormat},
        {"too few channels for RGB", psd([](PsdSpec& s) { s.channels = 2; }), kerr::InvalidFormat},
        {"no channels", psd([](PsdSpec& s) { s.channels = 0; }), kerr::InvalidFormat},
        {"zero width", psd([](PsdSpec& s) { s.width = 0; }), kerr::InvalidSize},
        {"30000 x 30000", psd([](PsdSpec& s) {
             // Within the format's limit of 30000 a side, but 2.7 thousand million bytes at 24
             // bits. The file has no composite and still must not give FileRead, so the size has
             // to be judged before pixel data is read. Leaving it out also keeps the test file
             // small.
             s.width = s.height = 30000;
             s.composite = false;
         }),
         kerr::NoMemory},
        {"wider than the format allows", psd([](PsdSpec& s) {
             // One past the limit, so the header itself is wrong and the answer is a format error,
             // not a memory one.
             s.width = 30001;
             s.composite = false;
         }),
         kerr::InvalidFormat},
    };
    for (const Case& c : cases) {
        // Every case writes the same file again, so the name in the message is what identifies a
        // failure.
        EXPECT_EQ(ErrorOf([&] { LoadPicture(WriteFile("bad.psd", c.bytes)); }), c.number) << c.name;
    }
}

TEST(PhotoshopFiles, TheSignatureDecidesNotTheName)
{
    SavePicture(Flat(6, 4, 0x3366CC), TempPath("real.jpg"), FileType::JPEG, 24, 95);
    QFile jpeg(TempPath("real.jpg"));
    ASSERT_TRUE(jpeg.open(QIODevice::ReadOnly));
    // JPEG bytes under a .psd name. JPEG does not keep colours exactly, so the width is what shows
    // that the picture was read.
    const Picture fromJpeg = LoadPicture(WriteFile("photo.psd", jpeg.readAll()));
    EXPECT_EQ(fromJpeg.Width(), 6);

    PsdSpec s;
    s.width = 3;
    s.sample = [](int c, int, int) { return c == 0 ? 255 : 0; };
    // The other way round, Photoshop bytes under a .jpg name; these pixels are stored without loss
    // and can be compared exactly.
    const Picture fromPsd = LoadPicture(WriteFile("photo.jpg", PsdFile(s)));
    EXPECT_EQ(At(fromPsd, 2, 0), 0xFF0000u);
}

namespace {

// Neutral chroma of the pack's YCC: the values that stand for no colour.
constexpr std::uint8_t kNeutralC1 = 156, kNeutralC2 = 137;

// Left half dark, right half light, no colour.
std::array<std::uint8_t, 3> TwoGreys(int x, int) { return {std::uint8_t(x < 384 ? 40 : 200), kNeutralC1, kNeutralC2}; }

// The sum of the three channels, from 0 to 765, so differences between two places are on that
// scale and not on 0 to 255.
int Brightness(const Picture& pic, int x, int y)
{
    const QRgb p = pic.Image().pixel(x, y);
    return qRed(p) + qGreen(p) + qBlue(p);
}

// Equal channels mean grey. A difference of up to 12 is let through, as the conversion from YCC
// need not land on exactly equal values.
void ExpectNeutral(const Picture& pic, int x, int y)
{
    const QRgb p = pic.Image().pixel(x, y);
    EXPECT_LE(std::abs(qRed(p) - qGreen(p)), 12) << x << "," << y;
    EXPECT_LE(std::abs(qGreen(p) - qBlue(p)), 12) << x << "," << y;
}

}  // namespace

TEST(PhotoCdFiles, BasePictureLoadsAsColourFromAFileAndFromMemory)
{
    const QByteArray bytes = PhotoCdFile(TwoGreys);
    for (const Picture& pic : {LoadPicture(WriteFile("img0001.pcd", bytes)), LoadPictureFromMemory(bytes)}) {
        ASSERT_EQ(pic.Width(), 768);
        ASSERT_EQ(pic.Height(), 512);
        EXPECT_EQ(pic.BitsPerPixel(), 24);
        // The halves meet at x = 384, so 100 lies in the dark one and 600 in the light one. They
        // must differ by more than 200 of 765.
        EXPECT_LT(Brightness(pic, 100, 100) + 200, Brightness(pic, 600, 100));
        ExpectNeutral(pic, 100, 100);
        ExpectNeutral(pic, 600, 400);
    }
}

TEST(PhotoCdFiles, ColourChromaGivesColour)
{
    // Chroma 2 (the red difference) well above neutral on the top half.
    const Picture pic = LoadPictureFromMemory(PhotoCdFile([](int, int y) {
        // Luma stays at 120 everywhere and chroma 2 alone changes at row 256, so a difference in
        // colour between the halves can come only from that channel.
        return std::array<std::uint8_t, 3>{120, kNeutralC1, std::uint8_t(y < 256 ? 230 : kNeutralC2)};
    }));
    const QRgb red = pic.Image().pixel(300, 100);
    EXPECT_GT(qRed(red), qGreen(red) + 60);
    EXPECT_GT(qRed(red), qBlue(red) + 60);
    // Row 400 is in the lower half with neutral chroma, so the red above must not reach down here.
    ExpectNeutral(pic, 300, 400);
}

TEST(PhotoCdFiles, TurnedPackLoadsUpright)
{
    // Orientation 1: a quarter turn anticlockwise, so the dark left half ends at the bottom.
    const Picture pic = LoadPictureFromMemory(PhotoCdFile(TwoGreys, 1));
    // The sides change places with a quarter turn: 768 x 512 becomes 512 x 768.
    ASSERT_EQ(pic.Width(), 512);
    ASSERT_EQ(pic.Height(), 768);
    // Column x of the stored picture becomes row 767 - x. Row 700 was column 67, in the dark half,
    // and row 100 was column 667, in the light one.
    EXPECT_LT(Brightness(pic, 256, 700) + 200, Brightness(pic, 256, 100));
}

TEST(PhotoCdFiles, CutPackIsADamagedFile)
{
    const QByteArray bytes = PhotoCdFile(TwoGreys);
    // The cuts leave 4096 bytes, 196608 bytes, and all but the last byte, so even the smallest
    // loss must be noticed. The casts give the list a single type, which the loop needs.
    for (qsizetype keep : {qsizetype(0x1000), qsizetype(0x30000), bytes.size() - 1}) {
        EXPECT_EQ(ErrorOf([&] { LoadPicture(WriteFile("cut.pcd", bytes.left(keep))); }), kerr::FileRead) << keep;
    }
}
