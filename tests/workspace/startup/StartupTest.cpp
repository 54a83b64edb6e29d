/*
 * Runs the whole start-up through Main and checks what the operator would see and what is left
 * behind. The fixture redirects the program folder and the settings store to temporary folders and
 * installs a host that records calls in place of the real workspace, though some tests put the
 * default host back. Message boxes are answered by a PrompterScope and modal windows by a
 * ModalDriverScope, and both must be in place before Main, which opens them itself. Main leaves
 * its window in gFrmMain, so a test that starts twice has to delete that window in between.
 */
#include "workspace/AppGlobals.h"
#include "workspace/TrimAndRotate.h"
#include "workspace/PhotoFormats.h"
#include "workspace/SettingsLoader.h"
#include "workspace/VantorelFunctions.h"
#include "workspace/WorkspaceHost.h"
#include "workspace/frmAbout.h"
#include "workspace/frmMain.h"

#include "core/NumberedError.h"
#include "printing/FakePrintBackend.h"
#include "settings/Settings.h"
#include "ui/Help.h"
#include "ui/Windows.h"

#include "ScriptedPrompter.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

// The check looks at the four characters before the last one, so the closing quote is what moves
// ".jpg" into place. For "/a/b.jpeg" in quotes these are "jpeg", which is no match. The returned
// path has lost its quotes.
TEST(CommandLine, OnlyAQuotedPathWithALowerCaseImageExtensionNamesAPhoto)
{
    struct Case { const char* line; std::optional<QString> photo; };
    const Case cases[] = {
        {"\"/home/op/Фото/паспорт.jpg\"", QStringLiteral("/home/op/Фото/паспорт.jpg")},
        {"\"/a/b.bmp\"", QStringLiteral("/a/b.bmp")},
        {"\"/a/b.tif\"", QStringLiteral("/a/b.tif")},
        {"\"/a/b.cmp\"", QStringLiteral("/a/b.cmp")},
        {"\"x.jpg\"", QStringLiteral("x.jpg")},
        {"/home/op/photo.jpg", std::nullopt},   // no quotes: the four characters are "o.jp"
        {"\"/a/b.JPG\"", std::nullopt},         // upper case is ignored
        {"\"/a/b.png\"", std::nullopt},
        {"\"/a/b.jpeg\"", std::nullopt},
        {".jpg\"", std::nullopt},                // five characters are not enough
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(PhotoFromCommandLine(QString::fromUtf8(c.line)), c.photo) << c.line;

    // The arguments are joined with spaces inside one pair of quotes, so a path that was split at
    // a space becomes whole again. Without arguments the line is empty, not an empty pair of
    // quotes.
    EXPECT_EQ(CommandLineFromArguments({}), "");
    EXPECT_EQ(CommandLineFromArguments({"/a/b.jpg"}), "\"/a/b.jpg\"");
    EXPECT_EQ(CommandLineFromArguments({"/a/my", "photo.jpg"}), "\"/a/my photo.jpg\"");
}

namespace {

// Belongs to the fixture and not to the host, so it can still be read after the host has been
// replaced.
struct HostLog {
    int created = 0;
    int printed = 0;
    struct Photo { int source; int fixRotate; bool resetTilt; QString file; };
    std::vector<Photo> photos;
    // A number other than 0 makes the next Create raise that error; 0 lets it succeed.
    long failCreateWith = 0;
};

// Stands in for the workspace and writes down what start-up and the menu ask of it. It keeps only
// a pointer, so the log must outlive it.
class RecordingHost final : public WorkspaceHost {
public:
    explicit RecordingHost(HostLog* log) : log_(log) {}
    QWidget* Create(frmMain& main) override
    {
        // Counted before the error is raised, so a failed attempt is visible in the log too. The
        // error also comes before the widget exists, which leaves nothing to release.
        ++log_->created;
        if (log_->failCreateWith != 0) vt::RaiseError(log_->failCreateWith);
        auto* w = new QWidget;
        w->setObjectName(QStringLiteral("TrimAndRotate"));
        auto* shoot = new QPushButton(QStringLiteral("Загрузить"), w);
        // The tests find the button by this name to check that it has the focus after the start.
        shoot->setObjectName(QStringLiteral("ShootBtn"));
        new QPushButton(QStringLiteral("Печать"), w);
        // Added to the main window before it is returned, as the start-up test expects it to be
        // the active child there.
        main.AddChild(w);
        return w;
    }
    void GetPhoto(QWidget*, int source, int fixRotate, bool resetTilt, const QString& file) override
    {
        log_->photos.push_back({source, fixRotate, resetTilt, file});
    }
    void PrintBtn_Click(QWidget*) override { ++log_->printed; }

private:
    HostLog* log_;
};

// Puts the global state that Main depends on into a known condition and takes it back afterwards.
// Tests that need a format table call WriteFormats themselves, because its absence is a case of
// its own.
class Startup : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = QString::fromStdString(vt::test::MakeTempDir("program").string());
        // The slash at the end is intended: start-up has to remove it, and the first test compares
        // gAppPath with the folder without it.
        SetProgramFolderOverride(program + "/");
        settings::SetStoreFolder(QString::fromStdString(vt::test::MakeTempDir("store").string()));
        // Takes the waiting out of the splash window, so the tests do not spend time on it.
        SetSplashPauseSlice(0);
        // A global that a photo on the command line sets to true, so an earlier test could leave
        // it on.
        FileFromCommandLine = false;
        previousHost = InstallWorkspaceHost(std::make_unique<RecordingHost>(&log));
    }
    // The window is deleted while the host that made its workspace is still installed. Deleting is
    // harmless when a test has already done it, because such a test sets the pointer to null.
    void TearDown() override
    {
        delete gFrmMain;
        gFrmMain = nullptr;
        InstallWorkspaceHost(std::move(previousHost));
        SetProgramFolderOverride({});
    }
    void WriteFormats()
    {
        // Main has not run yet, so gAppPath must be set by hand here or the table would be saved
        // to another folder.
        gAppPath = program;
        SavePhotoFormats(BuiltInPhotoFormats());
    }
    static void Save(const char* key, const QString& value) { settings::SaveSetting("Vantorel", "PARAMS", key, value); }

    QString program;
    HostLog log;
    std::unique_ptr<WorkspaceHost> previousHost;
};

