// The hand-off to an outside editor program through the exchange file in Temp, and the
// choice of that program.

#include "EditorFixture.h"

#include "correction/OutEditorHandOff.h"
#include "correction/frmOutEditorPrompt.h"

#include "imaging/Codecs.h"
#include "settings/Settings.h"
#include "ui/Process.h"
#include "ui/Windows.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Takes the place of the real process service, so no program is ever started. It notes each launch
// and lets the test act as the outside editor.
class RecordingProcesses final : public ui::ProcessService {
public:
    struct Launch {
        QString program;
        QStringList arguments;
    };
    bool Start(const QString& program, const QStringList& arguments, ui::WindowStyle) override
    {
        // The launch is noted before the callback runs, so the callback already finds itself in
        // the list.
        starts.push_back({program, arguments});
        // The callback runs inside Start, so whatever it does to the exchange file is done by the
        // time the hand-off goes on.
        if (onStart) onStart(program, arguments);
        return true;
    }
    bool OpenDocument(const QString&) override { return true; }

    std::vector<Launch> starts;
    std::function<void(const QString&, const QStringList&)> onStart;
};

// A fixed clock gives a name known in advance: day 07, hour 09, minute 05 and second 03 make
// 07090503.bmp. Month and year are not part of it.
const QDateTime kWhen(QDate(2024, 3, 7), QTime(9, 5, 3));

QImage Flat(int w, int h, QRgb c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

}  // namespace

class OutEditorTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // The hooks are shared by the whole program, so the old ones are kept and put back in
        // TearDown.
        savedHooks = vt::correction::EditorHandOffHooks();
        vt::correction::EditorHandOffHooks().Now = [] { return kWhen; };
        // The wait returns at once, so the tests don't sleep. Its lengths are noted, and onWait
        // lets a test do something in the middle of a hand-off.
        vt::correction::EditorHandOffHooks().Wait = [this](int ms) {
            waits.push_back(ms);
            if (onWait) onWait(ms);
        };
        auto service = std::make_unique<RecordingProcesses>();
        // The plain pointer is taken before the ownership moves to the installed service. It is
        // valid until TearDown replaces that service.
        processes = service.get();
        savedProcesses = ui::InstallProcessService(std::move(service));
        // Blanks in the program folder and in the editor's path.
        gAppPath = programDir + QStringLiteral("/Program Folder");
        QDir().mkpath(gAppPath);
        editorPath = MakeProgram(QStringLiteral("My Editor/edit tool"), true);
        gOutEditorExe = editorPath;
        // The tip is off by default, since its dialog would otherwise stop every hand-off. The
        // test of the tip turns it on.
        gOutEditorPrompt = 0;
        exchange = gAppPath + QStringLiteral("/Temp/07090503.bmp");
    }
    void TearDown() override
    {
        // The installed hooks point into this fixture, so they have to be gone before it is
        // destroyed.
        vt::correction::EditorHandOffHooks() = savedHooks;
        ui::InstallProcessService(std::move(savedProcesses));
        EditorTest::TearDown();
    }

    // Makes a small script with its folders and returns its path. The mode is 0755 if it may be
    // run and 0644 if not, whatever the umask.
    QString MakeProgram(const QString& relative, bool runnable)
    {
        const QString path = programDir + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nexit 0\n");
        f.close();
        ::chmod(QFile::encodeName(path).constData(), runnable ? 0755 : 0644);
        return path;
    }

    // The outside editor saves `img` over the exchange file when it is started on it.
    void EditorSaves(const QImage& img)
    {
        // The image is captured by value, because the callback runs after the caller's temporary
        // is gone.
        processes->onStart = [img](const QString&, const QStringList& args) {
            // A start without arguments, as after the answer No, saves nothing, so the file keeps
            // what the first start wrote.
            if (!args.isEmpty()) imaging::SavePicture(imaging::Picture(img), args.front(), imaging::FileType::BMP, 24);
        };
    }

    QStringList TempEntries() const
    {
        // The System flag also lists broken links, which would otherwise be missed. A folder that
        // doesn't exist gives an empty list too.
        return QDir(gAppPath + QStringLiteral("/Temp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    }

    vt::correction::HandOffHooks savedHooks;
    std::unique_ptr<ui::ProcessService> savedProcesses;
    RecordingProcesses* processes = nullptr;
    std::vector<int> waits;
    std::function<void(int)> onWait;
    QString editorPath, exchange;
};

TEST_F(OutEditorTest, TheExchangeNameIsTheDayAndTheTime)
{
    EXPECT_EQ(vt::correction::ExchangeFileName(kWhen), QStringLiteral("07090503.bmp"));
    EXPECT_EQ(vt::correction::ExchangeFileName(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 0))),
              QStringLiteral("31235900.bmp"));
}

