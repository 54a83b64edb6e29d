/*
 * Turns a PrinterMode into a fixed-size byte record and back. Both directions address the fields
 * by the same absolute offsets, so a change in EncodeMode needs the matching change in DecodeMode.
 * Encoding starts from a zeroed buffer, which is where the text fields get their padding and the
 * reserved bytes their zeros. Decoding checks size, version, part sizes and magic before it takes
 * any value, since the helpers check no bounds.
 */
#include "printing/PrinterMode.h"

#include "core/Cp1251.h"

#include <cstring>

namespace printing {

namespace {
constexpr std::size_t kMagicAt = 64;
constexpr std::size_t kQueueAt = 68;
constexpr std::size_t kPaperAt = kQueueAt + kModeQueueNameBytes;
constexpr char kMagic[4] = {'V', 'T', 'P', 'M'};
static_assert(kPaperAt + kModePaperNameBytes <= kModeSize);

// Stores the low byte first whatever the host's byte order: 448 (0x01C0) becomes C0 01. A negative
// value widens with its sign, so its low bytes still give the same number back in Get.
template <typename T>
void Put(ModeBytes& b, std::size_t at, T v)
{
    for (std::size_t i = 0; i < sizeof(T); ++i) b[at + i] = std::uint8_t((std::uint64_t(v) >> (8 * i)) & 0xFF);
}

template <typename T>
T Get(const ModeBytes& b, std::size_t at)
{
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) v |= std::uint64_t(b[at + i]) << (8 * i);
    return static_cast<T>(v);
}

void PutText(ModeBytes& b, std::size_t at, std::size_t width, const std::string& bytes)
{
    const std::size_t n = std::min(width, bytes.size());
    std::memcpy(b.data() + at, bytes.data(), n);
}

std::string GetText(const ModeBytes& b, std::size_t at, std::size_t width)
{
    std::string s(reinterpret_cast<const char*>(b.data() + at), width);
    // Text that fills its field has no NUL and comes back at full width.
    if (auto nul = s.find('\0'); nul != std::string::npos) s.resize(nul);
    return s;
}
}  // namespace

ModeBytes EncodeMode(const PrinterMode& mode)
{
    ModeBytes b(kModeSize, 0);
    // Converted before it is cut, so the 32-byte limit applies to single-byte text. DecodeMode
    // does not read this field back: its queue name comes from the private part.
    PutText(b, 0, kModeDeviceNameBytes, vt::Utf8ToCp1251(mode.queueName));
    Put<std::uint16_t>(b, 32, kModeVersion);
    Put<std::uint16_t>(b, 36, std::uint16_t(kModePublicSize));
    Put<std::uint16_t>(b, 38, std::uint16_t(kModeSize - kModePublicSize));
    Put<std::uint32_t>(b, 40, mode.fields);
    Put<std::int16_t>(b, 44, std::int16_t(mode.orientation));
    Put<std::int16_t>(b, 46, std::int16_t(mode.colour));
    Put<std::int16_t>(b, 48, std::int16_t(mode.duplex));
    Put<std::int16_t>(b, 50, std::int16_t(mode.resolution));
    Put<std::int32_t>(b, 52, mode.paperWidthUm);
    Put<std::int32_t>(b, 56, mode.paperHeightUm);
    std::memcpy(b.data() + kMagicAt, kMagic, 4);
    // A queue name too long for its field would name another queue: keep the record without it.
    if (mode.queueName.size() < kModeQueueNameBytes) PutText(b, kQueueAt, kModeQueueNameBytes, mode.queueName);
    // The strict limit leaves room for a NUL: a name of 63 bytes is stored, one of 64 leaves the
    // field empty.
    if (mode.paperName.size() < kModePaperNameBytes) PutText(b, kPaperAt, kModePaperNameBytes, mode.paperName);
    return b;
}

std::optional<PrinterMode> DecodeMode(const ModeBytes& b)
{
    if (b.size() != kModeSize) return std::nullopt;
    if (Get<std::uint16_t>(b, 32) != kModeVersion || Get<std::uint16_t>(b, 36) != kModePublicSize ||
        Get<std::uint16_t>(b, 38) != kModeSize - kModePublicSize)
        return std::nullopt;
    if (std::memcmp(b.data() + kMagicAt, kMagic, 4) != 0) return std::nullopt;
    PrinterMode m;
    m.queueName = GetText(b, kQueueAt, kModeQueueNameBytes);
    m.fields = Get<std::uint32_t>(b, 40);
    // Unknown values here and below fall back to portrait, colour and simplex instead of refusing
    // the record.
    m.orientation = Get<std::int16_t>(b, 44) == 2 ? Orientation::Landscape : Orientation::Portrait;
    m.colour = Get<std::int16_t>(b, 46) == 1 ? ColourMode::Monochrome : ColourMode::Colour;
    switch (Get<std::int16_t>(b, 48)) {
    case 2: m.duplex = Duplex::LongEdge; break;
    case 3: m.duplex = Duplex::ShortEdge; break;
    default: m.duplex = Duplex::Simplex; break;
    }
    m.resolution = Get<std::int16_t>(b, 50);
    m.paperWidthUm = Get<std::int32_t>(b, 52);
    m.paperHeightUm = Get<std::int32_t>(b, 56);
    m.paperName = GetText(b, kPaperAt, kModePaperNameBytes);
    return m;
}

}  // namespace printing
