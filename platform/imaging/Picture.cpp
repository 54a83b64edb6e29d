/*
 * Keeps a picture's pixels in a small set of formats and supplies the large buffers behind them.
 * The constructor and SetImage pass each image through Normalised, so the format switches further
 * down need few cases. Big buffers come from MapLarge, which tries the pool before the kernel;
 * they return through GiveBack, either when Qt calls Unmap for a QImage or when a PooledBytes is
 * destroyed. The pool is shared by the whole process and is touched only under gPoolMutex.
 */
#include "imaging/Picture.h"

#include "imaging/KitErrors.h"

#include <QColorSpace>

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace imaging {

namespace {

// An empty colour table counts as not grey, and the alpha of the entries is not looked at.
bool PaletteIsGrey(const QImage& img)
{
    const auto table = img.colorTable();
    if (table.isEmpty()) return false;
    for (QRgb c : table) {
        if (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c)) return false;
    }
    return true;
}

QImage Normalised(QImage img)
{
    switch (img.format()) {
    case QImage::Format_Invalid:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_Grayscale8:
    case QImage::Format_Indexed8:
    case QImage::Format_Mono:
        return img;
    case QImage::Format_MonoLSB:
        return img.convertToFormat(QImage::Format_Mono);
    case QImage::Format_Grayscale16:
        return img.convertToFormat(QImage::Format_Grayscale8);
    // Other layouts end as 32-bit pixels; the Format_RGB888 image from DecodePhotoCd, for example,
    // becomes Format_RGB32.
    default:
        return img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    }
}

struct Mapping {
    void* address;
    std::size_t length;
};

// Recently freed large buffers, kept mapped for the next picture of about the same size:
// their pages are already backed, so loading photo after photo does not pay the page
// faults again. Bounded in count and bytes.
constexpr std::size_t kPoolBuffers = 3;
constexpr std::size_t kPoolBytes = std::size_t(512) << 20;
std::mutex gPoolMutex;
std::vector<Mapping>& Pool()
{
    static std::vector<Mapping> pool;
    return pool;
}

// Keeps `m` in the pool, dropping the buffers freed longest ago when the pool would hold
// too many or too much; a buffer larger than the whole pool is unmapped at once.
void GiveBack(const Mapping& m)
{
    // Buffers to drop are collected under the lock and unmapped after it is released, so other
    // threads don't wait on munmap.
    std::vector<Mapping> dropped;
    {
        std::lock_guard lock(gPoolMutex);
        std::vector<Mapping>& pool = Pool();
        if (m.length <= kPoolBytes) {
            // The total counts the new buffer before it is added. With three buffers of 100 MiB
            // held and one of 300 MiB arriving, the oldest goes, leaving 500 MiB in three buffers.
            std::size_t held = m.length;
            for (const Mapping& kept : pool) held += kept.length;
            while (!pool.empty() && (pool.size() >= kPoolBuffers || held > kPoolBytes)) {
                held -= pool.front().length;
                dropped.push_back(pool.front());
                pool.erase(pool.begin());
            }
            pool.push_back(m);
        } else {
            dropped.push_back(m);
        }
    }
    for (const Mapping& d : dropped) munmap(d.address, d.length);
}

// Qt calls this when the last QImage sharing the buffer goes away. The Mapping record was
// allocated by AllocateImage and is freed here, after the pool has taken its copy.
void Unmap(void* info)
{
    auto* m = static_cast<Mapping*>(info);
    GiveBack(*m);
    delete m;
}

void* TakeFromPool(std::size_t length)
{
    std::lock_guard lock(gPoolMutex);
    std::vector<Mapping>& pool = Pool();
    for (auto it = pool.begin(); it != pool.end(); ++it) {
        // Only an exact length matches, which still serves similar sizes because MapLarge rounds
        // lengths up. A reused buffer holds its former bytes, not zeros.
        if (it->length == length) {
            void* p = it->address;
            pool.erase(it);
            return p;
        }
    }
    return nullptr;
}

constexpr std::size_t kHuge = std::size_t(2) << 20;

// A mapping of at least `bytes` from the pool or the kernel, backed by huge pages where the
// kernel has them; its length through `length`. Null when memory is short.
void* MapLarge(std::size_t bytes, std::size_t& length)
{
    // Rounds up to whole 2 MiB units: 9,000,000 bytes become 10,485,760. The pool and munmap work
    // with this rounded length.
    length = (bytes + kHuge - 1) / kHuge * kHuge;
    if (void* p = TakeFromPool(length)) return p;
    void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    // Only a hint, so its result is ignored; the mapping works with ordinary pages too.
    madvise(p, length, MADV_HUGEPAGE);
    return p;
}

}  // namespace