TEST_F(OutEditorTest, TheProgramGetsTheFileAsItsOneArgumentAndYesReloadsIt)
{
    TrimAndRotate& w = LoadPhoto(400, 300);
    int bitsSeen = 0;
    QSize sizeSeen;
    processes->onStart = [&](const QString&, const QStringList& args) {
        // What the editor finds: the untrimmed photo as a 24-bit bitmap.
        const imaging::Picture handed = imaging::LoadPicture(args.front());
        bitsSeen = handed.BitsPerPixel();
        sizeSeen = QSize(handed.Width(), handed.Height());
        imaging::SavePicture(imaging::Picture(Flat(400, 300, qRgb(0, 160, 0))), args.front(), imaging::FileType::BMP, 24);
    };
    prompts->ExpectMessage(ui::MsgResult::Yes, QStringLiteral("Вы сохранили файл фотографии во внешнем редакторе?"));
    w.btnOutEditor_Click();
    ASSERT_EQ(processes->starts.size(), 1u);
    EXPECT_EQ(processes->starts[0].program, editorPath);
    // The path contains blanks and must still arrive as one argument, neither split nor quoted.
    EXPECT_EQ(processes->starts[0].arguments, QStringList{exchange});
    EXPECT_EQ(bitsSeen, 24);
    EXPECT_EQ(sizeSeen, QSize(400, 300));
    const auto& question = prompts->Log().back();
    EXPECT_EQ(question.buttons, ui::MsgButtons::YesNoCancel);
    EXPECT_EQ(question.icon, ui::MsgIcon::Question);
    EXPECT_EQ(w.LeadSource->Picture().Image().pixel(5, 5), qRgb(0, 160, 0));
    EXPECT_TRUE(w.NotFramed);
    EXPECT_TRUE(TempEntries().isEmpty());
    // The other waits may vary, but one of 2000 ms has to be among them.
    EXPECT_NE(std::find(waits.begin(), waits.end(), 2000), waits.end());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(gAppPath + QStringLiteral("/Temp")).constData(), &st), 0);
    // Only the owner may enter Temp, since the photo lies there during the hand-off. The mask
    // leaves out the file type bits.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(OutEditorTest, NoStartsTheProgramAloneAndAsksAgain)
{
    TrimAndRotate& w = LoadPhoto();
    EditorSaves(Flat(400, 300, qRgb(9, 9, 200)));
    // The answers are used in order: No starts the program again without the file, then Yes to the
    // repeated question loads what the first start saved.
    prompts->ExpectMessage(ui::MsgResult::No).ExpectMessage(ui::MsgResult::Yes);
    w.btnOutEditor_Click();
    ASSERT_EQ(processes->starts.size(), 2u);
    EXPECT_EQ(processes->starts[1].program, editorPath);
    EXPECT_TRUE(processes->starts[1].arguments.isEmpty());
    EXPECT_EQ(w.LeadSource->Picture().Image().pixel(0, 0), qRgb(9, 9, 200));
}

TEST_F(OutEditorTest, CancelKeepsThePhotoAndEmptiesTemp)
{
    TrimAndRotate& w = LoadPhoto();
    // The file is really changed, so the unchanged handle below shows that Cancel ignored the
    // edit, not that there was none.
    EditorSaves(Flat(400, 300, qRgb(200, 0, 0)));
    const long before = w.LeadSource->Bitmap();
    prompts->ExpectMessage(ui::MsgResult::Cancel);
    w.btnOutEditor_Click();
    EXPECT_EQ(w.LeadSource->Bitmap(), before);
    EXPECT_TRUE(TempEntries().isEmpty());
}

