#include "imaging/Codecs.h"
#include "imaging/Depth.h"
#include "imaging/KitErrors.h"

#include "TestEnvironment.h"
#include "TestPictures.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace imaging;
using namespace imaging::test;

namespace {

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

}  // namespace

TEST(Codecs, SaveThenLoadKeepsDepthPixelsAndResolution)
{
    struct Case {
        const char* name;
        FileType type;
        int bits;
        bool lossless;
        int loadedBits;
    };
    const Case cases[] = {
        {"c24.bmp", FileType::BMP, 24, true, 24},
        {"c8.bmp", FileType::BMP, 8, true, 8},  // few colours: the palette holds them exactly
        {"c1.bmp", FileType::BMP, 1, false, 1},
        {"c.jpg", FileType::JPEG, 24, false, 24},
        {"c.tif", FileType::TIFF, 24, true, 24},
    };
    // Four flat quadrants: black, white, red, blue.
    Picture pic = Flat(16, 12, 0x000000);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            pic.Pixels().setPixel(x, y, x < 8 ? (y < 6 ? 0xff000000u : 0xffffffffu) : (y < 6 ? 0xffff0000u : 0xff0000ffu));
    pic.SetResolution(300, 150);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SavePicture(pic, TempPath(c.name), c.type, c.bits, 95);
        const Picture back = LoadPicture(TempPath(c.name));
        EXPECT_EQ(back.Width(), 16);
        EXPECT_EQ(back.Height(), 12);
        EXPECT_EQ(back.BitsPerPixel(), c.loadedBits);
        EXPECT_EQ(back.ResolutionX(), 300);
        EXPECT_EQ(back.ResolutionY(), 150);
        if (c.lossless) {
            for (int y : {0, 11})
                for (int x : {0, 15}) EXPECT_EQ(At(back, x, y), At(pic, x, y)) << x << "," << y;
        } else if (c.bits == 1) {
            EXPECT_EQ(At(back, 0, 0), 0x000000u);
            EXPECT_EQ(At(back, 0, 11), 0xffffffu);
        } else {
            const QRgb p = back.Image().pixel(12, 3);
            EXPECT_GT(qRed(p), 230);
            EXPECT_LT(qBlue(p), 25);
        }
    }
}

TEST(Codecs, BmpHeaderCarriesTheRequestedBitsAndResolution)
{
    Picture pic = Gradient(37, 5);  // odd width: row padding matters
    pic.SetResolution(200, 200);
    for (int bits : {24, 8, 1}) {
        SavePicture(pic, TempPath("hdr.bmp"), FileType::BMP, bits);
        const QByteArray b = ReadFile(TempPath("hdr.bmp"));
        ASSERT_GE(b.size(), 54);
        EXPECT_EQ(quint8(b[28]), bits);
        const quint32 dpm = quint8(b[38]) | quint8(b[39]) << 8 | quint8(b[40]) << 16 | quint32(quint8(b[41])) << 24;
        EXPECT_EQ(dpm, 7874u);  // 200 dpi
        const int stride = ((37 * bits + 31) / 32) * 4;
        const int colours = bits == 24 ? 0 : 1 << bits;
        EXPECT_EQ(b.size(), 54 + colours * 4 + stride * 5);
    }
}

TEST(Codecs, EightBitColourGetsAPaletteCloseToTheColours)
{
    // Many colours: the saved 8-bit picture must stay close on average, not collapse.
    const Picture pic = Gradient(64, 64);
    SavePicture(pic, TempPath("many.bmp"), FileType::BMP, 8);
    const Picture back = LoadPicture(TempPath("many.bmp"));
    EXPECT_EQ(back.BitsPerPixel(), 8);
    EXPECT_EQ(back.GrayscaleState(), 0);
    long long err = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const QRgb a = pic.Image().pixel(x, y), b = back.Image().pixel(x, y);
            err += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
        }
    EXPECT_LT(double(err) / (64 * 64 * 3), 6.0);
}

