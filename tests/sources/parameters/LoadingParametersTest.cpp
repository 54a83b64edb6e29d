// The loading-parameters window: which controls each source enables, the scanner list on the
// virtual SANE scanner, the folder and file dialogs, what OK stores for each source, and the
// scanner's trial scan.

#include "sources/FrmParameters.h"

#include "workspace/AppGlobals.h"
#include "workspace/SettingsLoader.h"

#include "imaging/scan/Scanner.h"
#include "settings/Settings.h"

#include "ScriptedPrompter.h"
#include "TestEnvironment.h"
#include "VirtualScanner.h"

#include <gtest/gtest.h>

#include <fstream>

using imaging::ScanSettings;
using imaging::Scanner;
using vt::test::scan::g_setup;

namespace {

// SetUp seeds the globals with these two values. They differ, so a test can tell from the path box
// alone whether the window took the folder or the file.
const QString kFolder = QStringLiteral("/photos/in");
const QString kFile = QStringLiteral("/photos/default.jpg");

// Builds a picture in which no two pixels share a colour: red grows with x up to 15 * 15 = 225 and
// green with y up to 11 * 20 = 220, both within a byte. A shifted, mirrored or cropped scan
// therefore can't compare equal to it.
QImage Page()
{
    QImage img(16, 12, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, qRgb(x * 15, y * 20, 90));
    return img;
}

// The window reads and writes process-wide globals, and several tests change them through OK, so
// SetUp gives each one a known value before every test. The scanner and prompter scopes are
// members and so already exist when SetUp writes the page into g_setup.file.
class LoadingParameters : public ::testing::Test {
protected:
    void SetUp() override
    {
        // What OK saves goes to a temporary folder. The tests that expect Stored() to be empty
        // rely on the store holding no PARAMS keys at the start.
        settings::SetStoreFolder(QString::fromStdString(vt::test::MakeTempDir("settings").string()));
        gOSBuild = 2600;
        gOpenPhotoFrom = QStringLiteral("0");
        gOpenPhotoFolder = kFolder;
        gOpenPhotoFileName = kFile;
        // The second of the two virtual devices, so that finding it selected shows the stored name
        // was used and not merely the first entry of the list.
        gTwainName = QStringLiteral("pnm:1");
        gTwainPreview = 1;
        gAutFoldOpen = 1;
        vt::test::scan::WritePpm(g_setup.file, Page());
    }
    // The handler from AnswerScanDialogs captures this fixture, so it has to be removed before the
    // fixture is destroyed.
    void TearDown() override { Scanner::InstallDialog({}); }

    // Every stored key of section "PARAMS" as "key=value", in stored order.
    static QStringList Stored()
    {
        QStringList out;
        for (const auto& [key, value] : settings::GetAllSettings(gAppName, QStringLiteral("PARAMS")))
            out << key + QLatin1Char('=') + value;
        return out;
    }
    // Scanner settings dialogs shown (by device label); `accept` answers them.
    void AnswerScanDialogs(bool accept)
    {
        // The handler leaves the offered scan settings as they are; its return value stands for
        // the operator's answer, and false means the dialog was cancelled.
        Scanner::InstallDialog([this, accept](ScanSettings&, const QString& device, QWidget*) {
            scanDialogs << device;
            return accept;
        });
    }

