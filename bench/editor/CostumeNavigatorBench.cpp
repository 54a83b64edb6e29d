// The editor's costume fitting and navigator on a 6000 x 4000 photo, offscreen, view 1600 x 1000:
//   BM_CostumeRectCopy   copying the costume rectangle's pixels (5400 x 2000), row by row
//   BM_CostumeRectCopyShown  the same copy into LeadMain through the picture control (with the
//                        upkeep of its view's reduced copies), for comparison
//   BM_CostumeMove       one drag step moving the costume (target: at most 3 x the copy)
//   BM_CostumeStretch    one drag step stretching it, with its resize (target: at most 5 x the copy)
//   BM_NavigatorDrag     one drag step of the navigator's rectangle at 100 %: the view scrolled
//                        and its 1600 x 1000 pixels painted (target 16 ms)
//   BM_RefreshNavigator  the navigator brought up to date after a stroke of 100 dabs (target 5 ms)
// No step may give LeadMain or leadSrc new pixels (a whole-picture copy).

#include "BenchReport.h"

#include "EditorBenchSupport.h"

#include "settings/Settings.h"
#include "ui/Prompter.h"
#include "ui/Units.h"
#include "workspace/AppGlobals.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

namespace {

constexpr double kTwips = 15;

// Answers the costume dialog with the costume file; nothing else is asked.
class CostumePrompter final : public ui::Prompter {
public:
    QString file;
    ui::MsgResult Message(const ui::MessageRequest&) override { return ui::MsgResult::Yes; }
    std::optional<QString> Input(const ui::InputRequest&) override { return std::nullopt; }
    std::optional<ui::FileAnswer> OpenFile(const ui::FileRequest&) override { return ui::FileAnswer{file, {}, 0}; }
    std::optional<ui::FileAnswer> SaveFile(const ui::FileRequest&) override { return std::nullopt; }
    std::optional<QString> Folder(const ui::FolderRequest&) override { return std::nullopt; }
    std::optional<long> Colour(long, QWidget*) override { return std::nullopt; }
};

imaging::LeadControl& Source()
{
    static imaging::LeadControl* source = [] {
        auto* c = new imaging::LeadControl;
        c->SetBitmap(vtbench::PatternPhoto(6000, 4000));
        return c;
    }();
    return *source;
}

frmEditor& Editor() { return vtbench::BenchEditor(); }

const uchar* PixelsOf(const imaging::LeadControl* c)
{
    return c->Picture().Image().constBits();
}

void Settle()
{
    QCoreApplication::processEvents();
}

bool gWholeCopy = false;

// A fresh hand-in with a costume fitted (the whole picture in view, the costume 5400 x 2000).
frmEditor& Fitted()
{
    frmEditor& e = Editor();
    e.LoadImage(&Source());
    e.SetToolValue(12);
    Settle();
    return e;
}

void BM_CostumeRectCopy(benchmark::State& state)
{
    frmEditor& e = Fitted();
    const QRect r(e.CostumeLeft, e.CostumeTop, e.CostumeWidth, e.CostumeHeight);
    const QImage& from = e.leadSrc->Picture().Image();
    QImage to(r.size(), from.format());
    for (auto _ : state) {
        for (int y = 0; y < r.height(); ++y)
            std::memcpy(to.scanLine(y), from.constScanLine(r.top() + y) + r.left() * 4, std::size_t(r.width()) * 4);
        benchmark::DoNotOptimize(to.constBits());
    }
}

// The same rectangle copied from leadSrc into LeadMain through the picture control, which also
// brings the view's reduced copies up to date: for comparison only.
void BM_CostumeRectCopyShown(benchmark::State& state)
{
    frmEditor& e = Fitted();
    const QRect r(e.CostumeLeft, e.CostumeTop, e.CostumeWidth, e.CostumeHeight);
    e.LeadMain->FreeRegion();
    for (auto _ : state)
        e.LeadMain->CombineBitmaps(r.x(), r.y(), r.width(), r.height(), *e.leadSrc, r.x(), r.y(), imaging::kCombineCopy);
}

// A drag step as the mouse delivers it: press once, then one move per iteration.
void DragSteps(benchmark::State& state, bool inside)
{
    frmEditor& e = Fitted();
    const double zx = e.ZoomX;
    // Control pixels of a point inside the costume, or left of it (outside).
    const int x = inside ? int((e.CostumeLeft + e.CostumeWidth / 2) * zx) : int((e.CostumeLeft - 20) * zx);
    const int y = int((e.CostumeTop + e.CostumeHeight / 2) * zx);
    e.LeadMain_MouseMove(0, 0, x * kTwips, y * kTwips);
    e.LeadMain_MouseDown(1, 0, x * kTwips, y * kTwips);
    const uchar* main = PixelsOf(e.LeadMain);
    const uchar* src = PixelsOf(e.leadSrc);
    int step = 2;
    for (auto _ : state) {
        step = -step;  // back and forth
        e.LeadMain_MouseMove(1, 0, (x + (step > 0 ? 2 : 0)) * kTwips, y * kTwips);
    }
    e.LeadMain_MouseUp(1, 0, x * kTwips, y * kTwips);
    gWholeCopy |= PixelsOf(e.LeadMain) != main || PixelsOf(e.leadSrc) != src;
}

void BM_CostumeMove(benchmark::State& state)
{
    DragSteps(state, true);
}

void BM_CostumeStretch(benchmark::State& state)
{
    DragSteps(state, false);
}

void BM_NavigatorDrag(benchmark::State& state)
{
    frmEditor& e = Editor();
    e.LoadImage(&Source());
    e.ApplyZoom(100);
    Settle();
    QImage canvas(e.LeadMain->size(), QImage::Format_ARGB32_Premultiplied);
    const QRect r(int(ws::Left(e.shpPW)), int(ws::Top(e.shpPW)), int(ws::Width(e.shpPW)), int(ws::Height(e.shpPW)));
    const int x = r.left() + r.width() / 2 + 300, y = r.top() + r.height() / 2 + 300;
    e.LeadPW_MouseDown(1, 0, x, y);
    const uchar* main = PixelsOf(e.LeadMain);
    int step = 15 * 8;  // eight navigator pixels: some 330 picture pixels
    int at = x;
    for (auto _ : state) {
        step = -step;
        at += step;
        e.LeadPW_MouseMove(1, 0, at, y);
        QPainter p(&canvas);
        e.LeadMain->render(&p);
        p.end();
        benchmark::DoNotOptimize(canvas.constBits());
    }
    gWholeCopy |= PixelsOf(e.LeadMain) != main;
}

void BM_RefreshNavigator(benchmark::State& state)
{
    frmEditor& e = Editor();
    e.LoadImage(&Source());
    e.ApplyZoom(100);
    e.ToolDiameter[5] = 40;
    e.ToolIntensity[5] = 50;
    e.ToolHardness[5] = 50;
    e.SetToolValue(5);
    const uchar* main = PixelsOf(e.LeadMain);
    int stroke = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A stroke of 100 dabs across the view (a dab every 6 pixels).
        int x = 60 + (stroke * 29) % 300, y = 60 + (stroke * 17) % 300;
        ++stroke;
        e.LeadMain_MouseDown(1, 0, x * kTwips, y * kTwips);
        for (int i = 0; i < 100; ++i) {
            x += 6;
            y += (i / 20) % 2 == 0 ? 4 : -4;
            e.LeadMain_MouseMove(1, 0, x * kTwips, y * kTwips);
        }
        state.ResumeTiming();
        e.RefreshNavigator();
        state.PauseTiming();
        e.LeadMain_MouseUp(1, 0, x * kTwips, y * kTwips);
        Settle();
        state.ResumeTiming();
    }
    gWholeCopy |= PixelsOf(e.LeadMain) != main;
}

