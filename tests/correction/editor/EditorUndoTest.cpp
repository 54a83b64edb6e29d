// The undo store: ten steps kept, undo and redo exact in both pictures, redo steps discarded by
// a new action, the buttons and keys, failures that leave everything as it was, and the
// emptying of the store.

#include "PaintFixture.h"

#include "imaging/Region.h"
#include "ui/Events.h"

#include <QTest>

namespace {

// A picture whose every pixel differs from its neighbours, so that a wrong restore shows.
QImage Noise(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    // The seed is fixed, so each run draws the same picture and a failure can be repeated.
    unsigned v = 4242;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            v = v * 1103515245u + 12345u;
            // The low bits of such a generator repeat after short periods, so the shift drops
            // eight of them and uses the other 24 for the colour. The top byte is set to opaque.
            img.setPixel(x, y, 0xff000000u | (v >> 8));
        }
    return img;
}

// A short brush stroke from (x, y) to the right.
void Stroke(frmEditor& e, int x, int y)
{
    e.LeadMain_MouseDown(1, 0, x * double(e.TwipsPerPixelX), y * double(e.TwipsPerPixelY));
    // The handlers take twips, so pixel positions are multiplied by the twips per pixel. Five
    // moves of four pixels each: a stroke from x = 40 passes 44, 48, 52 and 56 and ends at 60.
    for (int i = 1; i <= 5; ++i) e.LeadMain_MouseMove(1, 0, (x + 4 * i) * double(e.TwipsPerPixelX), y * double(e.TwipsPerPixelY));
    // The mouse-up commits the stroke and records its undo step, so a stroke without it would
    // leave the store unchanged.
    e.LeadMain_MouseUp(1, 0, 0, 0);
}

class UndoTest : public PaintTest {
protected:
    frmEditor& OpenForStrokes()
    {
        frmEditor& e = Open(Noise(160, 120));
        e.PenColor = imaging::MakeColour(255, 255, 0);
        Tool(e, 5, 20, 80, 50);
        return e;
    }
    // An undo that restored just the shown picture would leave the committed one stale, and the
    // next step would then be recorded from wrong pixels. So the two are compared each time.
    void ExpectBoth(const frmEditor& e, const QImage& picture, const char* what)
    {
        EXPECT_EQ(Main(e), picture) << what;
        EXPECT_EQ(Committed(e), picture) << what << " (committed)";
    }
};

}  // namespace

TEST_F(UndoTest, ElevenActionsLeaveTenToUndoEndingAfterTheFirst)
{
    frmEditor& e = OpenForStrokes();
    // Counted after the editor is open, so that later differences come from the undo steps alone.
    const std::size_t handles = imaging::RegionHandleCount();
    QImage afterFirst;
    for (int i = 0; i < 11; ++i) {
        // The starts run from (10, 10) to (120, 90), and the last stroke ends at x = 140, so all
        // eleven lie inside the 160x120 picture.
        Stroke(e, 10 + 11 * i, 10 + 8 * i);
        // With ten steps kept out of eleven, ten undos take back strokes eleven to two. The oldest
        // state that can be reached is therefore the one after the first stroke.
        if (i == 0) afterFirst = Main(e);
    }
    EXPECT_EQ(e.UndoCount, 10);
    EXPECT_EQ(e.UndoPosition, 10);
    EXPECT_EQ(imaging::RegionHandleCount(), handles + 10) << "the oldest step's region was released";
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(e.btnUndo->isEnabled()) << i;
        e.btnUndo_Click();
    }
    EXPECT_EQ(e.UndoPosition, 0);
    EXPECT_FALSE(e.btnUndo->isEnabled());
    EXPECT_TRUE(e.btnRedo->isEnabled());
    ExpectBoth(e, afterFirst, "ten undos");
    // A region left on either picture would limit what is painted next.
    EXPECT_FALSE(e.LeadMain->HasRegion());
    EXPECT_FALSE(e.leadSrc->HasRegion());
}