    vt::test::scan::VirtualScannerScope scanner;
    vt::test::PrompterScope prompts;
    QStringList scanDialogs;
};

// `path` covers both the path box and the button beside it; `scanner` covers the device list, the
// select button, the preview switch and the name label, which are expected to change together.
struct Enabled {
    bool explorer, path, scanner;
};

// `source` is an index in DeviceList: 0 folder, 1 file, 2 camera, 3 scanner.
struct EnableStep {
    int source;
    Enabled expected;
};

// All steps run in one window, so each starts from the state the previous one left. `steps` must
// not be empty, because the test reads its front element before opening the window.
struct EnableCase {
    const char* label;
    int build;
    std::vector<EnableStep> steps;  // the first is the stored source the window opens with
};

class EnableTable : public LoadingParameters, public ::testing::WithParamInterface<EnableCase> {};

TEST_P(EnableTable, EachSourceEnablesItsOwnControls)
{
    const EnableCase& c = GetParam();
    gOSBuild = c.build;
    // Has to be set before Form_Load, which selects the opening source from this global.
    gOpenPhotoFrom = QString::number(c.steps.front().source);
    FrmParameters w;
    w.Form_Load();
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const EnableStep& s = c.steps[i];
        // Step 0 was already chosen by Form_Load. Later steps have to name a source other than the
        // one before, since a combo box signals only a real change of index.
        if (i > 0) w.DeviceList->setCurrentIndex(s.source);
        // Stops here on a mismatch, as the checks below would otherwise judge the controls of a
        // different source.
        ASSERT_EQ(w.DeviceList->currentIndex(), s.source);
        const std::string at = "step " + std::to_string(i) + " (source " + std::to_string(s.source) + ")";
        EXPECT_EQ(w.chkOpenExplorer->isEnabled(), s.expected.explorer) << at;
        EXPECT_EQ(w.OpenPath->isEnabled(), s.expected.path) << at;
        EXPECT_EQ(w.OpenDrctryButton->isEnabled(), s.expected.path) << at;
        for (QWidget* scan : {static_cast<QWidget*>(w.TwainList), static_cast<QWidget*>(w.TwSelectButton),
                              static_cast<QWidget*>(w.TwPreviewSwitch), static_cast<QWidget*>(w.TwSrcNameLabel)})
            EXPECT_EQ(scan->isEnabled(), s.expected.scanner) << at << " " << scan->objectName().toStdString();
        // The folder and file sources share one path box. A case that comes back to source 0 also
        // shows that the folder's text is put back after the file's had replaced it.
        if (s.source == 0) {
            EXPECT_EQ(w.OpenPath->text(), kFolder) << at;
        }
        if (s.source == 1) {
            EXPECT_EQ(w.OpenPath->text(), kFile) << at;
        }
    }
}

// Build2600 and Build2599 both end by returning to source 0 and differ in the option box: the
// first expects it enabled again, the second expects it still disabled, while the path is enabled
// in both.
INSTANTIATE_TEST_SUITE_P(
    Sources, EnableTable,
    ::testing::Values(
        EnableCase{"Build2600", 2600,
                   {{0, {true, true, false}}, {1, {false, true, false}}, {2, {false, false, false}},
                    {3, {false, false, true}}, {0, {true, true, false}}}},
        // Below build 2600 the folder source leaves the option box as it was: enabled when the
        // window opens, disabled once another source had been chosen.
        EnableCase{"Build2599", 2599, {{0, {true, true, false}}, {2, {false, false, false}}, {0, {false, true, false}}}},
        EnableCase{"OpenedOnTheCamera", 2600, {{2, {false, false, false}}, {0, {true, true, false}}}}),
    [](const auto& info) { return std::string(info.param.label); });

// A stored name that is not in the list, such as "gone:0", falls back to the first entry, pnm:0.
// The final check shows that this fallback is not written to the store by merely opening the
// window.
TEST_F(LoadingParameters, OpeningOnTheScannerListsTheDevicesAndSelectsTheStoredOne)
{
    gOpenPhotoFrom = QStringLiteral("3");
    for (const auto& [stored, selected] : {std::pair{"pnm:1", "pnm:1"}, {"pnm:0", "pnm:0"}, {"gone:0", "pnm:0"}}) {
        gTwainName = QString::fromLatin1(stored);
        FrmParameters w;
        w.Form_Load();
        ASSERT_EQ(w.TwainList->count(), 2) << stored;
        EXPECT_EQ(w.TwainList->itemText(0), "pnm:0");
        EXPECT_EQ(w.TwainList->itemText(1), "pnm:1");
        EXPECT_EQ(w.TwainList->currentText(), QString::fromLatin1(selected)) << stored;
        EXPECT_TRUE(w.TwSelectButton->isEnabled());
        EXPECT_TRUE(w.TwPreviewSwitch->isChecked());
    }
    EXPECT_TRUE(Stored().isEmpty());
}

