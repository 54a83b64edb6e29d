// Failure paths of an acquisition against a scripted device put in place of the SANE
// library: statuses at every step, and the device always cancelled and closed.

#include "ScriptedDevice.h"

using imaging::AcquirePicture;
using imaging::Scanner;
using imaging::ScanResult;

using namespace scripted;

namespace {

TEST_F(ScriptedDevice, WholeScanGivesThePicture)
{
    script_.reads = {{SANE_STATUS_GOOD, {0, 255}}, {SANE_STATUS_GOOD, {}}, {SANE_STATUS_GOOD, {128, 64}}};
    const QImage img = AcquirePicture("fake:0", false).Image();
    ASSERT_EQ(img.size(), QSize(2, 2));
    EXPECT_EQ(img.pixel(1, 0), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(0, 1), qRgb(128, 128, 128));
    EXPECT_EQ(script_.cancelled, 1);
    EXPECT_EQ(script_.closed, 1);

    // SANE was started once and stays started for the next scan; it ends when the program
    // lets it go.
    script_.nextRead = 0;
    EXPECT_EQ(AcquirePicture("fake:0", false).Image().size(), QSize(2, 2));
    EXPECT_EQ(script_.inits, 1);
    EXPECT_EQ(script_.exits, 0);
    imaging::ReleaseSaneSession();
    EXPECT_EQ(script_.exits, 1);
}

struct FailureCase {
    const char* label;
    SANE_Status open, start, parameters;
    std::vector<ReadStep> reads;
    int format;  // as the device sends it, possibly outside the enumeration
    long raised;
};

// Puts a frame format number into the parameters without loading it as the enumeration.
void SetFormat(SANE_Parameters& p, int format)
{
    static_assert(sizeof(p.format) == sizeof(format));
    std::memcpy(&p.format, &format, sizeof(format));
}

class FailureTable : public ScriptedDevice, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTable, EndsWithTheLoadingErrorAndReleasesTheDevice)
{
    const FailureCase& c = GetParam();
    script_.openStatus = c.open;
    script_.startStatus = c.start;
    script_.parametersStatus = c.parameters;
    script_.reads = c.reads;
    SetFormat(script_.parameters, c.format);
    EXPECT_EQ(Raised(), c.raised);
    // Whatever happened: a started scan is cancelled, an open device closed, SANE started once.
    EXPECT_EQ(script_.cancelled, script_.started);
    EXPECT_EQ(script_.closed, script_.opened);
    EXPECT_EQ(script_.inits, 1);

    // The status itself is kept for the caller that wants it.
    script_.nextRead = 0;
    const ScanResult r = Scanner::Acquire("fake:0", false);
    EXPECT_TRUE(r.picture.isNull());
    if (c.raised == imaging::kScanDeviceError) {
        EXPECT_NE(r.status, 0);
        EXPECT_FALSE(r.statusText.isEmpty());
    } else {
        EXPECT_EQ(r.status, 0);
    }
}

const SANE_Status G = SANE_STATUS_GOOD;

