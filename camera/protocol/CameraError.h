#pragma once
// Failures inside the camera library: a library error number, or a system error code
// passed up unchanged from the device layer.

#include <stdexcept>
#include <string>

namespace vt::camera {

namespace lib {
inline constexpr int BadResponse = 13;
inline constexpr int Nak = 14;
inline constexpr int Dc1 = 15;
inline constexpr int BadHeaderOrChecksum = 16;
inline constexpr int SystemNotSupported = 22;
inline constexpr int NoSuchCamera = 24;
inline constexpr int NotConnected = 26;
inline constexpr int AspiMissing = 28;
inline constexpr int TransportInitFailed = 29;
inline constexpr int CameraBusy = 30;
inline constexpr int Cancelled = 31;
inline constexpr int AspiCommandFailed = 32;
}  // namespace lib

class CameraError : public std::runtime_error {
public:
    enum class Kind { Library, System };

    CameraError(Kind kind, int code);
    Kind kind() const noexcept { return kind_; }
    int code() const noexcept { return code_; }
    bool IsLibrary(int code) const noexcept { return kind_ == Kind::Library && code_ == code; }

private:
    Kind kind_;
    int code_;
};

[[noreturn]] void RaiseLibraryError(int code);
[[noreturn]] void RaiseSystemError(int code);

}  // namespace vt::camera