// Looks among the top-level windows by name. A splash that still exists but is hidden counts as
// gone.
bool SplashVisible()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("frmSplash") && w->isVisible()) return true;
    return false;
}

}  // namespace

TEST_F(Startup, FirstStartShowsTheMainWindowTheWorkspaceAndTheGuidePrompt)
{
    vt::test::PrompterScope prompts;
    // No table was written, so this message is part of a first start and the built-in formats are
    // used.
    prompts->ExpectMessage(ui::MsgResult::OK, "Файл форматов фотографий не найден");
    QStringList modal;
    QWidget* owner = nullptr;
    // The callback runs while the modal window is open inside Main. The name and the parent are
    // noted there because the window may no longer exist once Main has returned.
    ui::ModalDriverScope driver([&](QWidget* w) {
        modal << w->objectName();
        owner = w->parentWidget();
        // The operator ticks "do not show" and cancels.
        w->findChild<QCheckBox*>("chkHide")->click();
        w->findChild<QPushButton*>("CancelButton")->click();
    });

    // An empty command line: no photo is named, so the guide prompt follows.
    Main({});

    EXPECT_EQ(gAppPath, program);
    ASSERT_NE(gFrmMain, nullptr);
    EXPECT_TRUE(gFrmMain->isVisible());
    EXPECT_TRUE(gFrmMain->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(gFrmMain->windowTitle(), "Vantorel");
    EXPECT_FALSE(SplashVisible());
    EXPECT_EQ(gOSBuild, 2600);
    EXPECT_EQ(gOpenPhotoFolder, program + "/SampPhot/");
    EXPECT_EQ(gPhotoFormats.size(), 3u);
    EXPECT_EQ(ui::HelpFile(), program + "/helpfile.html");
    EXPECT_EQ(log.created, 1);
    EXPECT_TRUE(log.photos.empty());
    QWidget* ws = StartupWorkspace();
    ASSERT_NE(ws, nullptr);
    EXPECT_TRUE(ws->isVisible());
    EXPECT_EQ(gFrmMain->ActiveChild(), ws);
    EXPECT_EQ(ws->focusWidget(), ws->findChild<QWidget*>("ShootBtn"));
    EXPECT_EQ(modal, QStringList{"frmTutorial"});
    EXPECT_EQ(owner, gFrmMain);
    // The tick is stored even though the window was left with Cancel.
    EXPECT_EQ(settings::GetSetting("Vantorel", "PARAMS", "showTutorial"), "1");
    EXPECT_EQ(settings::GetAllSettings("Vantorel", "ImAdjustment").size(), 2u);
}

// A new installation as the build lays out its program folder, started as `make run` starts
// it (the sample photo on the command line): straight into the workspace without a message,
// the built-in formats in its list, and the program's icon on every window.
TEST_F(Startup, ANewInstallationStartsStraightIntoTheWorkspaceWithTheBuiltInFormats)
{
    namespace fs = std::filesystem;
    // The folder comes from the environment, so the test fails here at once when it is run without
    // the build's settings.
    const char* built = std::getenv("VT_PROGRAM_DIR");
    ASSERT_NE(built, nullptr);
    // The build's program folder holds a table of whole records.
    const QFileInfo table(QString::fromLocal8Bit(built) + QStringLiteral("/PhFormat.str"));
    ASSERT_TRUE(table.isFile()) << "the build laid no format table";
    // A size that is no multiple of 54 would mean a record cut off at the end.
    EXPECT_TRUE(table.size() > 0 && table.size() % 54 == 0) << table.size();
    // A new one, laid out as the build does.
    fs::copy(fs::path(built) / "SampPhot", fs::path(program.toStdString()) / "SampPhot", fs::copy_options::recursive);
    // Runs the tool that the build uses on the temporary folder. The build's own folder is only
    // read, so a start cannot change it.
    ASSERT_EQ(QProcess::execute(QStringLiteral(VT_MAKE_FORMAT_TABLE), {program}), 0);
    // The real workspace is used in this test, so it gets one known default printer instead of
    // those of the machine.
    auto printers = std::make_unique<printing::FakePrintBackend>();
    printers->AddPrinter(QStringLiteral("Office Laser"));
    printers->SetDefault(QStringLiteral("Office Laser"));
    auto previousPrinters = printing::InstallBackend(std::move(printers));
    // Replaces the recording host, which is why this test looks at the real window and not at the
    // log.
    InstallWorkspaceHost(MakeDefaultWorkspaceHost());
    // Nothing is queued here: a first start from a complete folder has to stay silent.
    vt::test::PrompterScope prompts;

    // The quotes are needed, as an unquoted path would be ignored and no photo would be loaded.
    Main(QLatin1Char('"') + program + QStringLiteral("/SampPhot/SampleCol.jpg\""));

    EXPECT_TRUE(prompts->MessageTexts().isEmpty()) << prompts->MessageTexts().join(QLatin1Char('|')).toStdString();
    auto* w = qobject_cast<TrimAndRotate*>(StartupWorkspace());
    ASSERT_NE(w, nullptr);
    QStringList formats;
    for (int i = 0; i < w->PhSizeCmb->count(); ++i) formats << w->PhSizeCmb->itemText(i);
    EXPECT_EQ(formats, (QStringList{"30x40", "37x47", "40x60"}));
    EXPECT_NE(w->LeadSource->Bitmap(), 0);
    const QIcon icon = QApplication::windowIcon();
    EXPECT_FALSE(icon.isNull());
    // Copies of one QIcon share their cache key, so equal keys show that a window has the
    // application's icon and not a similar one.
    for (QMdiSubWindow* child : gFrmMain->Area()->subWindowList())
        EXPECT_EQ(child->windowIcon().cacheKey(), icon.cacheKey()) << child->widget()->objectName().toStdString();
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_EQ(top->windowIcon().cacheKey(), icon.cacheKey()) << top->objectName().toStdString();
    // Emptied before the window goes, so that taking down the real workspace does not end the test
    // program.
    w->EndProgram = [] {};
    // Deleted here and not left to TearDown, because the fake printers have to stay installed
    // until the workspace is gone.
    delete gFrmMain;
    gFrmMain = nullptr;
    printing::InstallBackend(std::move(previousPrinters));
}

TEST_F(Startup, CommandLineAndShowTutorialDecideWhatFollowsTheStart)
{
    // A null stored value means the key is absent, and a null photo means that none may be loaded.
    // The prompt appears only when no photo is named and the stored value does not count as 1.
    struct Case { const char* stored; const char* line; bool prompt; const char* photo; };
    const Case cases[] = {
        {nullptr, "", true, nullptr},
        {"0", "", true, nullptr},
        {"1", "", false, nullptr},
        {"abc", "", true, nullptr},  // not a number: counts as 0
        {"0", "\"/photos/Иванов.jpg\"", false, "/photos/Иванов.jpg"},
        {"1", "\"/photos/a.bmp\"", false, "/photos/a.bmp"},
        {"0", "/photos/a.jpg", true, nullptr},  // unquoted: ignored
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stored ? c.stored : "(none)") + " " + c.line);
        // A new store for each row, set before anything is saved. Otherwise the first row, which
        // needs the key to be absent, would be the only one with a clean start.
        settings::SetStoreFolder(QString::fromStdString(vt::test::MakeTempDir("store").string()));
        WriteFormats();
        if (c.stored) Save("showTutorial", c.stored);
        Save("FIXROTATE", "3");
        // The log, the flag and the window all carry over from the row before, and Main creates a
        // new window each time.
        log = {};
        FileFromCommandLine = false;
        delete gFrmMain;
        gFrmMain = nullptr;
        vt::test::PrompterScope prompts;
        int shown = 0;
        ui::ModalDriverScope driver([&](QWidget* w) {
            ++shown;
            // Cancel is pressed without a tick, so the prompt leaves by the same way in each row
            // that shows it.
            w->findChild<QPushButton*>("CancelButton")->click();
        });
        Main(QString::fromUtf8(c.line));
        EXPECT_EQ(shown, c.prompt ? 1 : 0);
        EXPECT_EQ(FileFromCommandLine, c.photo != nullptr);
        if (c.photo) {
            ASSERT_EQ(log.photos.size(), 1u);
            // The photo is requested once, with source 1, the rotation 3 that was saved as
            // FIXROTATE and the tilt reset. This shows that the settings are loaded before the
            // photo is.
            EXPECT_EQ(log.photos[0].source, 1);
            EXPECT_EQ(log.photos[0].fixRotate, 3);
            EXPECT_TRUE(log.photos[0].resetTilt);
            EXPECT_EQ(log.photos[0].file, QString::fromUtf8(c.photo));
        } else {
            EXPECT_TRUE(log.photos.empty());
        }
    }
}

