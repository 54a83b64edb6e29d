// The camera folder browser, opened by the camera window's download button, on the
// simulated camera's card through the real camera library: walking the folders, the
// thumbnail and its quarter turns, downloading into the workspace, erasing, the progress,
// and cameras that answer sizes no card holds or stop answering.

#include "CameraWindowFixture.h"

#include "sources/frmCamFolderDlg.h"

#include <QBuffer>
#include <QTimer>

namespace {

using vt::test::SimFolder;
using vt::test::SimPicture;

// MarkedQuarter looks for this colour, so a card picture's own colour must differ from it by 40 or
// more in at least one channel.
constexpr QRgb kMark = qRgb(0, 0, 0);

// A picture of one colour whose top-left quarter is black, as the camera stores it (JPEG).
vt::test::Bytes MarkedJpeg(int width, int height, QRgb colour)
{
    // For 64 by 48 the mark covers x 0 to 31 and y 0 to 23. It shows how far a picture was turned,
    // while the fill colour shows which picture it is.
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(colour);
    for (int y = 0; y < height / 2; ++y)
        for (int x = 0; x < width / 2; ++x) img.setPixel(x, y, kMark);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value.
    EXPECT_TRUE(img.save(&buffer, "JPG", 95));
    return vt::test::Bytes(bytes.begin(), bytes.end());
}

SimPicture CardPicture(const char* name, QRgb colour)
{
    // The full picture comes first and the half-size thumbnail second, with the same mark and
    // colour. The size therefore tells which of the two a view is showing: 64 by 48 or 32 by 24.
    return {name, MarkedJpeg(64, 48, colour), MarkedJpeg(32, 24, colour), 0};
}

bool Near(QRgb a, QRgb b)
{
    // JPEG does not keep colours exactly, so each channel may be off by up to 39. The test colours
    // lie further apart than that in at least one channel.
    return std::abs(qRed(a) - qRed(b)) < 40 && std::abs(qGreen(a) - qGreen(b)) < 40 && std::abs(qBlue(a) - qBlue(b)) < 40;
}

// The middle of quarter q of a picture, counted clockwise from the top left.
QRgb QuarterPixel(const QImage& img, int q)
{
    const int w = img.width(), h = img.height();
    // For 64 by 48 the points are (16,12), (48,12), (48,36) and (16,36). They lie well away from
    // the mark's edges, where JPEG blurs the colours. Counting clockwise means that one clockwise
    // quarter turn adds one to the marked quarter.
    const QPoint centres[] = {{w / 4, h / 4}, {3 * w / 4, h / 4}, {3 * w / 4, 3 * h / 4}, {w / 4, 3 * h / 4}};
    return img.pixel(centres[q]);
}

// The quarter holding the black mark (0 to 3); -1 when not exactly one quarter is black.
int MarkedQuarter(const imaging::Picture& picture)
{
    const QImage img = picture.Image();
    int found = -1;
    for (int q = 0; q < 4; ++q) {
        if (!Near(QuarterPixel(img, q), kMark))
            continue;
        // A second black quarter makes the position ambiguous, as in a picture that is black all
        // over.
        if (found >= 0)
            return -1;
        found = q;
    }
    return found;
}

// The colour of the quarter opposite the mark.
QRgb PictureColour(const imaging::Picture& picture)
{
    const int q = MarkedQuarter(picture);
    // Adding two modulo four gives the opposite quarter: a mark in quarter 3 reads the colour from
    // quarter 1. Without a clear mark the result is black, which is not near any of the card's
    // colours, so a colour check on a missing or damaged picture fails.
    return q < 0 ? kMark : QuarterPixel(picture.Image(), (q + 2) % 4);
}

// Each picture that SetUp puts on the card gets its own colour, so a test can tell by colour alone
// which picture arrived.
const QRgb kRed = qRgb(220, 40, 40), kGreen = qRgb(40, 200, 60), kBlue = qRgb(40, 60, 220), kGrey = qRgb(150, 150, 150),
           kYellow = qRgb(230, 220, 40), kCyan = qRgb(40, 210, 210);

QStringList Entries(const frmCamFolderDlg& b)
{
    QStringList texts;
    for (int i = 0; i < b.CamFolderList->count(); ++i) texts << b.CamFolderList->item(i)->text();
    return texts;
}

QListWidgetItem* Entry(frmCamFolderDlg& b, const QString& text)
{
    // A missing or repeated text is recorded as a failure here. The caller still gets null or the
    // first match, and the test runs on.
    const auto found = b.CamFolderList->findItems(text, Qt::MatchExactly);
    EXPECT_EQ(found.size(), 1) << text.toStdString();
    return found.isEmpty() ? nullptr : found.front();
}

QPoint EntryCentre(frmCamFolderDlg& b, const QString& text)
{
    QListWidgetItem* e = Entry(b, text);
    return e ? b.CamFolderList->visualItemRect(e).center() : QPoint();
}

// A click on an entry of the list, as the operator makes it.
void Click(frmCamFolderDlg& b, const char* text)
{
    QTest::mouseClick(b.CamFolderList->viewport(), Qt::LeftButton, {}, EntryCentre(b, QString::fromUtf8(text)));
}

// A double click as the system delivers it: a click, then the second press as a double
// click, then its release.
void DoubleClick(frmCamFolderDlg& b, const char* text)
{
    // The position is worked out once, before the first click. That click may open a folder and
    // replace the entries, after which the text could no longer be looked up.
    QWidget* list = b.CamFolderList->viewport();
    const QPoint at = EntryCentre(b, QString::fromUtf8(text));
    QTest::mouseClick(list, Qt::LeftButton, {}, at);
    // Sent straight to the viewport at the same point, so it meets whatever entry lies there after
    // the first click.
    QMouseEvent second(QEvent::MouseButtonDblClick, at, list->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                       Qt::NoModifier);
    QApplication::sendEvent(list, &second);
    QTest::mouseRelease(list, Qt::LeftButton, {}, at);
}

std::vector<std::string> Names(const SimFolder& folder)
{
    std::vector<std::string> names;
    // Only the folder's own pictures are listed; those in its sub-folders are left out.
    for (const auto& p : folder.pictures) names.push_back(p.name);
    return names;
}

class BrowserTest : public CameraWindowTest {
public:
    void SetUp() override
    {
        CameraWindowTest::SetUp();
        // The turn count is static and outlives the dialog, so a count left by an earlier test
        // would turn this test's thumbnails.
        frmCamFolderDlg::QuarterTurns = 0;
        // The card: a folder of pictures, a folder holding both a sub-folder and a picture,
        // and a folder whose file names are in lower case.
        cam->folders.clear();
        cam->folders.push_back({"100SIMCM", {CardPicture("PICT0001.JPG", kRed), CardPicture("PICT0002.JPG", kGreen),
                                             CardPicture("PICT0003.JPG", kBlue)}});
        cam->folders.push_back({"101SIMCM", {CardPicture("PICT0004.JPG", kGrey)}});
        cam->folders.back().folders.push_back({"INNER", {CardPicture("PICT0005.JPG", kYellow)}});
        cam->folders.push_back({"102LOWER", {CardPicture("pict0006.jpg", kCyan)}});
        // A path of indexes from the root: the camera starts out standing in the first folder,
        // 100SIMCM.
        cam->openFolder = {0};
    }

