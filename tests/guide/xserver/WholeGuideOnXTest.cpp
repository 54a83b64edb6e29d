// The whole demonstration on a real X server, as the program runs it: the start-up with its
// guide prompt, then the menu command, each time played at pacing 0 on the real clock to its
// final question. The dialogs are the program's own and are answered as an operator would:
// "Показать" in the prompt, "Нет" to the final question, OK to the last message; every
// other message fails the run.

#include "XServer.h"

#include "guide/GuideRuntime.h"
#include "guide/frmTutorial.h"
#include "print/BatchRegister.h"
#include "workspace/AppGlobals.h"
#include "workspace/FrameShapes.h"
#include "workspace/TrimAndRotate.h"
#include "workspace/VantorelFunctions.h"
#include "workspace/frmMain.h"

#include "TestEnvironment.h"
#include "printing/FakePrintBackend.h"
#include "registry/Registry.h"
#include "settings/Settings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace {

constexpr int kRuns = 5;

// The operator's choices on the tool bar, which every end of the guide leaves as they were.
struct OperatorChoice {
    int format = -1;
    int quantity = -1;
    QString quantityText;
    int shape = -1;
    bool operator==(const OperatorChoice&) const = default;
};

OperatorChoice ChoiceOf(const TrimAndRotate& w)
{
    return {w.PhSizeCmb->currentIndex(), w.PhQtySlider->value(), w.PhQtyText->text(), int(gShapeType)};
}

void PrintTo(const OperatorChoice& c, std::ostream* os)
{
    *os << "format " << c.format << ", quantity " << c.quantity << " (\"" << c.quantityText.toStdString()
        << "\"), shape " << c.shape;
}

// How one run ended.
struct GuideRun {
    bool prompted = false;          // the prompt came and "Показать" was pressed
    OperatorChoice choice;          // the tool bar's choice as the prompt came
    int stage = 0;                  // the last stage of the script begun (14: its end)
    bool finalQuestion = false;     // the final question came
    int batchRecords = -1;          // blocks in the batch register at the final question
    QStringList otherMessages;      // anything else the program said
    double seconds = 0;
};

// Answers the program's dialogs as they come, as the operator of the demonstration would.
class Operator : public QObject {
public:
    explicit Operator(QString programFolder) : folder_(std::move(programFolder))
    {
        timer_.setInterval(20);
        connect(&timer_, &QTimer::timeout, this, [this] { Look(); });
        timer_.start();
    }

    GuideRun run;
    // Messages of the start-up that come before any guide (a first start has no format table).
    QStringList startupMessages;
    bool guideStarted = false;

private:
    void Look()
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible()) continue;
            if (auto* prompt = qobject_cast<frmTutorial*>(top)) {
                // The program plays the guide without pauses.
                auto* w = qobject_cast<TrimAndRotate*>(StartupWorkspace());
                if (w == nullptr) return;
                if (!w->GuideCallActive()) w->SetGuideRuntime(vt::guide::MakeGuideRuntime(0.0));
                w->GuideStageStarted = [this](int n) { run.stage = n; };
                run.prompted = true;
                run.choice = ChoiceOf(*w);
                guideStarted = true;
                QTest::mouseClick(prompt->OKButton, Qt::LeftButton);
                return;
            }
            if (auto* box = qobject_cast<QMessageBox*>(top)) {
                Answer(box);
                return;
            }
        }
    }

    // What else was on the screen when an unexpected message came, to tell where a run stuck.
    static QString WindowsShown(const QWidget* box)
    {
        QStringList shown;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != box && top->isVisible())
                shown << QStringLiteral("%1 %2").arg(QLatin1String(top->metaObject()->className()), top->objectName());
        return QStringLiteral(" [shown: %1]").arg(shown.join(QStringLiteral(", ")));
    }

    void Answer(QMessageBox* box)
    {
        const QString text = box->text();
        QString button = QStringLiteral("OK");
        if (text.contains(QStringLiteral("Хотите посмотреть еще раз?"))) {
            run.finalQuestion = true;
            run.batchRecords = int(vt::print::ReadBatchRegister(std::filesystem::path(folder_.toStdString())).size());
            button = QStringLiteral("Нет");
        } else if (!text.startsWith(QStringLiteral("Вы можете сами попробовать"))) {
            (guideStarted ? run.otherMessages : startupMessages) << text.simplified() + WindowsShown(box);
        }
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == button) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        }
        box->done(0);
    }

    QString folder_;
    QTimer timer_;
};