TEST(Codecs, GreyPicturesStayGrey)
{
    const Picture grey = GreyPicture(20, 10, [](int x, int y) { return x * 12 + y; });
    for (auto [name, type, bits] : {std::tuple{"g.bmp", FileType::BMP, 8}, std::tuple{"g.jpg", FileType::JPEG, 24},
                                    std::tuple{"g.tif", FileType::TIFF, 24}}) {
        SCOPED_TRACE(name);
        SavePicture(grey, TempPath(name), type, bits);
        const Picture back = LoadPicture(TempPath(name));
        EXPECT_NE(back.GrayscaleState(), 0);
        EXPECT_EQ(back.BitsPerPixel(), 8);
        EXPECT_NEAR(GreyAt(back, 10, 5), 125, type == FileType::JPEG ? 4 : 0);
    }
}

TEST(Codecs, BadInputGivesTheKitNumbers)
{
    // A valid JPEG cut in the middle of its picture data.
    SavePicture(Gradient(64, 64), TempPath("whole.jpg"), FileType::JPEG, 24);
    const QByteArray jpeg = ReadFile(TempPath("whole.jpg"));
    WriteFile(TempPath("cut.jpg"), jpeg.left(jpeg.size() * 2 / 3));
    // A valid BMP cut in its rows.
    SavePicture(Gradient(64, 64), TempPath("whole.bmp"), FileType::BMP, 24);
    WriteFile(TempPath("cut.bmp"), ReadFile(TempPath("whole.bmp")).chopped(10));
    WriteFile(TempPath("text.jpg"), "this is not a picture at all");
    WriteFile(TempPath("photo.psd"), QByteArray("8BPS\0\1\0\0\0\0\0\0", 12) + QByteArray(64, '\0'));
    WriteFile(TempPath("empty.bmp"), QByteArray());
    // A BMP header announcing 100000 x 100000 pixels.
    QByteArray huge("BM", 2);
    huge += QByteArray(8, '\0') + QByteArray("\x36\0\0\0", 4);  // pixels at offset 54
    const char info[] = {40, 0, 0, 0, char(0xA0), char(0x86), 1, 0, char(0xA0), char(0x86), 1, 0, 1, 0, 24, 0};
    huge += QByteArray(info, sizeof info) + QByteArray(24, '\0');
    WriteFile(TempPath("huge.bmp"), huge);

    struct Case {
        QString path;
        long number;
    };
    const Case cases[] = {
        {TempPath("cut.jpg"), kerr::FileRead},
        {TempPath("cut.bmp"), kerr::FileRead},
        {TempPath("text.jpg"), kerr::InvalidFormat},
        {TempPath("photo.psd"), kerr::InvalidFormat},
        {TempPath("empty.bmp"), kerr::InvalidFormat},
        {TempPath("huge.bmp"), kerr::NoMemory},
        {TempPath("missing.jpg"), kerr::FileNotFound},
        {QString(), kerr::BadFileName},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorOf([&] { LoadPicture(c.path); }), c.number) << c.path.toStdString();
    }
    EXPECT_EQ(ErrorOf([&] { LoadPictureFromMemory(jpeg.left(jpeg.size() - 2)); }), kerr::FileRead);
    EXPECT_EQ(LoadPictureFromMemory(jpeg).Width(), 64);
}

TEST(Codecs, FailedSaveLeavesTheOldFileAndRaises20005)
{
    const QString path = TempPath("keep.bmp");
    SavePicture(Flat(4, 4, 0x123456), path, FileType::BMP, 24);
    const QByteArray before = ReadFile(path);
    EXPECT_EQ(ErrorOf([&] { SavePicture(Flat(4, 4, 0), TempPath("no/such/folder/x.bmp"), FileType::BMP, 24); }),
              kerr::FileWrite);
    EXPECT_EQ(ErrorOf([&] { SavePicture(Flat(4, 4, 0), path, FileType::BMP, 16); }), kerr::InvalidParameter);
    EXPECT_EQ(ReadFile(path), before);
}

TEST(Codecs, ErrorsCarryTheKitText)
{
    try {
        RaiseKitError(kerr::FileNotFound);
        FAIL();
    } catch (const vt::NumberedError& e) {
        EXPECT_EQ(e.Number(), 20010);
        EXPECT_EQ(e.Description(), "Файл не найден");
    }
}
