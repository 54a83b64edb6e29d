#pragma once
// The camera's five vendor commands and INQUIRY over the SCSI path of the system: the
// pass-through path (SCSI generic nodes) on the systems that have it, the ASPI layer on
// the others. The path is decided once, from the system version code.

#include "camera/protocol/CameraProtocol.h"
#include "scsi/AspiDevice.h"

#include <array>
#include <memory>
#include <string>

namespace vt::camera {

namespace op {
inline constexpr std::uint8_t BeginTransfer = 0xC0;
inline constexpr std::uint8_t SendPacket = 0xC1;
inline constexpr std::uint8_t ReadResponse = 0xC2;
inline constexpr std::uint8_t ReadStatus = 0xC3;
inline constexpr std::uint8_t QueryResponseLength = 0xC4;
inline constexpr std::uint8_t Inquiry = 0x12;
}  // namespace op

inline constexpr unsigned kCommandTimeoutSeconds = 45;
inline constexpr std::size_t kInquiryLength = 36;
inline constexpr std::size_t kMaxPacketLength = 72 + 32767;

struct TransportOptions {
    // The ASPI module loaded on the ASPI path.
    std::string aspiModule = scsi::kDefaultAspiModule;
};

// The 12-byte CDB of a vendor command: opcode, and the transfer length big-endian in
// bytes 6-9.
std::array<std::uint8_t, 12> VendorCdb(std::uint8_t opcode, std::uint32_t length);
// The 16 data bytes of BeginTransfer on each path.
std::array<std::uint8_t, 16> BeginTransferPayload(bool passThrough);

class ScsiTransport : public CameraProtocol {
public:
    // Throws CameraError 22 for a system without a camera path, 28 when the ASPI module
    // or one of its entry points is missing.
    explicit ScsiTransport(int systemVersion, TransportOptions options = {});

    bool passThrough() const { return passThrough_; }
    const std::shared_ptr<scsi::AspiModule>& aspiModule() const { return aspiModule_; }

    void BeginTransfer(CameraEntry& entry) override;
    void SendPacket(CameraEntry& entry, std::span<const std::uint8_t> packet) override;
    std::optional<Bytes> ReadResponse(CameraEntry& entry, std::uint32_t length) override;
    void ReadStatus(CameraEntry& entry) override;
    std::uint32_t QueryResponseLength(CameraEntry& entry) override;

    // Standard INQUIRY on the pass-through path; its failures are ignored and leave the
    // 36 bytes zero.
    static std::array<std::uint8_t, kInquiryLength> Inquiry(scsi::Device& device);

private:
    // Runs one command on the entry's device and maps its outcome.
    // Returns the number of bytes the device moved.
    std::size_t Run(CameraEntry& entry, std::uint8_t opcode, scsi::DataDirection direction, std::uint8_t* data,
                    std::size_t length);

    bool passThrough_ = true;
    std::shared_ptr<scsi::AspiModule> aspiModule_;
};

}  // namespace vt::camera
