// The shot: the camera takes a picture, the window downloads it, keeps the camera's bytes in
// the download file, shows the picture turned by the view rotation, erases it from the card
// and hands it to the workspace on OK. And the choice of the download file's folder.

#include "CameraWindowFixture.h"

#include "FileSizeLimit.h"
#include "SimJpeg.h"
#include "camera/protocol/Packets.h"
#include "imaging/Transform.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <unistd.h>

namespace {

using vt::test::Bytes;
namespace kind = vt::camera::kind;

// A shot whose quarters differ, so that a turn shows.
Bytes QuarteredShot(int width, int height)
{
    // Top left is (20, 30, 200), top right (230, 30, 40), bottom left (20, 220, 40) and bottom
    // right (230, 220, 200): four different colours, so a turn by one, two or three quarters gives
    // a different picture each time.
    return vt::test::EncodeJpeg(width, height, [=](int x, int y) {
        const bool right = x >= width / 2, low = y >= height / 2;
        return vt::test::Rgb{static_cast<std::uint8_t>(right ? 230 : 20), static_cast<std::uint8_t>(low ? 220 : 30),
                             static_cast<std::uint8_t>(right == low ? 200 : 40)};
    });
}

// The picture the camera's bytes decode to, turned by `quarters`.
imaging::Picture Decoded(const Bytes& jpeg, int quarters)
{
    // The expected picture goes through the program's decoder rather than being compared with
    // QuarteredShot's colours, because JPEG changes them slightly.
    imaging::LeadControl c;
    c.LoadFromMemory(QByteArray(reinterpret_cast<const char*>(jpeg.data()), static_cast<qsizetype>(jpeg.size())));
    imaging::Picture p = c.Picture();
    if (quarters != 0)
        imaging::RotateBitmap(p, quarters * 9000, 1, 0xFFFFFF);
    return p;
}

// The result is empty both for an empty file and for one that cannot be opened; the tests compare
// it with bytes that are not empty, so either would fail them.
Bytes FileBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = f.readAll();
    return Bytes(all.begin(), all.end());
}

// How often the camera was asked to perform action `code` (capture 2, erase 7, erase last 0).
int Actions(const vt::test::SimCamera& c, int code)
{
    int n = 0;
    // The code alone is not enough: in a set command, as opposed to an action, 7 is the flash
    // register.
    for (const auto& command : vt::test::Commands(c))
        n += command.kind == kind::Action && command.code == code;
    return n;
}

int Reads(const vt::test::SimCamera& c)
{
    int n = 0;
    for (const auto& command : vt::test::Commands(c))
        n += command.kind == kind::ReceiveData;
    return n;
}

constexpr int kCapture = 2, kErase = 7, kEraseLast = 0;

class ShotTest : public CameraWindowTest {
public:
    void SetUp() override
    {
        CameraWindowTest::SetUp();
        // Handed out in turn, one per shot. The second is smaller, which the test that overwrites
        // the file depends on.
        cam->shotPictures = {QuarteredShot(160, 120), QuarteredShot(64, 48)};
        downloads = programDir + QStringLiteral("/downloads");
        QDir().mkpath(downloads);
        target = downloads + QStringLiteral("/VantorelTmp.jpg");
    }

    // This counts the first folder only, so a picture in folders[1] does not show here.
    std::size_t CardPictures() const { return cam->folders[0].pictures.size(); }

    // The window as File > "Сфотографировать" opens it: the workspace's turn is gFixRotate.
    void OpenFromMenu(const std::function<void(frmCamera&)>& act)
    {
        // GetPhoto returns only when the modal window is closed, so the driver that runs `act` has
        // to be in place before the call. DoEvents lets the window finish what is pending before
        // `act` touches it.
        ui::ModalDriverScope driver([&](QWidget* shown) {
            ui::DoEvents();
            act(*dynamic_cast<frmCamera*>(shown));
        });
        window->GetPhoto(2, gFixRotate, true, QString());
    }

    // The caption doubles as the path: it is what the shot is written to, and an empty one writes
    // nothing even with the box ticked.
    void SaveTo(frmCamera& f, const QString& file)
    {
        f.chkSaveOnDisk->setChecked(true);
        f.lblDwnldFileName->setText(file);
    }

    QString downloads, target;
};

