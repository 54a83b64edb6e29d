#include "imaging/PixelLoops.h"

#include "imaging/KitErrors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#if defined(__x86_64__)
#include <immintrin.h>
// The vector helpers below are internal and never cross a library boundary.
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
#include <vector>

namespace imaging {

ChannelTable IdentityTable()
{
    ChannelTable t;
    for (int i = 0; i < 256; ++i) t[std::size_t(i)] = uchar(i);
    return t;
}

ChannelTable Compose(const ChannelTable& a, const ChannelTable& b)
{
    ChannelTable t;
    for (std::size_t i = 0; i < 256; ++i) t[i] = b[a[i]];
    return t;
}

void ApplyChannelTable(Picture& pic, const ChannelTable& t)
{
    ApplyChannelTables(pic, t, t, t);
}

namespace {

// One scan line of 32-bit pixels through three tables, each already shifted to its place
// in the pixel; the alpha byte stays. `in` and `out` are the same line or apart.
void TableRow(const QRgb* in, QRgb* out, int n, const quint32* r, const quint32* g, const quint32* b)
{
    for (int x = 0; x < n; ++x) {
        const QRgb p = in[x];
        out[x] = (p & 0xff000000u) | r[(p >> 16) & 255] | g[(p >> 8) & 255] | b[p & 255];
    }
}

// The grey level of each pixel of a line (Luma).
VT_ROW_LOOP void LumaRow(const QRgb* __restrict in, uchar* __restrict out, int n)
{
    for (int x = 0; x < n; ++x) {
        const QRgb p = in[x];
        out[x] = uchar((((p >> 16) & 255) * 19595 + ((p >> 8) & 255) * 38470 + (p & 255) * 7471 + 32768) >> 16);
    }
}

// Grey levels to whole pixels: each level has one pixel, all three tables and the alpha in it.
void GreyToPixelsRow(const uchar* levels, QRgb* out, int n, const QRgb* pixelOf)
{
    for (int x = 0; x < n; ++x) out[x] = pixelOf[levels[x]];
}

void GreyTableRow(uchar* row, int n, const uchar* t)
{
    for (int x = 0; x < n; ++x) row[x] = t[row[x]];
}

#if defined(__x86_64__) && !defined(VT_NO_AVX512)
#define VT_HAS_VBMI_LOOPS 1
#endif

#if VT_HAS_VBMI_LOOPS
// With byte permutes a whole 256-entry table lives in four vector registers: 64 levels
// are looked up at once, two permutes for each half of the table and a blend on the top bit.
#define VT_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))

struct VbmiTable {
    __m512i q[4];
};

VT_VBMI inline VbmiTable LoadVbmiTable(const uchar* t)
{
    return {{_mm512_loadu_si512(t), _mm512_loadu_si512(t + 64), _mm512_loadu_si512(t + 128),
             _mm512_loadu_si512(t + 192)}};
}

VT_VBMI inline __m512i Lookup(const VbmiTable& t, __m512i v, __mmask64 top)
{
    const __m512i lo = _mm512_permutex2var_epi8(t.q[0], v, t.q[1]);
    const __m512i hi = _mm512_permutex2var_epi8(t.q[2], v, t.q[3]);
    return _mm512_mask_blend_epi8(top, lo, hi);
}

// Pixels are bytes blue, green, red, alpha in memory: each byte takes its own channel's
// table, the alpha bytes stay.
VT_VBMI inline __m512i ThreeTables(const VbmiTable& r, const VbmiTable& g, const VbmiTable& b, __m512i v)
{
    constexpr __mmask64 kBlue = 0x1111111111111111ull, kGreen = kBlue << 1, kRed = kBlue << 2;
    const __mmask64 top = _mm512_movepi8_mask(v);
    const __m512i bv = Lookup(b, v, top), gv = Lookup(g, v, top), rv = Lookup(r, v, top);
    v = _mm512_mask_blend_epi8(kBlue, v, bv);
    v = _mm512_mask_blend_epi8(kGreen, v, gv);
    return _mm512_mask_blend_epi8(kRed, v, rv);
}

VT_VBMI void TableRowVbmi(const QRgb* in, QRgb* out, int n, const uchar* red, const uchar* green, const uchar* blue)
{
    const VbmiTable r = LoadVbmiTable(red), g = LoadVbmiTable(green), b = LoadVbmiTable(blue);
    auto work = [&](__m512i v) VT_VBMI { return ThreeTables(r, g, b, v); };
    int x = 0;
    for (; x + 16 <= n; x += 16) _mm512_storeu_si512(out + x, work(_mm512_loadu_si512(in + x)));
    if (x < n) {
        const __mmask16 m = __mmask16((1u << (n - x)) - 1);
        _mm512_mask_storeu_epi32(out + x, m, work(_mm512_maskz_loadu_epi32(m, in + x)));
    }
}

// Each pixel's grey level (Luma) in all three colour bytes of an opaque pixel, then through the
// tables as TableRowVbmi takes them. `in` is 32-bit colour, or grey levels when `grey`.
VT_VBMI void LumaTableRowVbmi(const uchar* in, bool grey, QRgb* out, int n, const uchar* red, const uchar* green,
                              const uchar* blue)
{
    const VbmiTable r = LoadVbmiTable(red), g = LoadVbmiTable(green), b = LoadVbmiTable(blue);
    // Blue and red as the two 16-bit halves of each pixel, green and alpha likewise: the weights
    // by pairs. Green's weight is above the signed 16 bits: 38470 = 65536 - 27066.
    const __m512i lowBytes = _mm512_set1_epi32(0x00ff00ff), greenByte = _mm512_set1_epi32(0x0000ff00);
    const __m512i blueRed = _mm512_set1_epi32(19595 << 16 | 7471), greenLess = _mm512_set1_epi32(65536 - 27066);
    const __m512i half = _mm512_set1_epi32(32768), opaque = _mm512_set1_epi32(int(0xff000000u));
    // Where each byte of 16 pixels takes its level from: byte 2 of its pixel's sum (the sum is
    // below 2^24), or the pixel's byte among 16 grey levels. Alpha bytes are set afterwards.
    static constexpr auto spread = [](bool fromSums) {
        std::array<char, 64> at{};
        for (int i = 0; i < 64; ++i) at[std::size_t(i)] = char(fromSums ? i / 4 * 4 + 2 : i / 4);
        return at;
    };
    static constexpr std::array<char, 64> kFromSums = spread(true), kFromLevels = spread(false);
    const __m512i fromSums = _mm512_loadu_si512(kFromSums.data()), fromLevels = _mm512_loadu_si512(kFromLevels.data());
    // The masked forms, with every lane on: GCC 12 warns about the plain shifts and permutes.
    constexpr __mmask16 kAll = 0xffff;
    constexpr __mmask64 kEvery = ~0ull;
    auto levelsOfColour = [&](__m512i v) VT_VBMI {
        const __m512i br = _mm512_madd_epi16(_mm512_and_si512(v, lowBytes), blueRed);
        const __m512i gr = _mm512_madd_epi16(_mm512_and_si512(_mm512_maskz_srli_epi32(kAll, v, 8), lowBytes), greenLess);
        const __m512i g16 = _mm512_maskz_slli_epi32(kAll, _mm512_and_si512(v, greenByte), 8);
        const __m512i sum = _mm512_add_epi32(_mm512_add_epi32(br, gr), _mm512_add_epi32(g16, half));
        return _mm512_maskz_permutexvar_epi8(kEvery, fromSums, sum);
    };
    auto work = [&](__m512i levels) VT_VBMI { return ThreeTables(r, g, b, _mm512_or_si512(levels, opaque)); };
    // 16 pixels from x on, the first `m` of them.
    auto pixels = [&](int x, __mmask16 m) VT_VBMI {
        return work(grey ? _mm512_maskz_permutexvar_epi8(kEvery, fromLevels, _mm512_maskz_loadu_epi8(m, in + x))
                         : levelsOfColour(_mm512_maskz_loadu_epi32(m, reinterpret_cast<const QRgb*>(in) + x)));
    };
    int x = 0;
    for (; x + 16 <= n; x += 16) _mm512_storeu_si512(out + x, pixels(x, kAll));
    if (x < n) {
        const __mmask16 m = __mmask16((1u << (n - x)) - 1);
        _mm512_mask_storeu_epi32(out + x, m, pixels(x, m));
    }
}

VT_VBMI void GreyTableRowVbmi(uchar* row, int n, const uchar* t)
{
    const VbmiTable tt = LoadVbmiTable(t);
    int x = 0;
    for (; x + 64 <= n; x += 64) {
        const __m512i v = _mm512_loadu_si512(row + x);
        _mm512_storeu_si512(row + x, Lookup(tt, v, _mm512_movepi8_mask(v)));
    }
    if (x < n) {
        const __mmask64 m = (~0ull) >> (64 - (n - x));
        const __m512i v = _mm512_maskz_loadu_epi8(m, row + x);
        _mm512_mask_storeu_epi8(row + x, m, Lookup(tt, v, _mm512_movepi8_mask(v)));
    }
}

bool HasVbmi()
{
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vbmi");
    return has;
}
#else
bool HasVbmi() { return false; }
#endif

std::atomic<bool> gVectorUnits{true};

bool UseVbmi()
{
    return gVectorUnits.load(std::memory_order_relaxed) && HasVbmi();
}

}  // namespace

void detail::AllowVectorUnits(bool allowed)
{
    gVectorUnits.store(allowed);
}

bool detail::VectorUnitsAllowed()
{
    return gVectorUnits.load(std::memory_order_relaxed);
}

int RowBandCount(int rows, qint64 pixels)
{
    // A band of half a megapixel at least: a display-sized picture (a live slider step, the
    // display redraw) is worked on a few cores, a photo on four at most; memory bandwidth
    // runs out long before the cores do. A preview frame stays on one.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return int(std::min<qint64>({qint64(cores), 4, qint64(std::max(rows, 1)), std::max<qint64>(1, pixels >> 19)}));
}

namespace {

// Helper threads that stay for the life of the program and take part in the bands of a
// ForRowBands call. The calling thread works through the bands as well, taking one after
// another until none is left: on a busy machine, where a helper may wait for a core longer
// than a band takes, the caller simply does more of them, and never waits for a band that
// no thread has taken.
class BandHelpers {
public:
    struct Job {
        const std::function<void()>* work = nullptr;
        int wanted = 0;  // helpers still to join in
    };

