// Costume fitting: the start (dialog, guide, placement, merge), moving and stretching with the
// mouse, the tilt, apply as one undo step, cancel, the OK question, failed starts, and the
// costume pictures delivered with the program.

#include "CostumeFixture.h"

#include "workspace/TrimAndRotate.h"

#include "imaging/Codecs.h"
#include "ui/Keys.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMdiSubWindow>

#include <algorithm>
#include <set>

namespace {

constexpr QRgb kWhite = 0xffffffffu;

// The photo with `costume` (already of the rectangle's size) keyed on white inside `r`.
QImage Merged(const QImage& photo, const QImage& costume, const QRect& r)
{
    QImage out = photo.copy();
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x) {
            const QRgb c = costume.pixel(x, y);
            if ((c & 0xffffff) != 0xffffff && out.rect().contains(r.x() + x, r.y() + y)) out.setPixel(r.x() + x, r.y() + y, c);
        }
    return out;
}

QRect CostumeRect(const frmEditor& e)
{
    return QRect(e.CostumeLeft, e.CostumeTop, e.CostumeWidth, e.CostumeHeight);
}

bool Shown(const QWidget* w)
{
    return !w->isHidden();
}

// The pixels of `main` inside `r`: the photo's own, one of the costume's colours, or neither.
struct PixelShares {
    int photo = 0, costume = 0, other = 0;
};
PixelShares SharesOf(const QImage& main, const QImage& photo, const std::set<QRgb>& costume, const QRect& r)
{
    PixelShares shares;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = main.pixel(x, y);
            if (p == photo.pixel(x, y)) ++shares.photo;
            else if (costume.count(p)) ++shares.costume;
            else ++shares.other;
        }
    return shares;
}

}  // namespace

class CostumeTest : public PaintTest {
protected:
    // A 400 x 200 photo with a costume of the size the fitting gives it (360 x 100), shown at
    // 100 % after the start, so that control pixels are picture pixels.
    frmEditor& Fit(const QImage& costume = DrawnCostume(360, 100))
    {
        photo = PatternPhoto(400, 200);
        frmEditor& e = Open(photo);
        prompts->ExpectOpenFile(Write(QStringLiteral("Dress/Test.bmp"), costume));
        e.SetToolValue(12);
        e.ApplyZoom(100);
        return e;
    }

    // Moves over (x, y) without a button, then drags with `button` from there to (x + dx, y + dy).
    static void Drag(frmEditor& e, int x, int y, int dx, int dy, int button = 1)
    {
        Move(e, x, y, 0);
        Down(e, x, y, button);
        Move(e, x + dx, y + dy, button);
        Up(e, x + dx, y + dy, button);
    }

    QImage photo;
};

TEST_F(CostumeTest, TheFittingLaysTheCostumeOverTheLowerHalfOfTheFittedPicture)
{
    const QImage costume = DrawnCostume(360, 100);
    photo = PatternPhoto(400, 200);
    frmEditor& e = Open(photo, 400);
    e.chkPanWin->setChecked(true);
    const QString file = Write(QStringLiteral("Dress/Test.bmp"), costume);
    prompts->ExpectOpenFile(file);
    e.SetToolValue(12);
    // The dialog as prepared at load.
    const auto& asked = prompts->Log().back();
    EXPECT_EQ(asked.file.title, QStringLiteral("Выбрать костюм"));
    EXPECT_EQ(asked.file.initialFolder, programDir + QStringLiteral("/Dress"));
    // The whole picture in view first, then 5 % in, half way down, 90 % wide, half as high.
    EXPECT_LT(e.LeadMain->Zoom(), 400);
    EXPECT_LE(e.ZoomedWidth, e.LeadMain->width());
    EXPECT_LE(e.ZoomedHeight, e.LeadMain->height());
    EXPECT_EQ(CostumeRect(e), QRect(20, 100, 360, 100));
    EXPECT_EQ(Main(e), Merged(photo, costume, CostumeRect(e)));
    EXPECT_EQ(Committed(e), photo);
    EXPECT_EQ(e.UndoCount, 0);
    // The outline over the costume at the fitted zoom.
    EXPECT_TRUE(Shown(e.shpRect));
    const double z = e.ZoomX;
    EXPECT_EQ(ws::Left(e.shpRect), std::lround((e.LeadMain->DisplayLeft() + 20 * z) * 15));
    EXPECT_EQ(ws::Width(e.shpRect), std::lround(360 * 15 * z));
    // Only the costume controls respond.
    for (int i = 0; i <= 11; ++i) EXPECT_FALSE(e.optTool(i)->isEnabled()) << i;
    EXPECT_TRUE(e.optTool(12)->isEnabled());
    EXPECT_TRUE(e.optTool(13)->isEnabled());
    EXPECT_TRUE(e.btnCancelSuit->isEnabled());
    EXPECT_TRUE(e.scrTilt->isEnabled());
    EXPECT_EQ(e.lblBrushTitle->text(), QStringLiteral("Координаты:"));
    EXPECT_TRUE(e.lblTip->text().isEmpty());
    // The outline follows a change of the zoom.
    e.ApplyZoom(100);
    EXPECT_EQ(e.shpRect->geometry(), QRect(20, 100, 360, 100));
}

