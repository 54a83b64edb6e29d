/*
 * Fills a table of SANE entry points with functions that capture nothing and reach one Script
 * through g_script, for their answers as well as their counters. The fixture points g_script at
 * its own Script and installs the table before the test body, then undoes both. A test fills
 * script_ first, acquires a picture, and then checks the counters. Within a scan, start sets
 * `scanning`, read hands out the steps in order, and cancel clears `scanning`, which lets the
 * options answer again.
 */
#pragma once
// A scripted device put in place of the SANE library: every step answers as the test says,
// and what was done to the device is counted.

#include "imaging/scan/SaneApi.h"
#include "imaging/scan/Scanner.h"

#include "core/NumberedError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace scripted {

// One answer of read. The bytes are delivered even when the status is an error, and bytes beyond
// the caller's maximum are dropped, not kept for the next call.
struct ReadStep {
    SANE_Status status;
    std::vector<SANE_Byte> bytes;
};

// What the scripted device does, and what was done to it.
struct Script {
    SANE_Status openStatus = SANE_STATUS_GOOD;
    SANE_Status startStatus = SANE_STATUS_GOOD;
    SANE_Status parametersStatus = SANE_STATUS_GOOD;
    // Two lines of two grey 8-bit pixels, so a full picture is four bytes.
    SANE_Parameters parameters{SANE_FRAME_GRAY, SANE_TRUE, 2, 2, 2, 8};
    std::vector<SANE_Parameters> frameParameters;  // per frame when given, else `parameters`
    std::optional<SANE_Parameters> estimate;         // before the start, when given
    std::vector<ReadStep> reads;
    // Starting a scan does not rewind this, so a test that scans twice sets it back to 0. Several
    // frames share one list, and a step with SANE_STATUS_EOF ends a frame before the list does.
    std::size_t nextRead = 0;
    int readCalls = 0;
    bool endless = false;  // once the steps have run out the last one repeats for ever
    std::function<void(std::size_t)> onRead;  // runs on the reading thread before each step
    std::function<void()> onCancel;            // runs on the thread that tells the device to stop
    std::vector<std::thread::id> cancelThreads;
    // Options: with `hasOptions` a scan mode (string list) and a resolution (integer word list).
    bool hasOptions = false;
    std::string mode = "Gray";
    SANE_Word resolution = 150;
    SANE_Status setStatus = SANE_STATUS_GOOD;
    // Accepted settings in the order they were made, such as "mode=Color"; refused ones are not
    // logged.
    std::vector<std::string> setLog;
    // `opened` leaves out failed opens, but `started` counts failed starts too, so a test can
    // require `cancelled` to equal `started`.
    int opened = 0, closed = 0, started = 0, cancelled = 0, inits = 0, exits = 0;
    bool scanning = false;  // from sane_start to sane_cancel; options are busy meanwhile
};

// Not owned, and null outside a test; the functions below use it unchecked.
inline Script* g_script = nullptr;
// Its address serves as the device handle; the value is not used.
inline int g_handle = 0;

