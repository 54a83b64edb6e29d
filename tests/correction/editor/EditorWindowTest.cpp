// The editor window: hand-in, hand-back, Cancel, deactivation, the wait with its wheel zoom
// and the window keys.

#include "EditorFixture.h"

#include "imaging/Transform.h"
#include "core/Numbers.h"
#include "settings/Settings.h"
#include "ui/Keys.h"

#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

namespace {

QImage Depth(int bits, int w, int h)
{
    if (bits == 24) return ColourPhoto(w, h);
    // A depth other than 24 or 8 gives a monochrome picture.
    QImage img(w, h, bits == 8 ? QImage::Format_Grayscale8 : QImage::Format_Mono);
    img.fill(0);
    if (bits == 1) img.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    // For a monochrome image setPixel takes an index into the colour table, for a grayscale one a
    // colour, hence the two kinds of value. Every second pixel of the top row is set, the rest
    // stays black.
    for (int x = 0; x < w; x += 2) img.setPixel(x, 0, bits == 8 ? qRgb(200, 200, 200) : 1);
    return img;
}

// The edit: the whole picture painted one colour.
void PaintAll(frmEditor& e, QRgb colour)
{
    // The pixels are written directly, without a tool or a mouse handler, so the hand-back tests
    // don't depend on painting.
    e.LeadMain->MutablePicture().Pixels().fill(colour);
}

QRgb SourcePixel(TrimAndRotate& w, int x, int y)
{
    return w.LeadSource->Picture().Image().pixel(x, y);
}

void Wheel(QWidget* target, int delta)
{
    const QPointF at(5, 5);
    // postEvent takes ownership of the event, so it has to be on the heap, and it is delivered
    // only when the event loop runs. An angle delta of 120 is one wheel notch.
    QCoreApplication::postEvent(target, new QWheelEvent(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta),
                                                        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false));
}

}  // namespace

TEST_F(EditorTest, WithoutAPhotoBothEntriesSayThereIsNothingToEdit)
{
    TrimAndRotate& w = Load();
    // The inside editor and the outside one must refuse in the same way, so both entries go
    // through the same checks.
    for (auto entry : {&TrimAndRotate::BtnInEditor_Click, &TrimAndRotate::btnOutEditor_Click}) {
        prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Отсутствует фотография, редактировать нечего"));
        (w.*entry)();
        const auto& m = prompts->Log().back();
        EXPECT_EQ(m.text, QStringLiteral("Отсутствует фотография, редактировать нечего"));
        EXPECT_EQ(m.icon, ui::MsgIcon::Critical);
        EXPECT_EQ(m.title, QStringLiteral("Vantorel"));
    }
    // The refusal comes before the editor is created, not after it has been shown.
    EXPECT_EQ(EditorIfLoaded(), nullptr);
    EXPECT_TRUE(w.isEnabled());
}

TEST_F(EditorTest, EveryDepthArrivesAsTwentyFourBitsWithItsSize)
{
    TrimAndRotate& w = LoadPhoto();
    struct Case {
        int bits, width, height;
    };
    for (const Case c : {Case{24, 64, 48}, {8, 50, 30}, {1, 33, 17}}) {
        w.LeadSource->SetBitmap(imaging::Picture(Depth(c.bits, c.width, c.height)));
        // The bitmap's handle is compared, not its pixels: after Cancel the workspace must still
        // hold the very same bitmap, not a reloaded copy.
        const long source = w.LeadSource->Bitmap();
        // Set in the callback and checked after it, so the test also fails if the callback never
        // ran.
        bool disabledDuringEdit = false;
        // The callback runs while the hand-in waits for the end of the edit, so it has to end the
        // edit itself, here with Cancel.
        EXPECT_TRUE(EditThroughButton([&](frmEditor& e) {
            disabledDuringEdit = !w.isEnabled();
            EXPECT_EQ(e.leadSrc->BitsPerPixel(), 24) << c.bits;
            EXPECT_EQ(e.LeadMain->BitsPerPixel(), 24) << c.bits;
            EXPECT_EQ(e.lblDocSize->text(), QStringLiteral("Размер: %1x%2 pix").arg(c.width).arg(c.height));
            EXPECT_TRUE(e.SubWindow()->isVisible());
            EXPECT_EQ(main->ActiveChild(), &e);
            EXPECT_EQ(main->ShownMenus(), QList<QMenu*>{e.mnuFile});
            e.btnCancel_Click();
        }));
        EXPECT_TRUE(disabledDuringEdit) << c.bits;
        EXPECT_EQ(w.LeadSource->Bitmap(), source) << "Cancel hands nothing back";
        EXPECT_TRUE(w.isEnabled());
    }
}

