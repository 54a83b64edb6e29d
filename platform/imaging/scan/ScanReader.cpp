#include "imaging/scan/ScanReader.h"

#include "imaging/Codecs.h"
#include "imaging/KitErrors.h"
#include "imaging/scan/SaneApi.h"

#include <algorithm>
#include <cstring>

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
void Cancel(SANE_Handle h, ScanReading& reading, bool tellDevice)
{
    if (tellDevice) {
        CurrentSaneApi().cancel(h);
        reading.needsCancel = false;
    }
    reading.frames.clear();
    reading.status = SANE_STATUS_GOOD;
}

}  // namespace

void ReadScan(SANE_Handle h, ScanProgress& progress, ScanReading& reading)
{
    const SaneApi& api = CurrentSaneApi();
    std::vector<SANE_Byte> buffer(64 * 1024);
    qint64 doneBefore = 0;  // bytes of the frames already complete
    int colourPlanes = 0;   // single-colour frames already complete
    // Before the start the device tells what it expects to send: a scan too large to hold
    // is not even started (nor is a device then cancelled the moment it starts).
    if (SANE_Parameters estimate{}; api.getParameters(h, &estimate) == SANE_STATUS_GOOD) CheckAnnounced(estimate);
    reading.needsCancel = true;
    SANE_Status st = api.start(h);
    for (;;) {
        if (progress.stopRequested) return Cancel(h, reading, true);
        if (st == SANE_STATUS_CANCELLED) return Cancel(h, reading, false);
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
            st = api.read(h, buffer.data(), SANE_Int(buffer.size()), &len);
            // A stop asked for while the device was read wins over what it sent.
            if (progress.stopRequested) return Cancel(h, reading, true);
            if (st == SANE_STATUS_EOF) break;
            if (st == SANE_STATUS_CANCELLED) return Cancel(h, reading, false);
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
        st = api.start(h);
    }
}

}  // namespace imaging
