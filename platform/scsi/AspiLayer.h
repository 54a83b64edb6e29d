#pragma once
// The ASPI layer: a module loaded at run time that exports GetASPI32SupportInfo and
// SendASPI32Command. The request block and the completion event below are this
// library's own layout; a module built for this library includes this header.

#include <cstdint>

namespace vt::scsi {

// Request commands and status codes.
inline constexpr std::uint8_t kSrbExecScsiCmd = 2;
inline constexpr std::uint8_t kSrbAbort = 3;
inline constexpr std::uint8_t kSrbPending = 0;
inline constexpr std::uint8_t kSrbCompleted = 1;
inline constexpr std::uint8_t kSrbAborted = 2;
inline constexpr std::uint8_t kSrbError = 4;

// Request flags.
inline constexpr std::uint8_t kSrbDirIn = 0x08;
inline constexpr std::uint8_t kSrbDirOut = 0x10;
inline constexpr std::uint8_t kSrbEventNotify = 0x40;

// The completion event. A request that SendASPI32Command returns with a final status (not
// pending) is complete when the call returns: the layer has finished with its block and its
// event, which it may have signalled or not. A request returned pending is completed later,
// from any thread: the layer sets SRB_Status first and then calls Signal once.
struct AspiEvent {
    void (*Signal)(AspiEvent* self);
};

struct SRB_ExecSCSICmd {
    std::uint8_t SRB_Cmd = kSrbExecScsiCmd;
    std::uint8_t SRB_Status = kSrbPending;
    std::uint8_t SRB_HaId = 0;
    std::uint8_t SRB_Flags = 0;
    std::uint32_t SRB_Hdr_Rsvd = 0;
    std::uint8_t SRB_Target = 0;
    std::uint8_t SRB_Lun = 0;
    std::uint16_t SRB_Rsvd1 = 0;
    std::uint32_t SRB_BufLen = 0;
    std::uint8_t* SRB_BufPointer = nullptr;
    std::uint8_t SRB_SenseLen = 0;
    std::uint8_t SRB_CDBLen = 0;
    std::uint8_t SRB_HaStat = 0;
    std::uint8_t SRB_TargStat = 0;
    AspiEvent* SRB_PostProc = nullptr;
    std::uint8_t CDBByte[16] = {};
    std::uint8_t SenseArea[32] = {};
};

struct SRB_Abort {
    std::uint8_t SRB_Cmd = kSrbAbort;
    std::uint8_t SRB_Status = kSrbPending;
    std::uint8_t SRB_HaId = 0;
    std::uint8_t SRB_Flags = 0;
    std::uint32_t SRB_Hdr_Rsvd = 0;
    SRB_ExecSCSICmd* SRB_ToAbort = nullptr;
};

// The two entry points. Every request starts with SRB_Cmd; the layer looks at it first.
// GetASPI32SupportInfo: bits 8-15 the status (kSrbCompleted when ready), bits 0-7 the
// number of host adapters.
using GetAspiSupportInfoFn = std::uint32_t (*)();
using SendAspiCommandFn = std::uint32_t (*)(void* request);

inline constexpr const char* kGetAspiSupportInfoName = "GetASPI32SupportInfo";
inline constexpr const char* kSendAspiCommandName = "SendASPI32Command";

}  // namespace vt::scsi
