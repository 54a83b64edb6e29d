// The workspace's framing tools: quarter turns and the proportion change of the untrimmed
// source, the options of the aiming frame (type, shading, keeping the last frame, colour),
// the two display rulers, and the choice of a frame shape.

#include "workspace/TrimAndRotate.h"

#include "workspace/DisplayPipeline.h"
#include "workspace/FrameShapes.h"
#include "workspace/FrameTools.h"

#include "imaging/Transform.h"

#include "core/NumberedError.h"
#include "core/Numbers.h"
#include "ui/Events.h"
#include "ui/Prompter.h"
#include "ui/Units.h"

#include <QMouseEvent>

namespace {

// All 24 colour bits are set, 255 in each channel, so the value means white in either channel
// order.
constexpr imaging::Colour kWhite = 16777215;

// Runs the handler of the shape option under the mouse when a button is released on it.
class ShapeOptionMouse : public QObject {
public:
    // The window is the filter's QObject parent, so Qt deletes the filter along with it and w_
    // stays valid for the filter's whole life.
    ShapeOptionMouse(TrimAndRotate* w, std::int16_t index) : QObject(w), w_(w), index_(index) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonRelease) {
            auto* m = static_cast<QMouseEvent*>(e);
            // Buttons are numbered 1 for left, 2 for right and 0 for the rest;
            // optShapeType_MouseUp acts on 2.
            const int button = m->button() == Qt::LeftButton ? 1 : m->button() == Qt::RightButton ? 2 : 0;
            ShowErrors([&] {
                w_->optShapeType_MouseUp(index_, button, 0, ui::TwipsX(m->position().x()), ui::TwipsY(m->position().y()));
            });
        }
        // The base class returns false, so the radio button still gets the release and can check
        // itself.
        return QObject::eventFilter(watched, e);
    }

private:
    TrimAndRotate* w_;
    std::int16_t index_;
};

// Gives a pointer into gPhotoFormats, or null when FormatIndex is negative or past the end. The
// pointer holds only while the table is unchanged, so fetch it anew for each use, as RedrawRulers
// does.
const PhotoFormatRecord* ChosenFormat(const TrimAndRotate& w)
{
    if (w.FormatIndex < 0 || std::size_t(w.FormatIndex) >= gPhotoFormats.size()) return nullptr;
    return &gPhotoFormats[std::size_t(w.FormatIndex)];
}

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
long Whole(double v) { return long(vt::RoundHalfEven(v)); }

void HidePinnedMarks(TrimAndRotate& w)
{
    for (int k : {1, 2}) {
        if (w.lnDisplRulHMark.Exists(k)) w.lnDisplRulHMark(k)->hide();
        if (w.lnDisplRulVMark.Exists(k)) w.lnDisplRulVMark(k)->hide();
    }
}

// A new label of a ruler, styled and sized like its label 0.
QLabel* LoadLabel(ws::ControlArray<QLabel>& labels, int index, QWidget* strip)
{
    if (labels.Exists(index)) return labels(index);
    auto* label = labels.Load(index, new QLabel(strip));
    if (QLabel* first = labels(0)) {
        label->setFont(first->font());
        label->setAlignment(first->alignment());
        // The whole rectangle is copied because DrawRuler later moves a label only along the
        // ruler; its offset across the ruler comes from label 0.
        ws::Place(label, ws::Left(first), ws::Top(first), ws::Width(first), ws::Height(first));
    }
    return label;
}

ws::LineControl* LoadTick(ws::ControlArray<ws::LineControl>& ticks, int index, QWidget* strip)
{
    if (ticks.Exists(index)) return ticks(index);
    return ticks.Load(index, new ws::LineControl(strip, {}));
}

// Sets both colour and width each time, since a reused tick may have been red in the last drawing
// and be black in this one.
void StyleTick(ws::LineControl* tick, const vt::workspace::RulerTick& t)
{
    tick->SetBorderColor(t.red ? QColor(255, 0, 0) : QColor(0, 0, 0));
    tick->SetBorderWidth(t.red ? 2 : 1);
    tick->show();
}

