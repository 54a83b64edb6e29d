#include "imaging/scan/ScanReader.h"

#include "imaging/Codecs.h"
#include "imaging/KitErrors.h"
#include "imaging/scan/SaneApi.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <thread>
#include <utility>

namespace imaging {
namespace {

// The frame format as a plain number: a backend may send a value outside the enumeration,
// which must not be loaded as one.
int FormatNumber(const SANE_Parameters& p)
{
    int value = 0;
    static_assert(sizeof(p.format) == sizeof(value));
    std::memcpy(&value, &p.format, sizeof(value));
    return value;
}

bool FrameKindOf(int format, ScanFrameKind& kind)
{
    switch (format) {
    case SANE_FRAME_GRAY: kind = ScanFrameKind::Gray; return true;
    case SANE_FRAME_RGB: kind = ScanFrameKind::Rgb; return true;
    case SANE_FRAME_RED: kind = ScanFrameKind::Red; return true;
    case SANE_FRAME_GREEN: kind = ScanFrameKind::Green; return true;
    case SANE_FRAME_BLUE: kind = ScanFrameKind::Blue; return true;
    default: return false;
    }
}

bool IsColourPlane(ScanFrameKind kind)
{
    return kind == ScanFrameKind::Red || kind == ScanFrameKind::Green || kind == ScanFrameKind::Blue;
}

// Most lines a frame of this layout may have: its picture (32-bit pixels) and its own data
// both stay within the picture limit. 0 when the layout makes no picture at all.
qint64 MaxLines(const SANE_Parameters& p)
{
    if (p.pixels_per_line <= 0 || p.bytes_per_line <= 0) return 0;
    return std::min(kMaxPictureBytes / 4 / p.pixels_per_line, kMaxPictureBytes / p.bytes_per_line);
}

// Raises 20001 when the frame announced cannot be held.
void CheckAnnounced(const SANE_Parameters& p)
{
    const qint64 maxLines = MaxLines(p);
    if (maxLines > 0 && p.lines > maxLines) RaiseKitError(kerr::NoMemory);
}

// Ends the scan as cancelled and keeps nothing of it. A stop asked for here is passed to
// the device at once; a device that cancelled by itself is cancelled once more on closing.
void Cancel(ScanDevice& device, ScanReading& reading, bool tellDevice)
{
    if (tellDevice) device.Cancel(true);
    reading.frames.clear();
    reading.status = SANE_STATUS_GOOD;
}

std::int64_t SteadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The descriptor is a pipe: the backend's own reader writes into it.
bool IsPipe(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
}

// Marks a device call as running while it lives.
class TimedCall {
public:
    explicit TimedCall(std::atomic<std::int64_t>& since) : since_(since)
    {
        since_ = std::max<std::int64_t>(1, SteadyNow());
    }
    ~TimedCall() { since_ = 0; }
    TimedCall(const TimedCall&) = delete;
    TimedCall& operator=(const TimedCall&) = delete;

private:
    std::atomic<std::int64_t>& since_;
};

}  // namespace

ScanDevice::~ScanDevice()
{
    ReleaseDescriptor();
}

SANE_Status ScanDevice::Start()
{
    {
        std::lock_guard lock(mutex_);
        started_ = true;
        starting_ = true;
    }
    SANE_Status st = SANE_STATUS_GOOD;
    {
        TimedCall timed(callSince_);
        st = api_.start(handle_);
    }
    std::lock_guard lock(mutex_);
    starting_ = false;
    if (st == SANE_STATUS_GOOD) HoldDescriptor();
    return st;
}

SANE_Status ScanDevice::Read(SANE_Byte* data, SANE_Int maxLength, SANE_Int* length)
{
    TimedCall timed(callSince_);
    return api_.read(handle_, data, maxLength, length);
}

std::chrono::milliseconds ScanDevice::BlockedFor() const
{
    const std::int64_t since = callSince_;
    if (since == 0) return std::chrono::milliseconds(0);
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds(SteadyNow() - since));
}

void ScanDevice::Cancel(bool wait)
{
    std::unique_lock lock(mutex_, std::defer_lock);
    if (wait)
        lock.lock();
    else if (!lock.try_lock())
        return;
    if (started_ && !closed_) CancelNow();
}

void ScanDevice::Close()
{
    std::lock_guard lock(mutex_);
    if (closed_) return;
    if (started_) CancelNow();
    ReleaseDescriptor();
    api_.close(handle_);
    closed_ = true;
}