inline imaging::SaneApi ScriptedApi()
{
    imaging::SaneApi api{};
    api.init = [](SANE_Int*, SANE_Auth_Callback) { ++g_script->inits; return SANE_STATUS_GOOD; };
    api.exit = [] { ++g_script->exits; };
    api.getDevices = [](const SANE_Device*** list, SANE_Bool) {
        // Static, because the caller reads the list after this function has returned. The null
        // entry ends it.
        static const SANE_Device dev{"fake:0", "Maker", "Model", "flatbed scanner"};
        static const SANE_Device* devices[] = {&dev, nullptr};
        *list = devices;
        return SANE_STATUS_GOOD;
    };
    api.open = [](SANE_String_Const, SANE_Handle* h) {
        // Returns before the count, so a failed open calls for no close.
        if (g_script->openStatus != SANE_STATUS_GOOD) return g_script->openStatus;
        ++g_script->opened;
        *h = &g_handle;
        return SANE_STATUS_GOOD;
    };
    api.close = [](SANE_Handle) { ++g_script->closed; };
    api.getOptionDescriptor = [](SANE_Handle, SANE_Int option) -> const SANE_Option_Descriptor* {
        static SANE_String_Const modes[] = {"Lineart", "Gray", "Color", nullptr};
        // A SANE word list begins with its length, here 3.
        static const SANE_Word resolutions[] = {3, 75, 150, 300};
        static SANE_Option_Descriptor mode{"mode", "Scan mode", "", SANE_TYPE_STRING, SANE_UNIT_NONE, 32,
                                           SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT, SANE_CONSTRAINT_STRING_LIST, {}};
        static SANE_Option_Descriptor res{"resolution", "Resolution", "", SANE_TYPE_INT, SANE_UNIT_DPI, sizeof(SANE_Word),
                                          SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT, SANE_CONSTRAINT_WORD_LIST, {}};
        // The constraint is a union whose initializer would reach its first member, so the lists
        // are assigned by name.
        mode.constraint.string_list = modes;
        res.constraint.word_list = resolutions;
        if (!g_script->hasOptions) return nullptr;
        return option == 1 ? &mode : option == 2 ? &res : nullptr;
    };
    api.controlOption = [](SANE_Handle, SANE_Int option, SANE_Action action, void* value, SANE_Int*) {
        if (!g_script->hasOptions || (option != 1 && option != 2)) return SANE_STATUS_INVAL;
        if (g_script->scanning) return SANE_STATUS_DEVICE_BUSY;
        if (action == SANE_ACTION_GET_VALUE) {
            // The descriptor declares 32 bytes, so a scripted mode must fit in that with its
            // terminating zero.
            if (option == 1) std::strcpy(static_cast<char*>(value), g_script->mode.c_str());
            else *static_cast<SANE_Word*>(value) = g_script->resolution;
            return SANE_STATUS_GOOD;
        }
        // A refused setting leaves before the value is stored or logged.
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
        // Set even when the start fails, so the options stay busy until a cancel.
        g_script->scanning = true;
        return g_script->startStatus;
    };
    api.getParameters = [](SANE_Handle, SANE_Parameters* p) {
        if (g_script->estimate && !g_script->scanning) {
            *p = *g_script->estimate;
            return g_script->parametersStatus;
        }
        // `started` picks the frame: the first start gives index 0, and starts beyond the list
        // repeat the last entry. With two entries a third start gives min(2, 1) = 1. The count
        // runs on across scans.
        const auto& frames = g_script->frameParameters;
        *p = frames.empty() ? g_script->parameters
                            : frames[std::min<std::size_t>(std::size_t(std::max(g_script->started, 1)) - 1, frames.size() - 1)];
        return g_script->parametersStatus;
    };
    api.read = [](SANE_Handle, SANE_Byte* data, SANE_Int max, SANE_Int* len) {
        *len = 0;
        ++g_script->readCalls;
        // Gets the index before the endless rewind, so with three steps it sees 3 on each repeat.
        if (g_script->onRead) g_script->onRead(g_script->nextRead);
        if (g_script->nextRead >= g_script->reads.size()) {
            // Endless needs at least one step to repeat; an empty list still ends the data.
            if (!g_script->endless || g_script->reads.empty()) return SANE_STATUS_EOF;
            g_script->nextRead = g_script->reads.size() - 1;
        }
        const ReadStep& step = g_script->reads[g_script->nextRead++];
        *len = SANE_Int(std::min<std::size_t>(step.bytes.size(), std::size_t(max)));
        if (*len > 0) std::memcpy(data, step.bytes.data(), std::size_t(*len));
        return step.status;
    };
    api.cancel = [](SANE_Handle) {
        ++g_script->cancelled;
        g_script->scanning = false;
        g_script->cancelThreads.push_back(std::this_thread::get_id());
        // Runs last, so the hook finds the counters already updated.
        if (g_script->onCancel) g_script->onCancel();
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
        // The former table goes back before the pointer is cleared, so the scripted functions are
        // not left installed with a null g_script.
        imaging::InstallSaneApi(previous_);
        g_script = nullptr;
    }
    // Gives the error number of an acquisition, or 0 when none was raised.
    long Raised(bool withDialog = false)
    {
        try {
            imaging::AcquirePicture("fake:0", withDialog);
        } catch (const vt::NumberedError& e) {
            return e.Number();
        }
        return 0;
    }
    Script script_;
    imaging::SaneApi previous_{};
};

}  // namespace scripted