TEST_F(CostumeTest, APressInsideMovesTheCostumeWithoutTraces)
{
    frmEditor& e = Fit();
    const QImage costume = DrawnCostume(360, 100);
    Move(e, 200, 150, 0);
    EXPECT_TRUE(e.OverCostume);
    EXPECT_EQ(e.LeadMain->PointerShape(), 99);
    Drag(e, 200, 150, 10, 5);
    EXPECT_EQ(CostumeRect(e), QRect(30, 105, 360, 100));
    EXPECT_EQ(Main(e), Merged(photo, costume, QRect(30, 105, 360, 100)));
    EXPECT_EQ(Committed(e), photo);
    EXPECT_EQ(e.UndoCount, 0);
    EXPECT_EQ(e.shpRect->geometry(), QRect(30, 105, 360, 100));
    // Away again, in two steps of one drag.
    Move(e, 200, 150, 0);
    Down(e, 200, 150);
    Move(e, 150, 120);
    Move(e, 160, 130);
    Up(e, 160, 130);
    EXPECT_EQ(CostumeRect(e), QRect(-10, 85, 360, 100));
    EXPECT_EQ(Main(e), Merged(photo, costume, QRect(-10, 85, 360, 100)));
}

TEST_F(CostumeTest, APressOutsideStretchesSymmetricallyAndKeepsTheTop)
{
    struct Case {
        int x, y, dx, dy;
        QRect expected;
    };
    const Case cases[] = {
        {15, 150, -10, 0, QRect(10, 100, 380, 100)},   // left of the middle, to the left: 20 wider
        {385, 150, 10, 0, QRect(10, 100, 380, 100)},   // right of the middle, to the right: the same
        {15, 150, 0, 10, QRect(20, 100, 360, 120)},    // down: 20 taller, the top kept
        {15, 150, 300, -90, QRect(320, 100, 1, 1)},    // narrowed and lowered beyond: at least 1
        {20, 150, -10, 0, QRect(10, 100, 380, 100)},   // on the border: outside, so a stretch
        {200, 100, 0, 10, QRect(20, 100, 360, 120)},   // on the top border likewise
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " by " << c.dx << "," << c.dy);
        frmEditor& e = Fit();
        Move(e, c.x, c.y, 0);
        EXPECT_FALSE(e.OverCostume);
        EXPECT_EQ(e.LeadMain->PointerShape(), 15);
        Drag(e, c.x, c.y, c.dx, c.dy);
        const QRect r = CostumeRect(e);
        EXPECT_EQ(r, c.expected);
        // The costume's bottom corners land on the rectangle's; outside it the photo is untouched.
        const QImage main = Main(e);
        if (r.width() > 1 && r.height() > 1 && r.bottom() < 200) {
            EXPECT_EQ(main.pixel(r.left(), r.bottom()), ClothAt(0, 99) | 0xff000000u);
            EXPECT_EQ(main.pixel(r.right(), r.bottom()), ClothAt(359, 99) | 0xff000000u);
        }
        for (int y = 0; y < main.height(); ++y)
            for (int x = 0; x < main.width(); ++x)
                if (!r.contains(x, y) && main.pixel(x, y) != photo.pixel(x, y)) {
                    ADD_FAILURE() << "trace at " << x << "," << y;
                    y = main.height();
                    break;
                }
        EXPECT_EQ(e.shpRect->geometry(), r);
        e.Unload();
    }
}

