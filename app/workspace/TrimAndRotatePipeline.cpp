// The workspace's display and output pipelines, its adjustment-profile list, and the
// framing handlers of the photo display: dragging and resizing the aiming frame, the trim
// and its undoing.

#include "workspace/TrimAndRotate.h"

#include "correction/AdjustmentProfiles.h"
#include "correction/ImageAdjustment.h"
#include "workspace/DisplayPipeline.h"
#include "workspace/FrameDrag.h"
#include "workspace/FrameShapes.h"

#include "imaging/Transform.h"

#include "core/NumberedError.h"
#include "ui/Events.h"
#include "ui/Units.h"

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>

using vt::workspace::FrameRect;
using vt::workspace::Nearest;

namespace {

// The frame in pixels of the displayed picture (which fills the display exactly).
QRectF FramePixels(const TrimAndRotate& w)
{
    // Frame positions are kept in twips relative to the display's top left corner, and the
    // division gives picture pixels. With 15 twips per pixel, a FrameLeft of 1500 becomes 100. The
    // result is not rounded.
    const double tx = ui::TwipsPerPixelX(), ty = ui::TwipsPerPixelY();
    return QRectF(w.FrameLeft / tx, w.FrameTop / ty, w.FrameWidth / tx, w.FrameHeight / ty);
}

// Gives a pointer into gPhotoFormats, not a copy, or null when FormatIndex is outside the list.
// Callers must test for null: DrawFrame then keeps the previous aim factors, and a resizing drag
// stops.
const PhotoFormatRecord* SelectedFormat(const TrimAndRotate& w)
{
    if (w.FormatIndex < 0 || std::size_t(w.FormatIndex) >= gPhotoFormats.size()) return nullptr;
    return &gPhotoFormats[std::size_t(w.FormatIndex)];
}

// One button as a code, for press and release. Other buttons give 0, which the press and release
// handlers ignore.
int MouseButtonOf(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

// The held buttons as a sum, for mouse moves: left and right together give 3. LeadDispl_MouseMove
// compares with exactly 1, so it drags only while the left button alone is held.
int ButtonsOf(Qt::MouseButtons b)
{
    return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0);
}

// Modifier keys as a sum in the same way, so Shift with Ctrl gives 3.
int ShiftOf(Qt::KeyboardModifiers m)
{
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

// Delivers the display's mouse events to the window's handlers, positions in twips.
class DisplayMouse : public QObject {
public:
    // The window becomes the QObject parent and deletes the filter with itself, so w_ needs no
    // release here.
    explicit DisplayMouse(TrimAndRotate* w) : QObject(w), w_(w) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
        // Qt sends a double click as press, release, double click, release. The second press
        // therefore never reaches LeadDispl_MouseDown, and after a successful trim the last
        // release finds SelRectExist false and does nothing.
        case QEvent::MouseButtonDblClick: {
            auto* m = static_cast<QMouseEvent*>(e);
            const double x = ui::TwipsX(m->position().x()), y = ui::TwipsY(m->position().y());
            const int shift = ShiftOf(m->modifiers());
            // The handlers run inside ShowErrors because an exception must not travel out through
            // Qt's event delivery.
            ShowErrors([&] {
                if (e->type() == QEvent::MouseButtonPress) w_->LeadDispl_MouseDown(MouseButtonOf(m->button()), shift, x, y);
                else if (e->type() == QEvent::MouseMove) w_->LeadDispl_MouseMove(ButtonsOf(m->buttons()), shift, x, y);
                else if (e->type() == QEvent::MouseButtonRelease) w_->LeadDispl_MouseUp(MouseButtonOf(m->button()), shift, x, y);
                else if (m->button() == Qt::LeftButton) w_->LeadDispl_dblClick();
            });
            // The event counts as handled, so the display's own mouse processing does not see it.
            return true;
        }
        default:
            return QObject::eventFilter(watched, e);
        }
    }

private:
    TrimAndRotate* w_;
};

// Runs a handler when the watched control loses the focus.
class FocusOut : public QObject {
public:
    FocusOut(QObject* owner, std::function<void()> handler) : QObject(owner), handler_(std::move(handler)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // The handler runs before the control processes the event. The event is still passed on,
        // since a control that missed its focus loss would go on looking focused.
        if (e->type() == QEvent::FocusOut) handler_();
        return QObject::eventFilter(watched, e);
    }

private:
    std::function<void()> handler_;
};

