// Speed of the imaging layer on a 6000 x 4000 photo and a 1600 x 1200 display picture.
// Each figure is printed with its ratio to the plain copy of the same picture's pixels;
// JPEG loading is printed beside djpeg decoding the same file. Each benchmark is repeated
// (5 times unless --benchmark_repetitions says otherwise) and the ratios use the medians,
// except those of the table passes and the full adjustment, which run in row bands on several
// threads: theirs come from the pass and the copy timed in turns (InTurnsWithCopy).

#include "imaging/Adjust.h"
#include "imaging/Codecs.h"
#include "imaging/PixelLoops.h"
#include "imaging/Transform.h"

#include "PictureFiles.h"
#include "TiffFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "BenchReport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <time.h>

using namespace imaging;

namespace {

constexpr int kPhotoW = 6000, kPhotoH = 4000;
constexpr int kDisplayW = 1600, kDisplayH = 1200;

// A photo-like picture: smooth colour fields with fine noise, so that JPEG has real work.
Picture MakePhoto(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> noise(-12, 12);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int r = 128 + int(100 * std::sin(x * 0.002)) + noise(rng);
            const int g = 128 + int(90 * std::cos(y * 0.003)) + noise(rng);
            const int b = 120 + int(80 * std::sin((x + y) * 0.001)) + noise(rng);
            row[x] = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
        }
    }
    return Picture(img);
}

const Picture& Photo()
{
    static const Picture p = MakePhoto(kPhotoW, kPhotoH);
    return p;
}

const Picture& Display()
{
    static const Picture p = [] {
        Picture d = Photo();
        ResizeBitmap(d, kDisplayW, kDisplayH, kResizeResample);
        return d;
    }();
    return p;
}

QTemporaryDir& Dir()
{
    static QTemporaryDir dir;
    return dir;
}

const QString& JpegPath()
{
    static const QString path = [] {
        const QString p = Dir().filePath("photo.jpg");
        SavePicture(Photo(), p, FileType::JPEG, 24, 90);
        return p;
    }();
    return path;
}

// The same photo as a Photoshop file (PackBits rows, as Photoshop saves) and as a TIFF file
// written by the save path, for the PSD load against the TIFF load.
const QString& PsdPath()
{
    static const QString path = [] {
        const QImage& img = Photo().Image();
        vt::test::PsdSpec s;
        s.width = img.width();
        s.height = img.height();
        s.compression = 1;
        s.sample = [&img](int c, int x, int y) {
            const QRgb p = reinterpret_cast<const QRgb*>(img.constScanLine(y))[x];
            return c == 0 ? qRed(p) : c == 1 ? qGreen(p) : qBlue(p);
        };
        const QString p = Dir().filePath("photo.psd");
        QFile f(p);
        if (f.open(QIODevice::WriteOnly)) f.write(vt::test::PsdFile(s));
        return p;
    }();
    return path;
}

const QString& TiffPath()
{
    static const QString path = [] {
        const QString p = Dir().filePath("photo.tif");
        SavePicture(Photo(), p, FileType::TIFF, 24);
        return p;
    }();
    return path;
}

// The same photo as a 16-bit TIFF (each level times 257, so it rounds back to the 8-bit
// level), interleaved RGB in strips as scanners write it, for the 16-bit load against the
// 8-bit one.
const QString& Tiff16Path()
{
    static const QString path = [] {
        const QImage& img = Photo().Image();
        vt::test::TiffSpec s;
        s.width = img.width();
        s.height = img.height();
        s.bits = 16;
        s.sample = [&img](int c, int x, int y) {
            const QRgb p = reinterpret_cast<const QRgb*>(img.constScanLine(y))[x];
            return unsigned(c == 0 ? qRed(p) : c == 1 ? qGreen(p) : qBlue(p)) * 257u;
        };
        const QString p = Dir().filePath("photo16.tif");
        QFile f(p);
        if (f.open(QIODevice::WriteOnly)) f.write(vt::test::TiffFile(s));
        return p;
    }();
    return path;
}

void LoadFile(benchmark::State& state, const QString& path)
{
    for (auto _ : state) {
        Picture p = LoadPicture(path);
        benchmark::DoNotOptimize(p.Image().constBits());
    }
}

void BM_PsdLoad(benchmark::State& state) { LoadFile(state, PsdPath()); }
void BM_TiffLoad(benchmark::State& state) { LoadFile(state, TiffPath()); }
void BM_Tiff16Load(benchmark::State& state) { LoadFile(state, Tiff16Path()); }

// The nine adjustment values of a typical profile.
struct Profile {
    int intensity = 60, contrast = 120, gamma = 110, sharpness = 150, saturation = 200;
    int planeRed = 40, planeGreen = -20, planeBlue = 10, black = 12;
};

struct Tables {
    ChannelTable red, green, blue;
};

