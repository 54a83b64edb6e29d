#pragma once
// The camera's packet format: a 64-byte header and a body (command, data block or one
// control byte), and the layout of the camera's responses.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vt::camera {

using Bytes = std::vector<std::uint8_t>;

namespace ctl {
inline constexpr std::uint8_t STX = 0x02;
inline constexpr std::uint8_t ETX = 0x03;
inline constexpr std::uint8_t ENQ = 0x05;
inline constexpr std::uint8_t ACK = 0x06;
inline constexpr std::uint8_t DC1 = 0x11;
inline constexpr std::uint8_t NAK = 0x15;
inline constexpr std::uint8_t CAN = 0x18;
inline constexpr std::uint8_t ESC = 0x1B;
}  // namespace ctl

// Command kinds.
namespace kind {
inline constexpr std::uint8_t SetValue = 0;
inline constexpr std::uint8_t GetValue = 1;
inline constexpr std::uint8_t Action = 2;
inline constexpr std::uint8_t SendData = 5;
inline constexpr std::uint8_t ReceiveData = 6;
}  // namespace kind

inline constexpr std::size_t kHeaderSize = 64;
inline constexpr std::uint16_t kHeaderTag = 2;
inline constexpr std::uint16_t kDataMark = 0x9FFF;
inline constexpr std::uint16_t kControlMark = 0x09FF;
// Largest data part of one block, and the blocking rule of a send.
inline constexpr std::size_t kMaxBlockData = 32767;
inline constexpr std::size_t kBlockDivisor = 32766;
// The transfer area of one response read; a longer response is refused.
inline constexpr std::size_t kTransferArea = 32896;

// Response offsets.
inline constexpr std::size_t kResponseCode = 64;
inline constexpr std::size_t kResponseDataLength = 66;
inline constexpr std::size_t kResponseValue = 68;
inline constexpr std::size_t kResponseValueChecksum = 72;
inline constexpr std::size_t kResponseData = 68;

std::uint16_t Sum16(std::span<const std::uint8_t> bytes);

void PutLe16(std::uint8_t* p, std::uint16_t v);
void PutLe32(std::uint8_t* p, std::uint32_t v);
std::uint16_t GetLe16(const std::uint8_t* p);
std::uint32_t GetLe32(const std::uint8_t* p);

Bytes BuildControlPacket(std::uint8_t code);
// A command (kinds 0, 1, 2, 6) or the first block of a send (kind 5): ESC "C", payload
// length, kind, code, parameters, checksum.
Bytes BuildCommandPacket(std::uint8_t kind, std::uint8_t code, std::span<const std::uint8_t> parameters);
// A further block of a send: STX or ETX, sequence byte, length, data, checksum.
Bytes BuildFurtherBlock(bool last, std::uint8_t sequence, std::span<const std::uint8_t> data);

// Response checks. Mode value: the value checksum; mode data: the data checksum, where
// 0xFFFF is not checked. Both need the header words 2 and 0x9FFF and a response long
// enough for what they read; the data length must lie inside the response.
bool HeaderOk(std::span<const std::uint8_t> response);
bool CheckValueResponse(std::span<const std::uint8_t> response);
bool CheckDataResponse(std::span<const std::uint8_t> response);

// Builders of responses, for the camera's side.
Bytes BuildCodeResponse(std::uint8_t code);
Bytes BuildValueResponse(std::uint32_t value, std::uint8_t code = ctl::ACK);
Bytes BuildDataResponse(bool last, std::span<const std::uint8_t> data, std::optional<std::uint16_t> checksum = {});

}  // namespace vt::camera
