#pragma once
// The pass-through path: SCSI commands on a Linux SCSI generic node (/dev/sgN or a block
// device that accepts SG_IO).

#include "scsi/ScsiDevice.h"

#include <memory>
#include <string>

struct sg_io_hdr;

namespace vt::scsi {

// The one system call of the path, behind an interface so that the result mapping can
// be tested without a device.
class SgPort {
public:
    virtual ~SgPort() = default;
    // Issues SG_IO; returns 0 or the errno of the failed call.
    virtual int Io(sg_io_hdr& header) = 0;
};

// Turns the outcome of one SG_IO call into a Result: a failed call whose errno says the
// device has gone, or a host status saying the target is unreachable, is DeviceGone;
// other failed calls are SystemError; a bad SCSI status, host or driver status or sense
// data is CommandFailed.
Result MapSgResult(int callError, const sg_io_hdr& header, std::size_t requested);

class SgDevice : public Device {
public:
    explicit SgDevice(std::unique_ptr<SgPort> port);
    Result Execute(const Request& request) override;

    // Opens a device node for reading and writing; null with the errno in *error on failure.
    static std::unique_ptr<SgDevice> Open(const std::string& path, int* error = nullptr);

private:
    std::unique_ptr<SgPort> port_;
};

}  // namespace vt::scsi