// Draws the aiming frame over the photo display at a frame position (twips).
void DrawFrame(TrimAndRotate& w, const FrameRect& f)
{
    if (!w.AimFrame) return;
    // The format's values are passed on as fractions of its Height, so they fit a frame of any
    // size: 10 with a Height of 40 gives 0.25. A Height of 0 cannot be divided by and leaves the
    // earlier factors in place.
    if (const PhotoFormatRecord* format = SelectedFormat(w); format && format->Height > 0)
        w.AimFrame->AimFactors(format->A / format->Height, format->B / format->Height, format->C / format->Height);
    // The simple frame is the display's own; the frame with sight is AimFrame.
    if (gAimingFrameType.trimmed() == QLatin1String("0"))
        w.LeadDispl->SetFrameRect(double(f.Left), double(f.Top), double(f.Width), double(f.Height));
    else
        w.AimFrame->SetFrame(std::int32_t(f.Left), std::int32_t(f.Top), std::int32_t(f.Width), std::int32_t(f.Height));
}

// Places the photo display centred in its area with the picture's proportions and returns
// the picture resampled to the display's size.
imaging::Picture FitToDisplayArea(TrimAndRotate& w, imaging::Picture pic)
{
    const double areaW = ws::Width(w.shpDisplArea), areaH = ws::Height(w.shpDisplArea);
    const double aspect = double(pic.Width()) / pic.Height();
    // The full area width is tried first, and the height takes over if the result is too tall. For
    // an area of 6000 by 4500 and a picture of 2000 by 3000, the first try gives a height of 9000,
    // so the display becomes 3000 by 4500 and starts 1500 from the area's left edge.
    double width = areaW, height = areaW / aspect;
    if (height > areaH) {
        height = areaH;
        width = areaH * aspect;
    }
    w.LeadDispl->SetLeft(double(Nearest(ws::Left(w.shpDisplArea) + (areaW - width) / 2)));
    w.LeadDispl->SetTop(double(Nearest(ws::Top(w.shpDisplArea) + (areaH - height) / 2)));
    w.LeadDispl->SetWidth(double(Nearest(width)));
    w.LeadDispl->SetHeight(double(Nearest(height)));
    // The size goes from twips to pixels here. A very narrow picture could round to 0 pixels, so
    // each side is kept at 1 or more.
    imaging::ResizeBitmap(pic, std::max(1, ui::PixelsX(width)), std::max(1, ui::PixelsY(height)),
                          imaging::kResizeResample);
    return pic;
}

}  // namespace

// Meant to run once per window: a second call would connect every handler again and install
// further event filters, so that one click would act twice.
void TrimAndRotate::ConnectPipelineHandlers()
{
    // This signal also comes when code changes the selection, not only the user.
    // AdjustNameList_Click therefore checks WorkspaceBusy and FormatChanging before it redraws.
    connect(AdjustNameList, &QComboBox::currentIndexChanged, this, [this] { AdjustNameList_Click(); });
    AdjustNameList->installEventFilter(new FocusOut(this, [this] { AdjustNameList_LostFocus(); }));
    connect(btnCut, &QPushButton::clicked, this, [this] { btnCut_Click(); });
    connect(btnUndoFraming, &QPushButton::clicked, this, [this] { mnuUndoFraming_Click(); });
    // Without tracking, Qt reports moves only while a button is held, and the cursor shape,
    // DragMovesFrame and the ruler marks all depend on moves with no button down.
    LeadDispl->setMouseTracking(true);
    LeadDispl->installEventFilter(new DisplayMouse(this));
}

// ---- Display and output pipelines ----

void TrimAndRotate::ShowAdjustedCorrectedShapedImage(imaging::LeadControl* leadInput, imaging::LeadControl* leadOutput,
                                                     std::int16_t rotateAngle, std::int16_t frameType)
{
    // An empty input leaves the output as it is, neither hidden nor cleared.
    if (!(leadInput->Bitmap() != 0)) return;
    leadOutput->hide();
    vt::workspace::DisplayParams p;
    p.colourMode = gColorMode;
    p.frameShape = frameType;
    p.makeShapeFrame = vt::workspace::MakeShapeFrame;
    p.rotateAngle = rotateAngle;
    // The shading belongs to the photo display only.
    p.untrimmed = SelRectExist && leadOutput == LeadDispl;
    p.shadeOutside = ShadeOutside;
    p.frame = FramePixels(*this);
    const vt::workspace::DisplayPictures shown =
        vt::workspace::RenderDisplay(leadInput->Picture(), p, gImageAdj, gImageAdjForce, gDisplayAdj, gDisplayAdjForce);
    leadOutput->SetBitmap(shown.shown);
    // The picture without shading is kept beside the shown one, so that LeadDispl_MouseUp can
    // shade around a moved frame without rendering the photo again.
    LeadDisplTemp->SetBitmap(shown.unshaded);
    leadOutput->update();
    leadOutput->show();
}

