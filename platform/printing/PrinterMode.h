#pragma once
// The printer mode record: the bytes a printer's driver hands out as its mode and takes
// back when a job starts. The program stores it raw (PrntrIni.STR) and reads only three
// places of it, so its public head keeps the classic layout:
//   offset  0..31  device name, single-byte text, NUL-padded (no NUL when it fills 32 bytes)
//   offset 32..33  layout version          offset 36..37  size of the public part
//   offset 34..35  reserved (0)            offset 38..39  size of the private part
//   offset 40..43  field mask (bit 0: orientation valid, see ModeField)
//   offset 44..45  orientation: 1 portrait, 2 landscape
//   offset 46..47  colour: 1 monochrome, 2 colour
//   offset 48..49  duplex: 1 simplex, 2 long edge, 3 short edge
//   offset 50..51  resolution, dots per inch
//   offset 52..55  paper width, micrometres    offset 56..59  paper height, micrometres
//   offset 60..63  reserved (0)
// The private part that follows keeps what a CUPS queue needs whole:
//   offset 64..67  magic "VTPM"
//   offset 68..323 full queue name, UTF-8, NUL-padded
//   offset 324..387 paper name (a Qt page size key such as "A4"), UTF-8, NUL-padded
//   up to kModeSize: reserved (0)
// A record of another size or layout version is not ours: the size check refuses it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace printing {

using ModeBytes = std::vector<std::uint8_t>;

inline constexpr std::uint16_t kModeVersion = 1;
inline constexpr std::size_t kModePublicSize = 64;
inline constexpr std::size_t kModeSize = 512;
inline constexpr std::size_t kModeDeviceNameBytes = 32;
inline constexpr std::size_t kModeQueueNameBytes = 256;
inline constexpr std::size_t kModePaperNameBytes = 64;

namespace ModeField {
inline constexpr std::uint32_t Orientation = 1u << 0;
inline constexpr std::uint32_t Paper = 1u << 1;
inline constexpr std::uint32_t Colour = 1u << 2;
inline constexpr std::uint32_t Duplex = 1u << 3;
inline constexpr std::uint32_t Resolution = 1u << 4;
}  // namespace ModeField

enum class Orientation : std::int16_t { Portrait = 1, Landscape = 2 };
enum class ColourMode : std::int16_t { Monochrome = 1, Colour = 2 };
enum class Duplex : std::int16_t { Simplex = 1, LongEdge = 2, ShortEdge = 3 };

struct PrinterMode {
    std::string queueName;      // the full CUPS queue name (UTF-8)
    std::uint32_t fields = 0;   // ModeField bits: which of the values below are valid
    Orientation orientation = Orientation::Portrait;
    ColourMode colour = ColourMode::Colour;
    Duplex duplex = Duplex::Simplex;
    int resolution = 600;       // dots per inch
    std::string paperName;      // Qt page size key ("A4"); empty for a custom size
    std::int32_t paperWidthUm = 210000;
    std::int32_t paperHeightUm = 297000;

    bool operator==(const PrinterMode&) const = default;
};

// The record of `mode`, kModeSize bytes. The device name (bytes 1..32) is the queue name in
// single-byte text, cut to 32 bytes.
ModeBytes EncodeMode(const PrinterMode& mode);
// The fields of a record of our layout; std::nullopt for a record of another size, version
// or without our private part.
std::optional<PrinterMode> DecodeMode(const ModeBytes& bytes);

}  // namespace printing
