// Scanner acquisition through SANE's `test` backend: a virtual device configured by a
// test.conf in a private SANE configuration folder.

#include "imaging/scan/ScanRaster.h"
#include "imaging/scan/ScanSettingsDialog.h"
#include "imaging/scan/Scanner.h"

#include "TestEnvironment.h"
#include "core/NumberedError.h"

#include <QComboBox>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

using imaging::AcquirePicture;
using imaging::ScanFrame;
using imaging::ScanFrameKind;
using imaging::Scanner;
using imaging::ScanResult;
using imaging::ScanSettings;

namespace {

// 50 dpi over 80 x 100 mm: 157 x 196 pixels.
constexpr int kWidth50 = 157;
constexpr int kHeight50 = 196;

class VirtualScanner : public ::testing::Test {
protected:
    // SANE looks its configuration folder up once per process: one folder serves every
    // test, and each test rewrites the files in it.
    static const std::filesystem::path& ConfigDir()
    {
        static const std::filesystem::path dir = [] {
            auto d = vt::test::MakeTempDir("sane");
            ::setenv("SANE_CONFIG_DIR", d.c_str(), 1);
            return d;
        }();
        return dir;
    }
    void SetUp() override
    {
        dir_ = ConfigDir();
        std::ofstream(dir_ / "dll.conf") << "test\n";
        Configure({});
    }
    void TearDown() override { Scanner::InstallDialog({}); }
    // Writes the virtual device's settings; SANE reads them at its next start.
    void Configure(const std::string& extra)
    {
        std::ofstream(dir_ / "test.conf") << "number_of_devices 2\nmode Gray\ndepth 8\nresolution 50.0\n"
                                              "test-picture \"Solid black\"\nbr_x 80.0\nbr_y 100.0\n"
                                          << extra;
    }
    std::filesystem::path dir_;
};

long NumberRaised(const std::function<void()>& f)
{
    try {
        f();
    } catch (const vt::NumberedError& e) {
        return e.Number();
    }
    return 0;
}

TEST_F(VirtualScanner, ListsTheDevicesByTheirSaneNames)
{
    const auto sources = Scanner::Sources();
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[0].name, "test:0");
    EXPECT_EQ(sources[1].name, "test:1");
    EXPECT_EQ(sources[1].vendor, "Noname");
    EXPECT_TRUE(sources[1].Label().endsWith("(test:1)"));

    ASSERT_TRUE(Scanner::FindSource("test:1").has_value());
    EXPECT_EQ(Scanner::FindSource("test:1")->name, "test:1");
    EXPECT_FALSE(Scanner::FindSource("test:7").has_value());
    EXPECT_FALSE(Scanner::FindSource("").has_value());

    Configure("number_of_devices 1\n");
    EXPECT_EQ(Scanner::Sources().size(), 1u);
}

TEST_F(VirtualScanner, NoBackendMeansNoSourcesAndAFailedAcquisition)
{
    std::ofstream(dir_ / "dll.conf") << "";
    EXPECT_TRUE(Scanner::Sources().empty());
    EXPECT_EQ(NumberRaised([] { AcquirePicture("", false); }), imaging::kScanDeviceError);
}

struct AcquireCase {
    const char* label;
    const char* config;
    QImage::Format format;
    int width;
    int height;
    QRgb pixel;  // of the top-left corner
};

class AcquireTable : public VirtualScanner, public ::testing::WithParamInterface<AcquireCase> {};