TEST_F(CostumeTest, ARightButtonDragMovesOnlyTheBookkeeping)
{
    frmEditor& e = Fit();
    const QImage before = Main(e);
    Move(e, 200, 150, 0);
    Down(e, 200, 150, 2);
    Move(e, 240, 170, 2);
    Up(e, 240, 170, 2);
    EXPECT_EQ(CostumeRect(e), QRect(20, 100, 360, 100));
    EXPECT_EQ(Main(e), before);
    EXPECT_EQ(e.DragLastX, 240);
    EXPECT_EQ(e.DragLastY, 170);
    EXPECT_EQ(e.shpRect->geometry(), QRect(20, 100, 360, 100));
}

TEST_F(CostumeTest, EachTiltStartsFromTheCostumeAsLoaded)
{
    frmEditor& e = Fit();
    const QImage untilted = Main(e);
    e.scrTilt->setValue(50);
    const QImage tilted = Main(e);
    EXPECT_NE(tilted, untilted);
    e.scrTilt->setValue(0);
    EXPECT_EQ(Main(e), untilted);
    EXPECT_EQ(Committed(e), photo);
    EXPECT_EQ(CostumeRect(e), QRect(20, 100, 360, 100));
}

TEST_F(CostumeTest, TheLowestTiltTurnsTenDegreesAndTheUncoveredCornersShowThePhoto)
{
    // A costume without white, left half one colour, right half another: only what the turn
    // uncovers lets the photo through, and the line between the halves shows the angle.
    QImage costume(360, 100, QImage::Format_RGB32);
    const QRgb left = qRgb(200, 40, 40), right = qRgb(40, 40, 200);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 360; ++x) costume.setPixel(x, y, x < 180 ? left : right);
    frmEditor& e = Fit(costume);
    e.scrTilt->setValue(-50);
    const QImage turned = e.LeadBrushXOR->Picture().Image().convertToFormat(QImage::Format_RGB32);
    // -10 degrees, counter-clockwise: 40 rows above the middle the line lies 40 x tan 10° = 7
    // columns to the left of the middle, 40 rows below 7 to the right.
    for (const auto& [row, line] : {std::pair{10, 180 - 7}, {90, 180 + 7}}) {
        EXPECT_EQ(turned.pixel(line - 2, row), left) << row;
        EXPECT_EQ(turned.pixel(line + 2, row), right) << row;
    }
    // Hard edges: nothing but the two colours and the white of the uncovered corners.
    std::set<QRgb> colours;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 360; ++x) colours.insert(turned.pixel(x, y));
    EXPECT_EQ(colours, (std::set<QRgb>{left, right, kWhite}));
    const QImage main = Main(e);
    // The corners of the rectangle are uncovered by a turn of 10 degrees: the photo shows.
    for (const QPoint p : {QPoint(20, 100), QPoint(379, 100), QPoint(20, 199), QPoint(379, 199)})
        EXPECT_EQ(main.pixel(p), photo.pixel(p)) << p.x() << "," << p.y();
    // The middle is costume.
    EXPECT_EQ(main.pixel(150, 150), left);
    EXPECT_EQ(main.pixel(250, 150), right);
}