// Every step that maps a level to a level, folded into one table per channel: the plane
// shifts, intensity, contrast, gamma and the black threshold, in the pipeline's order.
Tables FoldTables(const Profile& p)
{
    ChannelTable common = IntensityTable(p.intensity);
    common = Compose(common, ContrastTable(p.contrast));
    common = Compose(common, GammaTable(p.gamma));
    ChannelTable black;
    for (int i = 0; i < 256; ++i) black[std::size_t(i)] = uchar(i <= p.black ? p.black : i);
    common = Compose(common, black);
    return {Compose(IntensityTable(p.planeRed), common), Compose(IntensityTable(p.planeGreen), common),
            Compose(IntensityTable(p.planeBlue), common)};
}

void CopyPixels(benchmark::State& state, const Picture& pic)
{
    const QImage& src = pic.Image();
    QImage dst(src.size(), src.format());
    dst.fill(0);  // the destination's pages are mapped before timing starts
    for (auto _ : state) {
        std::memcpy(dst.bits(), src.constBits(), std::size_t(src.sizeInBytes()));
        benchmark::DoNotOptimize(dst.bits());
        benchmark::ClobberMemory();
    }
}

void BM_CopyPhoto(benchmark::State& state) { CopyPixels(state, Photo()); }
void BM_CopyDisplay(benchmark::State& state) { CopyPixels(state, Display()); }

void BM_JpegLoad(benchmark::State& state)
{
    const QString path = JpegPath();
    for (auto _ : state) {
        Picture p = LoadPicture(path);
        benchmark::DoNotOptimize(p.Image().constBits());
    }
}

void BM_Djpeg(benchmark::State& state)
{
    const QString djpeg = QStandardPaths::findExecutable("djpeg");
    if (djpeg.isEmpty()) {
        state.SkipWithError("djpeg (libjpeg-turbo-progs) is not installed");
        return;
    }
    const QString path = JpegPath();
    for (auto _ : state) {
        QProcess proc;
        proc.start(djpeg, {"-outfile", "/dev/null", path});
        proc.waitForFinished(-1);
        if (proc.exitCode() != 0) state.SkipWithError("djpeg failed");
    }
}

void BM_Rotate350(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Picture p = Photo();
        p.Pixels().detach();
        state.ResumeTiming();
        RotateBitmap(p, 350, 0, 0xffffff);
        benchmark::DoNotOptimize(p.Image().constBits());
    }
}

void BM_Resize1600(benchmark::State& state)
{
    for (auto _ : state) {
        Picture p = Photo();
        ResizeBitmap(p, 1600, 1067, kResizeResample);
        benchmark::DoNotOptimize(p.Image().constBits());
    }
}

void BM_FoldedTablesPhoto(benchmark::State& state)
{
    const Tables t = FoldTables(Profile{});
    Picture p = Photo();
    p.Pixels().detach();
    for (auto _ : state) {
        ApplyChannelTables(p, t.red, t.green, t.blue);
        benchmark::DoNotOptimize(p.Image().constBits());
    }
}

// The same on the plain loops, as on a processor without byte permutes.
void BM_FoldedTablesPhotoPlain(benchmark::State& state)
{
    detail::AllowVectorUnits(false);
    BM_FoldedTablesPhoto(state);
    detail::AllowVectorUnits(true);
}

// The adjustments of a profile on the display picture `p`.
void FullAdjust(Picture& p)
{
    const Profile profile;
    const Tables t = FoldTables(profile);
    ChangeSaturation(p, profile.saturation);
    ChangeSharpness(p, profile.sharpness);
    ApplyChannelTables(p, t.red, t.green, t.blue);
}

void BM_FullAdjustDisplay(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Picture p = Display();
        p.Pixels().detach();
        state.ResumeTiming();
        FullAdjust(p);
        benchmark::DoNotOptimize(p.Image().constBits());
    }
}

double ProcessSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec * 1e-9;
}

// A pass that runs in row bands against the plain copy of the same picture on one thread,
// timed in turns. The pass wants a core for each of its band threads, the copy one core: on
// a machine busy with other work the pass waits for cores the copy never needs, and a ratio
// of typical times measures the machine's load as much as the pass. Load only ever adds time,
// so the fastest of the turns is each as the processor runs it when the bands have their
// cores: the ratio of those ("best_per_copy") is the target's. "cores" is the processor time
// the program spent during the passes per unit of their wall time, the cores the bands had.
// `prepare` runs before each turn, untimed.
template <typename Prepare, typename Pass>
void InTurnsWithCopy(benchmark::State& state, const QImage& copied, Prepare prepare, Pass pass)
{
    using Clock = std::chrono::steady_clock;
    QImage dst(copied.size(), copied.format());
    dst.fill(0);
    double bestPass = 1e30, bestCopy = 1e30, passCpu = 0, passWall = 0;
    for (auto _ : state) {
        prepare();
        const double c0 = ProcessSeconds();
        const auto t0 = Clock::now();
        pass();
        const auto t1 = Clock::now();
        const double c1 = ProcessSeconds();
        std::memcpy(dst.bits(), copied.constBits(), std::size_t(copied.sizeInBytes()));
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        const double passSeconds = std::chrono::duration<double>(t1 - t0).count();
        bestPass = std::min(bestPass, passSeconds);
        bestCopy = std::min(bestCopy, std::chrono::duration<double>(t2 - t1).count());
        passCpu += c1 - c0;
        passWall += passSeconds;
    }
    state.counters["best_per_copy"] = bestPass / bestCopy;
    state.counters["cores"] = passCpu / std::max(1e-12, passWall);
}

