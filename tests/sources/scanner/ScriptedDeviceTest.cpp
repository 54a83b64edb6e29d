// Failure paths of an acquisition against a scripted device put in place of the SANE
// library: statuses at every step, and the device always cancelled and closed.

#include "imaging/scan/SaneApi.h"
#include "imaging/scan/Scanner.h"

#include "core/NumberedError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using imaging::AcquirePicture;
using imaging::Scanner;
using imaging::ScanResult;

namespace {

struct ReadStep {
    SANE_Status status;
    std::vector<SANE_Byte> bytes;
};

// What the scripted device does, and what was done to it.
struct Script {
    SANE_Status openStatus = SANE_STATUS_GOOD;
    SANE_Status startStatus = SANE_STATUS_GOOD;
    SANE_Status parametersStatus = SANE_STATUS_GOOD;
    SANE_Parameters parameters{SANE_FRAME_GRAY, SANE_TRUE, 2, 2, 2, 8};
    std::vector<ReadStep> reads;
    std::size_t nextRead = 0;
    // Options: with `hasOptions` a scan mode (string list) and a resolution (integer word list).
    bool hasOptions = false;
    std::string mode = "Gray";
    SANE_Word resolution = 150;
    SANE_Status setStatus = SANE_STATUS_GOOD;
    std::vector<std::string> setLog;
    int opened = 0, closed = 0, started = 0, cancelled = 0, inits = 0, exits = 0;
    bool scanning = false;  // from sane_start to sane_cancel; options are busy meanwhile
};

Script* g_script = nullptr;
int g_handle = 0;

imaging::SaneApi ScriptedApi()
{
    imaging::SaneApi api{};
    api.init = [](SANE_Int*, SANE_Auth_Callback) { ++g_script->inits; return SANE_STATUS_GOOD; };
    api.exit = [] { ++g_script->exits; };
    api.getDevices = [](const SANE_Device*** list, SANE_Bool) {
        static const SANE_Device dev{"fake:0", "Maker", "Model", "flatbed scanner"};
        static const SANE_Device* devices[] = {&dev, nullptr};
        *list = devices;
        return SANE_STATUS_GOOD;
    };
    api.open = [](SANE_String_Const, SANE_Handle* h) {
        if (g_script->openStatus != SANE_STATUS_GOOD) return g_script->openStatus;
        ++g_script->opened;
        *h = &g_handle;
        return SANE_STATUS_GOOD;
    };
    api.close = [](SANE_Handle) { ++g_script->closed; };
    api.getOptionDescriptor = [](SANE_Handle, SANE_Int option) -> const SANE_Option_Descriptor* {
        static SANE_String_Const modes[] = {"Lineart", "Gray", "Color", nullptr};
        static const SANE_Word resolutions[] = {3, 75, 150, 300};
        static SANE_Option_Descriptor mode{"mode", "Scan mode", "", SANE_TYPE_STRING, SANE_UNIT_NONE, 32,
                                           SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT, SANE_CONSTRAINT_STRING_LIST, {}};
        static SANE_Option_Descriptor res{"resolution", "Resolution", "", SANE_TYPE_INT, SANE_UNIT_DPI, sizeof(SANE_Word),
                                          SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT, SANE_CONSTRAINT_WORD_LIST, {}};
        mode.constraint.string_list = modes;
        res.constraint.word_list = resolutions;
        if (!g_script->hasOptions) return nullptr;
        return option == 1 ? &mode : option == 2 ? &res : nullptr;
    };
    api.controlOption = [](SANE_Handle, SANE_Int option, SANE_Action action, void* value, SANE_Int*) {
        if (!g_script->hasOptions || (option != 1 && option != 2)) return SANE_STATUS_INVAL;
        if (g_script->scanning) return SANE_STATUS_DEVICE_BUSY;
        if (action == SANE_ACTION_GET_VALUE) {
            if (option == 1) std::strcpy(static_cast<char*>(value), g_script->mode.c_str());
            else *static_cast<SANE_Word*>(value) = g_script->resolution;
            return SANE_STATUS_GOOD;
        }
        if (action != SANE_ACTION_SET_VALUE || g_script->setStatus != SANE_STATUS_GOOD) return g_script->setStatus;
        if (option == 1) {
            g_script->mode = static_cast<const char*>(value);
            g_script->setLog.push_back("mode=" + g_script->mode);
        } else {
            g_script->resolution = *static_cast<const SANE_Word*>(value);
            g_script->setLog.push_back("resolution=" + std::to_string(g_script->resolution));
        }
        return SANE_STATUS_GOOD;
    };
    api.start = [](SANE_Handle) {
        ++g_script->started;
        g_script->scanning = true;
        return g_script->startStatus;
    };
    api.getParameters = [](SANE_Handle, SANE_Parameters* p) {
        *p = g_script->parameters;
        return g_script->parametersStatus;
    };
    api.read = [](SANE_Handle, SANE_Byte* data, SANE_Int max, SANE_Int* len) {
        *len = 0;
        if (g_script->nextRead >= g_script->reads.size()) return SANE_STATUS_EOF;
        const ReadStep& step = g_script->reads[g_script->nextRead++];
        *len = SANE_Int(std::min<std::size_t>(step.bytes.size(), std::size_t(max)));
        std::memcpy(data, step.bytes.data(), std::size_t(*len));
        return step.status;
    };
    api.cancel = [](SANE_Handle) {
        ++g_script->cancelled;
        g_script->scanning = false;
    };
    return api;
}

class ScriptedDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_script = &script_;
        previous_ = imaging::InstallSaneApi(ScriptedApi());
    }
    void TearDown() override
    {
        imaging::InstallSaneApi(previous_);
        g_script = nullptr;
    }
    long Raised(bool withDialog = false)
    {
        try {
            AcquirePicture("fake:0", withDialog);
        } catch (const vt::NumberedError& e) {
            return e.Number();
        }
        return 0;
    }
    Script script_;
    imaging::SaneApi previous_{};
};

TEST_F(ScriptedDevice, WholeScanGivesThePicture)
{
    script_.reads = {{SANE_STATUS_GOOD, {0, 255}}, {SANE_STATUS_GOOD, {}}, {SANE_STATUS_GOOD, {128, 64}}};
    const QImage img = AcquirePicture("fake:0", false).Image();
    ASSERT_EQ(img.size(), QSize(2, 2));
    EXPECT_EQ(img.pixel(1, 0), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(0, 1), qRgb(128, 128, 128));
    EXPECT_EQ(script_.cancelled, 1);
    EXPECT_EQ(script_.closed, 1);
    EXPECT_EQ(script_.inits, script_.exits);
}

struct FailureCase {
    const char* label;
    SANE_Status open, start, parameters;
    std::vector<ReadStep> reads;
    SANE_Frame format;
    long raised;
};

class FailureTable : public ScriptedDevice, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTable, EndsWithTheLoadingErrorAndReleasesTheDevice)
{
    const FailureCase& c = GetParam();
    script_.openStatus = c.open;
    script_.startStatus = c.start;
    script_.parametersStatus = c.parameters;
    script_.reads = c.reads;
    script_.parameters.format = c.format;
    EXPECT_EQ(Raised(), c.raised);
    // Whatever happened: a started scan is cancelled, an open device closed, SANE left.
    EXPECT_EQ(script_.cancelled, script_.started);
    EXPECT_EQ(script_.closed, script_.opened);
    EXPECT_EQ(script_.inits, script_.exits);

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
        FailureCase{"UnknownFrameKind", G, G, G, {{G, {1, 2, 3, 4}}}, SANE_Frame(0x0B), imaging::kScanDeviceError},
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