TEST_F(EditorTest, OkOnAnUntrimmedPhotoKeepsItsFrameAndHandsBackTwentyFourBits)
{
    TrimAndRotate& w = LoadPhoto();
    w.mnuViewFrameMem->setChecked(false);
    // The operator made the frame smaller and moved it before the edit.
    w.FrameWidth -= 600;
    w.FrameHeight -= 800;
    w.FrameLeft += 300;
    w.FrameTop += 150;
    // The frame on screen gets the same values as the fields, so that both agree before the
    // hand-in.
    w.AimFrame->SetFrame(w.FrameLeft, w.FrameTop, w.FrameWidth, w.FrameHeight);
    const QRect frameBefore(w.FrameLeft, w.FrameTop, w.FrameWidth, w.FrameHeight);
    EXPECT_TRUE(EditThroughButton([&](frmEditor& e) {
        PaintAll(e, qRgb(0, 200, 0));
        e.btnOK_Click();
    }));
    EXPECT_EQ(SourcePixel(w, 10, 10), qRgb(0, 200, 0));
    EXPECT_EQ(w.LeadSource->BitsPerPixel(), 24);
    // The photo was untrimmed when it went in, so OK must not trim it on the way back.
    EXPECT_TRUE(w.NotFramed);
    EXPECT_EQ(QRect(w.FrameLeft, w.FrameTop, w.FrameWidth, w.FrameHeight), frameBefore);
    EXPECT_FALSE(w.mnuViewFrameMem->isChecked());
    EXPECT_TRUE(w.isEnabled());
    // Ending an edit hides the editor and frees its pictures but does not destroy it, so it can
    // still be found here.
    frmEditor* e = EditorIfLoaded();
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->SubWindow()->isVisible());
    EXPECT_EQ(e->LeadMain->Bitmap(), 0) << "the pictures go once the edit is over";
}

TEST_F(EditorTest, OkOnATrimmedPhotoTrimsAgainWithTheSameShape)
{
    TrimAndRotate& w = LoadPhoto();
    // The double click trims the photo, which the assertion below confirms. Without it OK would
    // take the untrimmed path.
    w.LeadDispl_dblClick();
    ASSERT_FALSE(w.NotFramed);
    w.optShapeType(3)->setChecked(true);
    EXPECT_TRUE(EditThroughButton([&](frmEditor& e) {
        PaintAll(e, qRgb(0, 0, 180));
        e.btnOK_Click();
    }));
    EXPECT_EQ(SourcePixel(w, 0, 0), qRgb(0, 0, 180));
    EXPECT_FALSE(w.NotFramed);
    EXPECT_TRUE(w.optShapeType(3)->isChecked());
    EXPECT_TRUE(w.isEnabled());
    // The trimmed picture is read at its centre, away from the edges that a shape may change. Its
    // colour shows that the trim was made again from the edited photo and not kept from before.
    EXPECT_EQ(w.LeadTemp->Picture().Image().pixel(w.LeadTemp->Picture().Width() / 2, w.LeadTemp->Picture().Height() / 2),
              qRgb(0, 0, 180));
}

