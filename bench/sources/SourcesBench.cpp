// The camera window against the real camera library, the fake ASPI module and the
// simulated camera (offscreen):
//   BM_DecodeAndTurn    decoding a 640 x 480 preview frame and turning it, alone (baseline)
//   BM_PumpTick         one tick of the monitor preview: Preview, picture 0, its size,
//                       GetPreview, decode, turn, display adjustment and repaint (target
//                       15 frames a second)
//   BM_PumpTickInTurns  the two above in turns, each timed on its own (target: the tick at
//                       most 2x the baseline)
//   BM_RawReads         the bytes of a 24 MP shot as bare 32,000-byte reads from the
//                       simulated camera by the transport's own SCSI commands through the
//                       same ASPI module into a fresh buffer (baseline)
//   BM_Download         the same shot by GetPicture with the window's progress handler
//                       (target: at least 10 % of the raw reads' speed); printed beside it
//                       BM_DownloadWithoutProgress, the library alone
// Each target prints one line ending in "met" or "MISSED" after the run.

// The camera library's headers first: Qt's keyword macros must not reach them.
#include "FakeAspiModule.h"
#include "SimCamera.h"
#include "SimJpeg.h"
#include "camera/manager/CameraManager.h"
#include "camera/protocol/Packets.h"
#include "camera/transport/ScsiTransport.h"
#include "com/Server.h"
#include "registry/Registry.h"
#include "scsi/AspiLayer.h"

#include "sources/QevoraDispatch.h"
#include "sources/frmCamera.h"
#include "workspace/AppGlobals.h"
#include "workspace/SubsystemCalls.h"

#include "settings/Settings.h"

#include <QApplication>
#include <QTemporaryDir>

#include "BenchReport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

using vt::test::Bytes;

// The camera the window drives.
struct Bench {
    std::unique_ptr<FakeAspiModule> fake;
    std::unique_ptr<vt::test::SimCamera> cam;
    frmCamera* window = nullptr;
    Bytes shot;
    Bytes frame;
};
Bench gBench;

// A 6000 x 4000 portrait with fine detail over it, as a camera's large JPEG.
Bytes LargeShot()
{
    return vt::test::EncodeJpeg(6000, 4000, [](int x, int y) {
        vt::test::Rgb p = vt::test::SimScene(x, y, 6000, 4000, 0, 1);
        const unsigned h = (static_cast<unsigned>(x) * 2654435761u) ^ (static_cast<unsigned>(y) * 40503u);
        const int grain = static_cast<int>((h >> 13) % 49) - 24;
        auto add = [grain](std::uint8_t v) { return static_cast<std::uint8_t>(std::clamp(v + grain, 0, 255)); };
        return vt::test::Rgb{add(p.r), add(p.g), add(p.b)};
    });
}

// The shot, made when a download is first measured, on the card as its only picture.
const Bytes& Shot()
{
    if (gBench.shot.empty()) {
        gBench.shot = LargeShot();
        gBench.cam->folders.assign(1, vt::test::SimFolder{"100KORVL", {{"PICT0001.JPG", gBench.shot, Bytes(160, 1), 0}}});
    }
    return gBench.shot;
}

void BM_DecodeAndTurn(benchmark::State& state)
{
    imaging::LeadControl c;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(gBench.frame.data()),
                                                     static_cast<qsizetype>(gBench.frame.size()));
    for (auto _ : state) {
        c.LoadFromMemory(bytes);
        c.RotateBitmap(9000, 1, 0xFFFFFF);
        benchmark::DoNotOptimize(c.Bitmap());
    }
}

void BM_PumpTick(benchmark::State& state)
{
    frmCamera& f = *gBench.window;
    for (auto _ : state) {
        f.PreviewFrame();
        QCoreApplication::processEvents();  // the repaint of the view
    }
}

// The tick and its baseline in turns, each timed on its own: the ratio of the two comes from
// the same moments of the machine, which a virtual or busy machine's drift between two
// separate runs would otherwise decide.
void BM_PumpTickInTurns(benchmark::State& state)
{
    frmCamera& f = *gBench.window;
    imaging::LeadControl c;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(gBench.frame.data()),
                                                     static_cast<qsizetype>(gBench.frame.size()));
    using Clock = std::chrono::steady_clock;
    Clock::duration decoding{}, ticking{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        c.LoadFromMemory(bytes);
        c.RotateBitmap(9000, 1, 0xFFFFFF);
        benchmark::DoNotOptimize(c.Bitmap());
        const auto t1 = Clock::now();
        f.PreviewFrame();
        QCoreApplication::processEvents();
        const auto t2 = Clock::now();
        decoding += t1 - t0;
        ticking += t2 - t1;
    }
    state.counters["tick_per_decode"] = std::chrono::duration<double>(ticking).count() /
                                        std::max(1e-12, std::chrono::duration<double>(decoding).count());
}