    static BandHelpers& Instance()
    {
        static BandHelpers* helpers = new BandHelpers;  // never destroyed: its threads outlive main
        return *helpers;
    }

    // Offers `work` to `count` helpers; each that takes it runs it once. Returns at once.
    void Offer(const std::shared_ptr<std::function<void()>>& work, int count)
    {
        {
            std::lock_guard lock(mutex_);
            while (int(threads_) < kHelpers) {
                std::thread([this] { Serve(); }).detach();
                ++threads_;
            }
            for (int i = 0; i < count; ++i) queue_.push_back(work);
        }
        wake_.notify_all();
    }

private:
    static constexpr int kHelpers = 3;

    void Serve()
    {
        for (;;) {
            std::shared_ptr<std::function<void()>> work;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return !queue_.empty(); });
                work = std::move(queue_.front());
                queue_.pop_front();
            }
            (*work)();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<std::function<void()>>> queue_;
    unsigned threads_ = 0;
};

}  // namespace

int RowBandPieces(int rows, qint64 pixels)
{
    const int bands = RowBandCount(rows, pixels);
    return bands <= 1 ? 1 : std::min(rows, bands * 4);
}

BandRows::BandRows(QImage& target)
{
    OwnImagePixels(target);
    if (target.isNull()) return;
    bits_ = target.bits();  // a read-only buffer is copied here, once
    if (!bits_) RaiseKitError(kerr::NoMemory);
    stride_ = target.bytesPerLine();
    width_ = target.width();
    height_ = target.height();
}