// The program folder as the build lays it out but for its format table, in a folder of the
// test's own: the start-up then says that the table is missing.
QString CopyProgramFolder()
{
    namespace fs = std::filesystem;
    const fs::path folder = vt::test::MakeTempDir("program");
    const char* built = std::getenv("VT_PROGRAM_DIR");
    if (built != nullptr) {
        for (const char* part : {"SampPhot", "Dress", "helpfile.html"}) {
            const fs::path from = fs::path(built) / part;
            if (fs::exists(from)) fs::copy(from, folder / part, fs::copy_options::recursive);
        }
    }
    return QString::fromStdString(folder.string());
}

}  // namespace

TEST(WholeGuideOnX, FromThePromptAndFromTheMenuEveryRunReachesTheFinalQuestion)
{
    VT_REQUIRE_X();
    const QString folder = CopyProgramFolder();
    ASSERT_TRUE(QFile::exists(folder + QStringLiteral("/SampPhot/Obrazec.bmp")))
        << "no sample photo in VT_PROGRAM_DIR";
    SetProgramFolderOverride(folder);
    vt::reg::SetMachineFolder(folder.toStdString());
    // A printer of its own: the guide prints nothing, and the machine's print system stays
    // out of the test.
    auto printers = std::make_unique<printing::FakePrintBackend>();
    printers->AddPrinter(QStringLiteral("Office Laser"));
    printers->SetDefault(QStringLiteral("Office Laser"));
    printing::InstallBackend(std::move(printers));

    Operator op(folder);
    std::vector<GuideRun> runs;
    std::vector<OperatorChoice> after;  // the tool bar's choice after each run
    QElapsedTimer clock;

    // A first start: no file on the command line, the prompt comes at the end of it.
    clock.start();
    Main(QString());
    auto* w = qobject_cast<TrimAndRotate*>(StartupWorkspace());
    ASSERT_NE(w, nullptr);
    op.run.seconds = clock.nsecsElapsed() / 1e9;
    runs.push_back(op.run);
    after.push_back(ChoiceOf(*w));

    // The operator works on and starts the guide from the menu now and then.
    for (int i = 1; i < kRuns; ++i) {
        w->PhSizeCmb->setCurrentIndex(i % w->PhSizeCmb->count());
        w->PhQtySlider->setValue(5 + i);
        w->optShapeType(std::int16_t(i % 6))->setChecked(true);
        op.run = GuideRun{};
        clock.restart();
        w->mnuOptionsStartGuide->trigger();
        op.run.seconds = clock.nsecsElapsed() / 1e9;
        runs.push_back(op.run);
        after.push_back(ChoiceOf(*w));
    }

    // A first start has no format table of its own and says so; nothing else is said.
    for (const QString& m : op.startupMessages)
        EXPECT_TRUE(m.startsWith(QStringLiteral("Файл форматов фотографий не найден"))) << m.toStdString();
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const GuideRun& r = runs[i];
        SCOPED_TRACE(testing::Message() << "run " << i + 1 << (i == 0 ? " from the start-up prompt" : " from the menu")
                                        << ", ended in stage " << r.stage);
        std::printf("run %zu: %.1f s\n", i + 1, r.seconds);
        EXPECT_TRUE(r.prompted);
        EXPECT_EQ(r.stage, 14);
        EXPECT_TRUE(r.finalQuestion);
        EXPECT_EQ(r.batchRecords, 3);
        EXPECT_TRUE(r.otherMessages.isEmpty()) << r.otherMessages.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(after[i], r.choice);
    }
    std::fflush(stdout);
    delete gFrmMain;
    gFrmMain = nullptr;
    SetProgramFolderOverride({});
}
