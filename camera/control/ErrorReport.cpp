/*
 * Turns a camera failure into an HRESULT and a description: system errors keep their number,
 * library errors get a name from a fixed list.
 */
#include "control/ErrorReport.h"

#include <cstdio>

namespace vt::qevora {

namespace {

std::int32_t Code(std::uint32_t n) { return static_cast<std::int32_t>(0x80040000u | n); }

AutomationFailure DeviceIoControl(int code)
{
    char text[64];
    // The width of eight includes the 0X prefix, so code 5 reads 0X000005; the longest result fits
    // well within the buffer.
    std::snprintf(text, sizeof text, "DeviceIoControl error: %#08X", static_cast<unsigned>(code));
    return {Code(static_cast<std::uint32_t>(code)), text};
}

AutomationFailure System(int code)
{
    if (code == camera::lib::NotConnected)
        return {Code(26), "Error: QEV_NOT_CONNECTED"};
    return DeviceIoControl(code);
}

}  // namespace

AutomationFailure MapCameraError(const camera::CameraError& error)
{
    const int n = error.code();
    if (error.kind() == camera::CameraError::Kind::System)
        return System(n);
    switch (n) {
    case camera::lib::BadResponse: return {Code(13), "Error: QEV_CAMERA_BAD_RESPONSE"};
    case camera::lib::Nak: return {Code(14), "Error: QEV_NAK1_RESPONSE"};
    case camera::lib::Dc1: return {Code(15), "Error: QEV_DC1_RESPONSE"};
    case camera::lib::BadHeaderOrChecksum: return {Code(16), "Error: QEV_BAD_CHECKSUM"};
    case camera::lib::NoSuchCamera: return {Code(24), "Error: QEV_BAD_CAM_NO"};
    case camera::lib::NotConnected: return {Code(26), "Error: QEV_NOT_CONNECTED"};
    // Adds where Code() uses a bitwise or. The two agree for small n, but -1 gives 0x8003FFFF here
    // and would give 0xFFFFFFFF there.
    default: return {static_cast<std::int32_t>(0x80040000u + static_cast<std::uint32_t>(n)), "Error: QEV_ERROR"};
    }
}

AutomationFailure MapAsSystemError(int code) { return DeviceIoControl(code); }

}  // namespace vt::qevora
