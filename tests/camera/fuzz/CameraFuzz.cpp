// Feeds arbitrary camera responses through every exchange and through the manager's
// command set, against the simulated camera. The camera may also switch to a generator
// that answers without end (data blocks that never finish, empty blocks, codes, garbage),
// so that no exchange may rely on the camera to stop. A progress handler may cancel or
// count the cameras again in the middle of a transfer. Any crash, hang or sanitizer report
// is a fault.

#include "SimCameraManager.h"
#include "camera/protocol/CameraError.h"
#include "camera/transport/ScsiTransport.h"
#include "camera/transport/SystemVersion.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <iterator>

using namespace vt;
using namespace vt::camera;

namespace {

using Response = std::pair<std::uint32_t, Bytes>;

// An endless camera: every call gives one more response, from a small generator seeded by
// the input.
class EndlessCamera {
public:
    enum class Kind { DataBlocks, EmptyBlocks, Codes, Garbage, Count };

    EndlessCamera(Kind kind, std::uint32_t seed) : kind_(kind), state_(seed | 1) {}

    Response Next()
    {
        switch (kind_) {
        case Kind::DataBlocks: {
            // Middle blocks only: the transfer never ends by itself.
            Bytes data(Random() % 601);
            for (auto& b : data) b = static_cast<std::uint8_t>(Random());
            return Whole(BuildDataResponse(false, data, Random() % 4 == 0 ? std::optional<std::uint16_t>(0xFFFF) : std::nullopt));
        }
        case Kind::EmptyBlocks: return Whole(BuildDataResponse(false, {}));
        case Kind::Codes: {
            static constexpr std::uint8_t codes[] = {ctl::ACK, ctl::ENQ, ctl::NAK, ctl::DC1, ctl::CAN, ctl::STX, 0x00};
            return Whole(BuildCodeResponse(codes[Random() % std::size(codes)]));
        }
        default: {
            Bytes raw(Random() % 200);
            for (auto& b : raw) b = static_cast<std::uint8_t>(Random());
            return {Random() % 4 == 0 ? Random() : static_cast<std::uint32_t>(raw.size()), raw};
        }
        }
    }

private:
    static Response Whole(Bytes r) { return {static_cast<std::uint32_t>(r.size()), std::move(r)}; }
    std::uint32_t Random()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }

    Kind kind_;
    std::uint32_t state_;
};

struct Session {
    FuzzedDataProvider in;
    std::optional<EndlessCamera> endless;
    vt::test::SimCameraManager* manager = nullptr;

    Session(const std::uint8_t* data, std::size_t size) : in(data, size) {}

    // One response from the input: raw bytes, or a well-formed response with fuzzed parts
    // so that the deeper paths are reached too; or, once the input says so or runs out
    // while an endless camera was chosen, one from the generator.
    std::optional<Response> NextResponse()
    {
        if (endless) return endless->Next();
        if (in.remaining_bytes() == 0) return std::nullopt;
        switch (in.ConsumeIntegralInRange<int>(0, 6)) {
        case 0: {
            Bytes raw = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 200));
            return Response{static_cast<std::uint32_t>(raw.size()), raw};
        }
        case 1: {
            std::uint32_t claimed = in.ConsumeIntegral<std::uint32_t>();
            Bytes raw = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 300));
            return Response{claimed, raw};
        }
        case 2: {
            Bytes r = BuildCodeResponse(in.ConsumeIntegral<std::uint8_t>());
            return Response{static_cast<std::uint32_t>(r.size()), r};
        }
        case 3: {
            Bytes r = BuildValueResponse(in.ConsumeIntegral<std::uint32_t>(), in.PickValueInArray({ctl::ACK, ctl::NAK, ctl::DC1}));
            return Response{static_cast<std::uint32_t>(r.size()), r};
        }
        case 4: {
            const auto kind = static_cast<EndlessCamera::Kind>(
                in.ConsumeIntegralInRange<int>(0, static_cast<int>(EndlessCamera::Kind::Count) - 1));
            endless.emplace(kind, in.ConsumeIntegral<std::uint32_t>());
            return endless->Next();
        }
        default: {
            bool last = in.ConsumeBool();
            Bytes data = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 600));
            std::optional<std::uint16_t> sum;
            if (in.ConsumeBool()) sum = in.ConsumeIntegral<std::uint16_t>();
            Bytes r = BuildDataResponse(last, data, sum);
            if (in.ConsumeBool() && r.size() > 67) PutLe16(r.data() + 66, in.ConsumeIntegral<std::uint16_t>());
            std::uint32_t claimed = in.ConsumeBool() ? in.ConsumeIntegral<std::uint32_t>() : static_cast<std::uint32_t>(r.size());
            return Response{claimed, r};
        }
        }
    }
};

void Progress(int, CameraEntry* entry, void* user)
{
    auto* session = static_cast<Session*>(user);
    if (session->in.remaining_bytes() == 0) return;
    switch (session->in.ConsumeIntegralInRange<int>(0, 15)) {
    case 0: entry->cancel = 1; break;
    case 1: session->manager->EnumerateCameras(); break;  // the running transfer keeps its entry
    default: break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Session session(data, size);
    auto sim = std::make_shared<vt::test::SimCamera>();
    sim->rawResponses = [&session] { return session.NextResponse(); };
    vt::test::SimCameraManager manager(std::make_unique<ScsiTransport>(sysver::WinXP));
    session.manager = &manager;
    manager.devices = {sim};
    manager.EnumerateCameras();
    manager.OpenCamera(0);
    manager.protocol().SetCallback(1, reinterpret_cast<void*>(&Progress), &session);

    FuzzedDataProvider& in = session.in;
    while (in.remaining_bytes() > 0 && !sim->gone) {
        int op = in.ConsumeIntegralInRange<int>(0, 15);
        try {
            switch (op) {
            case 0: manager.PropPicCount(0); break;
            case 1: manager.PropFlash(0, in.ConsumeIntegral<std::int32_t>()); break;
            case 2: manager.EraseLast(0); break;
            case 3: manager.PropCameraID(0); break;
            case 4: manager.PropFolderName(0, std::string(in.ConsumeIntegralInRange<std::size_t>(0, 70000), 'F')); break;
            case 5: {
                Bytes buffer(in.ConsumeIntegralInRange<std::size_t>(0, 70000));
                manager.GetPicture(0, buffer);
                break;
            }
            case 6: manager.GetPicTagProp(0); break;
            case 7: manager.GetMemoryProp(0); break;
            case 8: manager.PropOpticalZoom(0); break;
            case 9: manager.PropOpticalZoom(0, in.ConsumeIntegral<std::int32_t>()); break;
            case 10: manager.Capture(0); break;
            case 11: manager.SetCustomValue(0, QevCustomValue{}); break;
            case 12: manager.SetCancel(0, 0); break;
            case 13: manager.OpenCamera(0); break;
            case 14: {
                QevCaptureProp record;
                std::memset(&record, 0x5A, sizeof record);
                manager.GetCaptureProp(0, record);
                break;
            }
            default: manager.GetFolderProp(0); break;
            }
        } catch (const CameraError&) {
        }
        if (manager.cameras().Count() != 1) __builtin_trap();
        if (!manager.CameraReady(0)) __builtin_trap();  // busy must clear on every way out
    }
    return 0;
}