TEST_F(LoadingParameters, DialogsFillThePathAndACancelledOneLeavesIt)
{
    FrmParameters w;
    w.Form_Load();

    // Answers are queued in the order of the clicks; nullopt stands for a cancelled dialog. The
    // first click must leave the seeded folder and the second must replace it.
    prompts->ExpectFolder(std::nullopt).ExpectFolder(QStringLiteral("/media/card/DCIM"));
    w.OpenDrctryButton_Click();
    EXPECT_EQ(w.OpenPath->text(), kFolder);
    w.OpenDrctryButton_Click();
    EXPECT_EQ(w.OpenPath->text(), "/media/card/DCIM");
    ASSERT_EQ(prompts->Log().size(), 2u);
    EXPECT_EQ(prompts->Log()[0].title, "Открывать файлы из ...");
    EXPECT_EQ(prompts->Log()[0].file.initialFolder, kFolder);
    // The folder dialog carries the window's own captions.
    const ui::DialogLabels& labels = prompts->Log()[0].file.labels;
    EXPECT_EQ(labels.fileName, QStringLiteral("Выбрано:"));
    EXPECT_EQ(labels.lookIn, QStringLiteral("Папка:"));
    EXPECT_EQ(labels.fileType, QStringLiteral("Тип файлов"));
    EXPECT_EQ(labels.accept, QStringLiteral("Выбрать"));

    // The same button now asks for a file, and the box shows the stored file name instead of the
    // folder just picked. The log goes on counting, so the two file requests are entries 2 and 3.
    w.DeviceList->setCurrentIndex(1);
    prompts->ExpectOpenFile(std::nullopt).ExpectOpenFile(QStringLiteral("/photos/other.bmp"));
    w.OpenDrctryButton_Click();
    EXPECT_EQ(w.OpenPath->text(), kFile);
    w.OpenDrctryButton_Click();
    EXPECT_EQ(w.OpenPath->text(), "/photos/other.bmp");
    const ui::FileRequest& asked = prompts->Log()[2].file;
    EXPECT_EQ(asked.title, "Выбор файла для открытия по умолчанию");
    EXPECT_EQ(asked.initialFolder, kFile);
    ASSERT_EQ(asked.filters.size(), 4u);
    EXPECT_EQ(asked.filters[3].patterns, "*.cmp");
    EXPECT_EQ(asked.filterIndex, 1);  // JPEG

    // The camera and the scanner have no path: the button asks nothing.
    w.DeviceList->setCurrentIndex(2);
    // The log stays at four entries, two folder and two file requests, so this click opened no
    // dialog.
    w.OpenDrctryButton_Click();
    EXPECT_EQ(prompts->Log().size(), 4u);
    EXPECT_TRUE(prompts->MessageTexts().isEmpty());
}

// `stored` is the whole PARAMS section in stored order, so an extra key fails the case just as a
// missing one does.
struct SaveCase {
    const char* label;
    int source;
    QStringList stored;
};

class SaveTable : public LoadingParameters, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveTable, OkStoresOnlyTheChosenSourcesValues)
{
    const SaveCase& c = GetParam();
    FrmParameters w;
    w.Form_Load();
    w.DeviceList->setCurrentIndex(c.source);
    // Only the folder and file sources enable the box, so only they get a typed path.
    if (w.OpenPath->isEnabled()) w.OpenPath->setText(QStringLiteral("/typed/path"));
    // Both switches are turned off for every source, although they start on. The checks at the end
    // can then show that a value is taken over only with its own source: with source 1,
    // gAutFoldOpen stays 1.
    w.chkOpenExplorer->setChecked(false);
    w.TwPreviewSwitch->setChecked(false);
    if (c.source == 3) w.TwainList->setCurrentIndex(0);
    // Shown first, because otherwise the check that OK hides the window would pass without OK
    // doing anything.
    w.show();
    w.OKButton_Click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(Stored(), c.stored);