QImage AllocateImage(int width, int height, QImage::Format format)
{
    const int depth = QImage(1, 1, format).depth();
    // Rows are padded to 4 bytes: 5 pixels of 24 bits take 16 bytes, not 15.
    const qsizetype bpl = ((qsizetype(width) * depth + 31) / 32) * 4;
    const std::size_t bytes = std::size_t(bpl) * std::size_t(height);
    // Below 8 MiB, QImage allocates its own memory and the pool is not involved.
    if (width < 1 || height < 1 || bytes < 4 * kHuge) return QImage(width, height, format);
    std::size_t length = 0;
    void* p = MapLarge(bytes, length);
    if (!p) return {};
    return QImage(static_cast<uchar*>(p), width, height, bpl, format, Unmap, new Mapping{p, length});
}

PooledBytes::PooledBytes(std::size_t size) : size_(size)
{
    if (size >= 4 * kHuge) {
        data_ = static_cast<char*>(MapLarge(size, mapped_));
    } else {
        // At least one byte is requested, since malloc(0) may return null and would look like a
        // failure.
        data_ = static_cast<char*>(std::malloc(std::max<std::size_t>(size, 1)));
    }
    if (!data_) size_ = 0;
}

PooledBytes::~PooledBytes()
{
    if (!data_) return;
    // A non-zero mapped_ marks a pool buffer, which must never reach free.
    if (mapped_) GiveBack(Mapping{data_, mapped_});
    else std::free(data_);
}

Picture::Picture(QImage image) : image_(Normalised(std::move(image))) {}

int Picture::BitsPerPixel() const
{
    switch (image_.format()) {
    case QImage::Format_Invalid: return 0;
    case QImage::Format_Mono: return 1;
    case QImage::Format_Grayscale8:
    case QImage::Format_Indexed8: return 8;
    case QImage::Format_ARGB32: return 32;
    // Format_RGB32 reports 24 although each pixel occupies 32 bits in memory.
    default: return 24;
    }
}

int Picture::GrayscaleState() const
{
    switch (image_.format()) {
    case QImage::Format_Grayscale8: return 8;
    case QImage::Format_Indexed8:
    case QImage::Format_Mono: return PaletteIsGrey(image_) ? BitsPerPixel() : 0;
    default: return 0;
    }
}

void Picture::SetResolution(int x, int y)
{
    resX_ = x > 0 ? x : kDefaultDpi;
    resY_ = y > 0 ? y : kDefaultDpi;
}

void Picture::SetImage(QImage image)
{
    const QSize old = image_.size();
    image_ = Normalised(std::move(image));
    if (image_.size() != old) {
        region_.reset();
    }
}

void Picture::CombineRegion(const Region& shape, RegionMode mode)
{
    if (!region_) region_.emplace();
    region_->Combine(shape, mode, Width(), Height());
}

void Picture::OwnPixels()
{
    OwnImagePixels(image_);
}

void OwnImagePixels(QImage& image)
{
    // A detached image already has its pixels to itself, so nothing is copied and its cache key
    // stays the same.
    if (image.isNull() || image.isDetached()) return;
    QImage own = AllocateImage(image.width(), image.height(), image.format());
    if (own.isNull()) RaiseKitError(kerr::NoMemory);
    // The two row strides may differ, so only the bytes common to both are copied.
    const std::size_t bytes = std::size_t(std::min(own.bytesPerLine(), image.bytesPerLine()));
    for (int y = 0; y < image.height(); ++y) std::memcpy(own.scanLine(y), image.constScanLine(y), bytes);
    // Only raw pixels were copied so far; without the colour table, palette indexes would lose
    // their colours.
    own.setColorTable(image.colorTable());
    own.setDotsPerMeterX(image.dotsPerMeterX());
    own.setDotsPerMeterY(image.dotsPerMeterY());
    own.setOffset(image.offset());
    own.setColorSpace(image.colorSpace());
    for (const QString& key : image.textKeys()) own.setText(key, image.text(key));
    image = std::move(own);
}

void Picture::MakeWorkable()
{
    const auto f = image_.format();
    if (f != QImage::Format_Indexed8 && f != QImage::Format_Mono) return;
    // Grey palettes need not be in order: an index whose entry is (200, 200, 200) becomes level
    // 200, whatever the index was.
    image_ = image_.convertToFormat(PaletteIsGrey(image_) ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
}

}  // namespace imaging
