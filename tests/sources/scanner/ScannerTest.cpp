// Scanner acquisition through the SANE library with its `pnm` backend: a virtual device
// that scans a picture file the test writes. The backend has no reader thread, so nothing
// in these tests depends on thread cancellation inside a backend.

#include "imaging/scan/SaneApi.h"
#include "imaging/scan/ScanRaster.h"
#include "imaging/scan/ScanSettingsDialog.h"
#include "imaging/scan/Scanner.h"

#include "TestEnvironment.h"
#include "VirtualScanner.h"
#include "core/NumberedError.h"

#include <QComboBox>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using imaging::AcquirePicture;
using imaging::ScanFrame;
using imaging::ScanFrameKind;
using imaging::Scanner;
using imaging::ScanResult;
using imaging::ScanSettings;

using vt::test::scan::g_setup;
using vt::test::scan::WritePbm;
using vt::test::scan::WritePgm;
using vt::test::scan::WritePpm;

namespace {

// ---- Test pictures and their files --------------------------------------------------

// A colour picture with a different colour in every pixel.
QImage ColourPicture()
{
    QImage img(21, 13, QImage::Format_RGB32);
    // The factors keep each channel within 0 to 255 for this size: red ends at 20 * 12 = 240,
    // green at 12 * 19 = 228, and blue falls from 255 to 255 - 100 - 84 = 71. A larger picture
    // would need smaller factors.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, qRgb(x * 12, y * 19, 255 - x * 5 - y * 7));
    return img;
}

QImage GreyPicture()
{
    QImage img(19, 11, QImage::Format_Grayscale8);
    // The last column passes 255 near the bottom: at x 18, y 10 the sum is 264 and the cast stores
    // 8. The tests compare with the picture returned here, so the wrap does no harm.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) img.scanLine(y)[x] = uchar(x * 13 + y * 3);
    return img;
}

// Line art 13 pixels wide, so that its lines end inside a byte.
QImage LineArtPicture()
{
    QImage img(13, 7, QImage::Format_Mono);
    // Index 1 is black because a set bit means ink in a PBM file.
    img.setColor(0, qRgb(255, 255, 255));
    img.setColor(1, qRgb(0, 0, 0));
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, (x + 2 * y) % 3 == 0 ? 1 : 0);
    return img;
}

// ---- The virtual device --------------------------------------------------------------

class VirtualScanner : public ::testing::Test {
protected:
    // scanner_ is a member, so its scope is entered before this runs and left after TearDown. A
    // test that needs another page overwrites the file.
    void SetUp() override
    {
        picture_ = ColourPicture();
        WritePpm(g_setup.file, picture_);
    }
    // The dialog is installed through a static call and would outlive the test. Some dialogs
    // capture locals of the test body by reference, so they must be gone before a later scan could
    // call them.
    void TearDown() override { Scanner::InstallDialog({}); }
    vt::test::scan::VirtualScannerScope scanner_;
    QImage picture_;  // what the device scans unless a test writes another file
};

// Turns an error into a value to compare: the number of a NumberedError, or 0 when f returns
// normally. An exception of another type passes through and fails the test.
long NumberRaised(const std::function<void()>& f)
{
    try {
        f();
    } catch (const vt::NumberedError& e) {
        return e.Number();
    }
    return 0;
}

// QImage treats pictures of different formats as unequal, so both sides are brought to one format
// before their pixels are compared.
QImage AsRgb(const QImage& img)
{
    return img.convertToFormat(QImage::Format_RGB32);
}

TEST_F(VirtualScanner, ListsTheDevicesByTheirSaneNames)
{
    const auto sources = Scanner::Sources();
    // Fatal, because the lines below index both entries.
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[0].name, "pnm:0");
    EXPECT_EQ(sources[1].name, "pnm:1");
    EXPECT_EQ(sources[1].vendor, "Noname");
    EXPECT_TRUE(sources[1].Label().endsWith("(pnm:1)"));

    ASSERT_TRUE(Scanner::FindSource("pnm:1").has_value());
    EXPECT_EQ(Scanner::FindSource("pnm:1")->name, "pnm:1");
    EXPECT_FALSE(Scanner::FindSource("pnm:7").has_value());
    // An empty name finds nothing here, although AcquirePicture accepts it and takes the first
    // device.
    EXPECT_FALSE(Scanner::FindSource("").has_value());
}

TEST_F(VirtualScanner, NoBackendMeansNoSourcesAndAFailedAcquisition)
{
    // SANE's dll backend reads the names of the backends to load from this file, so an empty one
    // leaves it without devices. The temporary stream closes at the end of the statement, so the
    // file is already empty when the sources are asked for.
    std::ofstream(vt::test::scan::VirtualScannerScope::ConfigDir() / "dll.conf") << "";
    EXPECT_TRUE(Scanner::Sources().empty());
    EXPECT_EQ(NumberRaised([] { AcquirePicture("", false); }), imaging::kScanDeviceError);
}