// Renders the output from the source photo instead of the display-sized copy, with tilt, frame and
// shape applied in one go. The display adjustments are not passed in, so they affect the screen
// only. The destination is set last and keeps its old picture if rendering throws.
void TrimAndRotate::ApplyAllSettings2Image(imaging::LeadControl* srcLead, imaging::LeadControl* dstLead)
{
    vt::workspace::RequireSomethingToRender((srcLead->Bitmap() != 0), PhQtySlider->value());
    vt::workspace::OutputParams p;
    p.colourMode = gColorMode;
    p.frameShape = gShapeType;
    p.makeShapeFrame = vt::workspace::MakeShapeFrame;
    p.tiltDegrees = RotateSlider->value();
    // SelRectExist is true while the aiming frame is still on the photo, so its absence means that
    // the trim has been made.
    p.trimmed = !SelRectExist;
    p.frame = FramePixels(*this);
    // The frame is measured in display pixels; TrimScale, set by the trim, relates it to the
    // source photo.
    p.trimScale = TrimScale;
    dstLead->SetBitmap(vt::workspace::RenderOutput(srcLead->Picture(), p, gImageAdj, gImageAdjForce));
}

// ---- Adjustment-profile list ----

void TrimAndRotate::AdjustNameList_Click()
{
    ShowErrors([&] {
        // The profile becomes current even when the redraw below is skipped, so whichever code set
        // the busy flag finds the right adjustments when it draws.
        vt::correction::MakeChosenProfileCurrent(AdjustNameList->currentText());
        if (WorkspaceBusy || FormatChanging) return;
        // The shape is applied only to a trimmed photo; while NotFramed is set the photo is shown
        // whole, with frame type 0.
        ShowAdjustedCorrectedShapedImage(LeadTemp, LeadDispl, 0, NotFramed ? 0 : gShapeType);
        DisplayWithZoom(PreviewZoom, CurrentSheet, true);
    });
    // Rendering hides the display first, so a failure halfway would leave it hidden without this
    // line.
    if ((LeadDispl->Bitmap() != 0)) LeadDispl->show();
}

void TrimAndRotate::AdjustNameList_LostFocus()
{
    ShowErrors([&] { vt::correction::ProfileListLostFocus(*AdjustNameList, [this] { AdjustNameList_Click(); }); });
}

// ---- Dragging the aiming frame ----

void TrimAndRotate::LeadDispl_MouseDown(int button, int, double x, double y)
{
    if (button == 1) {
        DragStartX = Nearest(x);
        DragStartY = Nearest(y);
        // The drawn frame starts equal to the stored one, so a click without movement stores the
        // same frame again on release.
        DrawnFrame = FrameRect{FrameLeft, FrameTop, FrameWidth, FrameHeight};
    } else if (button == 2) {
        // Right clicks pin marks 2 and 1 in turn: a counter of 0 goes to 2, then 1, then 2 again.
        // Each pinned mark takes its position from mark 0, which follows the mouse.
        MarkPinCounter = MarkPinCounter != 2 ? 2 : 1;
        const int k = MarkPinCounter;
        if (lnDisplRulVMark.Exists(k) && lnDisplRulVMark.Exists(0)) {
            ws::LineControl* v = lnDisplRulVMark(k);
            const long y0 = lnDisplRulVMark(0)->Y1();
            v->SetEnds(v->X1(), y0, v->X2(), y0);
            v->show();
        }
        if (lnDisplRulHMark.Exists(k) && lnDisplRulHMark.Exists(0)) {
            ws::LineControl* h = lnDisplRulHMark(k);
            const long x0 = lnDisplRulHMark(0)->X1();
            h->SetEnds(x0, h->Y1(), x0, h->Y2());
            h->show();
        }
    }
}

