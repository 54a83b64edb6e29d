// Feeds arbitrary camera responses through every exchange and through the manager's
// command set, against the simulated camera. Any crash, hang or sanitizer report is a
// fault.

#include "SimCameraManager.h"
#include "camera/protocol/CameraError.h"
#include "camera/transport/ScsiTransport.h"
#include "camera/transport/SystemVersion.h"

#include <fuzzer/FuzzedDataProvider.h>

using namespace vt;
using namespace vt::camera;

namespace {

// One response from the input: raw bytes, or a well-formed response with fuzzed parts so
// that the deeper paths are reached too.
std::optional<std::pair<std::uint32_t, Bytes>> NextResponse(FuzzedDataProvider& in)
{
    if (in.remaining_bytes() == 0) return std::nullopt;
    switch (in.ConsumeIntegralInRange<int>(0, 5)) {
    case 0: {
        Bytes raw = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 200));
        return std::pair{static_cast<std::uint32_t>(raw.size()), raw};
    }
    case 1: {
        std::uint32_t claimed = in.ConsumeIntegral<std::uint32_t>();
        Bytes raw = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 300));
        return std::pair{claimed, raw};
    }
    case 2: {
        Bytes r = BuildCodeResponse(in.ConsumeIntegral<std::uint8_t>());
        return std::pair{static_cast<std::uint32_t>(r.size()), r};
    }
    case 3: {
        Bytes r = BuildValueResponse(in.ConsumeIntegral<std::uint32_t>(), in.PickValueInArray({ctl::ACK, ctl::NAK, ctl::DC1}));
        return std::pair{static_cast<std::uint32_t>(r.size()), r};
    }
    default: {
        bool last = in.ConsumeBool();
        Bytes data = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 600));
        std::optional<std::uint16_t> sum;
        if (in.ConsumeBool()) sum = in.ConsumeIntegral<std::uint16_t>();
        Bytes r = BuildDataResponse(last, data, sum);
        if (in.ConsumeBool() && r.size() > 67) PutLe16(r.data() + 66, in.ConsumeIntegral<std::uint16_t>());
        std::uint32_t claimed = in.ConsumeBool() ? in.ConsumeIntegral<std::uint32_t>() : static_cast<std::uint32_t>(r.size());
        return std::pair{claimed, r};
    }
    }
}

void Progress(int, CameraEntry* entry, void* user)
{
    auto* in = static_cast<FuzzedDataProvider*>(user);
    if (in->remaining_bytes() > 0 && in->ConsumeIntegralInRange<int>(0, 15) == 0) entry->cancel = 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    auto sim = std::make_shared<vt::test::SimCamera>();
    sim->rawResponses = [&in] { return NextResponse(in); };
    vt::test::SimCameraManager manager(std::make_unique<ScsiTransport>(sysver::WinXP));
    manager.devices = {sim};
    manager.EnumerateCameras();
    manager.OpenCamera(0);
    manager.protocol().SetCallback(1, reinterpret_cast<void*>(&Progress), &in);

    while (in.remaining_bytes() > 0 && !sim->gone) {
        int op = in.ConsumeIntegralInRange<int>(0, 13);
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
            default: manager.GetFolderProp(0); break;
            }
        } catch (const CameraError&) {
        }
        if (!manager.CameraReady(0)) __builtin_trap();  // busy must clear on every way out
    }
    return 0;
}