// One row of the table: what the device is given and the format in which the picture must come
// out. The expected picture is the one that write stored, so file and expectation cannot drift
// apart. The switches are boolean options of the device, by their SANE names.
struct AcquireCase {
    const char* label;
    std::function<QImage(const std::filesystem::path&)> write;  // writes the file, returns its picture
    std::vector<std::pair<std::string, bool>> switches;
    QImage::Format format;
};

class AcquireTable : public VirtualScanner, public ::testing::WithParamInterface<AcquireCase> {};

TEST_P(AcquireTable, DeliversThePictureOfTheDevice)
{
    const AcquireCase& c = GetParam();
    // Replaces the colour page that SetUp wrote, under the same file name whatever the kind of
    // picture.
    const QImage expected = c.write(g_setup.file);
    g_setup.switches = c.switches;
    const QImage img = AcquirePicture("pnm:1", false).Image();
    // Checked on the picture as delivered, since AsRgb below would hide a wrong format.
    EXPECT_EQ(img.format(), c.format);
    ASSERT_EQ(img.size(), expected.size());
    EXPECT_EQ(AsRgb(img), AsRgb(expected));
}

// The first three rows use the same colour page and differ in how the device sends it, so they
// must end in the same picture. The labels become part of the test names and must stay unique.
INSTANTIATE_TEST_SUITE_P(
    Layouts, AcquireTable,
    ::testing::Values(
        AcquireCase{"Colour", [](const auto& f) { auto p = ColourPicture(); WritePpm(f, p); return p; }, {}, QImage::Format_RGB32},
        // The device sends green, blue and red as separate frames.
        AcquireCase{"ThreePass", [](const auto& f) { auto p = ColourPicture(); WritePpm(f, p); return p; }, {{"three-pass", true}}, QImage::Format_RGB32},
        // A hand scanner does not know the length of the page before the end.
        AcquireCase{"HandScanner", [](const auto& f) { auto p = ColourPicture(); WritePpm(f, p); return p; }, {{"hand-scanner", true}}, QImage::Format_RGB32},
        AcquireCase{"Grey", [](const auto& f) { auto p = GreyPicture(); WritePgm(f, p); return p; }, {}, QImage::Format_Grayscale8},
        AcquireCase{"LineArt", [](const auto& f) { auto p = LineArtPicture(); WritePbm(f, p); return p; }, {}, QImage::Format_Mono}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(VirtualScanner, PictureCarriesTheScanResolution)
{
    const imaging::Picture picture = AcquirePicture("pnm:0", false);
    EXPECT_EQ(picture.ResolutionX(), 75);
    EXPECT_EQ(picture.ResolutionY(), 75);
    // 75 dots per inch are 75 / 0.0254 = 2952.8 dots per metre, rounded to 2953.
    EXPECT_EQ(picture.Image().dotsPerMeterX(), 2953);
    EXPECT_EQ(picture.Image().dotsPerMeterY(), 2953);
}

TEST_F(VirtualScanner, EmptySourceNameTakesTheFirstDevice)
{
    EXPECT_EQ(AsRgb(AcquirePicture("", false).Image()), picture_);
}

TEST_F(VirtualScanner, UnknownDeviceIsADeviceError)
{
    // Acquire reports a failure in its result, while AcquirePicture raises it as a numbered error;
    // both ways are checked.
    const ScanResult r = Scanner::Acquire("pnm:9", false);
    EXPECT_NE(r.status, 0);
    EXPECT_FALSE(r.statusText.isEmpty());
    EXPECT_EQ(NumberRaised([] { AcquirePicture("nosuch:0", false); }), imaging::kScanDeviceError);
}

TEST_F(VirtualScanner, MissingPageFileIsADeviceError)
{
    std::filesystem::remove(g_setup.file);
    EXPECT_EQ(NumberRaised([] { AcquirePicture("pnm:0", false); }), imaging::kScanDeviceError);
}

// A device that fails during the scan reports its status, and is left released: the next
// scan on it works.
TEST_F(VirtualScanner, FailingScanReportsTheStatusAndLeavesTheDeviceUsable)
{
    // Each option makes the device fail with the status beside it.
    const std::pair<const char*, SANE_Status> cases[] = {{"status-jammed", SANE_STATUS_JAMMED},
                                                         {"status-nodocs", SANE_STATUS_NO_DOCS},
                                                         {"status-coveropen", SANE_STATUS_COVER_OPEN},
                                                         {"status-ioerror", SANE_STATUS_IO_ERROR}};
    for (const auto& [option, status] : cases) {
        g_setup.switches = {{option, true}};
        const ScanResult r = Scanner::Acquire("pnm:0", false);
        // The result keeps the device's own status; AcquirePicture below turns all four into the
        // same error number.
        EXPECT_EQ(r.status, int(status)) << option;
        EXPECT_TRUE(r.picture.isNull()) << option;
        EXPECT_EQ(NumberRaised([] { AcquirePicture("pnm:0", false); }), imaging::kScanDeviceError) << option;

        // The switch must be off again here, or the scan that proves the device usable would fail
        // as well.
        g_setup.switches = {};
        EXPECT_EQ(AsRgb(AcquirePicture("pnm:0", false).Image()), picture_) << option;
    }
}

TEST_F(VirtualScanner, WithoutDialogNoDialogIsShown)
{
    int shown = 0;
    // Returns true, so a dialog shown by mistake would let the scan go on and be caught by the
    // count.
    Scanner::InstallDialog([&](ScanSettings&, const QString&, QWidget*) { ++shown; return true; });
    AcquirePicture("pnm:0", false);
    EXPECT_EQ(shown, 0);
}

// The pnm device has a resolution (fixed choices) and no scan mode.
TEST_F(VirtualScanner, DialogOffersTheDeviceSettingsAndItsChoiceIsUsed)
{
    // Copied inside the dialog before the resolution is changed, so it holds what the device
    // offered and not the choice.
    ScanSettings offered;
    QString device;
    Scanner::InstallDialog([&](ScanSettings& s, const QString& label, QWidget*) {
        offered = s;
        device = label;
        s.resolution = 150;
        return true;
    });
    const imaging::Picture picture = AcquirePicture("pnm:1", true);
    EXPECT_TRUE(device.contains("pnm:1"));
    EXPECT_FALSE(offered.HasMode());
    EXPECT_EQ(offered.resolution, 75);
    // Fatal, because front and back need a list that is not empty.
    ASSERT_FALSE(offered.resolutions.empty());
    EXPECT_EQ(offered.resolutions.front(), 75);
    EXPECT_EQ(offered.resolutions.back(), 300);
    EXPECT_EQ(picture.ResolutionX(), 150);
    // 150 / 0.0254 = 5905.5, rounded to 5906. The pixels below still equal the page: the chosen
    // resolution changes what the picture says of its density, not its size.
    EXPECT_EQ(picture.Image().dotsPerMeterX(), 5906);
    EXPECT_EQ(AsRgb(picture.Image()), picture_);
}

// The device has no mode option to receive the choice. The scan must go on without it, with the
// resolution still at 75, and not end in an error.
TEST_F(VirtualScanner, DialogChoiceOfAModeTheDeviceLacksIsLeftAside)
{
    Scanner::InstallDialog([](ScanSettings& s, const QString&, QWidget*) {
        s.mode = "Color";
        return true;
    });
    const imaging::Picture picture = AcquirePicture("pnm:0", true);
    EXPECT_EQ(picture.ResolutionX(), 75);
    EXPECT_EQ(AsRgb(picture.Image()), picture_);
}

TEST_F(VirtualScanner, CancelledDialogEndsSilentlyWithoutPicture)
{
    Scanner::InstallDialog([](ScanSettings&, const QString&, QWidget*) { return false; });
    const ScanResult r = Scanner::Acquire("pnm:0", true);
    // A cancel is no failure: the status stays 0 and the null picture tells of it. AcquirePicture
    // raises kScanNoPicture for this, a different number from the device error.
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.picture.isNull());
    EXPECT_EQ(NumberRaised([] { AcquirePicture("pnm:0", true); }), imaging::kScanNoPicture);
}

// The dialog is used without being shown, and its controls are found by object name, so renaming
// one breaks the lookups. A list of resolutions gives a combo box, a minimum and maximum give a
// spin box.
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
    // Index 2 is "Color" in the one list and 300 in the other.
    mode->setCurrentIndex(2);
    res->setCurrentIndex(2);
    EXPECT_EQ(d1.Chosen().mode, "Color");
    EXPECT_EQ(d1.Chosen().resolution, 300);

    ScanSettings ranged;
    ranged.resolutionMin = 10;
    ranged.resolutionMax = 600;
    ranged.resolution = 200;
    imaging::ScanSettingsDialog d2(ranged, "dev");
    // No modes were offered, so the box is left out, not shown empty.
    EXPECT_EQ(d2.findChild<QComboBox*>("cmbMode"), nullptr);
    auto* spin = d2.findChild<QSpinBox*>("spnResolution");
    ASSERT_TRUE(spin);
    EXPECT_EQ(spin->minimum(), 10);
    EXPECT_EQ(spin->maximum(), 600);
    EXPECT_EQ(spin->value(), 200);
    // The spin box clamps to its maximum, so 5000 becomes 600.
    spin->setValue(5000);
    EXPECT_EQ(d2.Chosen().resolution, 600);
}

