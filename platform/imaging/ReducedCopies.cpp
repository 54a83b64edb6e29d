/*
 * Keeps a chain of ever smaller copies of a picture and picks the one to paint from. Halve does
 * the averaging both for making the chain and for refreshing a changed rectangle, so a refreshed
 * pixel equals a newly made one. Each copy is computed from the one before it, which is why a
 * refresh has to go from level 1 downwards in size.
 */
#include "imaging/ReducedCopies.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace imaging {

namespace {

constexpr int kMaxCopies = 16;

// The formats Halve can read as they are: one byte per pixel for grey, otherwise four 8-bit
// channels in 32 bits.
bool Reducible(QImage::Format f)
{
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied ||
           f == QImage::Format_Grayscale8;
}

inline std::uint32_t Average4(std::uint32_t p, std::uint32_t q, std::uint32_t r, std::uint32_t s)
{
    // Two channels per 32-bit lane, each sum at most 4 x 255: no carry into the next channel.
    const std::uint32_t lo = (p & 0x00ff00ffu) + (q & 0x00ff00ffu) + (r & 0x00ff00ffu) + (s & 0x00ff00ffu) + 0x00020002u;
    const std::uint32_t hi = ((p >> 8) & 0x00ff00ffu) + ((q >> 8) & 0x00ff00ffu) + ((r >> 8) & 0x00ff00ffu) +
                             ((s >> 8) & 0x00ff00ffu) + 0x00020002u;
    // The shift moves the two lowest bits of the upper channel's sum into the top of the lower
    // lane; the mask removes them.
    return ((lo >> 2) & 0x00ff00ffu) | (((hi >> 2) & 0x00ff00ffu) << 8);
}

// Fills the rectangle `area` of `to` (the half of `from`) from the 2 x 2 blocks under it.
void Halve(const QImage& from, QImage& to, const QRect& area)
{
    // `to` must have the format of `from` and the size HalfSize gives, and `area` must lie inside
    // it: nothing is clipped here.
    const int fw = from.width(), fh = from.height();
    const bool grey = from.format() == QImage::Format_Grayscale8;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        // With an odd height the last row is averaged with itself: of 5 rows, y = 2 takes row 4
        // twice.
        const int ya = 2 * y, yb = std::min(2 * y + 1, fh - 1);
        // The columns whose two source columns both exist, then the odd last one.
        const int x0 = area.left();
        // Of 5 source columns, 5 / 2 = 2 full pairs go through the main loop, and pixel 2 is left
        // to the loop that uses column 4 twice.
        const int x1 = std::min(area.right() + 1, fw / 2);
        if (grey) {
            const uchar* a = from.constScanLine(ya);
            const uchar* b = from.constScanLine(yb);
            uchar* o = to.scanLine(y);
            for (int x = x0; x < x1; ++x)
                o[x] = uchar((a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1] + 2) >> 2);
            for (int x = std::max(x1, x0); x <= area.right(); ++x) {
                const int xa = std::min(2 * x, fw - 1);
                o[x] = uchar((a[xa] + a[xa] + b[xa] + b[xa] + 2) >> 2);
            }
        } else {
            const auto* a = reinterpret_cast<const std::uint32_t*>(from.constScanLine(ya));
            const auto* b = reinterpret_cast<const std::uint32_t*>(from.constScanLine(yb));
            auto* o = reinterpret_cast<std::uint32_t*>(to.scanLine(y));
            int x = x0;
#ifdef __SSE2__
            // Four pixels at a time: the channels widened to 16 bits, the two rows added, then
            // each pixel's two halves (the two columns), rounded as Average4 rounds.
            const __m128i zero = _mm_setzero_si128(), two = _mm_set1_epi16(2);
            // Each step reads eight pixels from both rows, up to column 2 * x + 7, which lies
            // inside the row because 2 * x1 is at most its width.
            for (; x + 4 <= x1; x += 4) {
                const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 2 * x));
                const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 2 * x + 4));
                const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 2 * x));
                const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 2 * x + 4));
                const __m128i s0 = _mm_add_epi16(_mm_unpacklo_epi8(a0, zero), _mm_unpacklo_epi8(b0, zero));
                const __m128i s1 = _mm_add_epi16(_mm_unpackhi_epi8(a0, zero), _mm_unpackhi_epi8(b0, zero));
                const __m128i s2 = _mm_add_epi16(_mm_unpacklo_epi8(a1, zero), _mm_unpacklo_epi8(b1, zero));
                const __m128i s3 = _mm_add_epi16(_mm_unpackhi_epi8(a1, zero), _mm_unpackhi_epi8(b1, zero));
                // s0 holds source pixels 0 and 1, s1 pixels 2 and 3. The low halves joined are the
                // left columns, the high halves the right ones, so their sum is two finished
                // blocks.
                const __m128i t01 = _mm_add_epi16(_mm_unpacklo_epi64(s0, s1), _mm_unpackhi_epi64(s0, s1));
                const __m128i t23 = _mm_add_epi16(_mm_unpacklo_epi64(s2, s3), _mm_unpackhi_epi64(s2, s3));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o + x),
                                 _mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(t01, two), 2),
                                                  _mm_srli_epi16(_mm_add_epi16(t23, two), 2)));
            }