namespace {

// Calls f(first, last) for the pieces of the rows 0..rows - 1, on the calling thread and the
// helpers; returns when every piece has ended, raising the first exception of any piece.
void RunBands(int rows, qint64 pixels, const std::function<void(int first, int last)>& f)
{
    const int bands = RowBandCount(rows, pixels);
    if (bands <= 1) {
        if (rows > 0) f(0, rows);
        return;
    }
    // More pieces than threads, so that the caller can take over what a late helper has not
    // started; the pieces are the bands RowBandStart gives for their count.
    struct Shared {
        std::atomic<int> next{0};
        std::atomic<bool> failed{false};
        int pieces = 0;
        int done = 0;
        std::exception_ptr failure;  // the first piece's exception
        std::mutex mutex;
        std::condition_variable finished;
        const std::function<void(int, int)>* f = nullptr;
        int rows = 0;
    };
    auto shared = std::make_shared<Shared>();
    shared->pieces = RowBandPieces(rows, pixels);
    shared->f = &f;
    shared->rows = rows;
    // A helper that comes late finds no piece left and only lets go of the shared state; once
    // a piece has failed, the pieces still to take are counted as done without being worked.
    auto work = std::make_shared<std::function<void()>>([weak = std::weak_ptr<Shared>(shared)] {
        const std::shared_ptr<Shared> s = weak.lock();
        if (!s) return;
        for (int i; (i = s->next.fetch_add(1)) < s->pieces;) {
            std::exception_ptr error;
            if (!s->failed.load(std::memory_order_relaxed)) {
                try {
                    (*s->f)(RowBandStart(s->rows, s->pieces, i), RowBandStart(s->rows, s->pieces, i + 1));
                } catch (...) {
                    error = std::current_exception();
                }
            }
            std::lock_guard lock(s->mutex);
            if (error && !s->failure) {
                s->failure = std::move(error);
                s->failed = true;
            }
            if (++s->done == s->pieces) s->finished.notify_all();
        }
    });
    try {
        BandHelpers::Instance().Offer(work, bands - 1);
    } catch (...) {
        // No helper (no thread or memory for one): the caller takes every piece itself.
    }
    (*work)();
    std::unique_lock lock(shared->mutex);
    shared->finished.wait(lock, [&] { return shared->done == shared->pieces; });
    if (shared->failure) std::rethrow_exception(shared->failure);
}

}  // namespace