// The turn is followed through each place it is kept: two clicks make RotQuarters 2, after OK
// gFixRotate and the stored RotAngle are 2 as well, and the workspace's picture equals the decoded
// shot turned by two quarters. LeadDnld is checked before and after the clicks because the turn
// applies to what is shown, not to the download.
TEST_F(ShotTest, TheWorkspaceGetsTheCamerasPictureTurnedByTheView)
{
    TrimAndRotate& w = Load();
    const std::size_t before = CardPictures();
    OpenFromMenu([&](frmCamera& f) {
        f.btnCapture_Click();
        EXPECT_EQ(prompts->Log().size(), 0u);
        EXPECT_EQ(f.lblDownload->text(), QStringLiteral("Выгружено: 100%"));
        EXPECT_EQ(f.LeadDnld->Picture().Image(), Decoded(cam->shotPictures[0], 0).Image());
        EXPECT_TRUE(f.frmPhoto->isHidden());
        EXPECT_NE(f.LEAD1->Bitmap(), 0);
        // Two turns show the shot upside down; the camera's own picture stays as it came.
        QTest::mouseClick(f.imgRotate(0), Qt::LeftButton);
        QTest::mouseClick(f.imgRotate(1), Qt::LeftButton);
        EXPECT_EQ(f.RotQuarters, 2);
        EXPECT_EQ(f.LeadDnld->Picture().Image(), Decoded(cam->shotPictures[0], 0).Image());
        f.btnApply_Click();
        f.btnOK_Click();
    });
    EXPECT_EQ(prompts->Log().size(), 0u);
    EXPECT_EQ(gFixRotate, 2);
    EXPECT_EQ(settings::GetSetting(gAppName, QStringLiteral("CamPar"), QStringLiteral("RotAngle"), QString()),
              QStringLiteral("2"));
    EXPECT_EQ(w.LeadSource->Picture().Image(), Decoded(cam->shotPictures[0], 2).Image());
    // The shot was erased from the card: by its number, never as "the last".
    EXPECT_EQ(CardPictures(), before);
    EXPECT_EQ(Actions(*cam, kErase), 1);
    EXPECT_EQ(Actions(*cam, kEraseLast), 0);
}

TEST_F(ShotTest, TheFileHoldsExactlyTheCamerasBytesOfTheLastShot)
{
    Load();
    Open([&](frmCamera& f) {
        SaveTo(f, target);
        f.btnCapture_Click();
        EXPECT_EQ(FileBytes(target), cam->shotPictures[0]);
        EXPECT_EQ(f.lblDownload->text(), QStringLiteral("Запись на диск"));
        f.btnCapture_Click();  // a smaller picture over the larger one
        // Equality covers the length too: if the file were overwritten without being cut, the end
        // of the larger first shot would follow.
        EXPECT_EQ(FileBytes(target), cam->shotPictures[1]);
        f.btnCancel_Click();
    });
    EXPECT_EQ(prompts->Log().size(), 0u);
    // The listing also rules out a helper file left behind by the saving.
    EXPECT_EQ(QDir(downloads).entryList(QDir::Files), QStringList{QStringLiteral("VantorelTmp.jpg")});
}

TEST_F(ShotTest, AnEmptyCaptionWritesNothingAndTheShotIsShown)
{
    Load();
    Open([&](frmCamera& f) {
        SaveTo(f, QString());
        f.btnCapture_Click();
        EXPECT_NE(f.LEAD1->Bitmap(), 0);
        EXPECT_NE(f.LeadDnld->Bitmap(), 0);
        f.btnCancel_Click();
    });
    EXPECT_TRUE(QDir(downloads).isEmpty());
}

TEST_F(ShotTest, ShotsKeptOnTheCardAreNotErased)
{
    Load();
    const std::size_t before = CardPictures();
    Open([&](frmCamera& f) {
        f.chkSaveOnCamera->setChecked(true);
        f.btnCapture_Click();
        f.btnCapture_Click();
        f.btnCancel_Click();
    });
    EXPECT_EQ(CardPictures(), before + 2);
    EXPECT_EQ(Actions(*cam, kErase) + Actions(*cam, kEraseLast), 0);
}