TEST_F(OutEditorTest, AFileGoneOrNotAPictureAtYesLeavesThePhoto)
{
    TrimAndRotate& w = LoadPhoto();
    const long before = w.LeadSource->Bitmap();
    processes->onStart = [](const QString&, const QStringList& args) { QFile::remove(args.front()); };
    prompts->ExpectMessage(ui::MsgResult::Yes);
    w.btnOutEditor_Click();
    EXPECT_EQ(w.LeadSource->Bitmap(), before);
    EXPECT_EQ(prompts->MessageTexts().size(), 1) << "no message for a file that is gone";

    processes->onStart = [](const QString&, const QStringList& args) {
        QFile f(args.front());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("not a picture");
    };
    prompts->ExpectMessage(ui::MsgResult::Yes).ExpectMessage(ui::MsgResult::OK, QStringLiteral("Ошибка №"));
    w.btnOutEditor_Click();
    EXPECT_EQ(w.LeadSource->Bitmap(), before);
    EXPECT_TRUE(w.isEnabled());
    // After Yes, Temp is emptied even when the file could not be loaded. A program that fails to
    // start leaves it as it is.
    EXPECT_TRUE(TempEntries().isEmpty());
}

TEST_F(OutEditorTest, ATrimmedPhotoComesBackTrimmedWithItsShapeAndTheFrameMenuAsItWas)
{
    TrimAndRotate& w = LoadPhoto(400, 300);
    w.mnuViewFrameMem->setChecked(false);
    w.FrameWidth -= 600;
    w.FrameHeight -= 800;
    w.FrameLeft += 300;
    w.AimFrame->SetFrame(w.FrameLeft, w.FrameTop, w.FrameWidth, w.FrameHeight);
    // Noted before the trim, so the check at the end covers both the trim and the second one after
    // the reload.
    const QRect frame(w.FrameLeft, w.FrameTop, w.FrameWidth, w.FrameHeight);
    w.LeadDispl_dblClick();
    w.optShapeType(3)->setChecked(true);
    EditorSaves(Flat(400, 300, qRgb(250, 250, 0)));
    prompts->ExpectMessage(ui::MsgResult::Yes);
    w.btnOutEditor_Click();
    EXPECT_EQ(w.LeadSource->Picture().Image().pixel(0, 0), qRgb(250, 250, 0));
    EXPECT_FALSE(w.NotFramed);
    EXPECT_TRUE(w.optShapeType(3)->isChecked());
    EXPECT_EQ(QRect(w.FrameLeft, w.FrameTop, w.FrameWidth, w.FrameHeight), frame);
    EXPECT_FALSE(w.mnuViewFrameMem->isChecked());
}

TEST_F(OutEditorTest, TickingTheTipOffStoresZeroAtOnce)
{
    TrimAndRotate& w = LoadPhoto();
    gOutEditorPrompt = 1;
    int shown = 0;
    // The callback gets the tip's window while it is open, and has to close it, or the hand-off
    // would not go on.
    ui::ModalDriverScope driver([&](QWidget* window) {
        ++shown;
        auto* tip = qobject_cast<frmOutEditorPrompt*>(window);
        ASSERT_NE(tip, nullptr);
        EXPECT_EQ(tip->windowTitle(), QStringLiteral("Подсказка"));
        EXPECT_EQ(tip->chkDontShowAgain->text(), QStringLiteral("Больше не напоминать"));
        tip->chkDontShowAgain->setChecked(true);
        // Read while the dialog is still open, so the setting must be written by the tick itself
        // and not by OK.
        EXPECT_EQ(Stored("OutEditorPrompt"), QStringLiteral("0"));
        tip->chkDontShowAgain->setChecked(false);  // taking it off again changes nothing
        tip->btnOK->click();
    });
    prompts->ExpectMessage(ui::MsgResult::Cancel);
    w.btnOutEditor_Click();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(gOutEditorPrompt, 0);
    EXPECT_EQ(Stored("OutEditorPrompt"), QStringLiteral("0"));
    prompts->ExpectMessage(ui::MsgResult::Cancel);
    w.btnOutEditor_Click();
    EXPECT_EQ(shown, 1) << "not shown again";
}