void ForRowBands(QImage& target, int count, qint64 pixels, const BandWork& f)
{
    const BandRows out(target);
    RunBands(count, pixels, [&](int first, int last) { f(out, first, last); });
}

namespace {

// The three tables shifted to their places in a pixel.
struct ShiftedTables {
    std::array<quint32, 256> r, g, b;
    ShiftedTables(const ChannelTable& red, const ChannelTable& green, const ChannelTable& blue)
    {
        for (std::size_t i = 0; i < 256; ++i) {
            r[i] = quint32(red[i]) << 16;
            g[i] = quint32(green[i]) << 8;
            b[i] = blue[i];
        }
    }
};

// One span of 32-bit pixels through the tables, from `in` to `out` (the same span or apart).
void TableSpan(const QRgb* in, QRgb* out, int n, const ChannelTable& red, const ChannelTable& green,
               const ChannelTable& blue, const ShiftedTables& shifted, bool vbmi)
{
#if VT_HAS_VBMI_LOOPS
    if (vbmi) return TableRowVbmi(in, out, n, red.data(), green.data(), blue.data());
#else
    (void)red, (void)green, (void)blue, (void)vbmi;
#endif
    TableRow(in, out, n, shifted.r.data(), shifted.g.data(), shifted.b.data());
}

void CheckSameSize(const QImage& from, const Picture& pic)
{
    if (from.size() != pic.Image().size()) RaiseKitError(kerr::InvalidSize);
}

}  // namespace

void ApplyChannelTables(Picture& pic, const ChannelTable& red, const ChannelTable& green, const ChannelTable& blue)
{
    pic.MakeWorkable();
    QImage& img = pic.Pixels();
    const int h = img.height();
    const qint64 pixels = qint64(img.width()) * h;
    if (pic.IsGreyLevels()) {
        ForRowBands(img, h, pixels, [&](const BandRows& out, int first, int last) {
            const bool vbmi = UseVbmi();
            pic.ForEachSpanInRows(first, last, [&](int y, int x0, int x1) {
#if VT_HAS_VBMI_LOOPS
                if (vbmi) return GreyTableRowVbmi(out.Line(y) + x0, x1 - x0, green.data());
#else
                (void)vbmi;
#endif
                GreyTableRow(out.Line(y) + x0, x1 - x0, green.data());
            });
        });
        return;
    }
    const ShiftedTables shifted(red, green, blue);
    ForRowBands(img, h, pixels, [&](const BandRows& out, int first, int last) {
        const bool vbmi = UseVbmi();
        pic.ForEachSpanInRows(first, last, [&](int y, int x0, int x1) {
            QRgb* row = out.Pixels(y) + x0;
            TableSpan(row, row, x1 - x0, red, green, blue, shifted, vbmi);
        });
    });
}

