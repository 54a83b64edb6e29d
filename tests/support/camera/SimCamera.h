#pragma once
// A simulated camera behind the SCSI device interface. It speaks the camera's side of the
// packet protocol (value registers, fractions, texts, records, a folder tree with pictures
// and thumbnails, capture, erase, preview, LCD mode, protect), checks every command it is
// given strictly, keeps a trace of every CDB and packet, and can be told to misbehave.

#include "camera/protocol/Packets.h"
#include "scsi/ScsiDevice.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vt::test {

using camera::Bytes;

struct SimPicture {
    std::string name;
    Bytes data;
    Bytes thumbnail;
    std::int32_t protect = 0;
};

struct SimFolder {
    std::string name;
    std::vector<SimPicture> pictures;
    std::vector<SimFolder> folders{};  // its sub-folders
};

// One misbehaviour, applied to a response when the library asks for its length.
struct SimFault {
    enum class Kind {
        Code,          // the response code becomes arg (NAK, DC1, CAN, ACK instead of ENQ, ...)
        BadHeader,     // the header's second word is wrong
        BadChecksum,   // the checksum does not match
        Truncate,      // only arg bytes are delivered (0 = an empty response)
        ClaimLength,   // the length query reports arg bytes
        DataLength,    // the data length field says arg
        Insert,        // a response with code arg comes before the next one
    };
    Kind kind;
    std::uint32_t arg = 0;
    int skip = 0;  // responses to let pass before this one
};

// How a camera setting reads back after it was set: as set, as a value of the camera's own
// whatever was set, or alternating between two values so that it never agrees with the
// last request (a set of `a` reads `b`, any other set reads `a`).
struct SimReadBack {
    enum class Kind { Keep, Other, Alternate };
    Kind kind = Kind::Keep;
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t Apply(std::int32_t requested) const;
};

struct TraceEntry {
    Bytes cdb;
    Bytes out;  // data sent to the camera
    Bytes in;   // data the camera returned
};

class SimCamera : public scsi::Device {
public:
    explicit SimCamera(bool passThrough = true, std::string productId = "SIMCAM-1 ZOOM");

    scsi::Result Execute(const scsi::Request& request) override;

    // --- state of the camera (lock-free access is only safe while no command runs) ---
    std::map<std::uint8_t, std::uint32_t> values;  // value registers by command code
    std::map<std::uint8_t, Bytes> blobs;           // data objects by command code (texts, fractions, records)
    std::vector<SimFolder> folders;
    std::uint32_t currentFolder = 1;   // 1-based
    std::uint32_t currentPicture = 1;  // 1-based
    std::int32_t lcdMode = 0;
    std::uint32_t capacity = 100;
    std::size_t blockSize = 32000;  // largest data part of one response block
    std::string productId;
    // Pictures a capture stores, in turn; empty: the built-in JPEG shots (SimJpeg.h).
    std::vector<Bytes> shotPictures;
    // Their index pictures, in turn; empty: the built-in shots' small JPEGs.
    std::vector<Bytes> shotThumbnails;

    // --- the shot and the live preview ---
    // The frames the preview shows, one per Preview in turn; empty: the built-in 640 x 480
    // JPEG frames (SimJpeg.h).
    std::vector<Bytes> previewFrames;
    // The frame the last Preview took: picture 0, and what the next picture read delivers.
    Bytes previewFrame;
    // When set, captures go to this folder of the root (1-based) whatever folder is open, as
    // a camera records into its own folder while another one is browsed.
    std::optional<std::uint32_t> recordingFolder;
    // Actions by code answered with a NAK in place of their completion (not performed), as
    // many more times as the count says.
    std::map<std::uint8_t, int> botchedActions;
    // Off: commands leave no trace (long runs and benchmarks).
    bool tracing = true;

    // --- the model's settings ---
    // Read-back of a value register, of a fraction's numerator (exposure bias 69, optical
    // zoom 71) and of the exposure record's program mode (102), by command code.
    std::map<std::uint8_t, SimReadBack> readBack;
    // The optical zoom range: a zoom set outside it is stored at the nearer end.
    std::optional<std::pair<std::int32_t, std::int32_t>> zoomRange;
    // Aperture numerators (f-number x 10) and exposure times (microseconds) the camera has:
    // an exposure record keeps the nearest of each (the lower one of two as near). Empty:
    // kept as sent.
    std::vector<std::int32_t> apertures;
    std::vector<std::int32_t> shutters;
    // Read-back of the exposure record's aperture, before it is snapped to `apertures`.
    SimReadBack apertureReadBack;