// A costume of any depth in its file turns by the nearest pixel with white corners: at every tilt
// each pixel of the picture is the photo's own or one of the costume's colours, never a blend of
// cloth and white that the key would let cover the photo.
TEST_F(CostumeTest, CostumesOfEveryDepthTiltWithoutAFringe)
{
    const std::vector<QRgb> cloth = {qRgb(200, 30, 30), qRgb(30, 160, 40), qRgb(40, 50, 200), qRgb(90, 90, 90)};
    QImage palette(360, 100, QImage::Format_Indexed8);
    QList<QRgb> table = {qRgb(255, 255, 255)};
    for (const QRgb c : cloth) table << c;
    palette.setColorTable(table);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 360; ++x) {
            const bool corner = (x < 90 || x >= 270) && y < 50;
            const bool neck = x >= 150 && x < 210 && y < 25;
            palette.setPixel(x, y, corner || neck ? 0u : uint(1 + (x / 30 + y / 25) % 4));
        }
    const std::set<QRgb> costumeColours(cloth.begin(), cloth.end());
    struct Case {
        const char* file;
        QImage costume;
        int bits;  // in the file
    };
    for (const Case& c : {Case{"Dress/Palette.bmp", palette, 8},
                          Case{"Dress/Colour.bmp", palette.convertToFormat(QImage::Format_RGB32), 24}}) {
        SCOPED_TRACE(c.file);
        photo = PatternPhoto(400, 200);
        frmEditor& e = Open(photo);
        const QString path = Write(QString::fromLatin1(c.file), c.costume);
        ASSERT_EQ(imaging::LoadPicture(path).BitsPerPixel(), c.bits);
        prompts->ExpectOpenFile(path);
        e.SetToolValue(12);
        ASSERT_EQ(e.CurrentTool, 12);
        QImage untilted;
        for (const int tilt : {0, 50, -50}) {
            e.scrTilt->setValue(tilt);
            const QImage main = Main(e);
            if (tilt == 0) untilted = main;
            else EXPECT_NE(main, untilted) << tilt;
            const PixelShares shares = SharesOf(main, photo, costumeColours, photo.rect());
            EXPECT_EQ(shares.other, 0) << tilt;
            EXPECT_GT(shares.costume, 15000) << tilt;
            EXPECT_GT(shares.photo, 0) << tilt;
        }
        e.Unload();
    }
}

TEST_F(CostumeTest, CancelAsksAndRestoresThePictureExactly)
{
    frmEditor& e = Fit();
    Drag(e, 200, 150, 17, -9);
    e.scrTilt->setValue(13);
    const QImage fitted = Main(e);
    // No: nothing happens.
    prompts->ExpectMessage(ui::MsgResult::No, QStringLiteral("Вы действительно хотите отменить примерку?"));
    e.btnCancelSuit_Click();
    EXPECT_EQ(Main(e), fitted);
    EXPECT_EQ(e.CurrentTool, 12);
    EXPECT_TRUE(e.optTool(13)->isEnabled());
    // Esc with the costume tool selected asks the same; Yes gives the fitting up.
    prompts->ExpectMessage(ui::MsgResult::Yes, QStringLiteral("отменить примерку"));
    e.Form_KeyDown(ui::key::Escape, 0);
    EXPECT_EQ(prompts->Log().back().icon, ui::MsgIcon::Question);
    EXPECT_EQ(Main(e), photo);
    EXPECT_EQ(Committed(e), photo);
    EXPECT_FALSE(e.LeadMain->HasRegion());
    EXPECT_EQ(e.CurrentTool, 0);
    EXPECT_TRUE(e.optTool(0)->isChecked());
    for (int i = 0; i <= 11; ++i) EXPECT_TRUE(e.optTool(i)->isEnabled()) << i;
    EXPECT_FALSE(e.optTool(13)->isEnabled());
    EXPECT_FALSE(e.scrTilt->isEnabled());
    EXPECT_TRUE(e.shpRect->isHidden());
    EXPECT_EQ(e.LeadBrushTemp->Bitmap(), 0);
    EXPECT_EQ(e.UndoCount, 0);
}