void ApplyChannelTablesFrom(const QImage& from, Picture& pic, const ChannelTable& red, const ChannelTable& green,
                            const ChannelTable& blue)
{
    CheckSameSize(from, pic);
    QImage& img = pic.Pixels();
    if (img.format() != from.format() || img.depth() != 32) RaiseKitError(kerr::InvalidParameter);
    const int w = img.width();
    const ShiftedTables shifted(red, green, blue);
    ForRowBands(img, img.height(), qint64(w) * img.height(), [&](const BandRows& out, int first, int last) {
        const bool vbmi = UseVbmi();
        // Each row from the left: copied up to the next span of the region, the span through
        // the tables, and so on; the rest of the row copied.
        int y = first, x = 0;
        auto copyTo = [&](int row, int x0, int x1) {
            if (x1 > x0)
                std::memcpy(out.Line(row) + 4 * x0, from.constScanLine(row) + 4 * x0, std::size_t(4 * (x1 - x0)));
        };
        auto finishRowsBefore = [&](int row) {
            for (; y < row; ++y, x = 0) copyTo(y, x, w);
        };
        pic.ForEachSpanInRows(first, last, [&](int row, int x0, int x1) {
            finishRowsBefore(row);
            copyTo(row, x, x0);
            TableSpan(reinterpret_cast<const QRgb*>(from.constScanLine(row)) + x0, out.Pixels(row) + x0, x1 - x0, red,
                      green, blue, shifted, vbmi);
            x = x1;
        });
        finishRowsBefore(last);
    });
}

void ApplyGreyChannelTablesFrom(const QImage& from, Picture& pic, const ChannelTable& red, const ChannelTable& green,
                                const ChannelTable& blue)
{
    CheckSameSize(from, pic);
    QImage& img = pic.Pixels();
    const bool fromGrey = from.format() == QImage::Format_Grayscale8;
    if (img.format() != QImage::Format_RGB32 || pic.HasRegion() ||
        (!fromGrey && from.format() != QImage::Format_RGB32 && from.format() != QImage::Format_ARGB32))
        RaiseKitError(kerr::InvalidParameter);
    // A grey pixel is one level in all three channels: its result is one whole pixel per level.
    std::array<QRgb, 256> pixelOf;
    for (std::size_t i = 0; i < 256; ++i)
        pixelOf[i] = 0xff000000u | quint32(red[i]) << 16 | quint32(green[i]) << 8 | blue[i];
    const int w = img.width();
    ForRowBands(img, img.height(), qint64(w) * img.height(), [&](const BandRows& out, int first, int last) {
#if VT_HAS_VBMI_LOOPS
        // The levels straight into the tables' vector loop, as the colour passes take them.
        if (UseVbmi()) {
            for (int y = first; y < last; ++y)
                LumaTableRowVbmi(from.constScanLine(y), fromGrey, out.Pixels(y), w, red.data(), green.data(),
                                 blue.data());
            return;
        }
#endif
        std::vector<uchar> levels(fromGrey ? 0 : std::size_t(w));
        for (int y = first; y < last; ++y) {
            const uchar* line = from.constScanLine(y);
            if (!fromGrey) {
                LumaRow(reinterpret_cast<const QRgb*>(line), levels.data(), w);
                line = levels.data();
            }
            GreyToPixelsRow(line, out.Pixels(y), w, pixelOf.data());
        }
    });
}