// A selection (or a transparent colour) belongs to the picture it was made on: the workspace
// gets the edited pixels only, and the next edit starts without a selection, so that a fill
// covers the whole picture.
TEST_F(EditorTest, NoSelectionLeavesAnEditOrReachesTheNextOne)
{
    TrimAndRotate& w = LoadPhoto(200, 100);
    EXPECT_TRUE(EditThroughButton([&](frmEditor& e) {
        e.SetToolValue(1);
        e.LeadMain->SetRectRegion(10, 10, 10, 10, 1);
        e.LeadMain->SetColorKey(0xFFFFFF, 6);
        e.btnOK_Click();
    }));
    EXPECT_FALSE(w.LeadSource->HasRegion());
    EXPECT_FALSE(w.LeadSource->Picture().TransparentColour().has_value());
    // Nor does a selection on the workspace's photo come in.
    w.LeadSource->SetRectRegion(30, 30, 5, 5, 1);
    EXPECT_TRUE(EditThroughButton([&](frmEditor& e) {
        EXPECT_FALSE(e.leadSrc->HasRegion());
        EXPECT_FALSE(e.LeadMain->HasRegion());
        EXPECT_FALSE(e.LeadMain->Picture().TransparentColour().has_value());
        e.PenColor = vt::Rgb(10, 200, 30);
        e.SetToolValue(11);
        // One click in the corner has to fill everything. A fill held to the 5x5 region would
        // leave 20,000 - 25 = 19,975 pixels of the 200x100 photo untouched.
        e.LeadMain_MouseDown(1, 0, 0, 0);
        e.LeadMain_MouseUp(1, 0, 0, 0);
        e.btnOK_Click();
    }));
    const QImage filled = w.LeadSource->Picture().Image();
    ASSERT_EQ(filled.size(), QSize(200, 100));
    // The wrong pixels are counted and checked once, so a failure gives one number instead of
    // thousands of messages.
    int unfilled = 0;
    for (int y = 0; y < filled.height(); ++y)
        for (int x = 0; x < filled.width(); ++x) unfilled += filled.pixel(x, y) != qRgb(10, 200, 30);
    EXPECT_EQ(unfilled, 0);
    EXPECT_FALSE(w.LeadSource->HasRegion());
}

TEST_F(EditorTest, CancelAndExitLeaveThePhoto)
{
    TrimAndRotate& w = LoadPhoto();
    const QRgb before = SourcePixel(w, 0, 0);
    // The second pass opens the editor again on the same photo, so it also shows that the first
    // ending left everything ready for another edit.
    for (void (frmEditor::*end)() : {&frmEditor::btnCancel_Click, &frmEditor::mnuFileExit_Click}) {
        EXPECT_TRUE(EditThroughButton([&](frmEditor& e) {
            // The picture is changed first, since handing back an unchanged one would go
            // unnoticed.
            PaintAll(e, qRgb(1, 2, 3));
            (e.*end)();
        }));
        EXPECT_EQ(SourcePixel(w, 0, 0), before);
        EXPECT_TRUE(w.isEnabled());
        EXPECT_FALSE(EditorIfLoaded()->SubWindow()->isVisible());
    }
}

TEST_F(EditorTest, ApplyInTheMenuHandsBack)
{
    TrimAndRotate& w = LoadPhoto();
    EXPECT_TRUE(EditThroughButton([&](frmEditor& e) {
        PaintAll(e, qRgb(9, 9, 9));
        // Triggering the action instead of calling a handler also checks that the menu entry is
        // connected.
        e.mnuFileApply->trigger();
    }));
    EXPECT_EQ(SourcePixel(w, 1, 1), qRgb(9, 9, 9));
}