// One vendor command straight to the ASPI module, as the library's transport issues it.
void Command(vt::scsi::SendAspiCommandFn send, std::uint8_t opcode, bool out, std::uint8_t* data, std::size_t length)
{
    vt::scsi::SRB_ExecSCSICmd srb;
    srb.SRB_HaId = 0;
    srb.SRB_Target = 0;
    srb.SRB_Flags = out ? vt::scsi::kSrbDirOut : vt::scsi::kSrbDirIn;
    srb.SRB_BufLen = static_cast<std::uint32_t>(length);
    srb.SRB_BufPointer = data;
    srb.SRB_CDBLen = 12;
    const auto cdb = vt::camera::VendorCdb(opcode, static_cast<std::uint32_t>(length));
    std::memcpy(srb.CDBByte, cdb.data(), cdb.size());
    send(&srb);
}

// A packet to the camera: BeginTransfer, the packet, ReadStatus.
void SendPacket(vt::scsi::SendAspiCommandFn send, vt::camera::Bytes packet)
{
    namespace op = vt::camera::op;
    auto begin = vt::camera::BeginTransferPayload(false);
    std::uint8_t status[14];
    Command(send, op::BeginTransfer, true, begin.data(), begin.size());
    Command(send, op::SendPacket, true, packet.data(), packet.size());
    Command(send, op::ReadStatus, false, status, sizeof status);
}

// The shot's bytes as the camera sends them, by the same SCSI commands the library's
// transport issues (the receive command, then per block: BeginTransfer, the length query,
// the response read, ReadStatus and the acknowledgement), each response read straight into
// one fresh buffer; none of the protocol's per-block work (header and checksum checks,
// copying out the data, progress).
void BM_RawReads(benchmark::State& state)
{
    namespace op = vt::camera::op;
    const auto send = gBench.fake->Get<vt::scsi::SendAspiCommandFn>(vt::scsi::kSendAspiCommandName);
    const std::size_t blocks = (Shot().size() + gBench.cam->blockSize - 1) / gBench.cam->blockSize;
    std::size_t received = 0;
    for (auto _ : state) {
        gBench.cam->currentPicture = 1;
        std::vector<std::uint8_t> buffer(blocks * vt::camera::kTransferArea);
        SendPacket(send, vt::camera::BuildCommandPacket(vt::camera::kind::ReceiveData, vt::camera::cmd::Picture, {}));
        std::size_t at = 0;
        received = 0;
        for (bool last = false; !last && at + vt::camera::kTransferArea <= buffer.size();) {
            auto begin = vt::camera::BeginTransferPayload(false);
            Command(send, op::BeginTransfer, true, begin.data(), begin.size());
            std::uint8_t reply[16] = {};
            Command(send, op::QueryResponseLength, false, reply, sizeof reply);
            const std::size_t length = std::min<std::size_t>(vt::camera::GetLe32(reply + 12), vt::camera::kTransferArea);
            Command(send, op::ReadResponse, false, buffer.data() + at, length);
            last = length <= vt::camera::kResponseCode || buffer[at + vt::camera::kResponseCode] != vt::camera::ctl::STX;
            at += length;
            std::uint8_t status[14];
            Command(send, op::ReadStatus, false, status, sizeof status);
            SendPacket(send, vt::camera::BuildControlPacket(vt::camera::ctl::ACK));
            ++received;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    if (received != blocks) state.SkipWithError("the camera sent another number of blocks than the shot needs");
}

void Download(benchmark::State& state, bool progress)
{
    frmCamera& f = *gBench.window;
    const auto size = static_cast<std::int32_t>(Shot().size());
    const auto handler = f.Qevora1.FileProgress;
    if (!progress)
        f.Qevora1.FileProgress = nullptr;
    for (auto _ : state) {
        f.Qevora1.PutValue(qevora::dispid::PropCurrentPicture, gCameraNo, 1);
        f.PicSize = size;
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size) + 1);
        f.Qevora1.ReceiveBytes(qevora::dispid::GetPicture, gCameraNo, size, buffer);
        benchmark::DoNotOptimize(buffer.data());
    }
    f.Qevora1.FileProgress = handler;
}