BENCHMARK(BM_CostumeRectCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CostumeRectCopyShown)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CostumeMove)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CostumeStretch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NavigatorDrag)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RefreshNavigator)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void PrintLine(const char* what, const double* ms, double limitMs, const char* target)
{
    if (!ms) {
        std::printf("%-48s not measured\n", what);
        return;
    }
    std::printf("%-48s %9.2f ms  (target %s) %s\n", what, *ms, target, *ms <= limitMs ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    vtbench::SetUpEditorBench(home);
    // The default costume as delivered with the program, else one drawn here.
    auto prompter = std::make_unique<CostumePrompter>();
    prompter->file = QCoreApplication::applicationDirPath() + QStringLiteral("/../../program/Dress/Suit4.bmp");
    if (!QFileInfo::exists(prompter->file)) {
        QImage suit(540, 400, QImage::Format_RGB32);
        suit.fill(Qt::white);
        QPainter p(&suit);
        p.fillRect(QRect(0, 150, 540, 250), QColor(30, 40, 60));
        p.end();
        prompter->file = home.path() + QStringLiteral("/Suit4.bmp");
        suit.save(prompter->file);
    }
    ui::InstallPrompter(std::move(prompter));

    vtbench::InitializeRepeated(argc, argv);
    Source();
    Editor();
    vtbench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nTargets\n");
    const double* copy = reporter.Find("BM_CostumeRectCopy/real_time");
    const double* move = reporter.Find("BM_CostumeMove/real_time");
    const double* stretch = reporter.Find("BM_CostumeStretch/real_time");
    if (copy) std::printf("%-48s %9.2f ms\n", "copy of the costume rectangle (5400 x 2000)", *copy);
    if (const double* shown = reporter.Find("BM_CostumeRectCopyShown/real_time"))
        std::printf("%-48s %9.2f ms\n", "  the same through the picture control", *shown);
    PrintLine("costume drag step, move", move, copy ? 3 * *copy : 0, "<= 3 x the rectangle copy");
    PrintLine("costume drag step, stretch with its resize", stretch, copy ? 5 * *copy : 0, "<= 5 x the rectangle copy");
    PrintLine("navigator drag step, scroll and paint 1600x1000", reporter.Find("BM_NavigatorDrag/real_time"), 16,
              "< 16 ms");
    PrintLine("RefreshNavigator after a stroke", reporter.Find("BM_RefreshNavigator/iterations:20/real_time"), 5,
              "< 5 ms");
    std::printf("%-48s %s\n", "no whole-picture copy in any step", gWholeCopy ? "MISSED" : "met");
    benchmark::Shutdown();
    return 0;
}
