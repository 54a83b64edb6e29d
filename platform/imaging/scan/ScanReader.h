#pragma once
// Reads one scan, every frame of it, from an open device. Runs on a worker thread while
// the user-interface thread shows the progress and may ask the reading to stop; the device
// handle is used by this thread alone until the reading returns.

#include "imaging/scan/ScanRaster.h"

#include <sane/sane.h>

#include <QtGlobal>

#include <atomic>
#include <vector>

namespace imaging {

// Shared between the reading thread and the one that watches it.
struct ScanProgress {
    std::atomic<qint64> bytesRead{0};
    std::atomic<qint64> bytesExpected{0};  // of the whole scan; 0 while unknown (hand scanners)
    std::atomic<bool> stopRequested{false};
};

struct ScanReading {
    SANE_Status status = SANE_STATUS_GOOD;  // the device's failure, GOOD otherwise
    std::vector<ScanFrame> frames;          // empty when the scan was cancelled
    bool needsCancel = false;               // a scan was started and not yet cancelled
};

// Starts the scan and reads its frames until the last one ends, the device fails or a stop
// is requested (then sane_cancel is called at once, between two reads, and no frames are
// kept). A scan whose announced size exceeds the picture limit raises 20001 before anything
// of it is read (before the start when the device's estimate shows it), as does a frame of
// unknown length that grows past it; data beyond a frame's announced lines
// is not kept. An unknown frame format is SANE_STATUS_UNSUPPORTED.
void ReadScan(SANE_Handle handle, ScanProgress& progress, ScanReading& reading);

}  // namespace imaging