TEST_F(EditorTest, AFailingHandInShowsTheFailureAndLeavesTheWorkspaceUsable)
{
    TrimAndRotate& w = LoadPhoto();
    frmEditor& e = LoadedEditor();
    // LoadImage is called directly here, so the test does what the button's handler would have
    // done: it links the workspace and disables it. The failing hand-in must enable it again.
    e.Workspace = &w;
    w.setEnabled(false);
    // A control without a picture is what makes the hand-in fail.
    imaging::LeadControl empty;
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Ошибка № 20002"));
    e.LoadImage(&empty);  // returns without waiting
    EXPECT_TRUE(w.isEnabled());
    EXPECT_TRUE(e.EditorClosed);
    EXPECT_FALSE(e.SubWindow()->isVisible());
    EXPECT_TRUE(e.LeadMain->isHidden());
}

TEST_F(EditorTest, OkWithoutAPictureHandsNothingBackAndEnablesTheWorkspace)
{
    TrimAndRotate& w = LoadPhoto();
    const long source = w.LeadSource->Bitmap();
    EXPECT_TRUE(EditThroughButton([&](frmEditor& e) {
        // With the editor's picture gone OK has nothing to give, and the workspace must keep its
        // own bitmap instead of taking an empty one.
        e.LeadMain->FreeBitmap();
        e.btnOK_Click();
    }));
    EXPECT_EQ(w.LeadSource->Bitmap(), source);
    EXPECT_TRUE(w.isEnabled());
}

TEST_F(EditorTest, AFailureDuringOkIsShownAndTheWorkspaceIsUsable)
{
    TrimAndRotate& w = LoadPhoto();
    EXPECT_TRUE(EditThroughButton([&](frmEditor& e) {
        // A picture the workspace cannot take: its loading fails and reports it.
        e.LeadMain->SetBitmap(imaging::Picture(QImage(1, 100000, QImage::Format_RGB32)));
        prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Ошибка №"));
        e.btnOK_Click();
    }));
    EXPECT_TRUE(w.isEnabled());
    // The failure comes in the middle of the hand-back, yet the edit must end as usual, with the
    // editor hidden and the workspace enabled.
    EXPECT_FALSE(EditorIfLoaded()->SubWindow()->isVisible());
}

TEST_F(EditorTest, DeactivationDuringTheEditKeepsTheEdit)
{
    TrimAndRotate& w = LoadPhoto();
    auto* other = new QWidget;
    main->AddChild(other)->show();
    EXPECT_TRUE(EditThroughButton([&](frmEditor& e) {
        PaintAll(e, qRgb(50, 60, 70));
        // Set after the hand-in has begun to wait, so it doesn't cut this edit short. It serves to
        // show that deactivation leaves it alone and that the end of the edit clears it.
        e.GuideMode = true;
        // Another child window becomes active, then the editor again.
        main->ActivateChild(other);
        EXPECT_NE(main->ActiveChild(), &e);
        e.Form_Deactivate();
        EXPECT_NE(e.LeadMain->Bitmap(), 0);
        EXPECT_TRUE(e.GuideMode);
        EXPECT_FALSE(e.EditorClosed);
        main->ActivateChild(&e);
        e.btnOK_Click();
    }));
    EXPECT_EQ(SourcePixel(w, 3, 3), qRgb(50, 60, 70));
    frmEditor* e = EditorIfLoaded();
    EXPECT_FALSE(e->GuideMode) << "cleared once the edit has ended";
    EXPECT_EQ(e->LeadMain->Bitmap(), 0);
}

TEST_F(EditorTest, GuideModeReturnsAtOnceWithTheEditorShown)
{
    TrimAndRotate& w = LoadPhoto();
    frmEditor& e = LoadedEditor();
    e.GuideMode = true;
    // The workspace stays disabled after the return, because the edit is still open. The OK below
    // then works as in a waiting edit, hands the picture back and clears the guide mode.
    w.BtnInEditor_Click();  // returns without anybody ending the edit
    EXPECT_TRUE(e.SubWindow()->isVisible());
    EXPECT_FALSE(w.isEnabled());
    PaintAll(e, qRgb(7, 8, 9));
    e.btnOK_Click();
    EXPECT_EQ(SourcePixel(w, 0, 0), qRgb(7, 8, 9));
    EXPECT_TRUE(w.isEnabled());
    EXPECT_FALSE(e.GuideMode);
}

