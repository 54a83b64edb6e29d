/*
 * Builds and throws the exception that carries camera failures; the message is made from kind and
 * code, so library code 30 reads "camera library error 30".
 */
#include "camera/protocol/CameraError.h"

namespace vt::camera {

namespace {
std::string Describe(CameraError::Kind kind, int code)
{
    return (kind == CameraError::Kind::Library ? "camera library error " : "system error ") + std::to_string(code);
}
}  // namespace

CameraError::CameraError(Kind kind, int code) : std::runtime_error(Describe(kind, code)), kind_(kind), code_(code) {}

void RaiseLibraryError(int code) { throw CameraError(CameraError::Kind::Library, code); }
void RaiseSystemError(int code) { throw CameraError(CameraError::Kind::System, code); }

}  // namespace vt::camera