TEST_F(Startup, AFailingStepIsShownAndStartUpGoesOn)
{
    WriteFormats();
    Save("pColorMode", "not a number");
    // Makes the host refuse to create the workspace, while the main window itself is not affected.
    log.failCreateWith = 20604;
    vt::test::PrompterScope prompts;
    // The only message queued: the unreadable colour mode takes its default without a word, and
    // only the failed workspace is shown.
    prompts->ExpectMessage(ui::MsgResult::OK, "Ошибка № 20604\rОшибка загрузки изображения.");
    int shown = 0;
    ui::ModalDriverScope driver([&](QWidget*) { ++shown; });
    Main({});
    EXPECT_TRUE(gColorMode);  // the bad value took its default
    EXPECT_TRUE(gFrmMain->isVisible());
    // A workspace that could not be created is reported as null, so callers have to check for it.
    EXPECT_EQ(StartupWorkspace(), nullptr);
    EXPECT_EQ(shown, 1);  // the guide prompt still follows
}

TEST_F(Startup, MainWindowMenuAndPrintingThroughTheActiveChild)
{
    WriteFormats();
    // Keeps the guide prompt away, as no driver is installed yet to close it during Main.
    Save("showTutorial", "1");
    vt::test::PrompterScope prompts;
    Main({});
    frmMain& m = *gFrmMain;
    // For a submenu the visible caption belongs to its menuAction, so menus and plain items fit
    // into one table.
    struct Item { QAction* action; const char* name; const char* caption; };
    const Item items[] = {
        {m.mnuFile->menuAction(), "mnuFile", "&Файл"},
        {m.mnuFileClose, "mnuFileClose", "&Закрыть"},
        {m.mnuFilePrint, "mnuFilePrint", "&Печать"},
        {m.mnuFileExit, "mnuFileExit", "&Выход"},
        {m.mnuHelp->menuAction(), "mnuHelp", "&?"},
        {m.mnuHelpContents, "mnuHelpContents", "&Вызов справки     F1"},
        {m.mnuHelpAbout, "mnuHelpAbout", "&О программе"},
    };
    for (const auto& i : items) EXPECT_EQ(i.action->text(), QString::fromUtf8(i.caption)) << i.name;
    EXPECT_EQ(m.mnuFilePrint->shortcut(), QKeySequence("Ctrl+P"));
    EXPECT_EQ(m.mnuFile->actions().size(), 5);  // with the two separators
    EXPECT_EQ(m.mnuHelp->actions().size(), 3);

    // Print goes to the workspace while it is the active child, and nowhere otherwise.
    m.mnuFilePrint->trigger();
    EXPECT_EQ(log.printed, 1);
    // A second child that is not the workspace. While it is active, printing reaches nobody and
    // the count stays at 1.
    auto* other = new QWidget;
    other->setObjectName("frmOther");
    m.AddChild(other)->show();
    m.ActivateChild(other);
    m.SubFilePrint();
    EXPECT_EQ(log.printed, 1);
    // Closes the active child, which is the other window and not the workspace. After the
    // workspace is activated again, printing raises the count to 2.
    m.mnuFileClose->trigger();
    m.ActivateChild(StartupWorkspace());
    m.SubFilePrint();
    EXPECT_EQ(log.printed, 2);

    // About: modal over the main window with the version.
    QStringList texts;
    // Installed only now, so it meets no window but the About box. The checks sit inside the
    // callback because the box is open only until its OK button is clicked.
    ui::ModalDriverScope driver([&](QWidget* w) {
        EXPECT_EQ(w->objectName(), "frmAbout");
        EXPECT_EQ(w->parentWidget(), gFrmMain);
        texts << w->windowTitle() << w->findChild<QLabel*>("lblVersion")->text()
              << w->findChild<QLabel*>("lblTitle")->text();
        w->findChild<QPushButton*>("cmdOK")->click();
    });
    m.mnuHelpAbout->trigger();
    EXPECT_EQ(texts, (QStringList{"Программа Vantorel", "Версия: 2.0.2", "Название: Vantorel"}));
}