TEST_F(EditorTest, TheHandInReturnsAfterAPostedOk)
{
    TrimAndRotate& w = LoadPhoto();
    frmEditor& e = LoadedEditor();
    e.Workspace = &w;
    // The timer can fire only when LoadImage runs the event loop, so the OK arrives during the
    // wait. If LoadImage waited without handling events, it would never return.
    QTimer::singleShot(0, &e, [&e] { e.btnOK_Click(); });
    e.LoadImage(w.LeadSource);
    EXPECT_TRUE(e.EditorClosed);
    EXPECT_TRUE(w.isEnabled());
}

TEST_F(EditorTest, WheelNotchesWalkTheZoomScale)
{
    LoadPhoto(800, 600);
    struct Case {
        int start;
        std::vector<int> deltas;
        int expected;
    };
    // Turning the wheel up, a positive delta, lowers the zoom and turning it down raises it: from
    // 100 one notch leads to 92 or 108. At the ends of the scale, 1 and 1600, a further notch
    // changes nothing.
    const std::vector<Case> cases = {
        {100, {-120}, 108}, {100, {120}, 92}, {1600, {-120}, 1600}, {1, {120}, 1},
        {100, {-60, -60}, 108},  // half notches add up
        {100, {-240}, 116},      // two notches at once: 100, 108, 116
        {100, {-60}, 100},       // half a notch does nothing yet
    };
    for (const Case& c : cases) {
        int shown = 0, applied = 0;
        EXPECT_TRUE(EditThroughButton([&](frmEditor& e) {
            // The panel is shown first, so that its hiding by the wheel can be seen.
            e.frParameter->show();
            e.txtZoom->setText(QString::number(c.start) + QLatin1Char('%'));
            e.ApplyZoom(c.start);
            for (int d : c.deltas) Wheel(e.LeadMain, d);
            // The wheel events were only posted, so the zoom changes here and not in the loop
            // above.
            QCoreApplication::processEvents();
            // The box holds text such as 108%, and the number in front of the sign is compared
            // with the zoom in use. The two must not drift apart.
            shown = int(vt::LeadingNumber(e.txtZoom->text().toStdString()));
            applied = e.LeadMain->Zoom();
            // The panel is checked only where a single event moves the zoom. The limits, the lone
            // half notch and the pair of half notches are left out.
            if (c.deltas.size() == 1 && c.expected != c.start) {
                EXPECT_TRUE(e.frParameter->isHidden());
            }
            EXPECT_TRUE(e.LeadMain->isVisible());
            e.btnCancel_Click();
        }));
        EXPECT_EQ(shown, c.expected) << c.start;
        EXPECT_EQ(applied, c.expected) << c.start;
    }
}

TEST_F(EditorTest, CtrlEndDestroysTheEditorWritesItsSettingsAndFreesTheWorkspace)
{
    TrimAndRotate& w = LoadPhoto();
    // A QPointer turns null when its object is destroyed, whereas a plain pointer would dangle and
    // could not be tested.
    QPointer<frmEditor> editor;
    EXPECT_TRUE(EditThroughButton([&](frmEditor& e) {
        editor = &e;
        QTest::keyClick(e.LeadMain, Qt::Key_End, Qt::ControlModifier);
    }));
    EXPECT_TRUE(w.GuideStopRequested);
    EXPECT_TRUE(w.isEnabled());
    EXPECT_EQ(EditorIfLoaded(), nullptr);
    // The editor is already unregistered, but its destruction is posted as a deferred deletion,
    // which is delivered here explicitly so that the check below can see it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(editor.isNull());
    // The fallback passed in, if the setting were missing, would not be the expected value, so
    // this shows that the closing really wrote it.
    EXPECT_EQ(settings::GetSetting(gAppName, QStringLiteral("GrTool"), QStringLiteral("left")), QStringLiteral("60"));
    EXPECT_EQ(settings::GetSetting(gAppName, QStringLiteral("Diam"), QStringLiteral("10")), QStringLiteral("20"));
    // The next hand-in makes a new editor.
    EXPECT_TRUE(EditThroughButton([&](frmEditor& e) { e.btnCancel_Click(); }));
}

