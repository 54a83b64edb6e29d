// Photo loading through every source into the workspace window.

#include "PhotoFixture.h"

#include "PictureFiles.h"

#include <QBuffer>
#include <QFile>

namespace {

using vt::test::PromptKind;

// Loads photos into the workspace window through GetPhoto, whose first argument picks the source:
// 0 asks with a file dialog, 1 takes the path passed in, 2 opens the camera window, 100 empties
// the workspace and 200 works on what already lies in LeadSource. The tests first set the globals
// and queue the expected prompts, then make the call, since the answers must be waiting when a
// dialog or message comes up. Afterwards they read the prompt log, the pictures in LeadSource,
// LeadTemp and LeadDispl, and the state of the controls, mostly through ExpectPhotoShown and
// ExpectNoPhoto. The parameterised suites run one test body over a table of files, colour modes,
// turns or camera outcomes.
TEST_F(PhotoTest, OpenDialogLoadsTheChosenFileAndNamesFolderAndTitle)
{
    TrimAndRotate& w = Load();
    const QString path = Write(QStringLiteral("Photos/p0012.jpg"), ColourPhoto(300, 400));
    gOpenPhotoFolder = programDir + QStringLiteral("/Start");
    prompts->ExpectOpenFile(path);
    std::int16_t turns = 0;
    w.GetPhoto(0, turns, true, QString());

    ASSERT_EQ(prompts->Log().size(), 1u);
    const vt::test::RecordedPrompt& dialog = prompts->Log()[0];
    EXPECT_EQ(dialog.kind, PromptKind::OpenFile);
    EXPECT_EQ(dialog.file.title, QStringLiteral("Открыть файл"));
    EXPECT_EQ(dialog.file.initialFolder, programDir + QStringLiteral("/Start"));
    EXPECT_TRUE(dialog.file.fileName.isEmpty());
    ASSERT_EQ(dialog.file.filters.size(), 6u);
    EXPECT_EQ(dialog.file.filters[5].description, QStringLiteral("KODAK PHOTO CD"));

    ExpectPhotoShown(w);
    EXPECT_EQ(w.LeadSource->Picture().Width(), 300);
    EXPECT_EQ(gOpenPhotoFolder, programDir + QStringLiteral("/Photos"));
    EXPECT_EQ(gPhotoFileTitle, QStringLiteral("p0012"));
}

// The expected titles agree with dropping the last four characters of the file name: the nine of
// p0012.jpg leave p0012, while the four of a.bm leave nothing.
TEST_F(PhotoTest, ShortFileNameGivesAnEmptyTitle)
{
    TrimAndRotate& w = Load();
    QImage img = ColourPhoto(40, 30);
    const QString path = programDir + QStringLiteral("/a.bm");
    // The format is named outright because Qt cannot derive one from the ending "bm".
    ASSERT_TRUE(img.save(path, "BMP"));
    // A title left over from an earlier photo must be cleared, so a value is set here that would
    // show up if it were kept.
    gPhotoFileTitle = QStringLiteral("old");
    prompts->ExpectOpenFile(path);
    std::int16_t turns = 0;
    w.GetPhoto(0, turns, true, QString());
    ExpectPhotoShown(w);
    EXPECT_EQ(gPhotoFileTitle, QString());
    EXPECT_EQ(gOpenPhotoFolder, programDir);
}

TEST_F(PhotoTest, CancelledDialogIsSilentAndKeepsThePhoto)
{
    TrimAndRotate& w = Load();
    LoadFile(w, Write(QStringLiteral("first.png"), ColourPhoto(300, 200)));
    // The bitmap handle stands for the photo's identity: if it is the same after the call, the
    // source picture was not replaced, not even by an equal one.
    const long before = w.LeadSource->Bitmap();
    const QString folder = gOpenPhotoFolder;
    // An empty optional is the scripted way to cancel the dialog.
    prompts->ExpectOpenFile(std::nullopt);
    std::int16_t turns = 0;
    w.GetPhoto(0, turns, true, QString());
    EXPECT_TRUE(prompts->MessageTexts().isEmpty());
    EXPECT_EQ(w.LeadSource->Bitmap(), before);
    EXPECT_EQ(gOpenPhotoFolder, folder);
    ExpectPhotoShown(w);
}

TEST_F(PhotoTest, GuideFallsBackToTheSampleAndLeavesThePhotoFolder)
{
    TrimAndRotate& w = Load();
    Write(QStringLiteral("SampPhot/Obrazec.bmp"), ColourPhoto(120, 160));
    w.GuideRunning = true;
    // This folder is neither where the dialog should open nor where the sample lies, so the test
    // notices both a dialog that starts from it and a load that overwrites it.
    gOpenPhotoFolder = QStringLiteral("/elsewhere");
    // A typed name that does not exist: the sample comes instead, without a message.
    prompts->ExpectOpenFile(programDir + QStringLiteral("/SampPhot/nothing.jpg"));
    std::int16_t turns = 0;
    w.GetPhoto(0, turns, true, QString());
    EXPECT_EQ(prompts->Log()[0].file.initialFolder, programDir + QStringLiteral("/SampPhot"));
    EXPECT_TRUE(prompts->MessageTexts().isEmpty());
    ExpectPhotoShown(w);
    // The sample is 160 high, which shows that Obrazec.bmp was loaded although another name was
    // typed.
    EXPECT_EQ(w.LeadSource->Picture().Height(), 160);
    EXPECT_EQ(gOpenPhotoFolder, QStringLiteral("/elsewhere"));
}

TEST_F(PhotoTest, MissingFileOutsideTheGuideIsReportedAndKeepsThePhoto)
{
    TrimAndRotate& w = Load();
    LoadFile(w, Write(QStringLiteral("first.png"), ColourPhoto(300, 200)));
    const long before = w.LeadSource->Bitmap();
    const QString folder = gOpenPhotoFolder;
    prompts->ExpectOpenFile(programDir + QStringLiteral("/gone.jpg"));
    // The same kind of answer as in the guide test, a path with no file, but with GuideRunning not
    // set here it must lead to a message and no substitute photo.
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Файл не найден"));
    std::int16_t turns = 0;
    w.GetPhoto(0, turns, true, QString());
    EXPECT_EQ(w.LeadSource->Bitmap(), before);
    EXPECT_EQ(gOpenPhotoFolder, folder);
    ExpectPhotoShown(w);
}

// Files that cannot become the photo: each is reported with its number, and the photo
// before it stays as it was, trimmed state included.
struct BadFileCase {
    // Becomes the end of the test's name, so labels must be unique within the suite and made of
    // letters, digits and underscores.
    const char* label;
    // Looked for in the message as decimal text.
    long number;
    // A function rather than a path, because the table is built before a fixture exists; the file
    // can be made only once the test knows its program folder.
    std::function<QString(const QString& dir)> make;  // returns the path to load
};

// Stores the bytes without an image codec, so the content may be broken or contradict the file
// name. The file is closed when f goes out of scope, so the data is complete before the caller
// loads it. The check is an EXPECT because ASSERT cannot be used in a function that returns a
// value.
QString WriteBytes(const QString& path, const QByteArray& data)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
    return path;
}