// The camera records into its own folder while another one is current: the current folder
// gains no picture, and none of its pictures is taken for the shot, shown, handed over or
// erased. The operator is told; the shot stays on the card where it was recorded.
TEST_F(ShotTest, AShotTheCurrentFolderDidNotGainIsReportedAndNothingIsErased)
{
    struct Case {
        const char* label;
        std::vector<std::size_t> current;  // the folder the camera stands in
    };
    const Bytes older = QuarteredShot(32, 24), newest = QuarteredShot(48, 32);
    Load();
    // An empty list is the card's root and {1} stands in folders[1], while the shot is recorded in
    // folders[0], the one CardPictures counts.
    for (const Case& c : {Case{"the card's root", {}}, Case{"another folder with pictures", {1}}}) {
        SCOPED_TRACE(c.label);
        // Refilled on each round. The second picture is the one that taking or erasing "the last"
        // would hit, so its bytes are checked at the end.
        cam->folders[1].pictures = {{"PICT0001.JPG", older, Bytes(160, 1), 0}, {"PICT0002.JPG", newest, Bytes(160, 2), 0}};
        cam->recordingFolder = 1;
        cam->openFolder = c.current;
        cam->ClearTrace();
        const qsizetype messages = prompts->MessageTexts().size();
        const std::size_t recorded = CardPictures();
        Open([&](frmCamera& f) {
            prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Ошибка № -2147221473\rНет связи с фотокамерой"));
            f.btnCapture_Click();
            EXPECT_EQ(f.LeadDnld->Bitmap(), 0);
            EXPECT_EQ(f.LEAD1->Bitmap(), 0);
            EXPECT_TRUE(f.frmPhoto->isHidden());
            // OK, not Cancel: even so nothing may be handed over, so PhotoReceived has to stay
            // false.
            f.btnOK_Click();
        });
        EXPECT_EQ(prompts->MessageTexts().size(), messages + 1);
        EXPECT_FALSE(frmCamera::Instance().PhotoReceived);
        EXPECT_EQ(CardPictures(), recorded + 1);
        ASSERT_EQ(cam->folders[1].pictures.size(), 2u);
        EXPECT_EQ(cam->folders[1].pictures[1].data, newest);
        EXPECT_EQ(Actions(*cam, kErase) + Actions(*cam, kEraseLast), 0);
    }
}

// ---- A shot that cannot be kept, shown or trusted ----

using vt::test::FileSizeLimit;

const char* const kNoLink = "Ошибка № -2147221491";

struct FailedShotCase {
    const char* label;
    rlim_t fileLimit;  // 0: none
    bool readOnly;     // the download folder is made read-only
    // Runs after the file name and the preview are set, so a case can override them, as
    // MissingFolder does with the name.
    std::function<void(ShotTest&, frmCamera&)> arrange;
    const char* message;  // the start of the one message shown
    // 0 when the capture itself fails, 1 when the camera took the picture and a later step failed.
    std::size_t taken;    // pictures the card gained
};

class FailedShot : public ShotTest, public ::testing::WithParamInterface<FailedShotCase> {};

// The shot is attempted over a small old file, with the preview on the camera's display. Whatever
// goes wrong must leave one message, the old bytes, no extra file in the folder and nothing erased
// from the card.
TEST_P(FailedShot, OneMessageAndTheCardAndTheOldFileStayAsTheyWere)
{
    const FailedShotCase& c = GetParam();
    if (c.readOnly && ::geteuid() == 0)
        GTEST_SKIP() << "the superuser writes into read-only folders; the full disk stands for them";
    Load();
    const Bytes previous = {'o', 'l', 'd'};
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(previous.data()), static_cast<qint64>(previous.size()));
    }
    const std::size_t before = CardPictures();
    Open([&](frmCamera& f) {
        SaveTo(f, target);
        f.optPrwOutput(2)->setChecked(true);
        c.arrange(*this, f);
        if (c.readOnly)
            QFile::setPermissions(downloads, QFile::ReadOwner | QFile::ExeOwner);
        prompts->ExpectMessage(ui::MsgResult::OK, QString::fromUtf8(c.message));
        {
            // The limit lives only as long as this block, so that it bears on the shot and not on
            // files written afterwards.
            std::optional<FileSizeLimit> limit;
            if (c.fileLimit != 0)
                limit.emplace(c.fileLimit);
            f.btnCapture_Click();
        }
        EXPECT_EQ(f.LEAD1->Bitmap(), 0);
        EXPECT_TRUE(f.frmPhoto->isHidden());
        // The camera's display is not given back after a failed shot.
        EXPECT_EQ(cam->lcdMode, 1);
        f.btnCancel_Click();
    });
    // Done before the first ASSERT below, which would leave the function with the folder still
    // read-only.
    QFile::setPermissions(downloads, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_EQ(prompts->MessageTexts().size(), 1);
    // A file that could not be written is named, with the reason, in Russian.
    const QString shown = prompts->MessageTexts().front();
    if (shown.contains(QStringLiteral("Не удалось записать файл"))) {
        EXPECT_TRUE(shown.contains(QStringLiteral("/VantorelTmp.jpg\r"))) << shown.toStdString();
        // The parts of the message are separated by "\r": the error number, the file, then the
        // reason, so the last section is the reason.
        const QString reason = shown.section(QLatin1Char('\r'), -1);
        EXPECT_FALSE(reason.isEmpty());
        EXPECT_FALSE(reason.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) << shown.toStdString();
    }
    EXPECT_EQ(FileBytes(target), previous);
    EXPECT_EQ(QDir(downloads).entryList(QDir::Files), QStringList{QStringLiteral("VantorelTmp.jpg")});
    EXPECT_EQ(Actions(*cam, kErase) + Actions(*cam, kEraseLast), 0);
    EXPECT_EQ(CardPictures(), before + c.taken);
}