TEST_P(AcquireTable, DeliversThePictureOfTheDevice)
{
    const AcquireCase& c = GetParam();
    Configure(c.config);
    const QImage img = AcquirePicture("test:1", false).Image();
    EXPECT_EQ(img.format(), c.format);
    EXPECT_EQ(img.width(), c.width);
    EXPECT_EQ(img.height(), c.height);
    EXPECT_EQ(img.pixel(0, 0), c.pixel);
    EXPECT_EQ(img.pixel(img.width() - 1, img.height() - 1), c.pixel);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, AcquireTable,
    ::testing::Values(
        AcquireCase{"GreyBlack", "", QImage::Format_Grayscale8, kWidth50, kHeight50, qRgb(0, 0, 0)},
        AcquireCase{"GreyWhite", "test-picture \"Solid white\"\n", QImage::Format_Grayscale8, kWidth50, kHeight50, qRgb(255, 255, 255)},
        AcquireCase{"Grey16White", "depth 16\ntest-picture \"Solid white\"\n", QImage::Format_Grayscale8, kWidth50, kHeight50, qRgb(255, 255, 255)},
        AcquireCase{"LineArtBlack", "depth 1\n", QImage::Format_Mono, kWidth50, kHeight50, qRgb(0, 0, 0)},
        AcquireCase{"LineArtWhite", "depth 1\ntest-picture \"Solid white\"\n", QImage::Format_Mono, kWidth50, kHeight50, qRgb(255, 255, 255)},
        AcquireCase{"ColourWhite", "mode Color\ntest-picture \"Solid white\"\n", QImage::Format_RGB32, kWidth50, kHeight50, qRgb(255, 255, 255)},
        AcquireCase{"Colour16White", "mode Color\ndepth 16\ntest-picture \"Solid white\"\n", QImage::Format_RGB32, kWidth50, kHeight50, qRgb(255, 255, 255)},
        AcquireCase{"Colour1White", "mode Color\ndepth 1\ntest-picture \"Solid white\"\n", QImage::Format_RGB32, kWidth50, kHeight50, qRgb(255, 255, 255)},
        AcquireCase{"ThreePassWhite", "mode Color\nthree-pass true\ntest-picture \"Solid white\"\n", QImage::Format_RGB32, kWidth50, kHeight50, qRgb(255, 255, 255)}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(VirtualScanner, ThreePassesInAnyOrderGiveTheSinglePassPicture)
{
    Configure("mode Color\ntest-picture \"Color pattern\"\n");
    const QImage single = AcquirePicture("test:0", false).Image();
    for (const char* order : {"RGB", "BGR", "GBR"}) {
        Configure(std::string("mode Color\nthree-pass true\nthree-pass-order ") + order + "\ntest-picture \"Color pattern\"\n");
        const QImage three = AcquirePicture("test:0", false).Image();
        EXPECT_EQ(three, single) << order;
    }
    // The pattern is not one flat colour, so the comparison above means something.
    EXPECT_NE(single.pixel(0, 0), single.pixel(single.width() / 2, single.height() / 2));
}

TEST_F(VirtualScanner, WastedPixelsAtLineEndsAreSkipped)
{
    Configure("mode Color\ntest-picture \"Grid\"\n");
    const QImage full = AcquirePicture("test:0", false).Image();
    Configure("mode Color\ntest-picture \"Grid\"\nppl-loss 7\n");
    const QImage lossy = AcquirePicture("test:0", false).Image();
    ASSERT_EQ(lossy.width(), full.width() - 7);
    EXPECT_EQ(lossy, full.copy(0, 0, lossy.width(), lossy.height()));
}

TEST_F(VirtualScanner, HandScannerOfUnknownLengthStillGivesAPicture)
{
    Configure("hand-scanner true\n");
    const QImage img = AcquirePicture("test:0", false).Image();
    EXPECT_EQ(img.width(), 216);  // 11 cm at 50 dpi
    EXPECT_GT(img.height(), 0);
}

TEST_F(VirtualScanner, PictureCarriesTheScanResolution)
{
    Configure("resolution 100.0\n");
    const imaging::Picture picture = AcquirePicture("test:0", false);
    EXPECT_EQ(picture.ResolutionX(), 100);
    EXPECT_EQ(picture.ResolutionY(), 100);
    const QImage& img = picture.Image();
    EXPECT_EQ(img.width(), 314);
    EXPECT_EQ(img.dotsPerMeterX(), 3937);
    EXPECT_EQ(img.dotsPerMeterY(), 3937);
}

TEST_F(VirtualScanner, EmptySourceNameTakesTheFirstDevice)
{
    EXPECT_EQ(AcquirePicture("", false).Width(), kWidth50);
}

TEST_F(VirtualScanner, UnknownDeviceIsADeviceError)
{
    const ScanResult r = Scanner::Acquire("test:9", false);
    EXPECT_NE(r.status, 0);
    EXPECT_FALSE(r.statusText.isEmpty());
    EXPECT_EQ(NumberRaised([] { AcquirePicture("nosuch:0", false); }), imaging::kScanDeviceError);
}

TEST_F(VirtualScanner, WithoutDialogNoDialogIsShown)
{
    int shown = 0;
    Scanner::InstallDialog([&](ScanSettings&, const QString&, QWidget*) { ++shown; return true; });
    AcquirePicture("test:0", false);
    EXPECT_EQ(shown, 0);
}

TEST_F(VirtualScanner, DialogOffersTheDeviceSettingsAndItsChoiceIsUsed)
{
    ScanSettings offered;
    QString device;
    Scanner::InstallDialog([&](ScanSettings& s, const QString& label, QWidget*) {
        offered = s;
        device = label;
        s.mode = "Color";
        s.resolution = 100;
        return true;
    });
    const QImage img = AcquirePicture("test:1", true).Image();
    EXPECT_TRUE(device.contains("test:1"));
    EXPECT_EQ(offered.modes, QStringList({"Gray", "Color"}));
    EXPECT_EQ(offered.mode, "Gray");
    EXPECT_EQ(offered.resolution, 50);
    EXPECT_EQ(offered.resolutionMin, 1);
    EXPECT_EQ(offered.resolutionMax, 1200);
    EXPECT_EQ(img.format(), QImage::Format_RGB32);
    EXPECT_EQ(img.width(), 314);
    EXPECT_EQ(img.dotsPerMeterX(), 3937);
}

TEST_F(VirtualScanner, CancelledDialogEndsSilentlyWithoutPicture)
{
    Scanner::InstallDialog([](ScanSettings&, const QString&, QWidget*) { return false; });
    const ScanResult r = Scanner::Acquire("test:0", true);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.picture.isNull());
    EXPECT_EQ(NumberRaised([] { AcquirePicture("test:0", true); }), imaging::kScanNoPicture);
}

TEST(ScanSettingsDialog, ShowsFixedChoicesOrARangeAndReturnsTheChoice)
{
    ScanSettings listed;
    listed.modes = {"Lineart", "Gray", "Color"};
    listed.mode = "Gray";
    listed.resolutions = {75, 150, 300};
    listed.resolution = 150;
    imaging::ScanSettingsDialog d1(listed, "dev");
    auto* mode = d1.findChild<QComboBox*>("cmbMode");
    auto* res = d1.findChild<QComboBox*>("cmbResolution");
    ASSERT_TRUE(mode && res);
    EXPECT_EQ(mode->currentText(), "Gray");
    EXPECT_EQ(res->currentText(), "150");
    mode->setCurrentIndex(2);
    res->setCurrentIndex(2);
    EXPECT_EQ(d1.Chosen().mode, "Color");
    EXPECT_EQ(d1.Chosen().resolution, 300);

    ScanSettings ranged;
    ranged.resolutionMin = 10;
    ranged.resolutionMax = 600;
    ranged.resolution = 200;
    imaging::ScanSettingsDialog d2(ranged, "dev");
    EXPECT_EQ(d2.findChild<QComboBox*>("cmbMode"), nullptr);
    auto* spin = d2.findChild<QSpinBox*>("spnResolution");
    ASSERT_TRUE(spin);
    EXPECT_EQ(spin->minimum(), 10);
    EXPECT_EQ(spin->maximum(), 600);
    EXPECT_EQ(spin->value(), 200);
    spin->setValue(5000);
    EXPECT_EQ(d2.Chosen().resolution, 600);
}

// Frames built by hand: layouts the virtual device does not produce.
TEST(PictureFromFrames, ReadsUnusualLayouts)
{
    // 16-bit grey keeps the high byte (host order).
    ScanFrame g16{ScanFrameKind::Gray, 16, 2, 4, {}};
    const std::uint16_t samples[2] = {0x12ff, 0xab00};
    g16.data.resize(4);
    std::memcpy(g16.data.data(), samples, 4);
    QImage img = imaging::PictureFromFrames({g16});
    ASSERT_EQ(img.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(img.constScanLine(0)[0], 0x12);
    EXPECT_EQ(img.constScanLine(0)[1], 0xab);

    // A partial last line is dropped; padded lines are read by their stride.
    ScanFrame rgb{ScanFrameKind::Rgb, 8, 1, 4, {10, 20, 30, 99, 40, 50, 60, 99, 70, 80}};
    img = imaging::PictureFromFrames({rgb});
    ASSERT_EQ(img.height(), 2);
    EXPECT_EQ(img.pixel(0, 0), qRgb(10, 20, 30));
    EXPECT_EQ(img.pixel(0, 1), qRgb(40, 50, 60));

    // Separate colour frames of different lengths: the shortest decides.
    ScanFrame b{ScanFrameKind::Blue, 8, 1, 1, {3, 6}};
    ScanFrame r{ScanFrameKind::Red, 8, 1, 1, {1, 4, 7}};
    ScanFrame g{ScanFrameKind::Green, 8, 1, 1, {2, 5}};
    img = imaging::PictureFromFrames({b, r, g});
    ASSERT_EQ(img.height(), 2);
    EXPECT_EQ(img.pixel(0, 1), qRgb(4, 5, 6));

    // 1-bit grey is ink: a set bit is black.
    ScanFrame art{ScanFrameKind::Gray, 1, 3, 1, {0b10100000}};
    img = imaging::PictureFromFrames({art});
    EXPECT_EQ(img.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(1, 0), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(2, 0), qRgb(0, 0, 0));
}

TEST(PictureFromFrames, NothingReadableGivesNoPicture)
{
    EXPECT_TRUE(imaging::PictureFromFrames({}).isNull());
    EXPECT_TRUE(imaging::PictureFromFrames({ScanFrame{ScanFrameKind::Gray, 8, 4, 4, {1, 2, 3}}}).isNull());
    // A line too short for its pixels is not trusted.
    EXPECT_TRUE(imaging::PictureFromFrames({ScanFrame{ScanFrameKind::Rgb, 8, 4, 4, std::vector<std::uint8_t>(16)}}).isNull());
    EXPECT_TRUE(imaging::PictureFromFrames({ScanFrame{ScanFrameKind::Gray, 12, 1, 2, {1, 2}}}).isNull());
}

}  // namespace