TEST_F(CostumeTest, ApplyingIsOneUndoStepOverTheCostume)
{
    frmEditor& e = Fit();
    Drag(e, 200, 150, -8, 6);
    e.scrTilt->setValue(-7);
    const QImage dressed = Main(e);
    e.SetToolValue(13);
    EXPECT_EQ(e.UndoCount, 1);
    EXPECT_EQ(Main(e), dressed);
    EXPECT_EQ(Committed(e), dressed);
    EXPECT_FALSE(e.LeadMain->HasRegion());
    EXPECT_EQ(e.CurrentTool, 0);
    EXPECT_FALSE(e.optTool(13)->isEnabled());
    EXPECT_TRUE(e.optTool(5)->isEnabled());
    EXPECT_EQ(e.LeadBrushTemp->Bitmap(), 0);
    EXPECT_EQ(e.LeadBrushXOR->Bitmap(), 0);
    e.btnUndo_Click();
    EXPECT_EQ(Main(e), photo);
    EXPECT_EQ(Committed(e), photo);
    e.btnRedo_Click();
    EXPECT_EQ(Main(e), dressed);
    EXPECT_EQ(Committed(e), dressed);
}

TEST_F(CostumeTest, NeitherTheFittingNorItsApplyingLeavesTheBrushOutlineOnThePicture)
{
    photo = PatternPhoto(400, 200);
    frmEditor& e = Open(photo);
    Tool(e, 5);
    Move(e, 120, 60, 0);
    ASSERT_TRUE(Shown(e.shpAim));
    prompts->ExpectOpenFile(Write(QStringLiteral("Dress/Test.bmp"), DrawnCostume(360, 100)));
    e.SetToolValue(12);
    EXPECT_FALSE(Shown(e.shpAim));
    EXPECT_TRUE(Shown(e.shpRect));
    e.SetToolValue(13);
    EXPECT_FALSE(Shown(e.shpAim));
    EXPECT_FALSE(Shown(e.shpRect));
}

TEST_F(CostumeTest, AtEightHundredPercentTheOutlineStaysOnTheCostumeWhereverTheViewGoes)
{
    frmEditor& e = Fit();
    e.chkPanWin->setChecked(true);
    e.ApplyZoom(800);
    QCoreApplication::processEvents();
    const auto expectOnCostume = [&](const char* after) {
        const double z = e.ZoomX;
        EXPECT_EQ(ws::Left(e.shpRect), std::lround((e.LeadMain->DisplayLeft() + e.CostumeLeft * z) * 15)) << after;
        EXPECT_EQ(ws::Top(e.shpRect), std::lround((e.LeadMain->DisplayTop() + e.CostumeTop * z) * 15)) << after;
        EXPECT_EQ(ws::Width(e.shpRect), std::lround(e.CostumeWidth * 15 * z)) << after;
    };
    expectOnCostume("the zoom");
    // The navigator's rectangle dragged right and down: the view moves over the picture.
    const int left = e.LeadMain->DisplayLeft(), top = e.LeadMain->DisplayTop();
    const double x = ws::Left(e.shpPW) + 30, y = ws::Top(e.shpPW) + 30;
    e.LeadPW_MouseDown(1, 0, x, y);
    e.LeadPW_MouseMove(1, 0, x + 600, y + 450);
    QCoreApplication::processEvents();
    ASSERT_LT(e.LeadMain->DisplayLeft(), left);
    ASSERT_LT(e.LeadMain->DisplayTop(), top);
    expectOnCostume("the navigator");
    // The view scrolled by itself (its scroll bars, the arrow keys).
    e.LeadMain->SetDisplayLeft(e.LeadMain->DisplayLeft() + 40);
    QCoreApplication::processEvents();
    expectOnCostume("a scroll");
}

TEST_F(CostumeTest, AnUndoDuringTheFittingLeavesTheAppliedCostumeOneStep)
{
    photo = PatternPhoto(400, 200);
    frmEditor& e = Open(photo);
    Tool(e, 5, 20, 100, 100);
    Click(e, 50, 50);
    const QImage painted = Main(e);
    prompts->ExpectOpenFile(Write(QStringLiteral("Dress/Test.bmp"), DrawnCostume(360, 100)));
    e.SetToolValue(12);
    e.ApplyZoom(100);
    e.btnUndo_Click();  // the stroke goes; the undo removes the picture's region
    e.SetToolValue(13);
    EXPECT_EQ(e.UndoCount, 1);
    EXPECT_EQ(Main(e), Merged(photo, DrawnCostume(360, 100), QRect(20, 100, 360, 100)));
    EXPECT_EQ(Committed(e), Main(e));
    e.btnUndo_Click();
    EXPECT_EQ(Main(e), photo);
    EXPECT_NE(painted, photo);
}