    // Opens the camera window through GetPhoto as the load button does, presses its download
    // button, and runs `act` on the browser it shows.
    void Browse(const std::function<void(frmCamFolderDlg&)>& act)
    {
        // The driver is called for each modal window as it is shown: first for the camera window,
        // then, from within the download button's click, for the browser. That is why the browser
        // is tested for first and returns early. A fatal assertion inside the action leaves only
        // the action, and the code after Browse still runs.
        ui::ModalDriverScope driver([&](QWidget* shown) {
            if (auto* browser = dynamic_cast<frmCamFolderDlg*>(shown)) {
                ++browsersShown;
                // Noted while the browser is up, because the camera window's state at this moment
                // cannot be read once GetPhoto has returned.
                cameraHiddenWhileBrowsing = frmCamera::Instance().isHidden();
                act(*browser);
                return;
            }
            ui::DoEvents();
            auto* camera = dynamic_cast<frmCamera*>(shown);
            ASSERT_NE(camera, nullptr);
            beforeDownloadButton(*camera);
            QTest::mouseClick(camera->btnDownLoad, Qt::LeftButton);
        });
        // Returns once the windows have closed, so what a test checks after Browse is the final
        // state of the workspace. The browser's turn count can be read back from gFixRotate
        // afterwards.
        window->GetPhoto(2, gFixRotate, true, QString());
    }

    // Commands of one kind and code the camera was given.
    int CommandsOf(std::uint8_t kind, std::uint8_t code)
    {
        int n = 0;
        // Each match adds one, as a true comparison counts as 1. The total includes commands sent
        // before the step under test, so a test interested in one step takes the count beforehand
        // and compares.
        for (const auto& c : vt::test::Commands(*cam)) n += c.kind == kind && c.code == code;
        return n;
    }
    int IndexReads() { return CommandsOf(vt::camera::kind::ReceiveData, 15); }
    int PictureReads() { return CommandsOf(vt::camera::kind::ReceiveData, 14); }

    // With no camera window loaded the answer is false, so a false result can mean either that
    // nothing was received or that the window is gone.
    bool PhotoReceived() { return frmCamera::LoadedInstance() && frmCamera::LoadedInstance()->PhotoReceived; }