namespace {

// Vertical running sums kept per column while walking down the rows; the horizontal sums
// of the rows in the window live in a small ring, so memory stays a few rows wide.
template <int Channels, int Stride>
void BoxBlurImpl(const QImage& src, QImage& dst, int before, int after)
{
    const int w = src.width(), h = src.height();
    const int n = before + after + 1;
    const std::size_t rowLen = std::size_t(w) * Channels;
    const int ringRows = n + 1;
    std::vector<int> ring(rowLen * std::size_t(ringRows));
    std::vector<int> ringOf(std::size_t(ringRows), INT32_MIN);  // source row held by each slot
    auto hRow = [&](int y) -> const int* {
        y = std::clamp(y, 0, h - 1);
        const std::size_t slot = std::size_t(y % ringRows);
        int* t = ring.data() + rowLen * slot;
        if (ringOf[slot] == y) return t;
        ringOf[slot] = y;
        const uchar* row = src.constScanLine(y);
        for (int c = 0; c < Channels; ++c) {
            auto at = [&](int x) { return int(row[std::clamp(x, 0, w - 1) * Stride + c]); };
            int sum = 0;
            for (int k = -before; k <= after; ++k) sum += at(k);
            // Edges clamp; the middle reads straight.
            const int safeFrom = before, safeTo = w - after - 1;
            int x = 0;
            for (; x < w && x < safeFrom; ++x) {
                t[std::size_t(x) * Channels + std::size_t(c)] = sum;
                sum += at(x + after + 1) - at(x - before);
            }
            for (; x < safeTo; ++x) {
                t[std::size_t(x) * Channels + std::size_t(c)] = sum;
                sum += int(row[(x + after + 1) * Stride + c]) - int(row[(x - before) * Stride + c]);
            }
            for (; x < w; ++x) {
                t[std::size_t(x) * Channels + std::size_t(c)] = sum;
                sum += at(x + after + 1) - at(x - before);
            }
        }
        return t;
    };
    const int area = n * n;
    // Division by the area as a multiplication: exact for every sum a window can reach.
    const std::int64_t inv = ((std::int64_t(1) << 32) + area - 1) / area;
    std::vector<int> col(rowLen, 0);
    for (int k = -before; k <= after; ++k) {
        const int* t = hRow(k);
        for (std::size_t i = 0; i < rowLen; ++i) col[i] += t[i];
    }
    for (int y = 0; y < h; ++y) {
        uchar* o = dst.scanLine(y);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < Channels; ++c)
                o[x * Stride + c] =
                    uchar((std::int64_t(col[std::size_t(x) * Channels + std::size_t(c)] + area / 2) * inv) >> 32);
        if (y + 1 == h) break;
        // The rows leaving and entering the window are at most n apart, so with n + 1
        // slots they never share one.
        const int* sub = hRow(y - before);
        const int* add = hRow(y + after + 1);
        for (std::size_t i = 0; i < rowLen; ++i) col[i] += add[i] - sub[i];
    }
}

// 32-bit colour: two channels per 32-bit word (red and blue, green and alpha), 16 bits
// each; window sums up to 11 x 11 x 255 fit a lane, and lanes never borrow from each other
// because a column sum always holds the row it loses.
void BoxBlurPacked(const QImage& src, QImage& dst, int before, int after)
{
    const int w = src.width(), h = src.height();
    const int n = before + after + 1;
    const int ringRows = n + 1;
    const std::size_t rowLen = std::size_t(w) * 2;
    std::vector<quint32> ring(rowLen * std::size_t(ringRows));
    std::vector<int> ringOf(std::size_t(ringRows), INT32_MIN);
    auto hRow = [&](int y) -> const quint32* {
        y = std::clamp(y, 0, h - 1);
        const std::size_t slot = std::size_t(y % ringRows);
        quint32* t = ring.data() + rowLen * slot;
        if (ringOf[slot] == y) return t;
        ringOf[slot] = y;
        const auto* row = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        auto rb = [&](int x) { return row[std::clamp(x, 0, w - 1)] & 0x00ff00ffu; };
        auto ga = [&](int x) { return (row[std::clamp(x, 0, w - 1)] >> 8) & 0x00ff00ffu; };
        quint32 sRB = 0, sGA = 0;
        for (int k = -before; k <= after; ++k) {
            sRB += rb(k);
            sGA += ga(k);
        }
        for (int x = 0; x < w; ++x) {
            t[2 * std::size_t(x)] = sRB;
            t[2 * std::size_t(x) + 1] = sGA;
            sRB += rb(x + after + 1) - rb(x - before);
            sGA += ga(x + after + 1) - ga(x - before);
        }
        return t;
    };
    const quint32 area = quint32(n * n);
    const std::uint64_t inv = ((std::uint64_t(1) << 32) + area - 1) / area;
    auto mean = [&](quint32 lane) { return quint32(((std::uint64_t(lane) + area / 2) * inv) >> 32); };
    std::vector<quint32> col(rowLen, 0);
    for (int k = -before; k <= after; ++k) {
        const quint32* t = hRow(k);
        for (std::size_t i = 0; i < rowLen; ++i) col[i] += t[i];
    }
    for (int y = 0; y < h; ++y) {
        auto* o = reinterpret_cast<QRgb*>(dst.scanLine(y));
        const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const quint32 cRB = col[2 * std::size_t(x)], cGA = col[2 * std::size_t(x) + 1];
            o[x] = (in[x] & 0xff000000u) | mean(cRB >> 16) << 16 | mean(cGA & 0xffffu) << 8 | mean(cRB & 0xffffu);
        }
        if (y + 1 == h) break;
        const quint32* sub = hRow(y - before);
        const quint32* add = hRow(y + after + 1);
        for (std::size_t i = 0; i < rowLen; ++i) col[i] += add[i] - sub[i];
    }
}

}  // namespace