INSTANTIATE_TEST_SUITE_P(
    Steps, FailureTable,
    ::testing::Values(
        FailureCase{"OpenBusy", SANE_STATUS_DEVICE_BUSY, G, G, {}, SANE_FRAME_GRAY, imaging::kScanDeviceError},
        FailureCase{"StartJammed", G, SANE_STATUS_JAMMED, G, {}, SANE_FRAME_GRAY, imaging::kScanDeviceError},
        FailureCase{"StartNoDocuments", G, SANE_STATUS_NO_DOCS, G, {}, SANE_FRAME_GRAY, imaging::kScanDeviceError},
        FailureCase{"Parameters", G, G, SANE_STATUS_IO_ERROR, {}, SANE_FRAME_GRAY, imaging::kScanDeviceError},
        FailureCase{"UnknownFrameKind", G, G, G, {{G, {1, 2, 3, 4}}}, 0x0B, imaging::kScanDeviceError},
        // Half a picture and then a device error: nothing of it is delivered.
        FailureCase{"ReadFailsHalfway", G, G, G, {{G, {1, 2}}, {SANE_STATUS_IO_ERROR, {}}}, SANE_FRAME_GRAY, imaging::kScanDeviceError},
        FailureCase{"StartCancelled", G, SANE_STATUS_CANCELLED, G, {}, SANE_FRAME_GRAY, imaging::kScanNoPicture},
        FailureCase{"ReadCancelled", G, G, G, {{G, {1, 2}}, {SANE_STATUS_CANCELLED, {}}}, SANE_FRAME_GRAY, imaging::kScanNoPicture},
        FailureCase{"NothingSent", G, G, G, {}, SANE_FRAME_GRAY, imaging::kScanNoPicture},
        FailureCase{"LessThanOneLine", G, G, G, {{G, {7}}}, SANE_FRAME_GRAY, imaging::kScanNoPicture}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ScriptedDevice, DialogOffersFixedResolutionsAndTheDeviceGetsTheChoice)
{
    script_.hasOptions = true;
    script_.reads = {{G, {1, 2, 3, 4}}};
    imaging::ScanSettings offered;
    Scanner::InstallDialog([&](imaging::ScanSettings& s, const QString&, QWidget*) {
        offered = s;
        s.mode = "Color";
        s.resolution = 300;
        return true;
    });
    const imaging::Picture picture = AcquirePicture("fake:0", true);
    Scanner::InstallDialog({});
    EXPECT_EQ(offered.modes, QStringList({"Lineart", "Gray", "Color"}));
    EXPECT_EQ(offered.mode, "Gray");
    EXPECT_EQ(offered.resolutions, (std::vector<double>{75, 150, 300}));
    EXPECT_EQ(offered.resolution, 150);
    EXPECT_EQ(script_.setLog, (std::vector<std::string>{"mode=Color", "resolution=300"}));
    // Read before the scan started: the device answers no option while scanning.
    EXPECT_EQ(picture.ResolutionX(), 300);
    EXPECT_EQ(picture.ResolutionY(), 300);
    EXPECT_FALSE(script_.scanning);
}

// Lines longer than their pixels need: the padding at each line end is skipped.
TEST_F(ScriptedDevice, PaddedLinesAreReadByTheirLength)
{
    script_.parameters = {SANE_FRAME_RGB, SANE_TRUE, 8, 2, 2, 8};
    script_.reads = {{G, {1, 2, 3, 4, 5, 6, 99, 99}}, {G, {7, 8, 9, 10, 11, 12, 99, 99}}};
    const QImage img = AcquirePicture("fake:0", false).Image();
    ASSERT_EQ(img.size(), QSize(2, 2));
    EXPECT_EQ(img.pixel(1, 0), qRgb(4, 5, 6));
    EXPECT_EQ(img.pixel(0, 1), qRgb(7, 8, 9));
    EXPECT_EQ(img.pixel(1, 1), qRgb(10, 11, 12));
}

TEST_F(ScriptedDevice, SettingRefusedByTheDeviceIsADeviceError)
{
    script_.hasOptions = true;
    script_.setStatus = SANE_STATUS_INVAL;
    Scanner::InstallDialog([](imaging::ScanSettings&, const QString&, QWidget*) { return true; });
    EXPECT_EQ(Raised(true), imaging::kScanDeviceError);
    Scanner::InstallDialog({});
    EXPECT_EQ(script_.started, 0);
    EXPECT_EQ(script_.closed, script_.opened);
}

TEST_F(ScriptedDevice, EmptySourceNameOpensTheFirstListedDevice)
{
    script_.reads = {{G, {1, 2, 3, 4}}};
    EXPECT_EQ(Scanner::Acquire("", false).picture.size(), QSize(2, 2));
    EXPECT_EQ(Scanner::Sources().front().Label(), "Maker Model (fake:0)");
}

}  // namespace
