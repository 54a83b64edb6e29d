#pragma once
// Control entry points of the fake ASPI module that the tests build. The module exports
// GetASPI32SupportInfo and SendASPI32Command and runs every request on the device
// attached at its host adapter and target.

#include "scsi/AspiLayer.h"
#include "scsi/ScsiDevice.h"

extern "C" {

enum FakeAspiMode {
    FAKE_ASPI_SYNC = 0,      // completes inside SendASPI32Command
    FAKE_ASPI_THREAD = 1,    // completes on a thread of its own
    FAKE_ASPI_HOLD = 2,      // keeps the request until FakeAspiCompleteHeld (or an abort)
    FAKE_ASPI_ERROR = 3,     // completes with an error status
    FAKE_ASPI_HOLD_DEAF = 4, // like HOLD, and an abort does not reach the request
    FAKE_ASPI_SILENT = 5,    // completes inside SendASPI32Command and never signals the event
};

using FakeAspiAttachFn = void (*)(int hostAdapter, int target, vt::scsi::Device* device);
using FakeAspiConfigureFn = void (*)(int adapters, int ready, int mode);
using FakeAspiHeldFn = int (*)();
using FakeAspiCompleteHeldFn = void (*)(int writeByte);
using FakeAspiCountFn = int (*)();
using FakeAspiLastRequestFn = void (*)(vt::scsi::SRB_ExecSCSICmd* out);
}