TEST_F(Startup, KitCompressedPhotoOnTheCommandLineIsReportedAsAnInvalidFormat)
{
    // The kit's own CMP format has no public decoder: the start-up names the file, the
    // real workspace refuses it with the catalogue's text, and the program stays up.
    WriteFormats();
    Save("showTutorial", "1");
    const QString path = program + "/scan.cmp";
    QFile cmp(path);
    ASSERT_TRUE(cmp.open(QIODevice::WriteOnly));
    // The length is given because the data begins with a zero byte; without it the array would end
    // before the first byte.
    cmp.write(QByteArray("\x00\x01CMP picture data", 18));
    // Closed before the start so that the content is on disk when the workspace reads it.
    cmp.close();
    InstallWorkspaceHost(MakeDefaultWorkspaceHost());
    vt::test::PrompterScope prompts;
    prompts->ExpectMessage(ui::MsgResult::OK, "Ошибка № 20009\rНедопустимый формат файла");

    Main("\"" + path + "\"");

    // Nothing pending means that the expected refusal was really shown and not just allowed for.
    EXPECT_EQ(prompts->Pending(), 0u);
    // The flag says that the command line named a photo, not that the photo could be loaded.
    EXPECT_TRUE(FileFromCommandLine);
    ASSERT_NE(gFrmMain, nullptr);
    EXPECT_TRUE(gFrmMain->isVisible());
    QWidget* ws = StartupWorkspace();
    ASSERT_NE(ws, nullptr);
    EXPECT_TRUE(ws->isVisible());
    EXPECT_TRUE(ws->isEnabled());
}

