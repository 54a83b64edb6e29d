// The mouse on the edited picture: the picture pixel under the mouse, the brush outline that
// follows it, the dispatch by tool, the spacing of a stroke's dabs, the stroke buffers that keep
// overlapping dabs from building up, the dab of the eraser, brush, lighten and darken, and the
// end of every action (its undo step, the commit into leadSrc).

#include "correction/editor/frmEditor.h"

#include "workspace/IntErrors.h"

#include "core/Numbers.h"
#include "imaging/Combine.h"
#include "ui/Events.h"

#include <cmath>

namespace {

constexpr long kWhite = 0xFFFFFF;

using vt::editor::Whole;

// The tools that show the pointer's picture coordinates while no button is held.
bool ShowsCoordinates(int tool)
{
    return tool == 0 || tool == 1 || tool == 8 || tool == 9 || tool == 11 || tool == 12;
}

// The tools whose action changes the picture: it ends with an undo step and a commit.
bool ChangesPicture(int tool)
{
    return (tool >= 2 && tool <= 7) || tool == 10 || tool == 11 || tool == 13;
}

void ReleaseBuffer(imaging::LeadControl* c)
{
    if (c->Bitmap() == 0) return;
    c->FreeRegion();
    c->FreeBitmap();
}

}  // namespace

// ---- The mouse position ----

void frmEditor::TakeMousePosition(double x, double y)
{
    MousePixX = Whole(x / double(TwipsPerPixelX));
    MousePixY = Whole(y / double(TwipsPerPixelY));
    PointX = Whole(MousePixX / double(ZoomX) - LeadMain->DisplayLeft() / double(ZoomX) + LeadMain->SourceLeft());
    PointY = Whole(MousePixY / double(ZoomY) - LeadMain->DisplayTop() / double(ZoomY) + LeadMain->SourceTop());
}

void frmEditor::PlaceBrushRectangle()
{
    OutlineLeftPix = Whole(MousePixX - OutlineWidthPix / 2.0);
    OutlineTopPix = Whole(MousePixY - OutlineHeightPix / 2.0);
    BrushLeft = PointX - BrushHalfWidth;
    BrushTop = PointY - BrushHalfHeight;
}

// ---- The handlers ----

void frmEditor::LeadMain_MouseDown(int button, int shift, double x, double y)
{
    ShowErrors([&] {
        // 1, 2.
        frParameter->hide();
        MousePixX = Whole(x / double(TwipsPerPixelX));
        MousePixY = Whole(y / double(TwipsPerPixelY));
        if (button != 1) return;
        // 3.
        DabPixX = MousePixX;
        DabPixY = MousePixY;
        // 4. The zoom factors, finite even for a display without width or height.
        if (LeadMain->DisplayWidth() == 0) LeadMain->SetDisplayWidth(1);
        if (LeadMain->DisplayHeight() == 0) LeadMain->SetDisplayHeight(1);
        ZoomX = float(LeadMain->DisplayWidth()) / float(std::max(1, LeadMain->SourceWidth()));
        ZoomY = float(LeadMain->DisplayHeight()) / float(std::max(1, LeadMain->SourceHeight()));
        // 5.
        TakeMousePosition(x, y);
        PlaceBrushRectangle();
        // 6.
        switch (CurrentTool) {
        case 2: CloneMouseDown(shift); break;
        case 3:
        case 5:
        case 6:
        case 7:
            CreateStrokeBuffers();
            LayPlainDab(1);
            break;
        case 4:
        case 10: PatchMouseDown(); break;
        case 8: EyedropperMouseDown(); break;
        case 11: FillMouseDown(); break;
        case 12: CostumeMouseDown(); break;
        default: break;  // the pointer, and the selections the picture control marks itself
        }
    });
}

void frmEditor::LeadMain_MouseMove(int button, int shift, double x, double y)
{
    // A failure ends this move silently; the next move starts afresh.
    const bool ok = IgnoreErrors([&] {
        // 1.
        TakeMousePosition(x, y);
        // 2. The brush outline follows the mouse.
        shpAim->hide();
        ws::SetLeft(shpAim, Whole(x - OutlineWidth / 2.0));
        ws::SetTop(shpAim, Whole(y - OutlineHeight / 2.0));
        shpAim->setVisible(ShowBrushOutline);
        // 3. No button: the coordinates.
        if (button == 0) {
            if (!ShowsCoordinates(CurrentTool)) return;
            const double px = MousePixX / double(ZoomX) - LeadMain->DisplayLeft() / double(ZoomX) + LeadMain->SourceLeft();
            const double py = MousePixY / double(ZoomY) - LeadMain->DisplayTop() / double(ZoomY) + LeadMain->SourceTop();
            lblDiametr->setText(QStringLiteral("X: %1px").arg(qlonglong(std::floor(px))));
            lblOpacity->setText(QStringLiteral("Y: %1px").arg(qlonglong(std::floor(py))));
            if (CurrentTool == 12) CostumeHover();
            return;
        }
        // 4. A button held.
        NavigatorFollows = false;
        // The brush rectangle keeps at least two columns and rows on the picture.
        if (PointX >= PictureWidth + BrushHalfWidth)
            PointX = PictureWidth + BrushHalfWidth - 2;
        else if (PointX <= -BrushHalfWidth)
            PointX = 2 - BrushHalfWidth;
        if (PointY >= PictureHeight + BrushHalfHeight)
            PointY = PictureHeight + BrushHalfHeight - 2;
        else if (PointY <= -BrushHalfHeight)
            PointY = 2 - BrushHalfHeight;
        PlaceBrushRectangle();
        DabDistance = Whole(std::sqrt(double(MousePixY - DabPixY) * double(MousePixY - DabPixY) +
                                      double(MousePixX - DabPixX) * double(MousePixX - DabPixX)));
        switch (CurrentTool) {
        case 2: CloneMouseMove(button, shift); break;
        case 3:
        case 5:
        case 6:
        case 7:
            // Only a stroke begun by the left button has its buffers.
            if (!StrokeBuffersReady() || !DabDue(10)) break;
            DabPixX = MousePixX;
            DabPixY = MousePixY;
            LayPlainDab(4);
            break;
        case 4:
        case 10: PatchMouseMove(); break;
        case 12: CostumeMouseMove(button); break;
        default: break;
        }
    });
    if (!ok) NavigatorFollows = true;
}