TEST_F(CostumeTest, OkDuringAFittingAsksWhetherToGoBack)
{
    frmEditor& e = Fit();
    const QImage fitted = Main(e);
    const QString question = QStringLiteral("Вернуться назад?");
    prompts->ExpectMessage(ui::MsgResult::Yes, question);
    e.btnOK_Click();
    ASSERT_NE(e.SubWindow(), nullptr);
    EXPECT_FALSE(e.SubWindow()->isHidden());
    EXPECT_EQ(Main(e), fitted);
    EXPECT_EQ(e.CurrentTool, 12);
    // No: the costume is dropped and the photo goes back without it.
    prompts->ExpectMessage(ui::MsgResult::No, question);
    e.btnOK_Click();
    EXPECT_TRUE(e.SubWindow()->isHidden());
    EXPECT_EQ(window->LeadSource->Picture().Image().convertToFormat(QImage::Format_RGB32), photo);
}

TEST_F(CostumeTest, WhileTheGuideRunsTheDefaultCostumeIsFittedWithoutADialog)
{
    photo = PatternPhoto(400, 200);
    frmEditor& e = Open(photo);
    const QImage suit = DrawnCostume(120, 80);
    Write(QStringLiteral("Dress/Suit4.bmp"), suit);
    window->GuideRunning = true;
    const std::size_t asked = prompts->Log().size();
    e.SetToolValue(12);  // an unexpected dialog would fail the test
    EXPECT_EQ(prompts->Log().size(), asked);
    EXPECT_EQ(e.LeadBrushTemp->Picture().Image().convertToFormat(QImage::Format_RGB32), suit);
    EXPECT_TRUE(e.optTool(13)->isEnabled());
    EXPECT_EQ(CostumeRect(e), QRect(20, 100, 360, 100));
    window->GuideRunning = false;
}

TEST_F(CostumeTest, ACancelledDialogSelectsThePointerToolSilently)
{
    photo = PatternPhoto(400, 200);
    frmEditor& e = Open(photo);
    prompts->ExpectOpenFile(std::nullopt);
    const std::size_t asked = prompts->Log().size();
    e.SetToolValue(12);
    EXPECT_EQ(prompts->Log().size(), asked + 1);  // the dialog, no message
    EXPECT_EQ(e.CurrentTool, 0);
    EXPECT_TRUE(e.optTool(0)->isChecked());
    EXPECT_EQ(Main(e), photo);
    EXPECT_FALSE(e.optTool(13)->isEnabled());
    for (int i = 0; i <= 11; ++i) EXPECT_TRUE(e.optTool(i)->isEnabled()) << i;
}

TEST_F(CostumeTest, AFailedStartLeavesNoCostumeAndThePointerTool)
{
    struct Case {
        const char* what;
        bool write;
    };
    for (const Case c : {Case{"a file that is no picture", true}, {"a file that is not there", false}}) {
        SCOPED_TRACE(c.what);
        photo = PatternPhoto(400, 200);
        frmEditor& e = Open(photo);
        Tool(e, 5, 30, 100, 100);  // brush pictures to be left behind
        const QString path = programDir + QStringLiteral("/Dress/Broken.bmp");
        QFile::remove(path);
        if (c.write) WriteFile(QStringLiteral("Dress/Broken.bmp"), "BM no picture here");
        prompts->ExpectOpenFile(path);
        prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Ошибка"));
        e.SetToolValue(12);
        EXPECT_EQ(prompts->Pending(), 0u);
        EXPECT_EQ(e.CurrentTool, 0);
        EXPECT_TRUE(e.optTool(0)->isChecked());
        EXPECT_EQ(e.LeadBrushTemp->Bitmap(), 0);
        EXPECT_EQ(e.LeadBrush->Bitmap(), 0);
        EXPECT_EQ(e.LeadBrushXOR->Bitmap(), 0);
        for (int i = 0; i <= 11; ++i) EXPECT_TRUE(e.optTool(i)->isEnabled()) << i;
        EXPECT_FALSE(e.optTool(13)->isEnabled());
        EXPECT_TRUE(e.shpRect->isHidden());
        // A drag changes nothing, and the next stroke commits only itself.
        Drag(e, 200, 150, 30, 20);
        EXPECT_EQ(Main(e), photo);
        EXPECT_EQ(Committed(e), photo);
        Tool(e, 5, 10, 100, 100);
        Click(e, 5, 5);
        const QImage main = Main(e);
        for (const QPoint p : {QPoint(200, 150), QPoint(50, 120), QPoint(300, 190)})
            EXPECT_EQ(main.pixel(p), photo.pixel(p));
        e.Unload();
    }
}

