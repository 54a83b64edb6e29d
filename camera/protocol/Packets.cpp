/*
 * Builds the packets sent to the camera and checks the responses it returns. Each builder gets a
 * zeroed buffer from WithHeader with the total length, tag and mark in place, then fills the body;
 * packets that carry data, parameters or a value end in a 16-bit byte sum. The checks read the
 * same offsets and test the size before they touch the bytes. Nothing is kept between calls.
 */
#include "camera/protocol/Packets.h"

#include <cstring>

namespace vt::camera {

// The sum wraps modulo 65536: 300 bytes of 0xFF add up to 76500 and give 10964.
std::uint16_t Sum16(std::span<const std::uint8_t> bytes)
{
    std::uint32_t sum = 0;
    for (auto b : bytes) sum += b;
    return static_cast<std::uint16_t>(sum & 0xFFFF);
}

void PutLe16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void PutLe32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint16_t GetLe16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t GetLe32(const std::uint8_t* p)
{
    // Each byte is widened to unsigned before its shift, because a byte of 0x80 or more shifted by
    // 24 as int would reach the sign bit.
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

namespace {

// The length word counts the header too, so a one-byte body gives 65. Bytes 8 to 63 stay zero.
Bytes WithHeader(std::size_t bodySize, std::uint16_t mark)
{
    Bytes packet(kHeaderSize + bodySize, 0);
    PutLe32(packet.data(), static_cast<std::uint32_t>(packet.size()));
    PutLe16(packet.data() + 4, kHeaderTag);
    PutLe16(packet.data() + 6, mark);
    return packet;
}

}  // namespace

Bytes BuildControlPacket(std::uint8_t code)
{
    Bytes packet = WithHeader(1, kControlMark);
    packet[kHeaderSize] = code;
    return packet;
}

Bytes BuildCommandPacket(std::uint8_t kind, std::uint8_t code, std::span<const std::uint8_t> parameters)
{
    Bytes packet = WithHeader(4 + 2 + parameters.size() + 2, kDataMark);
    std::uint8_t* body = packet.data() + kHeaderSize;
    body[0] = ctl::ESC;
    body[1] = 'C';
    // The length covers kind, code and parameters but not the checksum: 4 parameter bytes give 6
    // here and a packet of 76 bytes. The field has 16 bits, so parameters must not exceed 65533
    // bytes.
    PutLe16(body + 2, static_cast<std::uint16_t>(parameters.size() + 2));
    body[4] = kind;
    body[5] = code;
    if (!parameters.empty()) std::memcpy(body + 6, parameters.data(), parameters.size());
    // Kind and code belong to the summed payload, unlike ESC, 'C' and the length.
    std::uint16_t sum = static_cast<std::uint16_t>(kind + code + Sum16(parameters));
    PutLe16(body + 6 + parameters.size(), sum);
    return packet;
}

Bytes BuildFurtherBlock(bool last, std::uint8_t sequence, std::span<const std::uint8_t> data)
{
    Bytes packet = WithHeader(4 + data.size() + 2, kDataMark);
    std::uint8_t* body = packet.data() + kHeaderSize;
    body[0] = last ? ctl::ETX : ctl::STX;
    body[1] = sequence;
    PutLe16(body + 2, static_cast<std::uint16_t>(data.size()));
    // An empty span may have a null pointer, which memcpy must not get even for zero bytes.
    if (!data.empty()) std::memcpy(body + 4, data.data(), data.size());
    PutLe16(body + 4 + data.size(), Sum16(data));
    return packet;
}

bool HeaderOk(std::span<const std::uint8_t> r)
{
    // The size test comes first so that the header words and the response code at offset 64 exist
    // before anything reads them.
    return r.size() > kResponseCode && GetLe16(r.data() + 4) == kHeaderTag && GetLe16(r.data() + 6) == kDataMark;
}

bool CheckValueResponse(std::span<const std::uint8_t> r)
{
    if (!HeaderOk(r) || r.size() < kResponseValueChecksum + 2) return false;
    return GetLe16(r.data() + kResponseValueChecksum) == Sum16(r.subspan(kResponseValue, 4));
}

bool CheckDataResponse(std::span<const std::uint8_t> r)
{
    if (!HeaderOk(r) || r.size() < kResponseData + 2) return false;
    std::size_t length = GetLe16(r.data() + kResponseDataLength);
    // The size is already at least 70, so the subtraction cannot wrap. An 80-byte response allows
    // at most 10 data bytes, which leaves room for the trailer.
    if (length > r.size() - kResponseData - 2) return false;
    std::uint16_t trailer = GetLe16(r.data() + kResponseData + length);
    return trailer == 0xFFFF || trailer == Sum16(r.subspan(kResponseData, length));
}

Bytes BuildCodeResponse(std::uint8_t code)
{
    Bytes r = WithHeader(1, kDataMark);
    r[kResponseCode] = code;
    return r;
}

Bytes BuildValueResponse(std::uint32_t value, std::uint8_t code)
{
    // The body is 10 bytes, making 74 in all, the least that CheckValueResponse accepts.
    Bytes r = WithHeader(kResponseValueChecksum + 2 - kHeaderSize, kDataMark);
    r[kResponseCode] = code;
    PutLe32(r.data() + kResponseValue, value);
    PutLe16(r.data() + kResponseValueChecksum, Sum16(std::span(r).subspan(kResponseValue, 4)));
    return r;
}

Bytes BuildDataResponse(bool last, std::span<const std::uint8_t> data, std::optional<std::uint16_t> checksum)
{
    Bytes r = WithHeader(kResponseData - kHeaderSize + data.size() + 2, kDataMark);
    r[kResponseCode] = last ? ctl::ETX : ctl::STX;
    PutLe16(r.data() + kResponseDataLength, static_cast<std::uint16_t>(data.size()));
    if (!data.empty()) std::memcpy(r.data() + kResponseData, data.data(), data.size());
    // A given checksum replaces the computed one, which allows 0xFFFF or a deliberate mismatch.
    PutLe16(r.data() + kResponseData + data.size(), checksum.value_or(Sum16(data)));
    return r;
}

}  // namespace vt::camera