TEST_F(UndoTest, UndoThenRedoIsExactInBothPictures)
{
    frmEditor& e = OpenForStrokes();
    const QImage before = Main(e);
    Stroke(e, 40, 50);
    // The first stroke runs from x = 40 to 60 and this one from 50 to 70, five pixels lower.
    // Undoing it must bring back the first stroke's pixels, not those of the opened picture.
    Stroke(e, 50, 55);  // over the first one
    const QImage after = Main(e);
    e.btnUndo_Click();
    e.btnUndo_Click();
    ExpectBoth(e, before, "undone");
    EXPECT_FALSE(e.btnUndo->isEnabled());
    e.btnRedo_Click();
    e.btnRedo_Click();
    ExpectBoth(e, after, "redone");
    EXPECT_FALSE(e.btnRedo->isEnabled());
    EXPECT_TRUE(e.btnUndo->isEnabled());
    // A stroke after the undos starts from the restored picture.
    e.btnUndo_Click();
    const QImage restored = Main(e);
    // The position is 1 of 2 here, so this stroke takes the place of the second one's step, and
    // the undo after it must return to the picture with the first stroke alone.
    Stroke(e, 100, 100);
    e.btnUndo_Click();
    ExpectBoth(e, restored, "the stroke after an undo");
}

TEST_F(UndoTest, AnActionAfterThreeUndosDiscardsWhatCouldHaveBeenRedone)
{
    frmEditor& e = OpenForStrokes();
    const std::size_t handles = imaging::RegionHandleCount();
    for (int i = 0; i < 5; ++i) Stroke(e, 10 + 20 * i, 20);
    for (int i = 0; i < 3; ++i) e.btnUndo_Click();
    EXPECT_TRUE(e.btnRedo->isEnabled());
    Stroke(e, 30, 90);
    // Five strokes less three undos leave two steps, and the new stroke makes three. The arrays
    // count from 0, hence the upper bound of 2 below, and the three discarded steps must have
    // given up their region handles.
    EXPECT_EQ(e.UndoCount, 3);
    EXPECT_EQ(e.UndoPosition, 3);
    EXPECT_FALSE(e.btnRedo->isEnabled());
    EXPECT_EQ(e.LeadUndo.UBound(), 2);
    EXPECT_EQ(e.LeadRedo.UBound(), 2);
    EXPECT_EQ(imaging::RegionHandleCount(), handles + 3);
}