TEST_F(OutEditorTest, ALinkPlantedAtTheExchangeNameIsReplacedNotWrittenThrough)
{
    TrimAndRotate& w = LoadPhoto();
    const QString victim = programDir + QStringLiteral("/victim.txt");
    {
        // The inner block closes the file, so its text is on disk before the links are made.
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    QDir().mkpath(gAppPath + QStringLiteral("/Temp"));
    ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(exchange).constData()), 0);
    // A second link under another name shows what the clean-up does with links it did not replace.
    const QString otherLink = gAppPath + QStringLiteral("/Temp/other");
    ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(otherLink).constData()), 0);
    bool regularAtStart = false;
    processes->onStart = [&](const QString&, const QStringList& args) {
        // isFile follows a link to its target and would be true for the planted one as well, so
        // isSymLink has to be asked too.
        regularAtStart = QFileInfo(args.front()).isFile() && !QFileInfo(args.front()).isSymLink();
    };
    prompts->ExpectMessage(ui::MsgResult::Cancel);
    w.btnOutEditor_Click();
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("keep me"));
    EXPECT_TRUE(regularAtStart);
    // The clean-up leaves links alone.
    EXPECT_EQ(TempEntries(), QStringList{QStringLiteral("other")});
}

TEST_F(OutEditorTest, WithoutAStoredProgramTheChoiceDialogOpensOnAll)
{
    TrimAndRotate& w = LoadPhoto();
    // A stored path whose file no longer exists counts as no program at all.
    gOutEditorExe = programDir + QStringLiteral("/gone/editor");
    prompts->ExpectOpenFile(std::nullopt);
    w.btnOutEditor_Click();  // cancelled: nothing happens
    EXPECT_TRUE(processes->starts.empty());
    EXPECT_EQ(Stored("OutEditorExe"), QStringLiteral("<missing>"));
    const ui::FileRequest& asked = prompts->Log().back().file;
    EXPECT_EQ(prompts->Log().back().text, QStringLiteral("Выбор внешнего редактора"));
    ASSERT_EQ(asked.filters.size(), 2u);
    EXPECT_EQ(asked.filters[0].patterns, QStringLiteral("*.exe"));
    EXPECT_EQ(asked.filters[1].description, QStringLiteral("All"));
    // Every file, programs without a dot in their names too.
    EXPECT_EQ(asked.filters[1].patterns, QStringLiteral("*"));
    // The index counts from 0, so 1 is the second filter, All.
    EXPECT_EQ(asked.filterIndex, 1);
    EXPECT_TRUE(asked.initialFolder.isEmpty());
    EXPECT_TRUE(asked.fileName.isEmpty());

    // Once a program has been picked, the same click goes on with the hand-off, so the question
    // follows and is answered with Cancel.
    prompts->ExpectOpenFile(editorPath).ExpectMessage(ui::MsgResult::Cancel);
    w.btnOutEditor_Click();
    EXPECT_EQ(gOutEditorExe, editorPath);
    EXPECT_EQ(Stored("OutEditorExe"), editorPath);
    ASSERT_EQ(processes->starts.size(), 1u);
}

TEST_F(OutEditorTest, ChoosingTheProgramInTheOptions)
{
    TrimAndRotate& w = Load();
    gOutEditorExe.clear();
    prompts->ExpectOpenFile(std::nullopt);
    w.mnuOptionsOutEditor_Click();
    // Without a stored program the dialog starts in a fixed folder. With one, as below, it gets
    // the full path as file name and no folder.
    EXPECT_EQ(prompts->Log().back().file.initialFolder, QStringLiteral("/usr/bin"));
    EXPECT_TRUE(gOutEditorExe.isEmpty());

    gOutEditorExe = editorPath;
    const QString other = MakeProgram(QStringLiteral("other editor"), true);
    prompts->ExpectOpenFile(other);
    w.mnuOptionsOutEditor_Click();
    EXPECT_EQ(prompts->Log().back().file.fileName, editorPath);
    EXPECT_TRUE(prompts->Log().back().file.initialFolder.isEmpty());
    EXPECT_EQ(gOutEditorExe, other);
    EXPECT_EQ(Stored("OutEditorExe"), other);
}