    // Does nothing by default. Browse calls it without a check, and an empty std::function would
    // throw there.
    std::function<void(frmCamera&)> beforeDownloadButton = [](frmCamera&) {};
    int browsersShown = 0;
    bool cameraHiddenWhileBrowsing = false;
};

// ---- Walking the card ----

TEST_F(BrowserTest, AFolderHoldingBothKindsListsOnlyItsSubFolders)
{
    Load();
    Browse([&](frmCamFolderDlg& b) {
        EXPECT_EQ(b.windowTitle(), QStringLiteral("Выгрузка снимков из фотокамеры"));
        EXPECT_EQ(b.lblCurrentFolder->text(), QStringLiteral("\\"));
        EXPECT_EQ(Entries(b), QStringList({"100SIMCM", "101SIMCM", "102LOWER"}));
        EXPECT_TRUE(b.frmPhoto->isHidden());

        // 101SIMCM also holds PICT0004.JPG, but only INNER may appear in the list.
        Click(b, "101SIMCM");
        EXPECT_EQ(b.lblCurrentFolder->text(), QStringLiteral("101SIMCM"));
        EXPECT_EQ(Entries(b), QStringList({"INNER"}));
        Click(b, "INNER");
        EXPECT_EQ(b.lblCurrentFolder->text(), QStringLiteral("INNER"));
        EXPECT_EQ(Entries(b), QStringList({"PICT0005.JPG"}));

        // One press goes from INNER straight to the root, not to its parent 101SIMCM.
        QTest::mouseClick(b.UPButton, Qt::LeftButton);
        EXPECT_EQ(b.lblCurrentFolder->text(), QStringLiteral("\\"));
        EXPECT_EQ(Entries(b), QStringList({"100SIMCM", "101SIMCM", "102LOWER"}));
        Click(b, "100SIMCM");
        EXPECT_EQ(Entries(b), QStringList({"PICT0001.JPG", "PICT0002.JPG", "PICT0003.JPG"}));
        b.CancelButton_Click();
    });
    EXPECT_EQ(browsersShown, 1);
    // Any message box, even one that was answered, would leave an entry in this log.
    EXPECT_EQ(prompts->Log().size(), 0u);
    EXPECT_TRUE(cam->violations.empty());
}

TEST_F(BrowserTest, ALowerCaseFileNameStaysAPicture)
{
    TrimAndRotate& w = Load();
    Browse([&](frmCamFolderDlg& b) {
        Click(b, "102LOWER");
        ASSERT_EQ(Entries(b), QStringList({"pict0006.jpg"}));
        // Taken after the folder has been opened, since that step sends commands of this code too.
        // An unchanged count then shows that the click on the file sent none.
        const int folderPuts = CommandsOf(vt::camera::kind::SendData, 84);
        Click(b, "pict0006.jpg");
        EXPECT_EQ(CommandsOf(vt::camera::kind::SendData, 84), folderPuts);  // not opened as a folder
        EXPECT_EQ(Entries(b), QStringList({"pict0006.jpg"}));
        ASSERT_NE(b.LeadIndexView->Bitmap(), 0);
        EXPECT_TRUE(Near(PictureColour(b.LeadIndexView->Picture()), kCyan));
        b.DownloadButton_Click();
    });
    // The colour cyan is used by this picture alone, so it proves that the file chosen is the file
    // that came over.
    EXPECT_TRUE(Near(PictureColour(w.LeadSource->Picture()), kCyan));
}

// ---- Thumbnail and quarter turns ----

TEST_F(BrowserTest, TheThumbnailTurnsAndFourTurnsBringItBack)
{
    Load();
    Browse([&](frmCamFolderDlg& b) {
        b.btnFixRotate_Click();  // no thumbnail yet: nothing turns
        EXPECT_EQ(frmCamFolderDlg::QuarterTurns, 0);
        Click(b, "100SIMCM");
        Click(b, "PICT0002.JPG");
        const imaging::Picture& shown = b.LeadIndexView->Picture();
        ASSERT_EQ(shown.Width(), 32);
        EXPECT_EQ(shown.Height(), 24);
        EXPECT_EQ(MarkedQuarter(shown), 0);
        EXPECT_TRUE(Near(PictureColour(shown), kGreen));
        EXPECT_TRUE(b.LeadIndexView->isVisibleTo(&b));
        // The mark goes through quarters 1, 2, 3 and back to 0, and the width through 24, 32, 24
        // and 32. The count wraps to 0 with the fourth turn.
        for (int turn = 1; turn <= 4; ++turn) {
            QTest::mouseClick(b.btnFixRotate, Qt::LeftButton);
            EXPECT_EQ(frmCamFolderDlg::QuarterTurns, turn % 4);
            EXPECT_EQ(MarkedQuarter(b.LeadIndexView->Picture()), turn % 4);
            EXPECT_EQ(b.LeadIndexView->Picture().Width(), turn % 2 ? 24 : 32);
        }
        // The view keeps the picture's proportions inside the thumbnail's area.
        QTest::mouseClick(b.btnFixRotate, Qt::LeftButton);
        // This fifth turn leaves the picture 24 wide and 32 high, so the view must be upright as
        // well. It also leaves the count at 1 for the second opening below.
        EXPECT_LT(b.LeadIndexView->width(), b.LeadIndexView->height());
        EXPECT_TRUE(b.frmView->rect().contains(b.LeadIndexView->geometry()));
        b.CancelButton_Click();
    });
    // The count is kept for the next opening: the next thumbnail comes turned.
    Browse([&](frmCamFolderDlg& b) {
        // Cancelling did not reset the count, so the thumbnail chosen next has its mark in quarter
        // 1 without any press of the turn button.
        EXPECT_EQ(frmCamFolderDlg::QuarterTurns, 1);
        Click(b, "100SIMCM");
        Click(b, "PICT0001.JPG");
        EXPECT_EQ(MarkedQuarter(b.LeadIndexView->Picture()), 1);
        EXPECT_TRUE(Near(PictureColour(b.LeadIndexView->Picture()), kRed));
        b.CancelButton_Click();
    });
    EXPECT_EQ(prompts->Log().size(), 0u);
}

// ---- Download ----

TEST_F(BrowserTest, ADownloadedPictureReachesTheWorkspaceTurnedByTheCount)
{
    TrimAndRotate& w = Load();
    // Changed just before the download button is pressed. Finding ISO index 2 among the stored
    // settings later shows that leaving for the browser saves them, as OK would.
    beforeDownloadButton = [](frmCamera& c) {
        c.combISO->setCurrentIndex(2);
        c.optPrwOutput(2)->setChecked(true);
    };
    std::vector<QString> labels;
    Browse([&](frmCamFolderDlg& b) {
        EXPECT_EQ(cam->lcdMode, 1);  // the camera window closed as it does for OK
        Click(b, "100SIMCM");
        Click(b, "PICT0002.JPG");
        QTest::mouseClick(b.btnFixRotate, Qt::LeftButton);
        // Set after the thumbnail has been read, so that it affects the picture's download and not
        // the steps before it.
        cam->blockSize = 400;
        // Assigning here replaces the handler, so the browser's own one is called first; otherwise
        // the label would not change and the recorded texts would say nothing.
        b.Qevora2.FileProgress = [&](std::int32_t camera, std::int32_t bytes) {
            b.Qevora2_FileProgress(camera, bytes);
            labels.push_back(b.lblDownload->text());
            EXPECT_TRUE(b.frmPhoto->isVisibleTo(&b));
        };
        QTest::mouseClick(b.DownloadButton, Qt::LeftButton);
        EXPECT_TRUE(b.isHidden());
    });
    EXPECT_TRUE(cameraHiddenWhileBrowsing);
    EXPECT_EQ(frmCamera::Instance().Stored.CamISOInd, 2);  // the camera window's settings were kept
    EXPECT_TRUE(PhotoReceived());
    EXPECT_EQ(gFixRotate, 1);
    const imaging::Picture& photo = w.LeadSource->Picture();
    // The 64 by 48 picture arrives as 48 by 64 with its mark in quarter 1: the turn chosen on the
    // thumbnail was applied to the full picture.
    EXPECT_EQ(photo.Width(), 48);
    EXPECT_EQ(photo.Height(), 64);
    EXPECT_EQ(MarkedQuarter(photo), 1);
    EXPECT_TRUE(Near(PictureColour(photo), kGreen));
    EXPECT_TRUE(w.isEnabled());
    EXPECT_TRUE(w.CameraUsed);
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels.back(), QStringLiteral("Выгружено: 100%"));
    EXPECT_EQ(prompts->Log().size(), 0u);
    // The camera window opens again as before.
    Open([&](frmCamera& f) {
        // The flag from the earlier download must be cleared on opening, or a cancel would look
        // like a received picture.
        EXPECT_FALSE(f.PhotoReceived);
        f.btnCancel_Click();
    });
}