void TrimAndRotate::LeadDispl_MouseMove(int button, int, double x, double y)
{
    const auto followMarks = [&] {
        if (!RulersVisible) return;
        if (lnDisplRulVMark.Exists(0)) {
            ws::LineControl* v = lnDisplRulVMark(0);
            // The mouse position is relative to the display, while the marks lie in the
            // coordinates that hold the display, so its Top is added. A mouse at 300 on a display
            // at 1200 puts the mark at 1500.
            const long at = long(LeadDispl->Top()) + Nearest(y);
            v->SetEnds(v->X1(), at, v->X2(), at);
        }
        if (lnDisplRulHMark.Exists(0)) {
            ws::LineControl* h = lnDisplRulHMark(0);
            const long at = long(LeadDispl->Left()) + Nearest(x);
            h->SetEnds(at, h->Y1(), at, h->Y2());
        }
    };
    if (!SelRectExist) {
        if (RulersVisible) LeadDispl->unsetCursor();
        followMarks();
        return;
    }
    // The drag is worked out from the stored frame, which does not change until release. Each move
    // thus applies the whole distance since the press, and rounding errors do not add up.
    const FrameRect start{FrameLeft, FrameTop, FrameWidth, FrameHeight};
    const double displayW = LeadDispl->Width(), displayH = LeadDispl->Height();
    if (button == 1) {
        const long dx = Nearest(x - DragStartX), dy = Nearest(y - DragStartY);
        // DragMovesFrame was decided by the last move without a button and stays fixed during the
        // drag, even when the mouse crosses the frame's edge.
        if (!DragMovesFrame) {
            const PhotoFormatRecord* format = SelectedFormat(*this);
            if (!format) return;
            if (const auto r = vt::workspace::ResizedFrame(start, DragStartX, dx, *format, displayW, displayH))
                DrawnFrame = *r;  // a refused size leaves the frame as last drawn
        } else {
            DrawnFrame = vt::workspace::MovedFrame(start, dx, dy, displayW, displayH);
        }
        DrawFrame(*this, DrawnFrame);
    } else if (button == 0) {
        DragMovesFrame = vt::workspace::InsideFrame(start, x, y);
        LeadDispl->setCursor(DragMovesFrame ? Qt::SizeAllCursor : Qt::SizeHorCursor);
        followMarks();
    }
}

void TrimAndRotate::LeadDispl_MouseUp(int button, int, double, double)
{
    if (button != 1 || !SelRectExist) return;
    // Only here does the drag become the stored frame that trimming and output use.
    FrameLeft = DrawnFrame.Left;
    FrameTop = DrawnFrame.Top;
    FrameWidth = DrawnFrame.Width;
    FrameHeight = DrawnFrame.Height;
    if (ShadeOutside && (LeadDisplTemp->Bitmap() != 0)) {
        // Shading starts from the unshaded copy; starting from the displayed picture would leave
        // the shade of the old frame position in it.
        imaging::Picture shaded = LeadDisplTemp->Picture();
        vt::workspace::ShadeOutsideFrame(shaded, FramePixels(*this));
        LeadDispl->SetBitmap(shaded);
    }
    RedrawRulers(false);
}

// ---- Trimming ----

void TrimAndRotate::LeadDispl_dblClick()
{
    // A photo that is already trimmed has no frame to cut by, so a further double click does
    // nothing.
    if (!SelRectExist) return;
    ShowErrorsThen(
        [&] {
            ui::SetMousePointer(ui::Pointer::Hourglass);
            LeadDispl->hide();
            // The cut is made from the source photo. It must come before FitToDisplayArea resizes
            // the display, because the frame and the width passed here belong to the untrimmed
            // view.
            const vt::workspace::TrimmedPhoto trimmed = vt::workspace::TrimToFrame(
                LeadSource->Picture(), RotateSlider->value(), FramePixels(*this), LeadDispl->Picture().Width());
            // Must be set before CurrentCutKey, which includes TrimScale; a key built on the old
            // scale would not match later and the cut would be made again.
            TrimScale = trimmed.trimScale;
            KeptCut = TrimmedCut{trimmed.picture, CurrentCutKey()};
            // The work copy becomes the trimmed picture fitted to the display area.
            const imaging::Picture work = FitToDisplayArea(*this, trimmed.picture);
            LeadTemp->SetBitmap(work);
            AimFrame->Visible(false);
            LeadDispl->SetFrameVisible(false);
            // Cleared before the rendering below, which would otherwise treat the photo as
            // untrimmed and could shade around a frame that no longer applies.
            SelRectExist = false;
            DragMovesFrame = false;
            NotFramed = false;
            ShowAdjustedCorrectedShapedImage(LeadTemp, LeadDispl, 0, gShapeType);
            // ApplyAllSettings2Image and CurrentCutKey go on reading the tilt from the slider, so
            // it must stay where it was when the cut was made.
            RotateSlider->setEnabled(false);
            btnAccum->setEnabled(true);
            BlockSentToBatch = false;
            BlockPrinted = false;
            btnCut->setEnabled(false);
            btnFixRotate->setEnabled(false);
            btnUndoFraming->setEnabled(true);
            mnuUndoFraming->setEnabled(true);
            mnuImageRotate->menuAction()->setEnabled(false);
            ShowPrintPreview(false);
            RedrawRulers(false);
            // Marks 1 and 2 were pinned on the untrimmed view and would point at the wrong places
            // now. Mark 0 still follows the mouse.
            for (int k : {1, 2}) {
                if (lnDisplRulHMark.Exists(k)) lnDisplRulHMark(k)->hide();
                if (lnDisplRulVMark.Exists(k)) lnDisplRulVMark(k)->hide();
            }
        },
        [&] {
            ui::SetMousePointer(ui::Pointer::Default);
            LeadDispl->unsetCursor();
        });
}