class BadFiles : public PhotoTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(BadFiles, AreReportedAndLeaveTheTrimmedPhotoAsItWas)
{
    const BadFileCase& c = GetParam();
    TrimAndRotate& w = Load();
    LoadFile(w, Write(QStringLiteral("first.png"), ColourPhoto(300, 200)));
    w.btnCut->click();
    // Without a real trim the later comparisons would prove nothing about keeping the trimmed
    // state, so the test stops here.
    ASSERT_FALSE(w.SelRectExist);
    const long source = w.LeadSource->Bitmap();
    // Held by value: Qt's implicit sharing keeps these pixels even if the control is given another
    // picture afterwards.
    const QImage trimmed = w.LeadTemp->Picture().Image();
    const QImage shown = w.LeadDispl->Picture().Image();

    prompts->ExpectMessage(ui::MsgResult::OK, QString::number(c.number));
    LoadFile(w, c.make(programDir));

    // Shows that the message did appear; a load that failed silently would otherwise pass the
    // checks below.
    EXPECT_EQ(prompts->Pending(), 0u);
    EXPECT_EQ(w.LeadSource->Bitmap(), source);
    EXPECT_EQ(w.LeadTemp->Picture().Image(), trimmed);
    EXPECT_EQ(w.LeadDispl->Picture().Image(), shown);
    EXPECT_FALSE(w.LeadDispl->isHidden());
    EXPECT_FALSE(w.SelRectExist);
    EXPECT_FALSE(w.NotFramed);
    EXPECT_TRUE(w.btnUndoFraming->isEnabled());
    // The window must be usable again after the failure, not left disabled by the interrupted
    // load.
    EXPECT_TRUE(w.isEnabled());
}