    // --- the card's folder tree ---
    // The root "\" holds `folders`. The camera stands in one open folder, given by the
    // 0-based positions of the folders leading to it (empty: the root, which holds no
    // pictures; at first the first folder). Putting a folder name (84) opens "\" or a
    // sub-folder of the open folder, and any other name leaves the camera where it is. The
    // folder commands (count and number 83, name 84) go through the open folder's
    // sub-folders, `currentFolder` picking one of them (the name of none is the open
    // folder's own); the picture commands (count 10, name 79, size 12, index 13 and 15,
    // erase, capture) and the folder record (91) refer to the open folder. A picture's
    // index is its own thumbnail.
    std::vector<std::size_t> openFolder{0};
    std::string OpenFolderName();                 // "\" at the root
    std::vector<SimFolder>* SubFolders();         // of the open folder
    // A value register's answer whatever the camera holds (a size no card can have).
    std::map<std::uint8_t, std::uint32_t> forcedValues;

    // --- faults ---
    void Inject(SimFault fault);
    void InjectCode(std::uint8_t code, int skip = 0) { Inject({SimFault::Kind::Code, code, skip}); }
    bool gone = false;           // every command: the device has gone
    bool endlessBlocks = false;  // receives never send their last block
    bool uncheckedSums = false;  // data blocks carry 0xFFFF instead of their checksum
    bool valueMismatch = false;  // the next value set is stored off by one
    // When set, every response comes from here instead (claimed length, bytes); no value
    // means the device has gone.
    std::function<std::optional<std::pair<std::uint32_t, Bytes>>()> rawResponses;

    // --- holding an action until the test lets it finish ---
    void HoldAction(std::uint8_t code);
    void WaitUntilHeld();
    void ReleaseAction();

    // --- trace and checks ---
    std::vector<TraceEntry> Trace() const;
    void ClearTrace();
    std::vector<Bytes> SentPackets() const;  // every 0xC1 packet in order
    std::string Opcodes() const;             // "C0 C1 C3 ..."
    std::vector<std::string> violations;      // protocol rules the library broke

    // Helpers.
    SimPicture* CurrentPicture();
    SimFolder* CurrentFolder();  // the open folder; null at the root
    std::uint32_t Value(std::uint8_t code) const;

private:
    scsi::Result Handle(const scsi::Request& request, TraceEntry& trace);
    void OnPacket(const Bytes& packet);
    void OnCommand(std::uint8_t kind, std::uint8_t code, const Bytes& parameters);
    void Violation(std::string text);
    void QueueNextBlock();
    Bytes DataFor(std::uint8_t code);
    void StoreData(std::uint8_t code, const Bytes& data);
    void PerformAction(std::uint8_t code, std::uint8_t parameter);
    std::uint32_t GetFor(std::uint8_t code);
    void SetFor(std::uint8_t code, std::uint32_t value);
    bool IsHeldAction(const scsi::Request& request) const;
    void OpenFolder(const std::string& name);
    static void EraseCard(std::vector<SimFolder>& level);

    bool passThrough_;
    mutable std::mutex mutex_;
    std::vector<TraceEntry> trace_;
    std::deque<Bytes> responses_;
    std::deque<SimFault> faults_;
    std::optional<Bytes> current_;  // the response whose length was queried
    // Receive in progress.
    Bytes outgoing_;
    std::size_t outgoingOffset_ = 0;
    bool receiving_ = false;
    bool lastBlockSent_ = false;
    // Send in progress.
    bool collecting_ = false;
    std::uint8_t collectCode_ = 0;
    std::uint8_t nextSequence_ = 0;
    Bytes collected_;
    bool previewPending_ = false;
    std::size_t shots_ = 0;
    std::size_t previews_ = 0;
    // The picture the last capture stored (its folder's path, as `openFolder`, and its name),
    // which EraseLast erases.
    std::optional<std::pair<std::vector<std::size_t>, std::string>> lastTaken_;
    SimFolder* FolderAt(const std::vector<std::size_t>& path);
    void Capture();
    void TakePreviewFrame();
    void EraseLastTaken();

    std::mutex holdMutex_;
    std::condition_variable holdChanged_;
    std::optional<std::uint8_t> heldCode_;
    bool holding_ = false;
    bool released_ = false;
};

// Picture bytes the simulator makes for a capture: a recognisable pattern of the size.
Bytes SimPattern(std::size_t size, std::uint8_t seed);

// One command packet the camera received.
struct Command {
    int kind = -1;
    int code = -1;
    camera::Bytes params;
};

// The commands in the camera's trace, in order.
inline std::vector<Command> Commands(const SimCamera& cam)
{
    std::vector<Command> out;
    for (const auto& p : cam.SentPackets()) {
        if (p.size() >= 72 && p[64] == 0x1B && p[65] == 'C')
            out.push_back({p[68], p[69], camera::Bytes(p.begin() + 70, p.end() - 2)});
    }
    return out;
}

// A model of each group of the program's camera window ('A' to 'G'), or of none ('-'):
// its product identification, optical zoom range and apertures and shutter speeds.
struct SimModel {
    std::string productId;
    std::pair<std::int32_t, std::int32_t> zoomRange;
    std::vector<std::int32_t> apertures;
    std::vector<std::int32_t> shutters;
};
SimModel SimModelOfGroup(char group);
// Makes the camera that model.
void BecomeModel(SimCamera& camera, const SimModel& model);

}  // namespace vt::test