// Unloads the elements above `lastUsed` up to `upTo`.
template <class T>
void UnloadAbove(ws::ControlArray<T>& controls, int lastUsed, int upTo)
{
    // Goes from the highest index down, and does nothing when `upTo` is not above `lastUsed`. With
    // 4 and 7 it unloads 7, 6 and 5.
    for (int i = upTo; i > lastUsed; --i) controls.Unload(i);
}

// One display ruler: its strip, tick lines and number labels. The horizontal ruler's ticks
// are vertical lines with their numbers beside them; the vertical ruler's ticks are
// horizontal lines with their numbers written downwards, one digit per label.
struct Ruler {
    QFrame* strip;
    // The arrays are references, so loading and unloading in DrawRuler changes the window's own
    // controls.
    ws::ControlArray<ws::LineControl>& ticks;
    ws::ControlArray<QLabel>& labels;
    bool horizontal;
};

// Redraws by reusing the controls of the last drawing: missing ticks and labels are loaded,
// existing ones are moved and restyled, and the surplus is unloaded at the end. `start` and
// `length` are screen positions in twips, and `sizeMM` is the size that the length stands for.
void DrawRuler(const Ruler& r, bool shown, long start, long length, float sizeMM)
{
    r.strip->hide();
    const std::vector<vt::workspace::RulerTick> ticks = vt::workspace::RulerTicks(start, length, sizeMM);
    // Read before the loop, because loading controls raises the upper bounds, and the clean-up
    // below needs to know how far the last drawing reached.
    const int ticksBefore = r.ticks.UBound(), labelsBefore = r.labels.UBound();
    const long pixel = Whole(r.horizontal ? ui::TwipsPerPixelX() : ui::TwipsPerPixelY());
    // A label's position along the ruler.
    auto placeAt = [&](QLabel* l, long at) { r.horizontal ? ws::SetLeft(l, at) : ws::SetTop(l, at); };
    // The number of the last label in use. Label 0 belongs to the first tick, so the numbered
    // ticks take labels from 1 up.
    int label = 0;
    for (int i = 0; i < int(ticks.size()); ++i) {
        const vt::workspace::RulerTick& t = ticks[std::size_t(i)];
        ws::LineControl* tick = LoadTick(r.ticks, i, r.strip);
        // Each tick runs from its own `end` to the ruler's depth; for the vertical ruler the two
        // coordinates simply swap places.
        if (r.horizontal) tick->SetEnds(t.at, t.end, t.at, vt::workspace::kRulerDepth);
        else tick->SetEnds(t.end, t.at, vt::workspace::kRulerDepth, t.at);
        StyleTick(tick, t);
        // The first tick only moves label 0, one pixel past the line; the text of that label is
        // left as it is.
        if (i == 0) {
            if (QLabel* zero = r.labels(0)) placeAt(zero, t.at + pixel);
            continue;
        }
        // A negative label marks a tick without a number.
        if (t.label < 0) continue;
        const QString number = QString::number(t.label);
        long at = t.at + pixel;
        // Splitting at an empty separator gives single characters plus an empty part at either
        // end, which SkipEmptyParts drops. So 120 becomes 1, 2 and 0 on the vertical ruler and
        // stays one label on the horizontal one.
        for (const QString& part : r.horizontal ? QStringList{number} : number.split(QString(), Qt::SkipEmptyParts)) {
            QLabel* l = LoadLabel(r.labels, ++label, r.strip);
            l->setText(part);
            placeAt(l, at);
            l->show();
            // Puts the next digit below this one. The horizontal ruler has a single part, so the
            // step has no effect there.
            at += ws::Height(l);
        }
    }
    if (shown) r.strip->show();
    // If the last drawing used labels up to 9 and this one stopped at 6, labels 9, 8 and 7 go.
    UnloadAbove(r.labels, label, labelsBefore);
    UnloadAbove(r.ticks, int(ticks.size()) - 1, ticksBefore);
}

}  // namespace