void TrimAndRotate::RefitPhoto()
{
    if (LeadSource->Bitmap() == 0 || LeadDispl->Bitmap() == 0) return;
    ShowErrors([&] {
        LeadDispl->hide();
        if (SelRectExist) {
            // The untrimmed photo as Image_Transfer fits it; the frame is scaled with the photo.
            const double oldWidth = LeadDispl->InnerWidth(), oldHeight = LeadDispl->InnerHeight();
            FitTiltedSource();
            // The old size was read before the refit, so these factors are new over old. A display
            // growing from 4000 to 6000 gives 1.5, and a FrameLeft of 1000 becomes 1500.
            const double kx = LeadDispl->InnerWidth() / oldWidth, ky = LeadDispl->InnerHeight() / oldHeight;
            FrameWidth = Nearest(FrameWidth * kx);
            FrameHeight = Nearest(FrameHeight * ky);
            // Position and size are rounded separately and could together pass the display's edge
            // by a twip, so the position is limited. The inner max keeps the upper limit from
            // going below 0, which std::clamp requires.
            FrameLeft = std::clamp(Nearest(FrameLeft * kx), 0L, std::max(0L, Nearest(LeadDispl->Width()) - FrameWidth));
            FrameTop = std::clamp(Nearest(FrameTop * ky), 0L, std::max(0L, Nearest(LeadDispl->Height()) - FrameHeight));
            DrawnFrame = FrameRect{FrameLeft, FrameTop, FrameWidth, FrameHeight};
            AimFrame->SetFrame(FrameLeft, FrameTop, FrameWidth, FrameHeight);
            LeadDispl->SetFrameRect(FrameLeft, FrameTop, FrameWidth, FrameHeight);
            ShowAdjustedCorrectedShapedImage(LeadTemp, LeadDispl, 0, 0);
        } else {
            // The full-resolution cut of the trim fitted again; the frame and the trim scale
            // stay, so that the printed photo does not change. A cut kept from another source,
            // tilt or frame is made again from the source, as the trim makes it.
            const CutKey key = CurrentCutKey();
            // Repeated refits reuse the kept cut while its key matches, which saves tilting and
            // cutting the source photo each time.
            if (KeptCut.picture.IsEmpty() || !(KeptCut.key == key))
                KeptCut = TrimmedCut{vt::workspace::TiltAndTrim(LeadSource->Picture(), key.tilt, key.rect), key};
            LeadTemp->SetBitmap(FitToDisplayArea(*this, KeptCut.picture));
            ShowAdjustedCorrectedShapedImage(LeadTemp, LeadDispl, 0, gShapeType);
        }
        LeadDispl->show();
        RedrawRulers(true);
    });
    // Brings the display back if the steps above failed after hiding it.
    if (LeadDispl->Bitmap() != 0) LeadDispl->show();
}

// Identifies a cut by what it depends on: the source image through Qt's cacheKey, which changes
// when the image is altered, the tilt, and the frame scaled by TrimScale.
TrimAndRotate::CutKey TrimAndRotate::CurrentCutKey() const
{
    return CutKey{LeadSource->Picture().Image().cacheKey(), RotateSlider->value(),
                  vt::workspace::ScaledFrame(FramePixels(*this), TrimScale)};
}

void TrimAndRotate::btnCut_Click()
{
    LeadDispl_dblClick();
}

void TrimAndRotate::mnuUndoFraming_Click()
{
    ShowErrorsThen(
        [&] {
            ui::SetMousePointer(ui::Pointer::Hourglass);
            EnableImageTools();
            // The untrimmed source again, tilted as the slider stands, with the frame where it
            // was. The photo stays the same block: it is shown again, not loaded again.
            Image_Transfer();
            // Back to single mode through the switch, which brings back that mode's sheet.
            WorkspaceBusy = true;
            chkMultiPrint->setChecked(false);
            WorkspaceBusy = false;
            // Qt signals only a real change of the box, so BatchMode is cleared here also for the
            // case where the box was already unchecked.
            BatchMode = false;
            ShowPrintPreview(false);
        },
        [] { ui::SetMousePointer(ui::Pointer::Default); });
}
