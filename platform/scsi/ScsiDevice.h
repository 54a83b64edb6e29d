#pragma once
// One SCSI device as the camera library sees it: a command descriptor block, an optional
// data phase in one direction, and the outcome. The SCSI generic pass-through, the ASPI
// layer and the camera simulator of the tests all stand behind this interface.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace vt::scsi {

enum class DataDirection { None, ToDevice, FromDevice };

struct Request {
    std::array<std::uint8_t, 16> cdb{};
    std::uint8_t cdbLength = 0;
    DataDirection direction = DataDirection::None;
    // ToDevice: the bytes sent (not written). FromDevice: the bytes received; the caller
    // zero-fills it, and bytes the device did not send stay as they were.
    std::uint8_t* data = nullptr;
    std::size_t length = 0;
    unsigned timeoutSeconds = 45;
};

enum class Outcome {
    Completed,      // the command ran and the device reported good status
    CommandFailed,  // the command reached the device but failed (status, host, driver or sense)
    DeviceGone,     // the device is no longer attached
    SystemError,    // the system call failed; systemError holds its code
    NotCompleted,   // the ASPI layer did not complete the request
};

struct Result {
    Outcome outcome = Outcome::Completed;
    int systemError = 0;
    std::size_t transferred = 0;
    std::uint8_t scsiStatus = 0;
    std::uint8_t hostStatus = 0;
    std::uint8_t driverStatus = 0;
    std::uint8_t senseLength = 0;
    std::array<std::uint8_t, 32> sense{};
};

class Device {
public:
    virtual ~Device() = default;
    virtual Result Execute(const Request& request) = 0;
};

// CDB helpers.
inline Request MakeRequest(std::initializer_list<std::uint8_t> cdb, DataDirection direction,
                           std::uint8_t* data, std::size_t length)
{
    Request r;
    std::size_t i = 0;
    for (auto b : cdb) {
        if (i < r.cdb.size()) r.cdb[i++] = b;
    }
    r.cdbLength = static_cast<std::uint8_t>(i);
    r.direction = direction;
    r.data = data;
    r.length = length;
    return r;
}

}  // namespace vt::scsi