TEST_F(UndoTest, TheKeysFollowTheButtons)
{
    frmEditor& e = OpenForStrokes();
    const QImage before = Main(e);
    // Nothing to undo: Ctrl+Z does nothing.
    QTest::keyClick(e.LeadMain, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(e.UndoPosition, 0);
    Stroke(e, 40, 40);
    const QImage after = Main(e);
    QTest::keyClick(e.LeadMain, Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(Main(e), after) << "Alt makes it another key";
    QTest::keyClick(e.LeadMain, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Main(e), before);
    QTest::keyClick(e.LeadMain, Qt::Key_Z, Qt::ControlModifier);  // the button is disabled now
    EXPECT_EQ(e.UndoPosition, 0);
    QTest::keyClick(e.LeadMain, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Main(e), after);
    EXPECT_EQ(e.UndoPosition, 1);
    QTest::keyClick(e.LeadMain, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(e.UndoPosition, 1);
    // The buttons themselves.
    QTest::mouseClick(e.btnUndo, Qt::LeftButton);
    // The clicks go through the widgets, unlike the direct handler calls in the other tests, so
    // they also check that the buttons are connected.
    EXPECT_EQ(Main(e), before);
    QTest::mouseClick(e.btnRedo, Qt::LeftButton);
    EXPECT_EQ(Main(e), after);
}

TEST_F(UndoTest, AFailedRestoreLeavesBothPicturesThePositionAndTheButtons)
{
    frmEditor& e = OpenForStrokes();
    Stroke(e, 20, 20);
    Stroke(e, 60, 60);
    e.btnUndo_Click();  // position 1 of 2: both buttons enabled
    const QImage committed = Committed(e);
    // The edited picture is replaced by one the step's region does not fit.
    e.LeadMain->SetBitmap(imaging::Picture(Noise(50, 40)));
    const QImage shown = Main(e);
    // Each failure must leave position 1 of 2, so redo starts from the same state as undo did and
    // the same checks serve both.
    for (auto [button, name] : {std::pair{&frmEditor::btnUndo_Click, "undo"}, {&frmEditor::btnRedo_Click, "redo"}}) {
        prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("20013"));
        (e.*button)();
        EXPECT_EQ(e.UndoPosition, 1) << name;
        EXPECT_TRUE(e.btnUndo->isEnabled()) << name;
        EXPECT_TRUE(e.btnRedo->isEnabled()) << name;
        EXPECT_EQ(Committed(e), committed) << name;
        EXPECT_EQ(Main(e), shown) << name;
        EXPECT_EQ(ui::MousePointer(), ui::Pointer::Default) << name;
    }
}

TEST_F(UndoTest, AFailedRecordingLeavesTheStoreAsItWasAndStillCommits)
{
    frmEditor& e = OpenForStrokes();
    Stroke(e, 20, 20);
    const std::size_t handles = imaging::RegionHandleCount();
    // The stroke is written out instead of calling Stroke, because the committed picture has to
    // vanish between the last move and the release, where the recording takes place.
    e.LeadMain_MouseDown(1, 0, 60 * double(e.TwipsPerPixelX), 60 * double(e.TwipsPerPixelY));
    e.LeadMain_MouseMove(1, 0, 80 * double(e.TwipsPerPixelX), 60 * double(e.TwipsPerPixelY));
    e.leadSrc->FreeBitmap();  // the picture before the action cannot be read
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Ошибка № 20002"));
    e.LeadMain_MouseUp(1, 0, 0, 0);
    EXPECT_EQ(e.UndoCount, 1);
    EXPECT_EQ(e.UndoPosition, 1);
    EXPECT_EQ(e.LeadUndo.UBound(), 0);
    EXPECT_EQ(imaging::RegionHandleCount(), handles) << "no region handle left behind";
    EXPECT_EQ(Committed(e), Main(e)) << "committed all the same";
    EXPECT_EQ(e.LeadDark->Bitmap(), 0);
    EXPECT_EQ(ui::MousePointer(), ui::Pointer::Default);
    // The store still works.
    Stroke(e, 100, 90);
    EXPECT_EQ(e.UndoCount, 2);
}

TEST_F(UndoTest, NoDabCommitUndoOrRedoCopiesAWholePicture)
{
    frmEditor& e = OpenForStrokes();
    // Only the addresses are kept. A QImage held here would share the pixels, and the next write
    // would detach to a new buffer and fail the test by itself.
    const uchar* main = e.LeadMain->Picture().Image().constBits();
    const uchar* committed = e.leadSrc->Picture().Image().constBits();
    ASSERT_NE(main, committed);
    Stroke(e, 30, 30);
    e.btnUndo_Click();
    e.btnRedo_Click();
    Stroke(e, 90, 70);
    EXPECT_EQ(e.LeadMain->Picture().Image().constBits(), main);
    EXPECT_EQ(e.leadSrc->Picture().Image().constBits(), committed);
    EXPECT_EQ(Committed(e), Main(e));
}

TEST_F(UndoTest, ANewHandInAndTheEndOfAnEditEmptyTheStore)
{
    frmEditor& e = OpenForStrokes();
    const std::size_t handles = imaging::RegionHandleCount();
    for (int i = 0; i < 4; ++i) Stroke(e, 10 + 30 * i, 30);
    e.btnUndo_Click();
    // An undone step keeps its region for the redo, so four strokes and one undo still hold four
    // handles.
    ASSERT_EQ(imaging::RegionHandleCount(), handles + 4);
    e.btnCancel_Click();
    EXPECT_EQ(imaging::RegionHandleCount(), handles);
    EXPECT_EQ(e.UndoCount, 0);
    EXPECT_EQ(e.UndoPosition, 0);
    // An empty store keeps element 0, so the upper bound is 0 both for no step and for one.
    // UndoCount tells the two apart.
    EXPECT_EQ(e.LeadUndo.UBound(), 0);
    EXPECT_EQ(e.LeadRedo.UBound(), 0);
    EXPECT_EQ(e.LeadMain->Bitmap(), 0);
    EXPECT_EQ(e.leadSrc->Bitmap(), 0);
    EXPECT_EQ(e.LeadBrush->Bitmap(), 0);
    EXPECT_EQ(e.LeadPW->Bitmap(), 0);
    // The next hand-in starts afresh.
    e.GuideMode = true;
    // In guide mode the hand-in returns with the edit still open, so the fresh state can be
    // checked here before Cancel ends it.
    e.Workspace->BtnInEditor_Click();
    EXPECT_FALSE(e.btnUndo->isEnabled());
    EXPECT_FALSE(e.btnRedo->isEnabled());
    EXPECT_NE(e.LeadMain->Bitmap(), 0);
    EXPECT_EQ(e.UndoCount, 0);
    e.btnCancel_Click();
}