// The declared picture needs 40000 x 40000 x 3 = 4.8 billion bytes, more than 32 bits can count,
// while the file itself is only 54 bytes long.
QByteArray HugeBmpHeader()
{
    // A 40000 x 40000 24-bit BMP header without its pixels.
    QByteArray h(54, '\0');
    // Writes the lowest byte first, as BMP requires: 40000 is 0x9C40 and is stored as 40 9C 00 00.
    auto put32 = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i) h[at + i] = char((v >> (8 * i)) & 0xff);
    };
    h[0] = 'B';
    h[1] = 'M';
    put32(2, 54);
    // Pixels would start right after the 14-byte file header and the 40-byte info header, 14 + 40
    // = 54, which is also the end of this file.
    put32(10, 54);
    put32(14, 40);
    put32(18, 40000);
    put32(22, 40000);
    // The plane count and, below, the bit depth are 16-bit fields; their high bytes are already
    // zero from the fill.
    h[26] = 1;
    h[28] = 24;
    return h;
}

// The number tells the kind of failure: 20010 for a path with no file, an empty one included,
// 20009 for content that is no picture, 20007 for a known format whose image data is cut short or
// absent, 20001 for declared sizes too large to hold, and 20012 for a Photoshop colour mode that
// is not taken.
INSTANTIATE_TEST_SUITE_P(
    Files, BadFiles,
    ::testing::Values(
        BadFileCase{"Missing", 20010, [](const QString& d) { return d + QStringLiteral("/none.jpg"); }},
        BadFileCase{"EmptyName", 20010, [](const QString&) { return QString(); }},
        BadFileCase{"NotAPicture", 20009,
                    [](const QString& d) { return WriteBytes(d + QStringLiteral("/notes.jpg"), "just some text\n"); }},
        BadFileCase{"TruncatedJpeg", 20007,
                    [](const QString& d) {
                        const QString full = d + QStringLiteral("/full.jpg");
                        EXPECT_TRUE(ColourPhoto(200, 200).save(full, "JPEG"));
                        QFile f(full);
                        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
                        const QByteArray all = f.readAll();
                        // Half of a valid file keeps the JPEG signature and header, so the format
                        // is recognised and the failure comes from the missing image data.
                        return WriteBytes(d + QStringLiteral("/cut.jpg"), all.left(all.size() / 2));
                    }},
        BadFileCase{"TooLargeForMemory", 20001,
                    [](const QString& d) { return WriteBytes(d + QStringLiteral("/huge.bmp"), HugeBmpHeader()); }},
        BadFileCase{"PhotoshopWithoutComposite", 20007,
                    [](const QString& d) {
                        vt::test::PsdSpec s;
                        s.composite = false;
                        return WriteBytes(d + QStringLiteral("/layers.psd"), vt::test::PsdFile(s));
                    }},
        BadFileCase{"PhotoshopDuotone", 20012,
                    [](const QString& d) {
                        vt::test::PsdSpec s;
                        // Mode 8 is duotone in the PSD format, which stores a single channel.
                        s.mode = 8;
                        s.channels = 1;
                        return WriteBytes(d + QStringLiteral("/duotone.psd"), vt::test::PsdFile(s));
                    }},
        BadFileCase{"PhotoshopHeaderTooLargeForMemory", 20001,
                    [](const QString& d) {
                        vt::test::PsdSpec s;
                        s.width = s.height = 30000;
                        // The composite is left out here too, yet the expected number is 20001 and
                        // not the 20007 of the PhotoshopWithoutComposite case: the size in the
                        // header has to be judged before the image data is looked for.
                        s.composite = false;
                        return WriteBytes(d + QStringLiteral("/huge.psd"), vt::test::PsdFile(s));
                    }},
        BadFileCase{"TruncatedPhotoCd", 20007,
                    [](const QString& d) {
                        const QByteArray pack = vt::test::PhotoCdFile([](int, int) {
                            return std::array<std::uint8_t, 3>{128, 156, 137};
                        });
                        return WriteBytes(d + QStringLiteral("/img0001.pcd"), pack.left(pack.size() / 2));
                    }}),
    [](const auto& info) { return std::string(info.param.label); });

// Photoshop and Photo CD files open from the dialog like any other photo; a greyscale
// Photoshop file turns the work to black and white; the signature, not the name, decides.
struct OtherFormatCase {
    const char* label;
    const char* name;
    // Builds the file's content; the test writes it under the case's name, so the two can disagree
    // on purpose.
    std::function<QByteArray()> bytes;
    int width, height;
    bool grey;
};