void TrimAndRotate::ConnectFrameToolHandlers()
{
    connect(btnFixRotate, &QPushButton::clicked, this, [this] { btnFixRotate_Click(); });
    optShapeType.ForEach([this](int i, QRadioButton* option) {
        const auto index = std::int16_t(i);
        // When the choice moves, toggled fires for the option that loses the mark as well as for
        // the one that gains it; testing `on` runs the handler once per change.
        connect(option, &QRadioButton::toggled, this, [this, index](bool on) {
            if (on) optShapeType_Click(index);
        });
        // A right click does not toggle a radio button, so the filter is what brings it to
        // optShapeType_MouseUp.
        option->installEventFilter(new ShapeOptionMouse(this, index));
    });
}

// ---- Quarter turns and proportion change ----

void TrimAndRotate::mnuImageRotate90_Click()
{
    // The turn is added to gFixRotate only if the source really turned. GetPhoto receives that
    // value for later photos, and SaveWorkspaceSettings stores it.
    if (RotateImageBy90(1)) gFixRotate = vt::workspace::AddQuarterTurns(gFixRotate, 1);
}

void TrimAndRotate::mnuImageRotate180_Click()
{
    if (RotateImageBy90(2)) gFixRotate = vt::workspace::AddQuarterTurns(gFixRotate, 2);
}

void TrimAndRotate::mnuImageRotate270_Click()
{
    if (RotateImageBy90(3)) gFixRotate = vt::workspace::AddQuarterTurns(gFixRotate, 3);
}

void TrimAndRotate::btnFixRotate_Click()
{
    mnuImageRotate90_Click();
}

// Returns whether the source was turned, not whether everything succeeded: a failure in the
// transfer or the preview still gives true, because the source has already changed by then.
bool TrimAndRotate::RotateImageBy90(std::int16_t n)
{
    bool turned = false;
    ShowErrorsThen(
        [&] {
            ui::SetMousePointer(ui::Pointer::Hourglass);
            // The angle is in hundredths of a degree: n = 1 gives 9000, or 90 degrees, and n = 3
            // gives 27000, or 270.
            LeadSource->RotateBitmap(n * 9000, imaging::kRotateResize, kWhite);
            // From here on the source is turned: later photos get the same turn.
            turned = true;
            Image_Transfer();
            ShowPrintPreview(false);
        },
        [] { ui::SetMousePointer(ui::Pointer::Default); });
    return turned;
}

void TrimAndRotate::mnuImageProportionBtn_Click()
{
    ShowErrorsThen(
        [&] {
            ui::SetMousePointer(ui::Pointer::Hourglass);
            LeadDispl->hide();
            imaging::Picture picture = LeadSource->Picture();
            // Works on the picture taken from LeadSource, which has to be put back with SetBitmap
            // before Image_Transfer carries it on.
            vt::workspace::MakePixelsSquare(picture, PixelAspect);
            LeadSource->SetBitmap(picture);
            Image_Transfer();
            // Reached only when the steps above succeeded, and it keeps the same source from being
            // stretched a second time.
            mnuImageProportionBtn->setEnabled(false);
        },
        [&] {
            ui::SetMousePointer(ui::Pointer::Default);
            // The display was hidden at the start, so it has to come back here, but only if it
            // holds a picture.
            if (LeadDispl->Bitmap() != 0) LeadDispl->show();
        });
}

// ---- Aiming-frame options ----

void TrimAndRotate::mnuViewFrameMem_Click()
{
    // CreateMenus undoes Qt's own toggle of a chosen item, so the handler flips the mark itself.
    // The mark is the only record of this option, and SaveWorkspaceSettings reads it from there.
    mnuViewFrameMem->setChecked(!mnuViewFrameMem->isChecked());
}