TEST_F(BrowserTest, ADoubleClickOpensAFolderOnceAndDownloadsAPicture)
{
    TrimAndRotate& w = Load();
    Browse([&](frmCamFolderDlg& b) {
        DoubleClick(b, "100SIMCM");
        EXPECT_EQ(Entries(b), QStringList({"PICT0001.JPG", "PICT0002.JPG", "PICT0003.JPG"}));
        // By the time of the second press a picture entry may lie under the mouse. Choosing it
        // would have read its thumbnail, so a count of zero shows that the press was ignored.
        EXPECT_EQ(IndexReads(), 0);  // the second click chose no picture
        EXPECT_FALSE(b.isHidden());
        DoubleClick(b, "PICT0003.JPG");
        EXPECT_TRUE(b.isHidden());
    });
    EXPECT_EQ(prompts->Log().size(), 0u);
    EXPECT_TRUE(PhotoReceived());
    EXPECT_TRUE(Near(PictureColour(w.LeadSource->Picture()), kBlue));
}

struct CloseCase {
    // Becomes part of the test's name, so it must be unique within the suite and hold only
    // letters, digits or underscores.
    const char* label;
    std::function<void(frmCamFolderDlg&)> close;
};

class BrowserClosing : public BrowserTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(BrowserClosing, LeavesTheWorkspaceAsItWas)
{
    TrimAndRotate& w = Load();
    // An earlier photo is loaded first, so that a workspace emptied by closing the browser can be
    // told from one left untouched.
    const long previous = LoadPreviousPhoto();
    Browse([&](frmCamFolderDlg& b) {
        Click(b, "100SIMCM");
        Click(b, "PICT0001.JPG");
        GetParam().close(b);
        EXPECT_TRUE(b.isHidden());
    });
    EXPECT_FALSE(PhotoReceived());
    EXPECT_EQ(w.LeadSource->Bitmap(), previous);
    EXPECT_TRUE(w.isEnabled());
    // The thumbnail was read, but the full picture must not be requested from the camera when the
    // browser is merely closed.
    EXPECT_EQ(PictureReads(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, BrowserClosing,
    ::testing::Values(CloseCase{"Cancel", [](frmCamFolderDlg& b) { QTest::mouseClick(b.CancelButton, Qt::LeftButton); }},
                      CloseCase{"CloseBox", [](frmCamFolderDlg& b) { b.close(); }},
                      CloseCase{"Escape", [](frmCamFolderDlg& b) { QTest::keyClick(&b, Qt::Key_Escape); }}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- The camera after the browser ----

struct EndCase {
    const char* label;
    std::function<void(frmCamFolderDlg&)> end;  // run with a picture of the second folder chosen
    // The value expected of PhotoReceived after this ending.
    bool downloads;
};

class ShotAfterBrowsing : public BrowserTest, public ::testing::WithParamInterface<EndCase> {};

// The camera records into the first folder, where it stood when the browser opened; the
// browser ends in the second. The next shot finds its own picture, hands it over, and erases
// it alone: every other picture of the card stays.
TEST_P(ShotAfterBrowsing, TheNextShotFindsItsPictureAndErasesNothingElse)
{
    TrimAndRotate& w = Load();
    // A folder with both kinds lists only its sub-folders, so INNER has to go before PICT0004.JPG
    // can be clicked. It also takes the card's one yellow picture with it, which leaves yellow to
    // the coming shot.
    cam->folders[1].folders.clear();  // the second folder lists its picture
    cam->recordingFolder = 1;
    cam->shotPictures = {MarkedJpeg(80, 60, kYellow)};
    Browse([&](frmCamFolderDlg& b) {
        Click(b, "101SIMCM");
        Click(b, "PICT0004.JPG");
        GetParam().end(b);
        EXPECT_TRUE(b.isHidden());
    });
    EXPECT_EQ(PhotoReceived(), GetParam().downloads);
    // Every ending must put the camera back where it stood. Left in 101SIMCM, the program would
    // look for the next shot in the wrong folder.
    EXPECT_EQ(cam->OpenFolderName(), "100SIMCM");
    Open([&](frmCamera& f) {
        f.btnCapture_Click();
        // Yellow shows that the new shot was fetched and not one of the red, green or blue
        // pictures already in the folder.
        EXPECT_TRUE(Near(PictureColour(f.LeadDnld->Picture()), kYellow));
        f.btnOK_Click();
    });
    EXPECT_EQ(prompts->Log().size(), 0u);
    EXPECT_TRUE(PhotoReceived());
    EXPECT_TRUE(Near(PictureColour(w.LeadSource->Picture()), kYellow));
    // The shot itself must be gone after OK, while the three older pictures keep their names and
    // order.
    EXPECT_EQ(Names(cam->folders[0]), (std::vector<std::string>{"PICT0001.JPG", "PICT0002.JPG", "PICT0003.JPG"}));
    EXPECT_EQ(Names(cam->folders[1]), (std::vector<std::string>{"PICT0004.JPG"}));
    EXPECT_TRUE(cam->violations.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ShotAfterBrowsing,
    ::testing::Values(
        EndCase{"Cancel", [](frmCamFolderDlg& b) { QTest::mouseClick(b.CancelButton, Qt::LeftButton); }, false},
        EndCase{"CloseBox", [](frmCamFolderDlg& b) { b.close(); }, false},
        EndCase{"Download", [](frmCamFolderDlg& b) { QTest::mouseClick(b.DownloadButton, Qt::LeftButton); }, true}),
    [](const auto& info) { return std::string(info.param.label); });

// A picture the camera took shows its thumbnail in the browser: its index is a picture.
TEST_F(BrowserTest, AShotsThumbnailShows)
{
    Load();
    Open([&](frmCamera& f) {
        // Keeps the shot on the card; without it the browser would have nothing new to show.
        f.chkSaveOnCamera->setChecked(true);
        f.btnCapture_Click();
        f.btnCancel_Click();
    });
    // The shot gets the number after the folder's three pictures. The same name exists in
    // 101SIMCM, so the folder opened below matters.
    ASSERT_EQ(Names(cam->folders[0]).back(), "PICT0004.JPG");
    Browse([&](frmCamFolderDlg& b) {
        Click(b, "100SIMCM");
        Click(b, "PICT0004.JPG");
        EXPECT_GT(b.LeadIndexView->Picture().Width(), 0);
        // Only a range is checked, because this test does not set the size of the shot's
        // thumbnail. Zero would mean that nothing was decoded.
        EXPECT_LT(b.LeadIndexView->Picture().Width(), 320);
        EXPECT_TRUE(b.LeadIndexView->isVisibleTo(&b));
        b.CancelButton_Click();
    });
    EXPECT_EQ(prompts->Log().size(), 0u);
}

// ---- Acting only on a chosen picture ----

struct UnchosenCase {
    const char* label;
    std::function<void(frmCamFolderDlg&)> arrange;  // leaves no picture entry selected
    std::function<void(frmCamFolderDlg&)> act;
};

class NoPictureChosen : public BrowserTest, public ::testing::WithParamInterface<UnchosenCase> {};

TEST_P(NoPictureChosen, TheOperatorIsToldAndTheCameraIsNotAsked)
{
    Load();
    Browse([&](frmCamFolderDlg& b) {
        GetParam().arrange(b);
        // Counted after the arranging step, which may itself talk to the camera, for example to
        // open a folder.
        const std::size_t calls = cam->Trace().size();
        prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Фотография не выбрана"));
        GetParam().act(b);
        // An equal trace length means that the selection was checked before any call to the camera
        // was made.
        EXPECT_EQ(cam->Trace().size(), calls);
        EXPECT_FALSE(b.isHidden());
        // The message leaves the browser open, so the test has to close it itself.
        b.CancelButton_Click();
    });
    EXPECT_EQ(prompts->MessageTexts(), QStringList({"Фотография не выбрана"}));
    EXPECT_EQ(cam->folders[0].pictures.size(), 3u);
    EXPECT_EQ(PictureReads(), 0);
}

// Leaves the browser as it opens, at the root with no entry selected.
void Nothing(frmCamFolderDlg&) {}
// An arrow key selects a folder of the root without opening it.
void FolderSelected(frmCamFolderDlg& b)
{
    QTest::keyClick(b.CamFolderList, Qt::Key_Down);
    // These fatal checks end only this helper; the test that called it goes on to its next step.
    ASSERT_EQ(b.CamFolderList->selectedItems().size(), 1);
    // Picture number 0 marks an entry as a folder. Download and erase have to refuse it even
    // though an entry is selected.
    ASSERT_EQ(frmCamFolderDlg::PictureNumberOf(b.CamFolderList->selectedItems().front()), 0);
    ASSERT_EQ(b.CamFolderList->count(), 3);
}
void PicturesListedNoneChosen(frmCamFolderDlg& b)
{
    // Opening the folder by a click must not leave one of the newly listed pictures selected.
    Click(b, "100SIMCM");
    ASSERT_EQ(b.CamFolderList->count(), 3);
}
void Download(frmCamFolderDlg& b) { QTest::mouseClick(b.DownloadButton, Qt::LeftButton); }
void Erase(frmCamFolderDlg& b) { QTest::mouseClick(b.EraseButton, Qt::LeftButton); }
// Sent to the list, which holds the keyboard focus when an operator selects entries.
void DeleteKey(frmCamFolderDlg& b) { QTest::keyClick(b.CamFolderList, Qt::Key_Delete); }

INSTANTIATE_TEST_SUITE_P(Cases, NoPictureChosen,
                         ::testing::Values(UnchosenCase{"DownloadNothing", Nothing, Download},
                                           UnchosenCase{"EraseNothing", Nothing, Erase},
                                           UnchosenCase{"DownloadFolder", FolderSelected, Download},
                                           UnchosenCase{"EraseFolder", FolderSelected, Erase},
                                           UnchosenCase{"DeleteKeyOnFolder", FolderSelected, DeleteKey},
                                           UnchosenCase{"DownloadAmongPictures", PicturesListedNoneChosen, Download},
                                           UnchosenCase{"EraseAmongPictures", PicturesListedNoneChosen, Erase}),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- Erasing ----

TEST_F(BrowserTest, TheDeleteKeyErasesTheChosenPictureAfterAsking)
{
    Load();
    Browse([&](frmCamFolderDlg& b) {
        Click(b, "100SIMCM");
        Click(b, "PICT0002.JPG");
        ASSERT_NE(b.LeadIndexView->Bitmap(), 0);
        // Answers are queued before the key press, because the question is asked and answered
        // within it.
        prompts->ExpectMessage(ui::MsgResult::No, QStringLiteral("Вы действительно хотите удалить кадр?"));
        QTest::keyClick(b.CamFolderList, Qt::Key_Delete);
        EXPECT_EQ(Names(cam->folders[0]), (std::vector<std::string>{"PICT0001.JPG", "PICT0002.JPG", "PICT0003.JPG"}));
        // After the answer No both the card and the thumbnail stay as they were.
        EXPECT_NE(b.LeadIndexView->Bitmap(), 0);

        prompts->ExpectMessage(ui::MsgResult::Yes, QStringLiteral("Вы действительно хотите удалить кадр?"));
        QTest::keyClick(b.CamFolderList, Qt::Key_Delete);
        EXPECT_EQ(Names(cam->folders[0]), (std::vector<std::string>{"PICT0001.JPG", "PICT0003.JPG"}));
        EXPECT_EQ(Entries(b), QStringList({"PICT0001.JPG", "PICT0003.JPG"}));
        // The thumbnail belonged to the erased picture and must go with it, and no other picture
        // is chosen in its place.
        EXPECT_EQ(b.LeadIndexView->Bitmap(), 0);
        // The entries keep their new numbers: the second one now is the third picture.
        Click(b, "PICT0003.JPG");
        // PICT0003.JPG is now the second picture of the folder. Erasing by its former number 3
        // would miss it, so this step fails if the list keeps old numbers.
        prompts->ExpectMessage(ui::MsgResult::Yes, QStringLiteral("удалить кадр"));
        QTest::mouseClick(b.EraseButton, Qt::LeftButton);
        EXPECT_EQ(Names(cam->folders[0]), (std::vector<std::string>{"PICT0001.JPG"}));
        b.CancelButton_Click();
    });
    // Nothing pending means that each queued question was really asked.
    EXPECT_EQ(prompts->Pending(), 0u);
    EXPECT_EQ(cam->folders[1].pictures.size(), 1u);
}

TEST_F(BrowserTest, EraseAllAsksAndEmptiesTheCard)
{
    Load();
    Browse([&](frmCamFolderDlg& b) {
        Click(b, "100SIMCM");
        Click(b, "PICT0001.JPG");
        prompts->ExpectMessage(ui::MsgResult::No, QStringLiteral("Вы действительно хотите удалить все кадры?"));
        QTest::mouseClick(b.AllEraseButton, Qt::LeftButton);
        // Answering No must leave both the card and the list complete.
        EXPECT_EQ(cam->folders[0].pictures.size(), 3u);
        EXPECT_EQ(b.CamFolderList->count(), 3);

        prompts->ExpectMessage(ui::MsgResult::Yes, QStringLiteral("Вы действительно хотите удалить все кадры?"));
        QTest::mouseClick(b.AllEraseButton, Qt::LeftButton);
        EXPECT_TRUE(cam->folders[0].pictures.empty());
        // The open folder was 100SIMCM, so an empty INNER shows that the erasing reaches nested
        // folders too, not just the one on display.
        EXPECT_TRUE(cam->folders[1].folders[0].pictures.empty());
        EXPECT_EQ(b.CamFolderList->count(), 0);
        EXPECT_EQ(b.LeadIndexView->Bitmap(), 0);
        b.CancelButton_Click();
    });
    EXPECT_EQ(prompts->Pending(), 0u);
}

// ---- Progress ----

TEST_F(BrowserTest, ProgressShowsTheShareRead)
{
    Load();
    Browse([&](frmCamFolderDlg& b) {
        EXPECT_EQ(b.lblDownload->text(), QStringLiteral("Выгружено: 0%"));
        // The total against which the share is worked out; a download is not needed to test the
        // label.
        b.DataSize = 4000;
        struct Step {
            std::int32_t bytes;
            const char* label;
        };
        // With a total of 4000, 1000 bytes give 25%, and 3990 bytes are 99.75%, which rounds to
        // 100%. Zero bytes leave the number out altogether, so the label is just the percent sign.
        for (const Step& s : {Step{0, "Выгружено: %"}, Step{1000, "Выгружено: 25%"}, Step{3990, "Выгружено: 100%"},
                              Step{4000, "Выгружено: 100%"}}) {
            b.Qevora2_FileProgress(0, s.bytes);
            EXPECT_EQ(b.lblDownload->text(), QString::fromUtf8(s.label)) << s.bytes;
        }
        // An unknown total of zero must show 100% and not lead to a division by zero.
        b.DataSize = 0;
        b.Qevora2_FileProgress(0, 100);
        EXPECT_EQ(b.lblDownload->text(), QStringLiteral("Выгружено: 100%"));
        b.CancelButton_Click();
    });
}

// ---- Sizes no card holds ----

struct SizeCase {
    const char* label;
    std::uint8_t code;  // 13 the index's size, 12 the picture's
    // Given as the raw 32 bits, so that values negative in signed form can be written: 0xFFFFFFFF
    // stands for -1. The limit is tried one byte above 256 MiB, at 268435457.
    std::uint32_t size;
    const char* message;  // empty: none
};

class PictureDataSize : public BrowserTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(PictureDataSize, IsBoundedBeforeAnythingIsRead)
{
    TrimAndRotate& w = Load();
    const long previous = LoadPreviousPhoto();
    const SizeCase& c = GetParam();
    Browse([&](frmCamFolderDlg& b) {
        Click(b, "100SIMCM");
        // Forced only once the folder is open, so the wrong size meets the request under test and
        // not the listing.
        cam->forcedValues[c.code] = c.size;
        if (*c.message)
            prompts->ExpectMessage(ui::MsgResult::OK, QString::fromUtf8(c.message));
        if (c.code == 13) {
            Click(b, "PICT0001.JPG");
            EXPECT_EQ(b.LeadIndexView->Bitmap(), 0);
        } else {
            // Selects the picture without a click. A click would read the thumbnail first, and the
            // check below that no index was read would fail.
            b.CamFolderList->setCurrentRow(0);
            QTest::mouseClick(b.DownloadButton, Qt::LeftButton);
            EXPECT_TRUE(b.frmPhoto->isHidden());
        }
        // A refused size must not close the browser; the operator can go on to another picture.
        EXPECT_FALSE(b.isHidden());
        b.CancelButton_Click();
    });
    EXPECT_EQ(prompts->Pending(), 0u);
    EXPECT_EQ(prompts->MessageTexts().size(), *c.message ? 1 : 0);
    // Both counts stay at zero: the size is judged before any data is requested, so no buffer of
    // that size is filled.
    EXPECT_EQ(IndexReads(), 0);
    EXPECT_EQ(PictureReads(), 0);
    EXPECT_EQ(w.LeadSource->Bitmap(), previous);
    EXPECT_FALSE(PhotoReceived());
}

// The index's failure shows its number alone; the download's goes to the catalogue, which
// knows the bad response as the lost connection.
INSTANTIATE_TEST_SUITE_P(
    Cases, PictureDataSize,
    ::testing::Values(SizeCase{"IndexNegative", 13, 0xFFFFFFFFu, "-2147221491"},
                      SizeCase{"IndexOver256MiB", 13, 256u * 1024 * 1024 + 1, "-2147221491"},
                      SizeCase{"IndexEmpty", 13, 0, ""},
                      SizeCase{"PictureNegative", 12, 0x80000000u, "Нет связи с фотокамерой"},
                      SizeCase{"PictureOver256MiB", 12, 1u << 30, "Нет связи с фотокамерой"},
                      SizeCase{"PictureEmpty", 12, 0, ""}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- Cameras that stop answering ----

TEST_F(BrowserTest, ACameraFailingWhileBrowsingLeavesTheBrowserUsable)
{
    TrimAndRotate& w = Load();
    Browse([&](frmCamFolderDlg& b) {
        Click(b, "100SIMCM");
        // The camera goes away after the list has been filled, so the entries are still there to
        // be clicked.
        cam->gone = true;
        prompts->ExpectMessage(ui::MsgResult::OK);
        Click(b, "PICT0001.JPG");
        ASSERT_EQ(prompts->MessageTexts().size(), 1);
        // A failed thumbnail shows nothing but the number, so the whole text must convert. The
        // failed download that follows has words in front of its number.
        bool isNumber = false;
        prompts->MessageTexts().back().toLong(&isNumber);
        EXPECT_TRUE(isNumber) << prompts->MessageTexts().back().toStdString();
        prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Ошибка № "));
        // Moves to the second picture without a click, which would try for another thumbnail and
        // bring up a message that was not queued.
        b.CamFolderList->setCurrentRow(1);
        b.DownloadButton_Click();
        EXPECT_FALSE(b.isHidden());
        // The progress panel must be hidden again after a failed download, not left over the list.
        EXPECT_TRUE(b.frmPhoto->isHidden());

        // The same browser goes on working once the camera answers. Red at the end shows that the
        // first picture was downloaded, not the second one chosen during the failure.
        cam->gone = false;
        Click(b, "PICT0001.JPG");
        EXPECT_NE(b.LeadIndexView->Bitmap(), 0);
        b.DownloadButton_Click();
    });
    EXPECT_EQ(prompts->MessageTexts().size(), 2);
    EXPECT_TRUE(Near(PictureColour(w.LeadSource->Picture()), kRed));
}

TEST_F(BrowserTest, AFolderListThatFailsClosesTheBrowser)
{
    TrimAndRotate& w = Load();
    const long previous = LoadPreviousPhoto();
    Browse([&](frmCamFolderDlg& b) {
        Click(b, "100SIMCM");
        cam->gone = true;
        prompts->ExpectMessage(ui::MsgResult::OK);
        QTest::mouseClick(b.UPButton, Qt::LeftButton);
        // Unlike a failed thumbnail, a failed listing leaves nothing to choose from, so the
        // browser closes by itself and the test presses no Cancel.
        EXPECT_TRUE(b.isHidden());
        // The camera answers again before GetPhoto continues, so the single message expected can
        // come only from the listing.
        cam->gone = false;
    });
    ASSERT_EQ(prompts->MessageTexts().size(), 1);
    bool isNumber = false;
    prompts->MessageTexts().front().toLong(&isNumber);
    EXPECT_TRUE(isNumber);
    EXPECT_FALSE(PhotoReceived());
    EXPECT_EQ(w.LeadSource->Bitmap(), previous);
    EXPECT_TRUE(w.isEnabled());
}

// ---- The real modal loops ----

// Without a modal driver: the camera window's own modal loop ends when the browser, shown
// from inside it, closes, and GetPhoto goes on with the picture.
TEST_F(BrowserTest, TheCameraWindowsModalDisplayEndsWithTheBrowser)
{
    TrimAndRotate& w = Load();
    // The driver's steps run from the event loop and never wait themselves: the download
    // button's click, which shows the browser modally, is posted.
    constexpr int kTickLimit = 5000;
    // Counts timer calls, not time; the timer below has no interval and fires on each pass of the
    // event loop.
    int ticks = 0;
    // Each step must happen once, though the timer keeps firing while the same window is still the
    // active modal one.
    bool downloadPressed = false, browsed = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        // Hiding the windows ends their modal loops, so a fault shows up as a failed check instead
        // of a test that hangs.
        if (++ticks > kTickLimit) {  // a loop that never ended: close everything
            for (QWidget* top : QApplication::topLevelWidgets()) top->hide();
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* camera = dynamic_cast<frmCamera*>(modal); camera && camera->isVisible() && !downloadPressed) {
            // Set before the click is posted, as the timer may fire again before the click is
            // delivered.
            downloadPressed = true;
            QMetaObject::invokeMethod(camera->btnDownLoad, &QPushButton::click, Qt::QueuedConnection);
        } else if (auto* b = dynamic_cast<frmCamFolderDlg*>(modal); b && b->isVisible() && !browsed) {
            browsed = true;
            Click(*b, "100SIMCM");
            Click(*b, "PICT0003.JPG");
            b->DownloadButton->click();
        }
    });
    driver.start(0);
    // Blocks in the camera window's modal loop, with the browser's loop nested inside it; the
    // timer does its work from within these loops.
    window->GetPhoto(2, gFixRotate, true, QString());
    driver.stop();
    // The count passes the limit only when the emergency branch has run, so this check tells a
    // normal end from a forced one.
    EXPECT_LE(ticks, kTickLimit) << "the modal windows did not close";
    EXPECT_TRUE(browsed);
    EXPECT_TRUE(PhotoReceived());
    EXPECT_TRUE(Near(PictureColour(w.LeadSource->Picture()), kBlue));
    EXPECT_TRUE(frmCamera::Instance().isHidden());
}

}  // namespace
