#include "imaging/PcdCodec.h"

#include "imaging/Codecs.h"
#include "imaging/KitErrors.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

#include <magick/api.h>

namespace imaging {

namespace {

// The image pack's header sector follows one sector of its own, and the base picture
// (768 x 512 luma with 2 x 2 subsampled chroma) starts at sector 96.
constexpr qsizetype kSector = 0x800;
constexpr qsizetype kHeaderAt = kSector;
constexpr qsizetype kBaseAt = 96 * kSector;
constexpr qsizetype kBaseBytes = 768 * 512 * 3 / 2;

void Quiet(const ExceptionType, const char*, const char*) {}

// The library starts once per process, without signal handlers of its own (the program
// keeps its own), is never allowed to page a picture out to disk, and works on one thread:
// a pack is small, and the library's idle worker threads would spin after every call.
void StartLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        InitializeMagickEx(nullptr, MAGICK_OPT_NO_SIGNAL_HANDER, nullptr);
        SetErrorHandler(Quiet);
        SetWarningHandler(Quiet);
        SetMagickResourceLimit(PixelsResource, kMaxPictureBytes / 4);
        SetMagickResourceLimit(DiskResource, 0);
        SetMagickResourceLimit(ThreadsResource, 1);
    });
}

// The kit's number for a failure the library reported.
long KitNumberOf(ExceptionType severity)
{
    switch (int(severity) % 100) {
    case ResourceLimitBase: return kerr::NoMemory;
    case CorruptImageBase:
    case BlobBase:
    case StreamBase:
    case CacheBase:
    case FileOpenBase: return kerr::FileRead;
    default: return kerr::InvalidFormat;
    }
}

struct ImageInfoFree {
    void operator()(ImageInfo* p) const { DestroyImageInfo(p); }
};
struct ImageListFree {
    void operator()(Image* p) const { DestroyImageList(p); }
};

// Holds an ExceptionInfo for one call and raises the kit's error when it reports one.
class Exception {
public:
    Exception() { GetExceptionInfo(&info_); }
    ~Exception() { DestroyExceptionInfo(&info_); }
    Exception(const Exception&) = delete;
    Exception& operator=(const Exception&) = delete;
    ExceptionInfo* Get() { return &info_; }
    void RaiseIfFailed()
    {
        if (info_.severity >= ErrorException) {
            const long number = KitNumberOf(info_.severity);
            DestroyExceptionInfo(&info_);
            GetExceptionInfo(&info_);
            RaiseKitError(number);
        }
    }

private:
    ExceptionInfo info_;
};

}  // namespace

bool IsPhotoCd(const QByteArray& data)
{
    return data.size() >= kHeaderAt + 7 && std::memcmp(data.constData() + kHeaderAt, "PCD_IPI", 7) == 0;
}

Picture DecodePhotoCd(const QByteArray& data)
{
    if (!IsPhotoCd(data)) RaiseKitError(kerr::InvalidFormat);
    // The base picture's size is fixed; a pack too short to hold it is damaged.
    if (data.size() < kBaseAt + kBaseBytes) RaiseKitError(kerr::FileRead);
    StartLibrary();

    std::unique_ptr<ImageInfo, ImageInfoFree> info(CloneImageInfo(nullptr));
    if (!info) RaiseKitError(kerr::NoMemory);
    // The coder is named, so the library never guesses the format from the bytes.
    std::strcpy(info->magick, "PCD");
    std::strcpy(info->filename, "PCD:photo");
    Exception ex;
    std::unique_ptr<Image, ImageListFree> image(BlobToImage(info.get(), data.constData(), std::size_t(data.size()), ex.Get()));
    ex.RaiseIfFailed();
    if (!image) RaiseKitError(kerr::FileRead);
    if (std::strcmp(image->magick, "PCD") != 0) RaiseKitError(kerr::InvalidFormat);

    const qint64 w = qint64(image->columns), h = qint64(image->rows);
    CheckPictureSize(w, h);
    QImage rgb = AllocateImage(int(w), int(h), QImage::Format_RGB888);
    if (rgb.isNull()) RaiseKitError(kerr::NoMemory);
    for (int y = 0; y < int(h); ++y) {
        if (!DispatchImage(image.get(), 0, y, static_cast<unsigned long>(w), 1, "RGB", CharPixel, rgb.scanLine(y), ex.Get())) {
            ex.RaiseIfFailed();
            RaiseKitError(kerr::FileRead);
        }
    }
    int dpiX = 0, dpiY = 0;
    const double scale = image->units == PixelsPerCentimeterResolution ? 2.54 : image->units == PixelsPerInchResolution ? 1.0 : 0.0;
    if (scale > 0) {
        dpiX = int(std::lround(image->x_resolution * scale));
        dpiY = int(std::lround(image->y_resolution * scale));
    }
    Picture pic(std::move(rgb));
    pic.SetResolution(dpiX, dpiY);
    return pic;
}

}  // namespace imaging