QImage BoxBlur(const QImage& src, int before, int after)
{
    QImage dst;
    BoxBlurInto(src, before, after, dst);
    return dst;
}

void BoxBlurInto(const QImage& src, int before, int after, QImage& dst)
{
    if (dst.size() != src.size() || dst.format() != src.format() || dst.isDetached() == false) {
        dst = AllocateImage(src.width(), src.height(), src.format());
        if (dst.isNull() && !src.isNull()) RaiseKitError(kerr::NoMemory);
    }
    if (src.format() == QImage::Format_Grayscale8) {
        BoxBlurImpl<1, 1>(src, dst, before, after);
    } else {
        if (before + after + 1 <= 11) {
            BoxBlurPacked(src, dst, before, after);
            return;
        }
        BoxBlurImpl<3, 4>(src, dst, before, after);
        for (int y = 0; y < dst.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(dst.scanLine(y));
            const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
            for (int x = 0; x < dst.width(); ++x) row[x] = (row[x] & 0xffffffu) | (in[x] & 0xff000000u);
        }
    }
}

void CopyInsideRegion(Picture& pic, const QImage& worked)
{
    if (!pic.HasRegion()) {
        pic.SetImage(worked);
        return;
    }
    QImage& img = pic.Pixels();
    const int bpp = img.depth() / 8;
    pic.ForEachSpan([&](int y, int x0, int x1) {
        std::memcpy(img.scanLine(y) + x0 * bpp, worked.constScanLine(y) + x0 * bpp, std::size_t((x1 - x0) * bpp));
    });
}

namespace {

// Each destination pixel covers at most three source pixels when the picture is reduced to no
// less than half: their weights, the share of the pixel each covers in 256ths, summing to 256.
struct ThreeTaps {
    std::vector<int> first;       // the first of the three source pixels
    std::vector<quint16> weight;  // three per destination pixel
};

ThreeTaps TapsFor(int source, int target)
{
    ThreeTaps t;
    const double step = double(source) / target;
    t.first.resize(std::size_t(target));
    t.weight.assign(std::size_t(target) * 3, 0);
    for (int d = 0; d < target; ++d) {
        const double from = d * step, to = (d + 1) * step;
        const int i0 = int(from), i1 = std::min({source, int(std::ceil(to)), i0 + 3});
        const int first = std::max(0, std::min(i0, source - 3));
        int sum = 0, largest = i0 - first;
        quint16* w = &t.weight[std::size_t(d) * 3];
        for (int i = i0; i < i1; ++i) {
            const double covered = std::min(to, double(i + 1)) - std::max(from, double(i));
            w[i - first] = quint16(std::lround(covered / step * 256));
            sum += w[i - first];
            if (w[i - first] > w[largest]) largest = i - first;
        }
        w[largest] = quint16(w[largest] + 256 - sum);
        t.first[std::size_t(d)] = first;
    }
    return t;
}

// Three source rows weighted into one, byte by byte.
VT_ROW_LOOP
void WeighRows(const uchar* a, const uchar* b, const uchar* c, unsigned wa, unsigned wb, unsigned wc, int n, uchar* out)
{
    for (int i = 0; i < n; ++i) out[i] = uchar((quint16(a[i] * wa + b[i] * wb + c[i] * wc) + 128u) >> 8);
}

// The weights of ThreeTaps laid out for WeighColumns: per destination pixel, the first two
// source pixels' weights for their four channels, then the third's and four zeros.
std::vector<std::array<qint16, 16>> ChannelWeights(const ThreeTaps& t)
{
    std::vector<std::array<qint16, 16>> lanes(t.first.size());
    for (std::size_t d = 0; d < lanes.size(); ++d)
        for (int ch = 0; ch < 4; ++ch) {
            lanes[d][std::size_t(ch)] = qint16(t.weight[d * 3]);
            lanes[d][std::size_t(4 + ch)] = qint16(t.weight[d * 3 + 1]);
            lanes[d][std::size_t(8 + ch)] = qint16(t.weight[d * 3 + 2]);
            lanes[d][std::size_t(12 + ch)] = 0;
        }
    return lanes;
}

// Each destination pixel from its three source pixels of one row (the row has 16 spare bytes
// at its end for the loads).
void WeighColumns(const uchar* in, const ThreeTaps& t, const std::vector<std::array<qint16, 16>>& lanes, int n,
                  QRgb* out)
{
#if defined(__x86_64__)
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
    for (int d = 0; d < n; ++d) {
        const qint16* w = lanes[std::size_t(d)].data();
        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + std::size_t(t.first[std::size_t(d)]) * 4));
        const __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(px, zero), _mm_loadu_si128(reinterpret_cast<const __m128i*>(w)));
        const __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(px, zero), _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + 8)));
        __m128i sum = _mm_add_epi16(lo, hi);
        sum = _mm_add_epi16(sum, _mm_srli_si128(sum, 8));
        sum = _mm_srli_epi16(_mm_add_epi16(sum, half), 8);
        out[d] = QRgb(_mm_cvtsi128_si32(_mm_packus_epi16(sum, zero)));
    }