// A leftover is a file name the program writes itself, followed by ".tmp" and digits, in the
// folder where that file lives. The number of digits does not matter: both "42" and nine digits
// are removed. The same ending on a foreign name such as notes.txt is kept.
TEST_F(Startup, LeftoversOfInterruptedRewritesAreRemovedAndNothingElse)
{
    WriteFormats();
    Save("showTutorial", "1");
    const QString downloads = QString::fromStdString(vt::test::MakeTempDir("downloads").string());
    // This setting decides where leftovers of the download are looked for and under which name, so
    // other.jpg in the same folder is left alone.
    settings::SaveSetting("Vantorel", "CamPar", "DwnldFileName", downloads + "/shot.jpg");
    // Opening a file for writing does not create its folder, so Photos has to exist before the
    // loop below.
    QDir().mkpath(program + "/Photos");
    const QString store = settings::StoreFile("Vantorel");
    const QStringList gone{
        program + "/PhFormat.str.tmp123456789", program + "/PrntrIni.STR.tmp000000001", program + "/Report.txt.tmp42",
        program + "/Photos/Pictreg.str.tmp987654321", store + ".tmp555555555", downloads + "/shot.jpg.tmp7",
    };
    const QStringList kept{
        program + "/PhFormat.str",          program + "/notes.txt.tmp123",
        program + "/Photos/VantorelTmp.jpg.tmp5",  // the download file is elsewhere now
        program + "/Photos/12093015.stp",   downloads + "/other.jpg.tmp1",
    };
    for (const QString& path : gone + kept) {
        // The real table was already written by WriteFormats. Overwriting it with "partial" would
        // leave no whole record, and the start would then show the message about the missing
        // table.
        if (path.endsWith("PhFormat.str")) continue;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write("partial");
    }
    vt::test::PrompterScope prompts;
    Main({});
    for (const QString& path : gone) EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
    for (const QString& path : kept) EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    // The table next to the removed leftover is intact and was loaded without a message.
    EXPECT_EQ(gPhotoFormats.size(), 3u);
}

