#pragma once
// The whole demonstration as the program plays it, set up for a benchmark: a temporary
// program folder with a drawn sample portrait and costume, three photo formats, settings in
// that folder, the main window holding the workspace, the real injector, names and companion
// on the real clock at pacing 0, a keyboard layout that always switches, a prompter that
// answers the open-file dialog with the sample and the final question with "Нет", a process
// service that starts nothing and a printing back end that prints nothing.

#include "DemoPictures.h"

#include "guide/GuideRuntime.h"
#include "print/BatchRegister.h"
#include "workspace/AppGlobals.h"
#include "workspace/PhotoFormats.h"
#include "workspace/SettingsLoader.h"
#include "workspace/TrimAndRotate.h"
#include "workspace/frmMain.h"

#include "printing/FakePrintBackend.h"
#include "settings/Settings.h"
#include "ui/Process.h"
#include "ui/Prompter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
#include <map>

namespace vtbench {

// Success is told by the failure text alone: a run that broke off still carries its seconds and
// the stages it reached.
struct DemonstrationRun {
    double seconds = 0;
    std::map<int, double> stageStart;  // stage number to seconds since the start; 14: the end
    QString failure;                   // empty when the run reached the final question cleanly
    bool Complete() const { return failure.isEmpty(); }
};

namespace demo {

class Layout final : public ui::KeyboardLayout {
public:
    QString Current() override { return current_; }
    bool Activate(const QString& id) override
    {
        current_ = id;
        return true;
    }

private:
    QString current_ = QStringLiteral("00000419");
};

// Each request is noted and reported as a success, so the caller carries on as if the program or
// document had opened.
class NoProcesses final : public ui::ProcessService {
public:
    bool Start(const QString& program, const QStringList&, ui::WindowStyle) override
    {
        started << program;
        return true;
    }
    bool OpenDocument(const QString& path) override
    {
        started << path;
        return true;
    }
    QStringList started;
};

// Answers as the operator of the demonstration would; remembers every message.
class Answers final : public ui::Prompter {
public:
    explicit Answers(QString sample) : sample_(std::move(sample)) {}
    ui::MsgResult Message(const ui::MessageRequest& request) override
    {
        messages << request.text;
        // A Yes/No question gets No, and any other set of buttons gets OK.
        return request.buttons == ui::MsgButtons::YesNo ? ui::MsgResult::No : ui::MsgResult::OK;
    }
    std::optional<QString> Input(const ui::InputRequest&) override { return std::nullopt; }
    std::optional<ui::FileAnswer> OpenFile(const ui::FileRequest&) override
    {
        return ui::FileAnswer{sample_, QStringLiteral("Obrazec.bmp"), 0};
    }
    std::optional<ui::FileAnswer> SaveFile(const ui::FileRequest&) override { return std::nullopt; }
    std::optional<QString> Folder(const ui::FolderRequest&) override { return std::nullopt; }
    std::optional<long> Colour(long, QWidget*) override { return std::nullopt; }
    QStringList messages;

private:
    QString sample_;
};

inline void AddFormat(const char* name, float width, float height, std::int16_t qty, std::int16_t colour)
{
    PhotoFormatRecord f;
    f.Name = QString::fromUtf8(name);
    f.Width = width;
    f.Height = height;
    f.Qty = qty;
    f.Colour = colour;
    f.A = 4;
    // The cast drops the fraction: a height of 45 gives 22, a height of 40 gives 20.
    f.B = std::int16_t(height / 2);
    f.C = 10;
    // Must follow the assignments above, as it works from the filled record, and come before
    // push_back, which stores a copy.
    ComputeDerivedFields(f);
    gPhotoFormats.push_back(f);
}

}  // namespace demo

inline DemonstrationRun PlayWholeDemonstration()
{
    DemonstrationRun run;
    QTemporaryDir folder;
    const QString dir = folder.path();
    settings::SetStoreFolder(dir + QStringLiteral("/settings"));
    gAppPath = dir;
    QDir().mkpath(dir + QStringLiteral("/SampPhot"));
    QDir().mkpath(dir + QStringLiteral("/Dress"));
    Portrait(360, 480).save(dir + QStringLiteral("/SampPhot/Obrazec.bmp"));
    Suit(300, 200).save(dir + QStringLiteral("/Dress/Suit4.bmp"));
    // Without this, a second run in the same process would add the three formats again.
    gPhotoFormats.clear();
    demo::AddFormat("Паспорт РФ", 35, 45, 4, 0);
    demo::AddFormat("Загранпаспорт", 35, 45, 2, 1);
    demo::AddFormat("Виза", 30, 40, 4, 1);
    for (const QString& name : {kCurrentProfile, kCurrentProfileBW})
        settings::SaveSetting(gAppName, QStringLiteral("ImAdjustment"), name, kZeroAdjustment);
    gSelectedImParamName = kCurrentProfile;
    gSelectedImParamNameBW = kCurrentProfileBW;
    gAimingFrameType = QStringLiteral("1");
    gAimingFrameColor = QStringLiteral("255");
    gPrvZoom = QStringLiteral("40%");
    gOpenPhotoFrom = QStringLiteral("0");
    gOpenPhotoFolder = dir;
    gColorMode = true;

    auto printers = std::make_unique<printing::FakePrintBackend>();
    printers->AddPrinter(QStringLiteral("Office Laser"));
    printers->SetDefault(QStringLiteral("Office Laser"));
    auto previousBackend = printing::InstallBackend(std::move(printers));
    auto previousProcesses = ui::InstallProcessService(std::make_unique<demo::NoProcesses>());
    auto answers = std::make_unique<demo::Answers>(dir + QStringLiteral("/SampPhot/Obrazec.bmp"));
    // Moving the unique_ptr leaves the object where it is, so this reference stays good after the
    // hand-over, but not beyond the point where the previous prompter is put back.
    demo::Answers& said = *answers;
    auto previousPrompter = ui::InstallPrompter(std::move(answers));

    {
        frmMain main;
        main.resize(1280, 900);
        main.show();
        main.activateWindow();
        QApplication::processEvents();
        gFrmMain = &main;
        auto* w = new TrimAndRotate;
        QMdiSubWindow* sub = main.AddChild(w);
        sub->setWindowFlags(Qt::FramelessWindowHint);
        w->SetHostClientSize(main.Area()->viewport()->size());
        // An empty function, so that a call to end the program does not stop the benchmark.
        w->EndProgram = [] {};
        w->Form_Load();
        sub->setGeometry(0, 0, w->width(), w->height());
        main.SetChildMenus(w, w->TopMenus());
        w->show();
        main.ActivateChild(w);
        QApplication::processEvents();

        std::shared_ptr<ui::InputInjector> input = ui::MakeEventInjector();
        // The companion gets a bare pointer to the injector; the shared pointer in the same
        // runtime keeps the injector alive for it.
        w->SetGuideRuntime(vt::guide::GuideRuntime{
            input, std::make_shared<vt::guide::GuideNames>(), std::make_shared<vt::guide::RealClock>(0.0),
            std::make_shared<demo::Layout>(), std::make_shared<vt::guide::CompanionDriver>(input.get(), 0)});
        QElapsedTimer timer;
        timer.start();
        std::vector<vt::print::BatchPrintRecord> batch;
        // The callback holds references to the timer, the batch and the run, so it may be called
        // only while this block is running. A stage that starts twice keeps its later time.
        w->GuideStageStarted = [&](int n) {
            run.stageStart[n] = timer.nsecsElapsed() / 1e9;
            // The register is read as stage 14 starts, so the check below judges its contents at
            // that moment; the reading counts towards the total time.
            if (n == 14) batch = vt::print::ReadBatchRegister(std::filesystem::path(dir.toStdString()));
        };
        w->TutorStep1();
        run.seconds = timer.nsecsElapsed() / 1e9;

        const int reached = run.stageStart.empty() ? 0 : run.stageStart.rbegin()->first;
        // The question must be the last message but one, with one more after it: of five messages,
        // index 3 is tested. The size test comes first because the unsigned subtraction would wrap
        // with fewer than two.
        const bool asked = said.messages.size() >= 2 &&
                           said.messages[said.messages.size() - 2].contains(QStringLiteral("Хотите посмотреть еще раз?"));
        if (reached != 14 || !asked) {
            run.failure = QStringLiteral("ended in stage %1: %2")
                              .arg(reached)
                              .arg(said.messages.isEmpty() ? QStringLiteral("no message")
                                                           : said.messages.back().simplified());
        } else if (batch.size() != 3) {
            run.failure = QStringLiteral("%1 blocks reached the batch folder instead of 3").arg(batch.size());
        }
        // Cleared before the window goes, so that the global never points to a destroyed object.
        gFrmMain = nullptr;
        main.close();
    }
    // The previous services go back in the reverse order of their replacement, once the window is
    // gone.
    ui::InstallPrompter(std::move(previousPrompter));
    ui::InstallProcessService(std::move(previousProcesses));
    printing::InstallBackend(std::move(previousBackend));
    return run;
}

// One line per stage with its time, then the target line.
inline void ReportWholeDemonstration(const DemonstrationRun& run, double targetSeconds)
{
    if (run.stageStart.empty()) {
        std::printf("%-40s not measured MISSED\n", "whole demonstration");
        return;
    }
    for (auto it = run.stageStart.begin(); it != run.stageStart.end(); ++it) {
        // Stage 14 marks the end and gets no line of its own; its start serves as the end of the
        // stage before it.
        if (it->first == 14) break;
        const auto next = std::next(it);
        // A stage lasts until the next recorded one starts, the last until the run ended. With
        // starts at 0 and 4.5 s and a run of 6 s, the lines show 4.50 and 1.50.
        const double end = next == run.stageStart.end() ? run.seconds : next->second;
        std::printf("  stage %2d %30s %8.2f s\n", it->first, "", end - it->second);
    }
    // A failed run misses the target however short it was, since it may have skipped work.
    if (!run.Complete()) {
        std::printf("%-40s %8.2f s (target < %.0f s) MISSED: %s\n", "whole demonstration", run.seconds, targetSeconds,
                    run.failure.toUtf8().constData());
        return;
    }
    std::printf("%-40s %8.2f s (target < %.0f s) %s\n", "whole demonstration", run.seconds, targetSeconds,
                run.seconds < targetSeconds ? "met" : "MISSED");
}

}  // namespace vtbench