void TrimAndRotate::mnuViewFrameOval_Click()
{
    ShowErrors([&] {
        // Type 1 is drawn by AimFrame and type 0 by the display control's own frame. Each handler
        // hides the other frame, so the two never show together.
        gAimingFrameType = QStringLiteral("1");
        mnuViewFrameSimple->setChecked(false);
        mnuViewFrameOval->setChecked(true);
        mnuViewFrameOvalColor->setEnabled(true);
        LeadDispl->SetFrameVisible(false);
        // Without a selection only the option changes, and no frame appears.
        if (SelRectExist) {
            AimFrame->SetFrame(std::int32_t(FrameLeft), std::int32_t(FrameTop), std::int32_t(FrameWidth),
                               std::int32_t(FrameHeight));
            AimFrame->Visible(true);
        }
    });
}

void TrimAndRotate::mnuViewFrameSimple_Click()
{
    ShowErrors([&] {
        gAimingFrameType = QStringLiteral("0");
        mnuViewFrameOval->setChecked(false);
        mnuViewFrameOvalColor->setEnabled(false);
        mnuViewFrameSimple->setChecked(true);
        AimFrame->Visible(false);
        if (SelRectExist) {
            LeadDispl->SetFrameRect(double(FrameLeft), double(FrameTop), double(FrameWidth), double(FrameHeight));
            LeadDispl->SetFrameVisible(true);
        }
    });
}

void TrimAndRotate::mnuViewFrameOvalColor_Click()
{
    ShowErrors([&] {
        // The colour is kept as text, so its leading number is read to preset the colour dialog.
        const long initial = long(vt::LeadingNumber(gAimingFrameColor.toStdString()));
        const std::optional<long> chosen = ui::CurrentPrompter().Colour(initial, this);
        if (!chosen) return;  // cancelled: nothing changes, nothing is said
        gAimingFrameColor = QString::number(*chosen);
        AimFrame->BorderColor(double(*chosen));
    });
}

void TrimAndRotate::mnuViewFrameShadow_Click()
{
    ShowErrors([&] {
        // The new state is the opposite of the current mark, and it is kept even when no picture
        // is loaded.
        ShadeOutside = !mnuViewFrameShadow->isChecked();
        mnuViewFrameShadow->setChecked(ShadeOutside);
        if (LeadDispl->Bitmap() == 0) return;
        // The display pipeline keeps the unshaded picture in LeadDisplTemp: shading always
        // starts from it, so the picture is never darkened twice.
        imaging::Picture shown = LeadDisplTemp->Picture();
        LeadDispl->FreeRegion();
        if (SelRectExist && ShadeOutside) {
            // The frame is measured in twips and the picture in pixels. At 15 twips per pixel a
            // FrameLeft of 1500 becomes 100.
            const double tx = ui::TwipsPerPixelX(), ty = ui::TwipsPerPixelY();
            vt::workspace::ShadeOutsideFrame(
                shown, QRectF(FrameLeft / tx, FrameTop / ty, FrameWidth / tx, FrameHeight / ty));
        }
        // With shading switched off, `shown` is still the unshaded picture, so this same line
        // removes the shading.
        LeadDispl->SetBitmap(shown);
        LeadDispl->Repaint();
    });
}

// ---- Display rulers ----

void TrimAndRotate::DrawDisplayRulerH(imaging::LeadControl*, long start, long length, float sizeMM)
{
    DrawRuler(Ruler{frDispRulH, lnDisplRulH, lblDispRulH, true}, RulersVisible, start, length, sizeMM);
}

void TrimAndRotate::DrawDisplayRulerV(imaging::LeadControl*, long start, long length, float sizeMM)
{
    DrawRuler(Ruler{frDispRulV, lnDisplRulV, lblDispRulV, false}, RulersVisible, start, length, sizeMM);
}

