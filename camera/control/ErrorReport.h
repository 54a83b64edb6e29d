#pragma once
// How the control reports the camera library's failures: an automation error code and
// the description that goes into the thread's error info.

#include "camera/protocol/CameraError.h"

#include <cstdint>
#include <string>

namespace vt::qevora {

struct AutomationFailure {
    std::int32_t hr = 0;
    std::string description;
};

// A library error n gives 0x80040000 + n with its name; a system error e gives
// 0x80040000 | e with "DeviceIoControl error: ..." (system error 26 reads as not connected).
AutomationFailure MapCameraError(const camera::CameraError& error);
// The camera count reports every failure, library ones included, as "DeviceIoControl
// error: ..." (26 too).
AutomationFailure MapAsSystemError(int code);

}  // namespace vt::qevora