// Four bad answers to the capture end in a message here; with two, as in the retry test below, the
// shot still succeeds. Forced value 12 is the picture's size: 0xFFFFFFFF is -1 as a signed 32-bit
// number, and 1u << 30 is 1073741824 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailedShot,
    ::testing::Values(
        // Larger than the old file, far smaller than the shot.
        FailedShotCase{"FullDisk", 1000, false, [](ShotTest&, frmCamera&) {},
                       "Ошибка № 61\rНе удалось записать файл ", 1},
        FailedShotCase{"ReadOnlyFolder", 0, true, [](ShotTest&, frmCamera&) {}, "Ошибка № ", 1},
        FailedShotCase{"MissingFolder", 0, false,
                       [](ShotTest& t, frmCamera& f) {
                           // Replaces the name SaveTo put in; the old file stays in the folder
                           // that does exist, so the same checks hold.
                           f.lblDwnldFileName->setText(t.downloads + QStringLiteral("/gone/VantorelTmp.jpg"));
                       },
                       "Ошибка № 76\rНе удалось записать файл ", 1},
        FailedShotCase{"NotAPicture", 0, false,
                       [](ShotTest& t, frmCamera& f) {
                           // 5000 equal bytes decode to no picture. Saving is switched off, so the
                           // failure comes from the decoding and the old file is not replaced.
                           t.cam->shotPictures = {Bytes(5000, 0x42)};
                           f.chkSaveOnDisk->setChecked(false);
                       },
                       "Ошибка № ", 1},
        FailedShotCase{"ACameraThatKeepsAnsweringBadly", 0, false,
                       [](ShotTest& t, frmCamera&) { t.cam->botchedActions[kCapture] = 4; }, kNoLink, 0},
        FailedShotCase{"ANegativeSize", 0, false, [](ShotTest& t, frmCamera&) { t.cam->forcedValues[12] = 0xFFFFFFFFu; },
                       kNoLink, 1},
        FailedShotCase{"ASizeNoPictureHas", 0, false, [](ShotTest& t, frmCamera&) { t.cam->forcedValues[12] = 1u << 30; },
                       kNoLink, 1}),
    [](const auto& info) { return std::string(info.param.label); });

// A size out of range is not treated like a bad response: the shot ends after one capture, before
// any data is requested.
TEST_F(ShotTest, ASizeTheCameraRefusesIsNeitherReadNorRetriedForever)
{
    Load();
    Open([&](frmCamera& f) {
        cam->forcedValues[12] = 1u << 30;
        cam->ClearTrace();
        prompts->ExpectMessage(ui::MsgResult::OK, QString::fromUtf8(kNoLink));
        f.btnCapture_Click();
        EXPECT_EQ(Reads(*cam), 0);  // no picture bytes asked for
        EXPECT_EQ(Actions(*cam, kCapture), 1);
        f.btnCancel_Click();
    });
    EXPECT_EQ(prompts->MessageTexts().size(), 1);
}

// A size of 0 is not an error: no message, no read and no file, not even an empty one. The picture
// also stays on the card, as nothing was downloaded.
TEST_F(ShotTest, APictureOfNoSizeEndsTheShotQuietly)
{
    Load();
    const std::size_t before = CardPictures();
    Open([&](frmCamera& f) {
        SaveTo(f, target);
        cam->forcedValues[12] = 0;
        cam->ClearTrace();
        f.btnCapture_Click();
        EXPECT_EQ(f.LEAD1->Bitmap(), 0);
        EXPECT_EQ(f.LeadDnld->Bitmap(), 0);
        EXPECT_EQ(f.lblDownload->text(), QStringLiteral("СЪЕМКА"));
        f.btnCancel_Click();
    });
    EXPECT_EQ(prompts->Log().size(), 0u);
    EXPECT_EQ(Reads(*cam), 0);
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_EQ(CardPictures(), before + 1);
}