#else
    (void)lanes;
    for (int d = 0; d < n; ++d) {
        const quint16* w = &t.weight[std::size_t(d) * 3];
        const uchar* p = in + std::size_t(t.first[std::size_t(d)]) * 4;
        QRgb v = 0;
        for (int ch = 0; ch < 4; ++ch)
            v |= QRgb((quint16(p[ch] * w[0] + p[4 + ch] * w[1] + p[8 + ch] * w[2]) + 128u) >> 8) << (8 * ch);
        out[d] = v;
    }
#endif
}

}  // namespace

bool ReduceByAreaInto(const QImage& src, QSize size, QImage& dst, const ChannelTable* table)
{
    const int sw = src.width(), sh = src.height(), dw = size.width(), dh = size.height();
    if (src.format() != QImage::Format_RGB32 || dw <= 0 || dh <= 0 || sw < 3 || sh < 3) return false;
    // Reduced in both directions, to no less than half.
    if (dw >= sw || dh >= sh || 2 * dw < sw || 2 * dh < sh) return false;
    if (dst.size() != size || dst.format() != src.format() || !dst.isDetached()) {
        dst = AllocateImage(dw, dh, src.format());
        if (dst.isNull()) RaiseKitError(kerr::NoMemory);
    }
    // A live preview reduces frame after frame between the same sizes: the weights of the last
    // reduction are kept for the next.
    struct Weights {
        int sw = 0, sh = 0, dw = 0, dh = 0;
        ThreeTaps across, down;
        std::vector<std::array<qint16, 16>> lanes;
    };
    thread_local Weights kept;
    if (kept.sw != sw || kept.dw != dw) {
        kept.across = TapsFor(sw, dw);
        kept.lanes = ChannelWeights(kept.across);
    }
    if (kept.sh != sh || kept.dh != dh) kept.down = TapsFor(sh, dh);
    kept.sw = sw, kept.sh = sh, kept.dw = dw, kept.dh = dh;
    const ThreeTaps& across = kept.across;
    const ThreeTaps& down = kept.down;
    const std::vector<std::array<qint16, 16>>& lanes = kept.lanes;
    std::optional<ShiftedTables> shifted;
    if (table) shifted.emplace(*table, *table, *table);
    ForRowBands(dst, dh, qint64(sw) * sh, [&](const BandRows& out, int firstRow, int lastRow) {
        thread_local std::vector<uchar> row;
        row.resize(std::size_t(sw) * 4 + 16);
        const bool vbmi = table && UseVbmi();
        for (int y = firstRow; y < lastRow; ++y) {
            const int f = down.first[std::size_t(y)];
            const quint16* w = &down.weight[std::size_t(y) * 3];
            WeighRows(src.constScanLine(f), src.constScanLine(f + 1), src.constScanLine(f + 2), w[0], w[1], w[2], sw * 4,
                      row.data());
            QRgb* line = out.Pixels(y);
            WeighColumns(row.data(), across, lanes, dw, line);
            if (table) TableSpan(line, line, dw, *table, *table, *table, *shifted, vbmi);
        }
    });
    return true;
}

}  // namespace imaging