// Frames built by hand: layouts the virtual device does not produce.
TEST(PictureFromFrames, ReadsUnusualLayouts)
{
    // 16-bit grey keeps the high byte (host order).
    ScanFrame g16{ScanFrameKind::Gray, 16, 2, 4, {}};
    // memcpy gives the frame the byte order of the machine. 0x12ff must come out as 0x12: the low
    // byte is cut off, not rounded up.
    const std::uint16_t samples[2] = {0x12ff, 0xab00};
    g16.data.resize(4);
    std::memcpy(g16.data.data(), samples, 4);
    QImage img = imaging::PictureFromFrames({g16});
    ASSERT_EQ(img.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(img.constScanLine(0)[0], 0x12);
    EXPECT_EQ(img.constScanLine(0)[1], 0xab);

    // 16-bit colour keeps the high byte of each sample.
    ScanFrame rgb16{ScanFrameKind::Rgb, 16, 1, 6, {}};
    // The high bytes are 0x80, 0x01 and 0xfe; a reader that took the low ones would give 0xff,
    // 0x00 and 0x01.
    const std::uint16_t colour[3] = {0x80ff, 0x0100, 0xfe01};
    rgb16.data.resize(6);
    std::memcpy(rgb16.data.data(), colour, 6);
    img = imaging::PictureFromFrames({rgb16});
    ASSERT_EQ(img.format(), QImage::Format_RGB32);
    EXPECT_EQ(img.pixel(0, 0), qRgb(0x80, 0x01, 0xfe));

    // 1-bit colour is light: a set bit is the full channel.
    ScanFrame rgb1{ScanFrameKind::Rgb, 1, 2, 1, {0b10001100}};
    // Bits are taken from the top, three to a pixel: 100 is red, 011 is green with blue, and the
    // last two bits are padding.
    img = imaging::PictureFromFrames({rgb1});
    ASSERT_EQ(img.size(), QSize(2, 1));
    EXPECT_EQ(img.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(1, 0), qRgb(0, 255, 255));

    // A partial last line is dropped; padded lines are read by their stride.
    ScanFrame rgb{ScanFrameKind::Rgb, 8, 1, 4, {10, 20, 30, 99, 40, 50, 60, 99, 70, 80}};
    // Ten bytes at a stride of 4 hold two whole lines; 70 and 80 begin a third and are lost. The
    // 99s are padding and must not show up as colour.
    img = imaging::PictureFromFrames({rgb});
    ASSERT_EQ(img.height(), 2);
    EXPECT_EQ(img.pixel(0, 0), qRgb(10, 20, 30));
    EXPECT_EQ(img.pixel(0, 1), qRgb(40, 50, 60));

    // Separate colour frames of different lengths: the shortest decides.
    ScanFrame b{ScanFrameKind::Blue, 8, 1, 1, {3, 6}};
    ScanFrame r{ScanFrameKind::Red, 8, 1, 1, {1, 4, 7}};
    ScanFrame g{ScanFrameKind::Green, 8, 1, 1, {2, 5}};
    // Blue and green have two lines, red has three, so the 7 is dropped. The frames come out of
    // order on purpose: each goes to its channel by kind, which makes the second pixel 4, 5, 6.
    img = imaging::PictureFromFrames({b, r, g});
    ASSERT_EQ(img.height(), 2);
    EXPECT_EQ(img.pixel(0, 1), qRgb(4, 5, 6));

    // 1-bit grey is ink: a set bit is black.
    ScanFrame art{ScanFrameKind::Gray, 1, 3, 1, {0b10100000}};
    // The top three bits are 1, 0, 1, hence black, white, black; the other five are padding.
    img = imaging::PictureFromFrames({art});
    EXPECT_EQ(img.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(1, 0), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(2, 0), qRgb(0, 0, 0));
}

TEST(PictureFromFrames, NothingReadableGivesNoPicture)
{
    EXPECT_TRUE(imaging::PictureFromFrames({}).isNull());
    // Three bytes do not fill one line of four, so no whole line is left.
    EXPECT_TRUE(imaging::PictureFromFrames({ScanFrame{ScanFrameKind::Gray, 8, 4, 4, {1, 2, 3}}}).isNull());
    // A line too short for its pixels is not trusted.
    EXPECT_TRUE(imaging::PictureFromFrames({ScanFrame{ScanFrameKind::Rgb, 8, 4, 4, std::vector<std::uint8_t>(16)}}).isNull());
    // The two bytes would have room for one 12-bit pixel; it is the depth that is not accepted.
    EXPECT_TRUE(imaging::PictureFromFrames({ScanFrame{ScanFrameKind::Gray, 12, 1, 2, {1, 2}}}).isNull());
}

}  // namespace