void TrimAndRotate::RedrawRulers(bool hidePinnedMarks)
{
    // Leaves the rulers as they are when they are switched off, when there is no picture, or when
    // no valid format is chosen.
    if (!RulersVisible || LeadDispl->Bitmap() == 0) return;
    const PhotoFormatRecord* format = ChosenFormat(*this);
    if (!format) return;
    if (SelRectExist) {
        // FrameLeft counts from the display's left edge, so that edge is added to get the ruler
        // position. The frame's width then stands for the format's width.
        DrawDisplayRulerH(LeadDispl, Whole(LeadDispl->Left() + FrameLeft), FrameWidth, format->Width);
        DrawDisplayRulerV(LeadDispl, Whole(LeadDispl->Top() + FrameTop), FrameHeight, format->Height);
    } else {
        // Without a frame the whole displayed picture stands for the format.
        DrawDisplayRulerH(LeadDispl, Whole(LeadDispl->Left()), Whole(LeadDispl->Width()), format->Width);
        DrawDisplayRulerV(LeadDispl, Whole(LeadDispl->Top()), Whole(LeadDispl->Height()), format->Height);
    }
    if (hidePinnedMarks) HidePinnedMarks(*this);
}

void TrimAndRotate::mnuViewRuler_Click()
{
    RulersVisible = !mnuViewRuler->isChecked();
    mnuViewRuler->setChecked(RulersVisible);
    // The strips are switched here because RedrawRulers returns at once when the rulers are off
    // and would leave them showing.
    frDispRulH->setVisible(RulersVisible);
    frDispRulV->setVisible(RulersVisible);
    RedrawRulers(false);
}

// ---- Frame shapes ----

void TrimAndRotate::optShapeType_Click(std::int16_t index)
{
    // Both flags are cleared before the early return below, so a new shape resets them even
    // without a photo.
    BlockSentToBatch = false;
    BlockPrinted = false;
    for (std::size_t i = 0; i < mnuImageShapeType.size(); ++i) mnuImageShapeType[i]->setChecked(int(i) == index);
    gShapeType = index;
    mnuOptionsOval->setEnabled(index == vt::workspace::kShapeOval);
    if (LeadDispl->Bitmap() == 0 || FormatChanging) return;
    ShowErrorsThen(
        [&] {
            ui::SetMousePointer(ui::Pointer::Hourglass);
            // An untrimmed photo never shows a shape.
            ShowAdjustedCorrectedShapedImage(LeadTemp, LeadDispl, 0, SelRectExist ? std::int16_t(0) : gShapeType);
            // setChecked emits toggled at once when the state changes, so chkMultiPrint_Click runs
            // inside the next call. WorkspaceBusy has to be set around it.
            WorkspaceBusy = true;
            chkMultiPrint->setChecked(false);
            WorkspaceBusy = false;
            DisplayWithZoom(float(PreviewZoom), CurrentSheet, false);
        },
        [&] {
            LeadDispl->show();
            ui::SetMousePointer(ui::Pointer::Default);
            // Clears the flag again in case an error struck between setting and resetting it
            // above.
            WorkspaceBusy = false;
        });
}

void TrimAndRotate::SelectShapeOption(std::int16_t index)
{
    // Checking an option that is already checked emits nothing, so its handler is called directly;
    // otherwise the toggled signal calls it. Either way it runs once.
    QRadioButton* option = optShapeType.At(index);
    if (option->isChecked())
        optShapeType_Click(index);
    else
        option->setChecked(true);
}

void TrimAndRotate::mnuImageShapeType_Click(std::int16_t index)
{
    ShowErrors([&] {
        // SelRectExist means the photo is still untrimmed, so the user is asked first. Answering
        // No leaves the shape and its marks untouched.
        if (SelRectExist &&
            ui::MsgBox(QStringLiteral("Фотография не откадрирована!") + QLatin1Char('\r') + QStringLiteral("Продолжить?"),
                       ui::MsgButtons::YesNo, ui::MsgIcon::Question) == ui::MsgResult::No)
            return;
        SelectShapeOption(index);
    });
}

void TrimAndRotate::optShapeType_MouseUp(std::int16_t index, int button, int, double, double)
{
    // Only a right click on the oval option while it is already chosen opens the oval settings.
    // Exists is tested before the option is accessed.
    if (index == vt::workspace::kShapeOval && button == 2 && optShapeType.Exists(index) &&
        optShapeType(index)->isChecked())
        mnuOptionsOval_Click();
}