class OtherFormats : public PhotoTest, public ::testing::WithParamInterface<OtherFormatCase> {};

TEST_P(OtherFormats, OpenFromTheDialogLikeAnyPhoto)
{
    const OtherFormatCase& c = GetParam();
    // Starts in colour work, so that gColorMode can end up false only if the load switched it.
    gColorMode = true;
    TrimAndRotate& w = Load();
    const QString path = WriteBytes(programDir + QStringLiteral("/") + QString::fromLatin1(c.name), c.bytes());
    prompts->ExpectOpenFile(path);
    std::int16_t turns = 0;
    w.GetPhoto(0, turns, true, QString());

    EXPECT_EQ(prompts->Pending(), 0u);
    ExpectPhotoShown(w);
    EXPECT_EQ(w.LeadSource->Picture().Width(), c.width);
    EXPECT_EQ(w.LeadSource->Picture().Height(), c.height);
    EXPECT_EQ(w.SourceIsGrey, c.grey);
    EXPECT_EQ(gColorMode, !c.grey);
}

// Modes 3 and 1 are RGB and greyscale in the PSD format, and the channel count has to match them.
// The samples form a diagonal ramp that wraps at 256, shifted by 50 per channel: at x 10, y 20 the
// channels hold 30, 80 and 130.
vt::test::PsdSpec PhotoshopPortrait(int mode, int channels)
{
    vt::test::PsdSpec s;
    s.width = 300;
    s.height = 400;
    s.mode = mode;
    s.channels = channels;
    s.compression = 1;
    s.sample = [](int c, int x, int y) { return (x + y + 50 * c) & 255; };
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Files, OtherFormats,
    ::testing::Values(
        OtherFormatCase{"PhotoshopRgb", "portrait.psd", [] { return vt::test::PsdFile(PhotoshopPortrait(3, 3)); }, 300,
                        400, false},
        OtherFormatCase{"PhotoshopGrey", "grey.psd", [] { return vt::test::PsdFile(PhotoshopPortrait(1, 1)); }, 300,
                        400, true},
        OtherFormatCase{"PhotoCd", "img0001.pcd",
                        [] {
                            // Only the first of the three values changes with the position; the
                            // other two stay constant, and the photo must still count as colour.
                            return vt::test::PhotoCdFile([](int x, int y) {
                                return std::array<std::uint8_t, 3>{std::uint8_t((x + y) & 255), 156, 137};
                            });
                        },
                        768, 512, false},
        OtherFormatCase{"JpegNamedPsd", "really.psd",
                        [] {
                            QByteArray jpeg;
                            QBuffer buffer(&jpeg);
                            buffer.open(QIODevice::WriteOnly);
                            ColourPhoto(120, 90).save(&buffer, "JPEG");
                            return jpeg;
                        },
                        120, 90, false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(PhotoTest, EmptyingTheWorkspaceIsSilent)
{
    TrimAndRotate& w = Load();
    LoadFile(w, Write(QStringLiteral("first.png"), ColourPhoto(300, 200)));
    // Makes sure there is a photo to remove, as the final checks would also hold for a workspace
    // that never had one.
    ExpectPhotoShown(w);
    std::int16_t turns = 0;
    w.GetPhoto(100, turns, true, QString());
    EXPECT_TRUE(prompts->MessageTexts().isEmpty());
    ExpectNoPhoto(w);
    EXPECT_FALSE(w.LeadDispl->FrameVisible());
}

TEST_F(PhotoTest, PictureAlreadyInTheSourceKeepsOrResetsTheTilt)
{
    TrimAndRotate& w = Load();
    LoadFile(w, Write(QStringLiteral("first.png"), ColourPhoto(300, 200)));
    w.RotateSlider->setValue(5);
    // Taken with the 5 on the slider in effect, as the reference for both calls below.
    const QImage tilted = w.LeadTemp->Picture().Image();

    // The editor's result comes back with the operator's tilt.
    std::int16_t turns = 0;
    w.GetPhoto(200, turns, false, QString());
    ExpectPhotoShown(w);
    EXPECT_EQ(w.RotateSlider->value(), 5);
    EXPECT_EQ(w.lblRotValue->text(), QStringLiteral("5"));
    // Equal pixels mean the tilt was applied once to the source, not a second time on top of an
    // already tilted picture.
    EXPECT_EQ(w.LeadTemp->Picture().Image(), tilted);

    // Same source picture, but the third argument now asks for a reset: slider, label and working
    // picture all go back to no tilt.
    w.GetPhoto(200, turns, true, QString());
    EXPECT_EQ(w.RotateSlider->value(), 0);
    EXPECT_EQ(w.lblRotValue->text(), QStringLiteral("0"));
    EXPECT_NE(w.LeadTemp->Picture().Image(), tilted);
    EXPECT_TRUE(w.RotateSlider->isEnabled());
}

// Unlike a bad file, this failure has no earlier photo to fall back on, since LeadSource itself is
// empty. The display and working pictures still hold the old photo and must be cleared with it.
TEST_F(PhotoTest, NothingInTheSourceIsALoadFailureToTheNoPhotoState)
{
    TrimAndRotate& w = Load();
    LoadFile(w, Write(QStringLiteral("first.png"), ColourPhoto(300, 200)));
    w.LeadSource->FreeBitmap();  // a window said it delivered, but nothing is there
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("20604"));
    std::int16_t turns = 0;
    w.GetPhoto(200, turns, false, QString());
    ExpectNoPhoto(w);
}

TEST_F(PhotoTest, FailureAfterThePreviousPhotoWasGivenUpLeavesNoPhoto)
{
    TrimAndRotate& w = Load();
    LoadFile(w, Write(QStringLiteral("first.png"), ColourPhoto(300, 200)));
    // Trimming enables the undo button, so the check below shows that the failure disables it.
    w.btnCut->click();
    // No format to place a frame for: the transfer fails once the new photo is taken in.
    gPhotoFormats.clear();
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("20556"));
    // The file itself is readable; the failure comes late, when the old photo is already gone, so
    // the workspace must end empty instead of keeping the first photo as in the BadFiles cases.
    LoadFile(w, Write(QStringLiteral("second.png"), ColourPhoto(200, 300)));
    EXPECT_EQ(prompts->Pending(), 0u);
    ExpectNoPhoto(w);
    EXPECT_FALSE(w.btnUndoFraming->isEnabled());
    EXPECT_FALSE(w.LeadDispl->FrameVisible());
}

// ---- Grey photos and colour mode ----

struct GreyCase {
    const char* label;
    bool grey;
    bool colourMode;
    bool colourModeAfter;
};

class GreyPhotos : public PhotoTest, public ::testing::WithParamInterface<GreyCase> {};

// Colour mode may only be switched off by a load, and only by a grey photo; SourceIsGrey follows
// the photo whatever the mode was.
TEST_P(GreyPhotos, SwitchToBlackAndWhiteOnlyForAGreyPhotoInColourWork)
{
    const GreyCase& c = GetParam();
    gColorMode = c.colourMode;
    TrimAndRotate& w = Load();
    QImage img = ColourPhoto(200, 300);
    // Saved from this format, the PNG is greyscale in the file itself, not merely a colour picture
    // with equal channels.
    if (c.grey) img = img.convertToFormat(QImage::Format_Grayscale8);
    LoadFile(w, Write(QStringLiteral("photo.png"), img));

    ExpectPhotoShown(w);
    EXPECT_EQ(w.SourceIsGrey, c.grey);
    EXPECT_EQ(gColorMode, c.colourModeAfter);
    // A grey photo is worked on at 24 bits per pixel.
    EXPECT_EQ(w.LeadSource->BitsPerPixel(), 24);
    EXPECT_FALSE(w.WorkspaceBusy);
    // The menu marks are checked only where the load itself changed the mode.
    if (c.grey && c.colourMode) {
        EXPECT_TRUE(w.mnuImageColBWType[0]->isChecked());
        EXPECT_FALSE(w.mnuImageColBWType[1]->isChecked());
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, GreyPhotos,
                         ::testing::Values(GreyCase{"GreyInColour", true, true, false},
                                           GreyCase{"GreyInBlackAndWhite", true, false, false},
                                           GreyCase{"ColourInColour", false, true, true}),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- Quarter turns ----

struct TurnCase {
    std::int16_t turns;
    int width, height;      // of the turned 60 x 40 photo
    // PNG keeps pixels exactly, so one corner pixel of the 4 x 4 red block can be compared for
    // equality.
    QPoint red;             // where the red top-left block ends up (a corner pixel)
};

class QuarterTurns : public PhotoTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(QuarterTurns, TurnTheLoadedPhotoClockwise)
{
    const TurnCase& c = GetParam();
    TrimAndRotate& w = Load();
    const QString path = Write(QStringLiteral("photo.png"), ColourPhoto(60, 40));
    std::int16_t turns = c.turns;
    w.GetPhoto(1, turns, true, path);
    const QImage& img = w.LeadSource->Picture().Image();
    // The pixel looked up next lies on the edge of the expected size and could fall outside a
    // picture of another size, so a mismatch stops the test.
    ASSERT_EQ(img.size(), QSize(c.width, c.height));
    EXPECT_EQ(img.pixel(c.red), qRgb(255, 0, 0));
    // The caller's variable must still hold the requested count after the load.
    EXPECT_EQ(turns, c.turns);
}

// One clockwise turn takes (x, y) of the 60 x 40 photo to (39 - y, x), so the red corner moves
// from (0, 0) to (39, 0) and the size becomes 40 x 60. A second turn puts it at (59, 39), a third
// at (0, 59).
INSTANTIATE_TEST_SUITE_P(Turns, QuarterTurns,
                         ::testing::Values(TurnCase{0, 60, 40, {0, 0}}, TurnCase{1, 40, 60, {39, 0}},
                                           TurnCase{2, 60, 40, {59, 39}}, TurnCase{3, 40, 60, {0, 59}}));

// ---- Camera ----

struct CameraCase {
    const char* label;
    std::int32_t build;
    // Handed back by the fixture's start-up stub through its failed flag.
    bool startFails;
    // Whether the stubbed window puts a picture into LeadSource while it is open; without one,
    // closing it counts as no photo taken.
    bool delivers;
    int starts;             // camera start-ups
    bool used;              // CameraUsed afterwards
    bool newPhoto;          // the camera's picture is the photo afterwards
    const char* message;    // expected message, or null
};

class CameraSource : public PhotoTest, public ::testing::WithParamInterface<CameraCase> {};

TEST_P(CameraSource, OpensTheCameraWindowOnlyOnANewEnoughSystem)
{
    const CameraCase& c = GetParam();
    gOSBuild = c.build;
    cameraFails = c.startFails;
    // 120 high against the 200 of the first photo, so the height tells which of them is in the
    // source afterwards.
    if (c.delivers) cameraPicture = imaging::Picture(ColourPhoto(80, 120));
    TrimAndRotate& w = Load();
    LoadFile(w, Write(QStringLiteral("first.png"), ColourPhoto(300, 200)));
    const long before = w.LeadSource->Bitmap();
    if (c.message) prompts->ExpectMessage(ui::MsgResult::OK, QString::fromUtf8(c.message));

    std::int16_t turns = 0;
    w.GetPhoto(2, turns, true, QString());

    EXPECT_EQ(prompts->Pending(), 0u);
    EXPECT_EQ(cameraStarts, c.starts);
    EXPECT_EQ(w.CameraUsed, c.used);
    // The flag starts as true and is written only when the stubbed window is shown, so it says
    // nothing in cases where the window never opens.
    if (c.used) {
        EXPECT_FALSE(workspaceEnabledDuringCamera);
    }
    ExpectPhotoShown(w);
    if (c.newPhoto) {
        EXPECT_EQ(w.LeadSource->Picture().Height(), 120);
    } else {
        EXPECT_EQ(w.LeadSource->Bitmap(), before);
    }
}

// Builds 1998 and 1999 stand on either side of the limit. The refused case would deliver a picture
// if the camera were opened, so a wrong opening would also show as a replaced photo. A failed
// start-up counts as one start but leaves CameraUsed false and the old photo in place.
INSTANTIATE_TEST_SUITE_P(
    Builds, CameraSource,
    ::testing::Values(
        CameraCase{"Build1998Refused", 1998, false, true, 0, false, false, "не ниже Windows 98SE"},
        CameraCase{"Build1999Opens", 1999, false, true, 1, true, true, nullptr},
        CameraCase{"ClosedWithoutPicture", 2600, false, false, 1, true, false, nullptr},
        CameraCase{"StartUpFailed", 2600, true, true, 1, false, false, nullptr}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(PhotoTest, CameraWithoutItsLibraryReportsTheFailedStartUp)
{
    // Puts back the calls that SetUp saved before installing its stubs, so this test runs the real
    // start-up; TearDown assigns them once more, which changes nothing.
    CameraWindow() = saved_;  // the camera window itself; the library is not registered here
    TrimAndRotate& w = Load();
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("20607"));
    std::int16_t turns = 0;
    w.GetPhoto(2, turns, true, QString());
    EXPECT_FALSE(w.CameraUsed);
    EXPECT_EQ(w.LeadSource->Bitmap(), 0);
    EXPECT_TRUE(w.isEnabled());
}

}  // namespace