TEST_F(EditorTest, WindowKeys)
{
    LoadPhoto();
    EXPECT_TRUE(EditThroughButton([&](frmEditor& e) {
        // Arrows send the focus to the picture; Down only without Shift, Ctrl or Alt.
        struct KeyCase {
            Qt::Key key;
            Qt::KeyboardModifiers mods;
            bool toPicture;
        };
        for (const KeyCase k : {KeyCase{Qt::Key_Left, Qt::ShiftModifier, true}, {Qt::Key_Up, Qt::NoModifier, true},
                                {Qt::Key_Right, Qt::ControlModifier, true}, {Qt::Key_Down, Qt::NoModifier, true},
                                {Qt::Key_Down, Qt::ShiftModifier, false}}) {
            e.Form_KeyDown(0, 0);
            // The focus is put on the zoom box before each case, otherwise the picture could still
            // hold it from the case before and a key that does nothing would seem to work.
            e.txtZoom->setFocus();
            e.Form_KeyDown(ui::KeyCodeOf(k.key), ui::ShiftBitsOf(k.mods));
            EXPECT_EQ(QApplication::focusWidget() == e.LeadMain, k.toPicture) << k.key;
        }
        // Ctrl+D removes the selection.
        e.LeadMain->SetRectRegion(1, 1, 5, 5, 1);
        // Sent to the zoom box and not to the picture, so the key has to work for the whole
        // window, wherever the focus is.
        QTest::keyClick(e.txtZoom, Qt::Key_D, Qt::ControlModifier);
        EXPECT_FALSE(e.LeadMain->HasRegion());
        // The region is made again, so that the variant with Shift has something it could wrongly
        // remove.
        e.LeadMain->SetRectRegion(1, 1, 5, 5, 1);
        QTest::keyClick(e.txtZoom, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(e.LeadMain->HasRegion());
        e.btnCancel_Click();
    }));
}

TEST_F(EditorTest, ClosingTheMainWindowDuringAnEditEndsItAsCancel)
{
    TrimAndRotate& w = LoadPhoto();
    const QRgb before = SourcePixel(w, 0, 0);
    EXPECT_TRUE(EditThroughButton([&](frmEditor& e) {
        PaintAll(e, qRgb(200, 0, 0));
        // Closing the editor's sub-window has to end the wait and drop the painted picture just as
        // Cancel does. The window is kept for the next hand-in.
        e.SubWindow()->close();
    }));
    EXPECT_EQ(SourcePixel(w, 0, 0), before);
    EXPECT_TRUE(w.isEnabled());
    EXPECT_NE(EditorIfLoaded(), nullptr) << "the window stays created";
}

TEST_F(EditorTest, ProgramEndDuringAnEditUnloadsTheEditor)
{
    TrimAndRotate& w = LoadPhoto();
    EXPECT_TRUE(EditThroughButton([&](frmEditor&) {
        prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Завершить работу?"));
        bool cancel = false;
        // The workspace is unloaded from inside the edit's wait. The editor has to go too, and the
        // hand-in has to return instead of waiting for an edit that can no longer end.
        w.Form_Unload(cancel);
    }));
    EXPECT_EQ(EditorIfLoaded(), nullptr);
    // Once exactly: the unloading during the wait and the return from it must not both end the
    // program.
    EXPECT_EQ(programEnded, 1);
    EXPECT_NE(settings::GetSetting(gAppName, QStringLiteral("PanWinX"), QStringLiteral("chkPanWin")), QString());
}