#endif
            // Takes the up to three pixels left over, or the whole row without SSE2, with the same
            // results.
            for (; x < x1; ++x) o[x] = Average4(a[2 * x], a[2 * x + 1], b[2 * x], b[2 * x + 1]);
            for (int x = std::max(x1, x0); x <= area.right(); ++x) {
                const int xa = std::min(2 * x, fw - 1);
                o[x] = Average4(a[xa], a[xa], b[xa], b[xa]);
            }
        }
    }
}

// Rounds up so that an odd last row or column still gets a pixel: 5 x 4 becomes 3 x 2.
QSize HalfSize(const QSize& s)
{
    return QSize((s.width() + 1) / 2, (s.height() + 1) / 2);
}

}  // namespace

std::vector<QImage> MakeReducedCopies(const QImage& image)
{
    std::vector<QImage> copies;
    if (image.isNull()) return copies;
    // If the conversion fails, the null image has no width, so the loop does not run and the list
    // comes back empty.
    QImage level = Reducible(image.format()) ? image : image.convertToFormat(QImage::Format_RGB32);
    // Sides of at least 4 give copies of at least 2. A picture of 100 x 10 gets 50 x 5 and 25 x 3,
    // then stops at the height of 3.
    while (int(copies.size()) < kMaxCopies && level.width() >= 4 && level.height() >= 4) {
        const QSize half = HalfSize(level.size());
        QImage next(half, level.format());
        if (next.isNull()) break;  // no memory: paint from what there is
        Halve(level, next, next.rect());
        // The list and `level` share one buffer; Halve only reads `level`, so no copy of the
        // pixels is made.
        copies.push_back(next);
        level = next;
    }
    return copies;
}

bool ReducedCopiesFit(const QImage& image, const std::vector<QImage>& copies)
{
    // The first copy alone is compared, since the rest follow from it. A picture that had to be
    // converted never matches its copies, so they are made anew each time.
    return copies.empty() || (Reducible(image.format()) && copies.front().format() == image.format() &&
                              copies.front().size() == HalfSize(image.size()));
}

void RefreshReducedLevel(const QImage& from, QImage& to, int level, const QRect& pixels)
{
    // Pixel x of the picture lies under pixel x >> level of copy `level`.
    const QRect changed = pixels.normalized();
    if (changed.isEmpty() || changed.right() < 0 || changed.bottom() < 0) return;
    // Both corners are inclusive: at level 2, changed columns 5 to 9 touch columns 1 to 2.
    // Negative corners are cut to 0 first, and to.rect() cuts the far side.
    const QRect area = QRect(QPoint(std::max(0, changed.left()) >> level, std::max(0, changed.top()) >> level),
                             QPoint(changed.right() >> level, changed.bottom() >> level)) &
                       to.rect();
    if (!area.isEmpty()) Halve(from, to, area);
}

int ReductionLevelFor(double scale)
{
    // Written as a negation so that NaN also gives the picture itself.
    if (!(scale > 0) || scale >= 1) return 0;
    // A scale of 0.3 gives log2 of 1.74, so level 1, whose half size still exceeds the view. The
    // small addend keeps an exact power of two from falling a level through rounding. The result
    // depends on the scale alone, and a small picture may have fewer copies.
    return std::clamp(int(std::floor(std::log2(1.0 / scale) + 1e-9)), 0, kMaxCopies);
}

}  // namespace imaging