void BM_Download(benchmark::State& state) { Download(state, true); }
void BM_DownloadWithoutProgress(benchmark::State& state) { Download(state, false); }

BENCHMARK(BM_DecodeAndTurn)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PumpTick)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PumpTickInTurns)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawReads)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Download)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DownloadWithoutProgress)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

const double* Figure(const vtbench::MedianReporter& r, const char* name)
{
    return r.Find(std::string(name) + "/real_time") ? r.Find(std::string(name) + "/real_time")
                                                    : r.Find(std::string(name) + "/iterations:3/real_time");
}

}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    vtbench::InitializeRepeated(argc, argv);

    // A program folder, settings and registry of its own; the camera library registered
    // there and reaching its cameras through the fake ASPI module.
    QTemporaryDir program, store;
    gAppPath = program.path();
    settings::SetStoreFolder(store.path());
    vt::reg::SetMachineFolder(program.path().toStdString());
    if (com::RegisterServer(VT_QEVORA_MODULE) != com::S_OK) {
        std::fprintf(stderr, "the camera library could not be registered\n");
        return 1;
    }
    SetSupportedCameras();
    ::setenv("VT_QEVORA_ASPI_MODULE", VT_FAKE_ASPI, 1);
    gBench.fake = std::make_unique<FakeAspiModule>();
    gBench.fake->configure(1, 1, FAKE_ASPI_SYNC);
    gBench.cam = std::make_unique<vt::test::SimCamera>(false);
    gBench.cam->tracing = false;
    vt::test::BecomeModel(*gBench.cam, vt::test::SimModelOfGroup('E'));
    gBench.frame = vt::test::BuiltInPreviewFrames().front();
    gBench.cam->previewFrames = {gBench.frame};
    gBench.fake->attach(0, 0, gBench.cam.get());

    frmCamera& f = frmCamera::Instance();
    bool failed = true;
    f.FormSturtUp(failed);
    if (failed) {
        std::fprintf(stderr, "the camera window did not start\n");
        return 1;
    }
    f.show();
    // The view as the monitor output leaves it: turned, fitted, with a display adjustment.
    f.RotQuarters = 1;
    f.LEAD1->SetPaintIntensity(100);
    f.LEAD1->SetPaintContrast(100);
    f.PreviewFrame();
    f.LEAD1->show();
    QCoreApplication::processEvents();
    gBench.window = &f;

    vtbench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nTargets\n");
    std::printf("shot: %zu bytes; preview frame: %zu bytes\n", gBench.shot.size(), gBench.frame.size());
    const double* tick = Figure(reporter, "BM_PumpTick");
    const double* decode = Figure(reporter, "BM_DecodeAndTurn");
    if (tick && decode) {
        std::printf("%-44s %8.2f ms (%.1f frames/s; target >= 15) %s\n", "preview pump tick 640x480", *tick,
                    1000.0 / *tick, 1000.0 / *tick >= 15 ? "met" : "MISSED");
        const double* inTurns = reporter.Find("BM_PumpTickInTurns/real_time:tick_per_decode");
        const double ratio = inTurns ? *inTurns : *tick / *decode;
        std::printf("%-44s %8.2f ms  %6.2fx decode and turn alone %.2f ms (target <= 2x) %s\n",
                    "preview pump tick against decoding", *tick, ratio, *decode, ratio <= 2 ? "met" : "MISSED");
    } else {
        std::printf("%-44s not measured\n", "preview pump tick 640x480");
    }
    const double* raw = Figure(reporter, "BM_RawReads");
    const double* download = Figure(reporter, "BM_Download");
    if (raw && download) {
        const double mb = double(gBench.shot.size()) / 1e6;
        std::printf("%-44s %8.2f ms (%.0f MB/s), raw reads %.2f ms (%.0f MB/s): %.1f %% (target >= 10 %%) %s\n",
                    "24 MP download with the progress label", *download, mb / (*download / 1000), *raw,
                    mb / (*raw / 1000), 100 * *raw / *download, *raw / *download >= 0.10 ? "met" : "MISSED");
        if (const double* bare = Figure(reporter, "BM_DownloadWithoutProgress"))
            std::printf("%-44s %8.2f ms: %.1f %% of the raw reads' speed (no target)\n",
                        "24 MP download, the library alone", *bare, 100 * *raw / *bare);
    } else {
        std::printf("%-44s not measured\n", "24 MP download with the progress label");
    }
    f.btnCancel_Click();
    frmCamera::UnloadLoaded();
    gBench.fake->attach(0, 0, nullptr);
    benchmark::Shutdown();
    return 0;
}
