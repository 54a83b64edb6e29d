/*
 * Draws a synthetic portrait scene and encodes it as baseline JPEG in memory. EncodeJpeg writes
 * the header segments, then walks the picture in 8 x 8 blocks: pixels become luma and two chroma
 * planes, Transform turns each plane into quantised coefficients, and EncodeBlock sends these
 * through one BitWriter that appends to the same output buffer. The header and the entropy coder
 * use the same quantisation and Huffman tables, so a decoder can undo what was written. The
 * built-in frames, shots and thumbnails are SimScene rendered at different sizes, shifts and
 * variants, and are kept after their first use.
 */
#include "SimJpeg.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace vt::test {

namespace {

// Natural (row-major) position of each coefficient in zig-zag order.
constexpr std::array<int, 64> kZigzag = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                         12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                         35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                         58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The example quantisation tables of the standard (quality 50), natural order.
constexpr std::array<int, 64> kLumaQuant = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                            14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                            18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                            49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr std::array<int, 64> kChromaQuant = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                              24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                              99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                              99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// The standard's Huffman tables: code counts per length 1..16, then the symbols.
struct HuffmanSpec {
    // The counts must add up to the number of symbols, because CodesOf takes one symbol for each
    // code counted.
    std::array<std::uint8_t, 16> counts;
    std::vector<std::uint8_t> symbols;
};

const HuffmanSpec kDcLuma = {{0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
const HuffmanSpec kDcChroma = {{0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
const HuffmanSpec kAcLuma = {
    {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d},
    {0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71,
     0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72,
     0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37,
     0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
     0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
     0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3,
     0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
     0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2,
     0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa}};
const HuffmanSpec kAcChroma = {
    {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77},
    {0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13, 0x22,
     0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1,
     0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36,
     0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58,
     0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
     0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a,
     0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba,
     0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda,
     0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa}};

// Code and length of every symbol of a table.
struct HuffmanCodes {
    std::array<std::uint16_t, 256> code{};
    std::array<std::uint8_t, 256> length{};
};

// Assigns canonical codes: consecutive values within a length, then a left shift for the next
// length. For kDcLuma, symbol 0 gets 00, symbols 1 to 5 get 010 to 110, and symbol 6 gets 1110.
// Decoders rebuild the codes from the counts alone, so this order can't change. Symbols not in the
// table keep length 0.
HuffmanCodes CodesOf(const HuffmanSpec& spec)
{
    HuffmanCodes h;
    std::uint16_t code = 0;
    std::size_t k = 0;
    for (int len = 1; len <= 16; ++len) {
        for (int i = 0; i < spec.counts[std::size_t(len - 1)]; ++i, ++k) {
            h.code[spec.symbols[k]] = code++;
            h.length[spec.symbols[k]] = static_cast<std::uint8_t>(len);
        }
        code = static_cast<std::uint16_t>(code << 1);
    }
    return h;
}

// Entropy-coded bits, most significant first, with a zero byte stuffed after every 0xFF.
class BitWriter {
public:
    explicit BitWriter(JpegBytes& out) : out_(out) {}
    void Put(std::uint32_t bits, int n)
    {
        // At most 7 bits are pending on entry, so a 16-bit code makes 23 and fits the 32-bit
        // accumulator. The mask drops higher bits of the argument that would spoil those already
        // pending.
        acc_ = (acc_ << n) | (bits & ((1u << n) - 1u));
        count_ += n;
        while (count_ >= 8) {
            const auto byte = static_cast<std::uint8_t>(acc_ >> (count_ - 8));
            out_.push_back(byte);
            // Without the stuffed zero, a decoder would take 0xFF in the coded data for the start
            // of a marker.
            if (byte == 0xFF) out_.push_back(0);
            count_ -= 8;
        }
        acc_ &= (1u << count_) - 1u;
    }
    // Pads the last byte with one bits.
    void Flush()
    {
        // With 3 bits pending this puts 31 in 5 bits, which completes the byte. It must run before
        // the end marker is appended, or the last bits would be lost.
        if (count_ > 0) Put((1u << (8 - count_)) - 1u, 8 - count_);
    }

private:
    JpegBytes& out_;
    std::uint32_t acc_ = 0;
    int count_ = 0;
};

// The number of bits in the magnitude: 0 gives 0, 1 gives 1, and both 5 and -5 give 3.
int Category(int v)
{
    int n = 0;
    for (int a = std::abs(v); a != 0; a >>= 1) ++n;
    return n;
}

// Writes the value in the n bits that Category found. Negative values are offset so that their top
// bit is 0, which tells the decoder the sign: in 2 bits, 3 is 11 and -3 is 00. A zero value has no
// bits at all.
void PutValue(BitWriter& bits, int v, int n)
{
    if (n > 0) bits.Put(static_cast<std::uint32_t>(v < 0 ? v + (1 << n) - 1 : v), n);
}

// The orthonormal 8-point DCT basis: basis[u][x].
const std::array<std::array<float, 8>, 8>& Basis()
{
    static const auto basis = [] {
        std::array<std::array<float, 8>, 8> b{};
        for (int u = 0; u < 8; ++u) {
            // The smaller scale for u = 0 makes that row unit length like the others, so the
            // transform needs no further normalising.
            const double scale = u == 0 ? std::sqrt(1.0 / 8) : std::sqrt(2.0 / 8);
            for (int x = 0; x < 8; ++x) b[std::size_t(u)][std::size_t(x)] = float(scale * std::cos((2 * x + 1) * u * M_PI / 16));
        }
        return b;
    }();
    return basis;
}

// One block of level-shifted samples to quantised coefficients in natural order.
std::array<int, 64> Transform(const std::array<float, 64>& samples, const std::array<int, 64>& quant)
{
    const auto& c = Basis();
    std::array<float, 64> rows{};
    for (int y = 0; y < 8; ++y)
        for (int u = 0; u < 8; ++u) {
            float s = 0;
            for (int x = 0; x < 8; ++x) s += c[std::size_t(u)][std::size_t(x)] * samples[std::size_t(y * 8 + x)];
            rows[std::size_t(y * 8 + u)] = s;
        }
    std::array<int, 64> out{};
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u) {
            float s = 0;
            for (int y = 0; y < 8; ++y) s += c[std::size_t(v)][std::size_t(y)] * rows[std::size_t(y * 8 + u)];
            const std::size_t i = std::size_t(v * 8 + u);
            out[i] = int(std::lround(s / float(quant[i])));
        }
    return out;
}

void EncodeBlock(BitWriter& bits, const std::array<int, 64>& coef, int& previousDc, const HuffmanCodes& dc,
                 const HuffmanCodes& ac)
{
    // The DC term is coded as the difference from the same component's previous block, so the
    // caller must keep one previousDc per component and encode blocks in scan order.
    const int diff = coef[0] - previousDc;
    previousDc = coef[0];
    const int dcCat = Category(diff);
    bits.Put(dc.code[std::size_t(dcCat)], dc.length[std::size_t(dcCat)]);
    PutValue(bits, diff, dcCat);
    int run = 0;
    for (int k = 1; k < 64; ++k) {
        const int v = coef[std::size_t(kZigzag[std::size_t(k)])];
        if (v == 0) {
            ++run;
            continue;
        }
        // A symbol has only four bits for the zero run, so longer runs first emit 0xF0, which
        // stands for sixteen zeros. A run of 35 emits it twice and leaves 3.
        for (; run > 15; run -= 16) bits.Put(ac.code[0xF0], ac.length[0xF0]);
        const int cat = Category(v);
        // The run goes in the high four bits and the category in the low four: two zeros before a
        // value of 5 give 0x23.
        const std::size_t symbol = std::size_t((run << 4) | cat);
        bits.Put(ac.code[symbol], ac.length[symbol]);
        PutValue(bits, v, cat);
        run = 0;
    }
    // Symbol 0x00 ends the block when only zeros remain. If the last coefficient is nonzero the
    // run is 0 and the symbol must be left out, since the decoder already has all 64.
    if (run > 0) bits.Put(ac.code[0x00], ac.length[0x00]);
}

// Big-endian, as JPEG segment fields require; bits above the low 16 are dropped.
void Put16(JpegBytes& out, int v)
{
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

void PutHuffmanTable(JpegBytes& out, int classAndId, const HuffmanSpec& spec)
{
    // The high four bits are the class, 0 for DC and 1 for AC, and the low four are the table id
    // that the scan header refers to.
    out.push_back(static_cast<std::uint8_t>(classAndId));
    out.insert(out.end(), spec.counts.begin(), spec.counts.end());
    out.insert(out.end(), spec.symbols.begin(), spec.symbols.end());
}

std::array<int, 64> Scaled(const std::array<int, 64>& base, int quality)
{
    quality = std::clamp(quality, 1, 100);
    // Quality 50 gives 100 percent, the base table itself. The default 85 gives 30 percent, so a
    // base of 16 becomes (480 + 50) / 100 = 5.
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    std::array<int, 64> q{};
    // At quality 100 the scale is 0, and the lower bound of 1 prevents division by zero in
    // Transform. The upper bound keeps each entry within the one byte it is written in.
    for (std::size_t i = 0; i < 64; ++i) q[i] = std::clamp((base[i] * scale + 50) / 100, 1, 255);
    return q;
}

std::uint8_t Level(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

}  // namespace

// Both dimensions must fit in 16 bits, the width of their header fields. The pixel function is
// called once per sample of each block, so edge pixels may be asked for repeatedly.
JpegBytes EncodeJpeg(int width, int height, const std::function<Rgb(int x, int y)>& pixel, int quality)
{
    const std::array<int, 64> lumaQ = Scaled(kLumaQuant, quality);
    const std::array<int, 64> chromaQ = Scaled(kChromaQuant, quality);
    JpegBytes out = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    out.insert(out.end(), {0xFF, 0xDB});
    // A segment length counts its own two bytes but not the marker. Each table takes 65 bytes: one
    // for its id and 64 for the entries in zig-zag order.
    Put16(out, 2 + 2 * 65);
    for (int table = 0; table < 2; ++table) {
        out.push_back(static_cast<std::uint8_t>(table));
        for (int k = 0; k < 64; ++k)
            out.push_back(static_cast<std::uint8_t>((table == 0 ? lumaQ : chromaQ)[std::size_t(kZigzag[std::size_t(k)])]));
    }
    out.insert(out.end(), {0xFF, 0xC0});
    Put16(out, 17);
    out.push_back(8);
    // The frame header puts height before width.
    Put16(out, height);
    Put16(out, width);
    // Three components, each with its id, sampling factors and quantisation table. The factor 0x11
    // everywhere means no subsampling, so the scan interleaves exactly one block per component.
    out.insert(out.end(), {3, 1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1});
    out.insert(out.end(), {0xFF, 0xC4});
    Put16(out, int(2 + 4 * 17 + kDcLuma.symbols.size() + kAcLuma.symbols.size() + kDcChroma.symbols.size() +
                   kAcChroma.symbols.size()));
    PutHuffmanTable(out, 0x00, kDcLuma);
    PutHuffmanTable(out, 0x10, kAcLuma);
    PutHuffmanTable(out, 0x01, kDcChroma);
    PutHuffmanTable(out, 0x11, kAcChroma);
    out.insert(out.end(), {0xFF, 0xDA});
    Put16(out, 12);
    // Component 1 uses Huffman tables 0 and the two chroma components tables 1, matching the codes
    // passed to EncodeBlock below. The range 0 to 63 sends all coefficients in this one scan.
    out.insert(out.end(), {3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0});

    static const HuffmanCodes dcLuma = CodesOf(kDcLuma), acLuma = CodesOf(kAcLuma);
    static const HuffmanCodes dcChroma = CodesOf(kDcChroma), acChroma = CodesOf(kAcChroma);
    BitWriter bits(out);
    // Each picture starts its DC prediction from zero, as the decoder does.
    int previous[3] = {0, 0, 0};
    std::array<std::array<float, 64>, 3> planes{};
    for (int by = 0; by < height; by += 8) {
        for (int bx = 0; bx < width; bx += 8) {
            // The picture's edge pixels fill a block that reaches past it.
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    const Rgb p = pixel(std::min(bx + x, width - 1), std::min(by + y, height - 1));
                    const std::size_t i = std::size_t(y * 8 + x);
                    // Only luma subtracts 128. The chroma formulas omit the usual offset of 128,
                    // which the level shift would take away again.
                    planes[0][i] = float(0.299 * p.r + 0.587 * p.g + 0.114 * p.b - 128);
                    planes[1][i] = float(-0.168736 * p.r - 0.331264 * p.g + 0.5 * p.b);
                    planes[2][i] = float(0.5 * p.r - 0.418688 * p.g - 0.081312 * p.b);
                }
            // The order luma, then the two chroma planes must follow the component order in the
            // scan header.
            EncodeBlock(bits, Transform(planes[0], lumaQ), previous[0], dcLuma, acLuma);
            EncodeBlock(bits, Transform(planes[1], chromaQ), previous[1], dcChroma, acChroma);
            EncodeBlock(bits, Transform(planes[2], chromaQ), previous[2], dcChroma, acChroma);
        }
    }
    bits.Flush();
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

// Works in fractions of the width and height, so a thumbnail shows the same composition as the
// full picture. Later shapes overwrite earlier ones.
Rgb SimScene(int x, int y, int width, int height, double shift, int variant)
{
    const double u = double(x) / width, v = double(y) / height;
    // Backdrop: a vertical grade whose hue depends on the variant.
    const double tone = 0.55 + 0.35 * v;
    // The variant changes red in steps of three and green in steps of two, so backdrops repeat
    // after six variants.
    Rgb p{Level(90 * tone + 30 * (variant % 3)), Level(140 * tone + 20 * (variant % 2)), Level(200 * tone)};
    const double cx = 0.5 + shift;
    // Shoulders: an ellipse rising from the bottom edge.
    const double sx = (u - cx) / 0.36, sy = (v - 1.05) / 0.32;
    if (sx * sx + sy * sy <= 1) p = {40, 45, 70};
    // Head, with eyes and a mouth.
    const double hx = (u - cx) / 0.16, hy = (v - 0.42) / 0.27;
    if (hx * hx + hy * hy <= 1) {
        p = {Level(225 - 30 * hy), Level(180 - 25 * hy), Level(150 - 20 * hy)};
        // Eyes and mouth are placed relative to cx, so they move with the head, and they are
        // tested only for pixels inside it.
        for (const double ex : {-0.055, 0.055}) {
            const double dx = (u - cx - ex) / 0.022, dy = (v - 0.37) / 0.018;
            if (dx * dx + dy * dy <= 1) p = {50, 40, 35};
        }
        const double mx = (u - cx) / 0.06, my = (v - 0.53) / 0.012;
        if (mx * mx + my * my <= 1) p = {170, 60, 60};
    }
    return p;
}

const std::vector<JpegBytes>& BuiltInPreviewFrames()
{
    static const std::vector<JpegBytes> frames = [] {
        constexpr int kFrames = 4;
        std::vector<JpegBytes> f;
        for (int k = 0; k < kFrames; ++k) {
            // The quarter-step offset makes the four shifts differ: about 0.019, 0.046, -0.019 and
            // -0.046. Without it, frames 0 and 2 would both be centred and look alike.
            const double shift = 0.05 * std::sin(2 * M_PI * (k + 0.25) / kFrames);
            f.push_back(EncodeJpeg(640, 480, [shift](int x, int y) { return SimScene(x, y, 640, 480, shift, 0); }));
        }
        return f;
    }();
    return frames;
}

namespace {

constexpr std::pair<int, int> kShotSizes[] = {{1024, 768}, {800, 600}};

// The built-in shots' scene at w x h, one picture per shot.
std::vector<JpegBytes> ShotScenes(bool index)
{
    std::vector<JpegBytes> s;
    int variant = 0;
    for (const auto& size : kShotSizes) {
        // Thumbnails ignore the shot's size but still loop over the same list with the same
        // variants, so thumbnail i always shows shot i.
        const int w = index ? 160 : size.first, h = index ? 120 : size.second;
        s.push_back(EncodeJpeg(w, h, [w, h, variant](int x, int y) { return SimScene(x, y, w, h, 0, variant); }));
        ++variant;
    }
    return s;
}

}  // namespace

const std::vector<JpegBytes>& BuiltInShots()
{
    static const std::vector<JpegBytes> shots = ShotScenes(false);
    return shots;
}

const std::vector<JpegBytes>& BuiltInShotThumbnails()
{
    static const std::vector<JpegBytes> thumbnails = ShotScenes(true);
    return thumbnails;
}

}  // namespace vt::test