void ScanDevice::HoldDescriptor()
{
    ReleaseDescriptor();
    SANE_Int fd = -1;
    if (!api_.getSelectFd || api_.getSelectFd(handle_, &fd) != SANE_STATUS_GOOD || fd < 0 || !IsPipe(fd)) return;
    held_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

void ScanDevice::ReleaseDescriptor()
{
    if (held_ >= 0) ::close(held_);
    held_ = -1;
}

void ScanDevice::CancelNow()
{
    const int held = std::exchange(held_, -1);
    if (held < 0) {
        api_.cancel(handle_);
    } else {
        // The pipe stays open while the backend ends its reader, kDescriptorHoldLimit at most.
        std::mutex m;
        std::condition_variable returned;
        bool done = false;
        bool let = false;
        std::thread limit([&] {
            std::unique_lock l(m);
            if (!returned.wait_for(l, kDescriptorHoldLimit, [&] { return done; })) {
                ::close(held);
                let = true;
            }
        });
        api_.cancel(handle_);
        {
            std::lock_guard l(m);
            done = true;
        }
        returned.notify_all();
        limit.join();
        if (!let) ::close(held);
    }
    // A start still under way is told once more when it returns.
    if (!starting_) started_ = false;
}

void ReadScan(ScanDevice& device, ScanProgress& progress, ScanReading& reading)
{
    const SaneApi& api = device.Api();
    const SANE_Handle h = device.Handle();
    std::vector<SANE_Byte> buffer(64 * 1024);
    qint64 doneBefore = 0;  // bytes of the frames already complete
    int colourPlanes = 0;   // single-colour frames already complete
    // Before the start the device tells what it expects to send: a scan too large to hold
    // is not even started (nor is a device then cancelled the moment it starts).
    if (SANE_Parameters estimate{}; api.getParameters(h, &estimate) == SANE_STATUS_GOOD) CheckAnnounced(estimate);
    // A stop asked for before the start starts nothing.
    if (progress.stopRequested) return Cancel(device, reading, false);
    SANE_Status st = device.Start();
    for (;;) {
        if (progress.stopRequested) return Cancel(device, reading, true);
        if (st == SANE_STATUS_CANCELLED) return Cancel(device, reading, false);
        if (st != SANE_STATUS_GOOD) {
            reading.status = st;
            return;
        }
        SANE_Parameters p{};
        st = api.getParameters(h, &p);
        if (st != SANE_STATUS_GOOD) {
            reading.status = st;
            return;
        }
        ScanFrame frame;
        if (!FrameKindOf(FormatNumber(p), frame.kind)) {
            reading.status = SANE_STATUS_UNSUPPORTED;
            return;
        }
        frame.depth = p.depth;
        frame.pixelsPerLine = p.pixels_per_line;
        frame.bytesPerLine = p.bytes_per_line;

        // The announced size is checked again before the first byte is read. A layout that
        // makes no picture keeps nothing; the frame is still read to its end.
        CheckAnnounced(p);
        const qint64 maxLines = MaxLines(p);
        const bool known = maxLines > 0 && p.lines > 0;
        const qint64 frameBytes = known ? qint64(p.lines) * p.bytes_per_line : 0;
        const qint64 keepAtMost = known ? frameBytes : maxLines * p.bytes_per_line;
        if (known) {
            const int frames = IsColourPlane(frame.kind) && !p.last_frame ? std::max(1, 3 - colourPlanes) : 1;
            progress.bytesExpected = doneBefore + frameBytes * frames;
            frame.data.reserve(std::size_t(frameBytes));
        } else {
            progress.bytesExpected = 0;
        }

        for (;;) {
            SANE_Int len = 0;
            st = device.Read(buffer.data(), SANE_Int(buffer.size()), &len);
            // A stop asked for while the device was read wins over what it sent.
            if (progress.stopRequested) return Cancel(device, reading, true);
            if (st == SANE_STATUS_EOF) break;
            if (st == SANE_STATUS_CANCELLED) return Cancel(device, reading, false);
            if (st != SANE_STATUS_GOOD) {
                reading.status = st;
                return;
            }
            if (len < 0 || len > SANE_Int(buffer.size())) {
                reading.status = SANE_STATUS_IO_ERROR;
                return;
            }
            const qint64 room = keepAtMost - qint64(frame.data.size());
            if (!known && maxLines > 0 && len > room) RaiseKitError(kerr::NoMemory);
            const qint64 kept = std::min<qint64>(len, std::max<qint64>(room, 0));
            frame.data.insert(frame.data.end(), buffer.begin(), buffer.begin() + kept);
            progress.bytesRead = doneBefore + qint64(frame.data.size());
            // The announced lines are all there: the last frame ends now; an earlier one is
            // read on to its end (what follows is dropped) so that the next can start.
            if (known && qint64(frame.data.size()) >= frameBytes && p.last_frame) break;
        }
        doneBefore += qint64(frame.data.size());
        if (IsColourPlane(frame.kind)) ++colourPlanes;
        reading.frames.push_back(std::move(frame));
        if (p.last_frame) return;
        st = device.Start();
    }
}

}  // namespace imaging