// The same kind of damage as in the loader's own test, but seen through Main: the exception ends
// in one message box, and the later steps still run.
TEST_F(Startup, ADamagedSettingsStoreIsSaidOnceAndStartUpGoesOn)
{
    WriteFormats();
    Save("FIXROTATE", "3");
    // Saved second, so it is entry 2 of two, which the replacements below depend on.
    Save("PrvZoom", "70%");
    // A guide backup of two thousand keys, the damaged entry count of the issue, and a value
    // whose key is lost.
    std::vector<settings::Pair> backup;
    for (int i = 0; i < 2000; ++i) backup.emplace_back(QString::number(i), QStringLiteral("0s"));
    settings::SaveSettings("Vantorel", "GuideBackup", backup);
    QFile f(settings::StoreFile("Vantorel"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    f.close();
    // The line end is part of the search text. Without it "size=2" would also match the beginning
    // of "size=2000" in the backup section.
    bytes.replace("entries\\size=2\n", "entries\\size=10000000\n");
    bytes.replace("entries\\2\\key=PrvZoom\n", "");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();

    vt::test::PrompterScope prompts;
    // Only the first part of the text is given; the sentence about the default values follows it
    // in the real message.
    prompts->ExpectMessage(ui::MsgResult::OK, "Ошибка № 13\rФайл настроек поврежден или не читается: " +
                                                  settings::StoreFile("Vantorel"));
    int shown = 0;
    ui::ModalDriverScope driver([&](QWidget* w) {
        ++shown;
        w->findChild<QPushButton*>("CancelButton")->click();
    });
    Main({});
    EXPECT_EQ(prompts->Log().size(), 1u);
    EXPECT_EQ(gFixRotate, 3);
    EXPECT_EQ(gPrvZoom, "40%");
    // The backup section holds nothing after the start, although its own entries were not touched
    // by the damage.
    EXPECT_TRUE(settings::GetAllSettings("Vantorel", "GuideBackup").empty());
    EXPECT_TRUE(gFrmMain->isVisible());
    EXPECT_EQ(shown, 1);  // the guide prompt still follows
}