    EXPECT_EQ(gOpenPhotoFrom, QString::number(c.source));
    EXPECT_EQ(gOpenPhotoFolder, c.source == 0 ? "/typed/path" : kFolder);
    EXPECT_EQ(gAutFoldOpen, c.source == 0 ? 0 : 1);
    EXPECT_EQ(gOpenPhotoFileName, c.source == 1 ? "/typed/path" : kFile);
    EXPECT_EQ(gTwainName, c.source == 3 ? "pnm:0" : "pnm:1");
    EXPECT_EQ(gTwainPreview, c.source == 3 ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, SaveTable,
    ::testing::Values(
        SaveCase{"Folder", 0, {"OPENPHOTOFROM=0", "OPENPHOTOFOLDER=/typed/path", "AutFoldOpen=0"}},
        SaveCase{"File", 1, {"OPENPHOTOFROM=1", "OPENPHOTOFILENAME=/typed/path"}},
        SaveCase{"Camera", 2, {"OPENPHOTOFROM=2"}},
        SaveCase{"Scanner", 3, {"OPENPHOTOFROM=3", "TwainName=pnm:0", "TwainPreview=0"}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(LoadingParameters, CancelChangesNothing)
{
    FrmParameters w;
    w.Form_Load();
    // Both the source and the path are changed, so Cancel has two edits to discard.
    w.DeviceList->setCurrentIndex(1);
    w.OpenPath->setText(QStringLiteral("/typed/path"));
    w.show();
    w.CancelButton_Click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(Stored().isEmpty());
    EXPECT_EQ(gOpenPhotoFrom, "0");
    EXPECT_EQ(gOpenPhotoFileName, kFile);
}

TEST_F(LoadingParameters, OkThatCannotStoreReportsAndKeepsTheWindowOpen)
{
    // The store's folder is a file: nothing can be written there.
    const auto blocked = vt::test::MakeTempDir("blocked") / "file";
    // The temporary stream closes at the end of this statement, so the file exists before the
    // store is pointed at it.
    std::ofstream(blocked) << "x";
    settings::SetStoreFolder(QString::fromStdString(blocked.string()));
    FrmParameters w;
    w.Form_Load();
    w.OpenPath->setText(QStringLiteral("/typed/path"));
    w.show();
    prompts->ExpectMessage(ui::MsgResult::OK,
                           QStringLiteral("Ошибка выполнения процедуры нажатия кнопки OK в форме FrmParameters\r"
                                          "Ошибка № 75\rПриложения Vantorel\r"));
    w.OKButton_Click();
    // The window stays open with the typed path unsaved, and the global still holds the old
    // folder: a failed save must not leave the running program with a value the store lacks.
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(gOpenPhotoFolder, kFolder);
}

TEST_F(LoadingParameters, AStoredSourceOutOfTheListIsReportedOnOpening)
{
    // The list's indexes run from 0 to 3. Form_Load itself reports the bad value, so the message
    // has to be expected before the window is loaded.
    gOpenPhotoFrom = QStringLiteral("7");
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Ошибка открытия формы FrmParameters\rОшибка № 380\r"
                                                             "Приложения Vantorel\rНедопустимое значение свойства"));
    FrmParameters w;
    w.Form_Load();
    EXPECT_FALSE(w.TwainList->isEnabled());
}

// ---- The trial scan ----

TEST_F(LoadingParameters, TrialScanOfTheChosenDeviceShowsItsPicture)
{
    gOpenPhotoFrom = QStringLiteral("3");
    FrmParameters w;
    w.Form_Load();
    AnswerScanDialogs(true);
    w.TwSelectButton_Click();
    EXPECT_EQ(scanDialogs.size(), 1);
    EXPECT_TRUE(scanDialogs.value(0).contains("pnm:1"));
    ASSERT_NE(w.LEAD1->Bitmap(), 0);
    // QImage compares unequal when the formats differ, so the scan is first converted to the
    // format of Page().
    EXPECT_EQ(w.LEAD1->Picture().Image().convertToFormat(QImage::Format_RGB32), Page());
    // Another source clears the picture, and so does the window's unloading.
    w.DeviceList->setCurrentIndex(2);
    EXPECT_EQ(w.LEAD1->Bitmap(), 0);
    w.DeviceList->setCurrentIndex(3);
    // A second scan is needed because the change of source has cleared the first picture; without
    // it the check after Form_Unload would prove nothing.
    w.TwSelectButton_Click();
    EXPECT_NE(w.LEAD1->Bitmap(), 0);
    w.Form_Unload();
    EXPECT_EQ(w.LEAD1->Bitmap(), 0);
    EXPECT_TRUE(Stored().isEmpty());
}

TEST_F(LoadingParameters, TrialScanWithoutPictureIsNoFailure)
{
    gOpenPhotoFrom = QStringLiteral("3");
    FrmParameters w;
    w.Form_Load();
    AnswerScanDialogs(false);  // the operator cancels the settings dialog
    w.TwSelectButton_Click();
    // One dialog was shown, so the missing picture comes from the cancel and not from a scan that
    // was never tried.
    EXPECT_EQ(scanDialogs.size(), 1);
    EXPECT_EQ(w.LEAD1->Bitmap(), 0);
    EXPECT_TRUE(prompts->MessageTexts().isEmpty());
}

TEST_F(LoadingParameters, FailingTrialScanShowsTheConnectionMessageAndSavesNothing)
{
    gOpenPhotoFrom = QStringLiteral("3");
    gTwainName = QStringLiteral("pnm:0");
    FrmParameters w;
    w.Form_Load();
    // The dialog is accepted, so the scan goes on to the jammed device instead of ending as a
    // silent cancel.
    AnswerScanDialogs(true);
    g_setup.switches = {{"status-jammed", true}};
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Ошибка подключения к Twain-устройству pnm:0"));
    w.TwSelectButton_Click();
    ASSERT_EQ(prompts->Log().size(), 1u);
    EXPECT_EQ(prompts->Log()[0].text, "Ошибка подключения к Twain-устройству pnm:0");
    EXPECT_EQ(prompts->Log()[0].icon, ui::MsgIcon::Critical);
    EXPECT_EQ(prompts->Log()[0].title, "Vantorel");
    EXPECT_EQ(w.LEAD1->Bitmap(), 0);
    EXPECT_TRUE(Stored().isEmpty());
    EXPECT_EQ(gTwainName, "pnm:0");
}

TEST_F(LoadingParameters, WithoutAScannerTheScannerSourceIsReportedAndStaysDisabled)
{
    // Opening the stream truncates dll.conf, the list from which SANE's dll backend loads its
    // drivers; with it empty, no device is found.
    std::ofstream(vt::test::scan::VirtualScannerScope::ConfigDir() / "dll.conf") << "";
    FrmParameters w;
    w.Form_Load();
    // Queued before the index changes, because choosing the scanner source is what looks for
    // devices and raises the message.
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Ошибка № 20082\rTwain-устройства отсутствуют"));
    w.DeviceList->setCurrentIndex(3);
    EXPECT_EQ(prompts->Log().back().icon, ui::MsgIcon::Information);
    EXPECT_EQ(w.TwainList->count(), 0);
    for (QWidget* scan : {static_cast<QWidget*>(w.TwainList), static_cast<QWidget*>(w.TwSelectButton),
                          static_cast<QWidget*>(w.TwPreviewSwitch)})
        EXPECT_FALSE(scan->isEnabled()) << scan->objectName().toStdString();
    // OK still switches to the scanner and takes the list's text, which is empty: no scanner
    // stays chosen that is not there.
    w.OKButton_Click();
    EXPECT_EQ(gOpenPhotoFrom, "3");
    EXPECT_EQ(gTwainName, "");
    // A string list's contains() compares whole entries, so this matches only a TwainName stored
    // with an empty value.
    EXPECT_TRUE(Stored().contains("TwainName="));
    EXPECT_FALSE(Stored().contains("TwainName=pnm:1"));
}

}  // namespace