// Arg 1: the vector loops; 0: the plain loops, as on a processor without byte permutes.
void BM_FoldedTablesInTurns(benchmark::State& state)
{
    const Tables t = FoldTables(Profile{});
    Picture p = Photo();
    p.Pixels().detach();
    detail::AllowVectorUnits(state.range(0) != 0);
    InTurnsWithCopy(state, Photo().Image(), [] {}, [&] { ApplyChannelTables(p, t.red, t.green, t.blue); });
    detail::AllowVectorUnits(true);
}

void BM_FullAdjustInTurns(benchmark::State& state)
{
    Picture p;
    InTurnsWithCopy(
        state, Display().Image(),
        [&] {
            p = Display();
            p.Pixels().detach();
        },
        [&] { FullAdjust(p); });
}

BENCHMARK(BM_CopyPhoto)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyDisplay)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JpegLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Djpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rotate350)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Resize1600)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FoldedTablesPhoto)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FoldedTablesPhotoPlain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullAdjustDisplay)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FoldedTablesInTurns)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullAdjustInTurns)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PsdLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TiffLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Tiff16Load)->Unit(benchmark::kMillisecond)->UseRealTime();

using RatioReporter = vtbench::MedianReporter;

void PrintRatio(const RatioReporter& rep, const char* what, const char* name, const char* base, double target)
{
    const double *a = rep.Find(name), *b = rep.Find(base);
    if (!a || !b || *b <= 0) {
        std::printf("%-40s not measured\n", what);
        return;
    }
    const double ratio = *a / *b;
    if (target <= 0) {  // a figure without a target
        std::printf("%-40s %9.2f ms  %6.2fx %s\n", what, *a, ratio, base);
        return;
    }
    std::printf("%-40s %9.2f ms  %6.2fx %-16s (target <= %.2fx) %s\n", what, *a, ratio, base, target,
                ratio <= target ? "met" : "MISSED");
}

// A pass's line from its turns with the copy: its typical time, the ratio of the fastest
// turns against the target, and the cores its bands had.
void PrintTurnsRatio(const RatioReporter& rep, const char* what, const char* name, const std::string& turns,
                     const char* base, double target)
{
    const double *a = rep.Find(name), *ratio = rep.Find(turns + ":best_per_copy"), *cores = rep.Find(turns + ":cores");
    if (!a || !ratio || !cores) {
        std::printf("%-40s not measured\n", what);
        return;
    }
    std::printf("%-40s %9.2f ms  %6.2fx %-16s (target <= %.2fx, fastest turns; bands had %.1f cores) %s\n", what, *a,
                *ratio, base, target, *cores, *ratio <= target ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Repeated runs by default: the ratios take the medians, steadier on a busy machine.
    vtbench::InitializeRepeated(argc, argv);
    Photo();
    Display();
    JpegPath();
    PsdPath();
    TiffPath();
    Tiff16Path();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios\n");
    PrintTurnsRatio(reporter, "folded table pass (6000x4000)", "BM_FoldedTablesPhoto/real_time",
                    "BM_FoldedTablesInTurns/1/real_time", "copy of the photo", 2.0);
    PrintTurnsRatio(reporter, "folded table pass, plain loops", "BM_FoldedTablesPhotoPlain/real_time",
                    "BM_FoldedTablesInTurns/0/real_time", "copy of the photo", 2.0);
    PrintTurnsRatio(reporter, "full adjustment (1600x1200)", "BM_FullAdjustDisplay/real_time",
                    "BM_FullAdjustInTurns/real_time", "copy of the display", 25.0);
    PrintRatio(reporter, "JPEG load vs djpeg", "BM_JpegLoad/real_time", "BM_Djpeg/real_time", 1.25);
    PrintRatio(reporter, "PSD load vs TIFF load (6000x4000)", "BM_PsdLoad/real_time", "BM_TiffLoad/real_time", 2.0);
    PrintRatio(reporter, "16-bit TIFF load vs 8-bit (6000x4000)", "BM_Tiff16Load/real_time", "BM_TiffLoad/real_time", 2.0);
    PrintRatio(reporter, "rotation 3.5 degrees", "BM_Rotate350/real_time", "BM_CopyPhoto/real_time", 10.9);
    PrintRatio(reporter, "resize to 1600 wide", "BM_Resize1600/real_time", "BM_CopyPhoto/real_time", 0);
    PrintRatio(reporter, "JPEG load vs copy", "BM_JpegLoad/real_time", "BM_CopyPhoto/real_time", 0);
    benchmark::Shutdown();
    return 0;
}