TEST_F(OutEditorTest, TheChoiceListsProgramsWithoutADotAndTakesOne)
{
    // The real dialog, on the folder of the stored program: "All" lists every file, the
    // programs without a dot in their names among them, and one of them can be chosen.
    TrimAndRotate& w = Load();
    const QString other = MakeProgram(QStringLiteral("My Editor/paint"), true);
    // The scripted prompter is replaced by the one that opens real dialogs, and is kept to be put
    // back afterwards.
    auto previous = ui::InstallPrompter(ui::MakeQtPrompter());
    bool listed = false, enabled = false;
    QString filter;
    // The click below blocks in the modal dialog, so the timer is set first and fires from the
    // dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        filter = dialog->selectedNameFilter();
        // The list and the name box are found by the object names Qt gives them inside its own
        // file dialog.
        auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
        ASSERT_NE(list, nullptr);
        // The folder is read in the background: its entries arrive as events.
        QElapsedTimer t;
        t.start();
        QModelIndex found;
        while (!found.isValid() && t.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            // The root is asked for again on each round, because the model changes while the
            // folder is being read.
            const QModelIndex root = list->rootIndex();
            for (int row = 0; row < list->model()->rowCount(root); ++row) {
                const QModelIndex i = list->model()->index(row, 0, root);
                if (i.data().toString() == QStringLiteral("paint")) found = i;
            }
        }
        listed = found.isValid();
        enabled = listed && (found.flags() & Qt::ItemIsEnabled);
        // The operator picks it by its name in the dialog's folder.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QStringLiteral("paint"));
        // accept is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // file dialog's own version still runs.
        static_cast<QDialog*>(dialog)->accept();
    });
    w.mnuOptionsOutEditor_Click();
    ui::InstallPrompter(std::move(previous));
    EXPECT_EQ(filter, QStringLiteral("All (*)"));
    EXPECT_TRUE(listed);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(gOutEditorExe, other);
    EXPECT_EQ(Stored("OutEditorExe"), other);
}

TEST_F(OutEditorTest, AProgramThatCannotRunGivesTheCataloguesMessageOnly)
{
    TrimAndRotate& w = LoadPhoto();
    // The file exists but has no execute permission, so the hand-off starts without the choice
    // dialog and fails only when the program is to be run.
    gOutEditorExe = MakeProgram(QStringLiteral("Not Runnable/tool"), false);
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Ошибка № 53"));
    w.btnOutEditor_Click();
    EXPECT_TRUE(processes->starts.empty());
    EXPECT_EQ(TempEntries(), QStringList{QStringLiteral("07090503.bmp")}) << "Temp is kept after a failure";
}

TEST_F(OutEditorTest, ASecondHandOffDuringAWaitDoesNothing)
{
    TrimAndRotate& w = LoadPhoto();
    EditorSaves(Flat(400, 300, qRgb(0, 0, 90)));
    // The wait handles events, so the operator could click again during it. The second call must
    // return at once: a nested hand-off would start the program again and use up the one expected
    // answer.
    onWait = [&](int ms) {
        if (ms == 2000) w.btnOutEditor_Click();
    };
    prompts->ExpectMessage(ui::MsgResult::Yes);
    w.btnOutEditor_Click();
    EXPECT_EQ(processes->starts.size(), 1u);
    EXPECT_EQ(w.LeadSource->Picture().Image().pixel(0, 0), qRgb(0, 0, 90));
}

TEST_F(OutEditorTest, ClosingTheProgramDuringAWaitEndsTheHandOff)
{
    LoadPhoto();
    onWait = [&](int ms) {
        if (ms != 2000) return;
        prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Завершить работу?"));
        window->close();
        // The workspace is destroyed while its click handler is still on the stack, so after the
        // wait the hand-off may not touch any of its members.
        window.reset();  // the workspace is gone
    };
    // The raw pointer is needed because window is reset during the call. Afterwards it dangles, so
    // the checks below use window only.
    TrimAndRotate* w = window.get();
    w->btnOutEditor_Click();  // no question after the wait
    EXPECT_EQ(programEnded, 1);
    EXPECT_EQ(window, nullptr);
}