TEST_F(CostumeTest, EveryCostumeDeliveredLoadsAndKeysWithoutAFringe)
{
    const QDir dress(qEnvironmentVariable("VT_SOURCE_DIR") + QStringLiteral("/resources/Dress"));
    const QStringList files = dress.entryList({QStringLiteral("*.bmp")}, QDir::Files);
    ASSERT_TRUE(files.contains(QStringLiteral("Suit4.bmp")));
    EXPECT_GE(files.size(), 3);
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        const imaging::Picture loaded = imaging::LoadPicture(dress.filePath(name));
        EXPECT_EQ(loaded.BitsPerPixel(), 24);
        const QImage img = loaded.Image().convertToFormat(QImage::Format_RGB32);
        const int w = img.width(), h = img.height();
        auto white = [&](int x, int y) { return img.pixel(x, y) == kWhite; };
        // White around the shoulders and in the neck opening at the top middle; clothing at the
        // bottom across the whole width.
        EXPECT_TRUE(white(0, 0) && white(w - 1, 0) && white(w / 2, 0));
        EXPECT_FALSE(white(0, h - 1) || white(w / 2, h - 1) || white(w - 1, h - 1));
        // Every white pixel is background, reached from the border: no white inside the clothing
        // would let the photo through it.
        std::vector<char> reached(std::size_t(w * h), 0);
        std::vector<QPoint> todo;
        for (int x = 0; x < w; ++x) todo.insert(todo.end(), {QPoint(x, 0), QPoint(x, h - 1)});
        for (int y = 0; y < h; ++y) todo.insert(todo.end(), {QPoint(0, y), QPoint(w - 1, y)});
        while (!todo.empty()) {
            const QPoint p = todo.back();
            todo.pop_back();
            if (p.x() < 0 || p.y() < 0 || p.x() >= w || p.y() >= h || !white(p.x(), p.y())) continue;
            char& r = reached[std::size_t(p.y() * w + p.x())];
            if (r) continue;
            r = 1;
            todo.insert(todo.end(), {p + QPoint(1, 0), p - QPoint(1, 0), p + QPoint(0, 1), p - QPoint(0, 1)});
        }
        // Hard edges: a clothing pixel next to the white has a colour found inside the clothing
        // as well, never a blend with the white.
        std::set<QRgb> inner, edge;
        int strayWhite = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (white(x, y)) {
                    strayWhite += !reached[std::size_t(y * w + x)];
                    continue;
                }
                bool touches = false;
                for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const QPoint q = QPoint(x, y) + d;
                    touches |= img.rect().contains(q) && white(q.x(), q.y());
                }
                (touches ? edge : inner).insert(img.pixel(x, y));
            }
        EXPECT_EQ(strayWhite, 0);
        for (const QRgb c : edge) EXPECT_TRUE(inner.count(c)) << std::hex << c << " only at the edge";

        // Fitted onto a photo, every pixel of the costume rectangle is the photo's or the costume's.
        photo = PatternPhoto(400, 200);
        frmEditor& e = Open(photo);
        prompts->ExpectOpenFile(dress.filePath(name));
        e.SetToolValue(12);
        ASSERT_EQ(e.CurrentTool, 12);
        const PixelShares shares = SharesOf(Main(e), photo, inner, QRect(20, 100, 360, 100));
        EXPECT_EQ(shares.other, 0);
        EXPECT_GT(shares.photo, 0);
        EXPECT_GT(shares.costume, shares.photo);
        e.Unload();
    }
}