void frmEditor::LeadMain_MouseUp(int, int, double, double)
{
    // 1.
    ui::SetMousePointer(ui::Pointer::Hourglass);
    PatchStroke = false;  // a blur or red-eye stroke ends
    // 2. Each step goes on after a failure of the one before: the action is always committed
    // and the buffers released.
    if (ChangesPicture(CurrentTool)) {
        QRect changed = strokeRect_;
        ShowErrors([&] {
            if (!LeadMain->HasRegion()) return;
            changed |= QRect(int(LeadMain->RegionLeft()), int(LeadMain->RegionTop()), int(LeadMain->RegionWidth()),
                             int(LeadMain->RegionHeight()));
            RecordUndoStep();
        });
        ShowErrors([&] {
            LeadMain->FreeRegion();
            LeadMain->SetRegionFrame(0);
            leadSrc->FreeRegion();
            CommitAction(changed);
        });
        ShowErrors([&] { ReleaseBuffer(LeadLight); });
        ShowErrors([&] { ReleaseBuffer(LeadDark); });
    }
    // 3.
    ui::SetMousePointer(ui::Pointer::Default);
    NavigatorFollows = true;
    ShowErrors([&] { RefreshNavigator(); });
}

// ---- Strokes and dabs ----

void frmEditor::CreateStrokeBuffers()
{
    const int bits = LeadMain->BitsPerPixel();
    LeadDark->CreateBitmap(PictureWidth, PictureHeight, bits);
    LeadDark->FillBitmap(kWhite);
    LeadLight->CreateBitmap(PictureWidth, PictureHeight, bits);
    LeadLight->FillBitmap(0);
}

bool frmEditor::StrokeBuffersReady() const
{
    return LeadDark->Bitmap() != 0 && LeadLight->Bitmap() != 0;
}

bool frmEditor::DabDue(int divisor) const
{
    return OutlineWidthPix / double(divisor) <= double(DabDistance);
}

void frmEditor::ShowDab()
{
    strokeRect_ |= QRect(int(BrushLeft), int(BrushTop), int(BrushWidth), int(BrushHeight));
    LeadMain->RepaintRect(OutlineLeftPix, OutlineTopPix, OutlineWidthPix, OutlineHeightPix, false);
}

void frmEditor::LayPlainDab(int regionMode)
{
    // Each pixel of the stroke becomes start x (255 - c) / 255 + colour x c / 255, c the
    // strongest coverage any dab of the stroke gave it: overlapping dabs never build up.
    const double l = BrushLeft, t = BrushTop, w = BrushWidth, h = BrushHeight;
    LeadDark->SetRectRegion(l, t, w, h, 1);
    LeadDark->CombineBitmaps(l, t, w, h, *LeadBrush, 0, 0, imaging::kCombineMin);
    LeadLight->SetRectRegion(l, t, w, h, 1);
    LeadLight->CombineBitmaps(l, t, w, h, *LeadBrushXOR, 0, 0, imaging::kCombineMax);
    leadSrc->SetRectRegion(l, t, w, h, 1);
    LeadMain->SetEllipseRegion(l, t, w, h, regionMode);
    LeadMain->CombineBitmaps(l, t, w, h, *leadSrc, l, t, imaging::kCombineCopy);
    LeadMain->CombineBitmaps(l, t, w, h, *LeadDark, l, t, imaging::kCombineMultiply);
    LeadMain->CombineBitmaps(l, t, w, h, *LeadLight, l, t, imaging::kCombineAdd);
    ShowDab();
}

void frmEditor::CommitAction(const QRect& changed)
{
    // leadSrc takes the picture as it now is. Outside what the action changed the two are
    // alike already, so only that rectangle is copied; a leadSrc of another size or depth takes
    // the whole picture.
    strokeRect_ = QRect();
    const imaging::Picture& now = LeadMain->Picture();
    const imaging::Picture& was = leadSrc->Picture();
    if (was.IsEmpty() || was.Width() != now.Width() || was.Height() != now.Height() ||
        was.Image().format() != now.Image().format()) {
        leadSrc->SetBitmap(*LeadMain);
        leadSrc->OwnPixels();
        return;
    }
    const QRect cut = changed & QRect(0, 0, now.Width(), now.Height());
    if (cut.isEmpty()) return;
    leadSrc->CombineBitmaps(cut.x(), cut.y(), cut.width(), cut.height(), *LeadMain, cut.x(), cut.y(),
                            imaging::kCombineCopy);
}