// Two shots are traced, one with two bad responses and one without. If only the capture is
// repeated, the first trace equals the second with two more captures at the same place; running
// the whole shot again would repeat the commands before the capture too.
TEST_F(ShotTest, TheCamerasBadResponseRunsOnlyTheFailedStatementAgain)
{
    Load();
    const std::size_t before = CardPictures();
    Open([&](frmCamera& f) {
        f.optPrwOutput(2)->setChecked(true);
        cam->ClearTrace();
        cam->botchedActions[kCapture] = 2;
        f.btnCapture_Click();
        EXPECT_EQ(prompts->Log().size(), 0u);
        EXPECT_NE(f.LEAD1->Bitmap(), 0);
        EXPECT_EQ(cam->lcdMode, 2);
        f.btnCancel_Click();
    });
    // The same commands as a shot that went through at once, but for the capture run twice more.
    const std::vector<vt::test::Command> retried = vt::test::Commands(*cam);
    cam->ClearTrace();
    Open([&](frmCamera& f) {
        f.optPrwOutput(2)->setChecked(true);
        cam->ClearTrace();
        f.btnCapture_Click();
        EXPECT_EQ(cam->lcdMode, 2);
        f.btnCancel_Click();
    });
    std::vector<vt::test::Command> plain = vt::test::Commands(*cam);
    auto capture = std::find_if(plain.begin(), plain.end(),
                                [](const auto& c) { return c.kind == kind::Action && c.code == kCapture; });
    ASSERT_NE(capture, plain.end());
    // One capture becomes three in a row: the two that failed and the one that went through.
    plain.insert(capture, 2, *capture);
    // Only kind and code are compared; the parameters may differ, as the second shot is a
    // different picture.
    auto key = [](const std::vector<vt::test::Command>& v) {
        std::vector<std::pair<int, int>> k;
        for (const auto& c : v)
            k.emplace_back(c.kind, c.code);
        return k;
    };
    EXPECT_EQ(key(retried), key(plain));
    EXPECT_EQ(CardPictures(), before);
}

// ---- The download file's folder ----

struct FolderCase {
    const char* label;
    const char* caption;
    std::optional<QString> chosen;  // nullopt: the dialog is cancelled
    const char* startFolder;
    const char* after;
};

class DownloadFolder : public CameraWindowTest, public ::testing::WithParamInterface<FolderCase> {};

// The file name is kept and only the folder changes: from "/a/b/VantorelTmp.jpg" the dialog starts
// in "/a/b", and choosing "/srv/photos" gives "/srv/photos/VantorelTmp.jpg". After a cancel the
// caption stays the same.
TEST_P(DownloadFolder, TheFileIsNamedInTheChosenFolder)
{
    const FolderCase& c = GetParam();
    Load();
    Open([&](frmCamera& f) {
        f.chkSaveOnDisk->setChecked(true);
        f.lblDwnldFileName->setText(QString::fromUtf8(c.caption));
        prompts->ExpectFolder(c.chosen);
        QTest::mouseClick(f.btnDwnldFileName, Qt::LeftButton);
        EXPECT_EQ(f.lblDwnldFileName->text(), QString::fromUtf8(c.after));
        EXPECT_EQ(f.LEADDlg1.DialogInitialFolder, QString::fromUtf8(c.startFolder));
        const ui::DialogLabels& labels = prompts->Log().back().file.labels;
        EXPECT_EQ(labels.fileName, QStringLiteral("Выбрано:"));
        EXPECT_EQ(labels.lookIn, QStringLiteral("Папка:"));
        EXPECT_EQ(labels.fileType, QStringLiteral("Тип файлов"));
        EXPECT_EQ(labels.accept, QStringLiteral("Выбрать"));
        f.btnCancel_Click();
    });
    EXPECT_EQ(prompts->MessageTexts().size(), 0);
}

// Root guards the joining of folder and name: "/" must give "/VantorelTmp.jpg" with one slash.
// NoFolderBefore starts from an empty caption, so the file name has to come from the window
// itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadFolder,
    ::testing::Values(FolderCase{"Folder", "/a/b/VantorelTmp.jpg", QStringLiteral("/srv/photos"), "/a/b",
                                 "/srv/photos/VantorelTmp.jpg"},
                      FolderCase{"Root", "/a/VantorelTmp.jpg", QStringLiteral("/"), "/a", "/VantorelTmp.jpg"},
                      FolderCase{"Cancelled", "/a/b/VantorelTmp.jpg", std::nullopt, "/a/b", "/a/b/VantorelTmp.jpg"},
                      FolderCase{"NoFolderBefore", "", QStringLiteral("/x"), "", "/x/VantorelTmp.jpg"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
