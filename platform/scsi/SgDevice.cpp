/*
 * Runs SCSI commands through SG_IO on an open node. Execute copies a Request into an sg_io_hdr,
 * hands it to the port and passes the error code and the filled-in header to MapSgResult, which
 * alone decides the outcome. Open builds the real port around a file descriptor, which lives as
 * long as the device object.
 */
#include "scsi/SgDevice.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace vt::scsi {

namespace {

constexpr unsigned char kHostNoConnect = 0x01;  // DID_NO_CONNECT
constexpr unsigned char kHostBadTarget = 0x04;  // DID_BAD_TARGET

// Owns the descriptor from construction on, so closing happens once, when the port is destroyed.
class FdPort : public SgPort {
public:
    explicit FdPort(int fd) : fd_(fd) {}
    ~FdPort() override { ::close(fd_); }
    int Io(sg_io_hdr& header) override
    {
        // A call broken off by a signal is issued again, so EINTR is not reported as a
        // SystemError.
        int rc;
        do {
            rc = ::ioctl(fd_, SG_IO, &header);
        } while (rc < 0 && errno == EINTR);
        return rc < 0 ? errno : 0;
    }

private:
    int fd_;
};

}  // namespace

Result MapSgResult(int callError, const sg_io_hdr& header, std::size_t requested)
{
    Result r;
    // After a failed call the header holds no results, so none of its fields are read here.
    if (callError != 0) {
        if (callError == ENODEV || callError == ENXIO || callError == ENOENT) {
            r.outcome = Outcome::DeviceGone;
        } else {
            r.outcome = Outcome::SystemError;
            r.systemError = callError;
        }
        return r;
    }
    r.scsiStatus = header.status;
    r.hostStatus = static_cast<std::uint8_t>(header.host_status);
    r.driverStatus = static_cast<std::uint8_t>(header.driver_status);
    // The cap matches the 32 bytes of Result::sense, which the copy below must not overrun.
    r.senseLength = static_cast<std::uint8_t>(std::min<unsigned>(header.sb_len_wr, 32));
    if (header.sbp != nullptr && r.senseLength > 0) {
        std::memcpy(r.sense.data(), header.sbp, r.senseLength);
    }
    // resid is the part not transferred: 512 requested with resid 112 gives 400. A negative or too
    // large resid is ignored and counts as a full transfer.
    if (header.resid > 0 && static_cast<std::size_t>(header.resid) <= requested) {
        r.transferred = requested - static_cast<std::size_t>(header.resid);
    } else {
        r.transferred = requested;
    }
    // Tested before the general failure check, which would report any nonzero host status as
    // CommandFailed.
    if (r.hostStatus == kHostNoConnect || r.hostStatus == kHostBadTarget) {
        r.outcome = Outcome::DeviceGone;
        r.transferred = 0;
    } else if ((header.info & SG_INFO_OK_MASK) != SG_INFO_OK || r.scsiStatus != 0 || r.hostStatus != 0 ||
               r.driverStatus != 0 || r.senseLength != 0) {
        r.outcome = Outcome::CommandFailed;
    }
    return r;
}

SgDevice::SgDevice(std::unique_ptr<SgPort> port) : port_(std::move(port)) {}

Result SgDevice::Execute(const Request& request)
{
    sg_io_hdr header{};
    unsigned char sense[32]{};
    unsigned char cdb[16]{};
    std::memcpy(cdb, request.cdb.data(), std::min<std::size_t>(request.cdbLength, sizeof cdb));
    header.interface_id = 'S';
    header.cmd_len = request.cdbLength;
    header.cmdp = cdb;
    header.mx_sb_len = sizeof sense;
    header.sbp = sense;
    // SG_IO takes milliseconds: the default 45 seconds become 45000.
    header.timeout = request.timeoutSeconds * 1000u;
    switch (request.direction) {
    case DataDirection::None: header.dxfer_direction = SG_DXFER_NONE; break;
    case DataDirection::ToDevice: header.dxfer_direction = SG_DXFER_TO_DEV; break;
    case DataDirection::FromDevice: header.dxfer_direction = SG_DXFER_FROM_DEV; break;
    }
    if (request.direction != DataDirection::None && request.length > 0) {
        header.dxferp = request.data;
        header.dxfer_len = static_cast<unsigned>(request.length);
    }
    // The header points at the local cdb and sense arrays, so the sense bytes must be copied into
    // the Result before this method returns.
    int error = port_->Io(header);
    return MapSgResult(error, header, request.direction == DataDirection::None ? 0 : request.length);
}

std::unique_ptr<SgDevice> SgDevice::Open(const std::string& path, int* error)
{
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = errno;
        return nullptr;
    }
    if (error) *error = 0;
    return std::make_unique<SgDevice>(std::make_unique<FdPort>(fd));
}

}  // namespace vt::scsi
