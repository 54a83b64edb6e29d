// The retouching tools on the edited picture: the clone (content of a picked place copied
// through the soft brush), blur and red-eye (a square patch of the stroke-start picture
// treated and put back through a round window), the eyedropper and the fill.

#include "correction/editor/frmEditor.h"

#include "imaging/Combine.h"
#include "ui/Prompter.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kBlur = 4;
constexpr int kAltOnly = 4;
// Ctrl alone picks the source as well: window managers take Alt and a left click (or drag)
// for moving the window, so the program never sees that click there.
constexpr int kCtrlOnly = 2;

const QString kNoCloneSource = QStringLiteral(
    "Прежде чем клонировать необходимо определить исходную зону клонирования. Нажмите клавишу Alt (или Ctrl) и "
    "щелкните левой кнопкой мышки по требуемой исходной зоне.");

// Gives the pixels of `img` outside `inside` the value of the nearest pixel inside it: a patch
// cut at the picture's edge then blurs as the picture itself would there, instead of taking in
// black or what an earlier patch left beyond the edge.
void ExtendEdges(QImage& img, const QRect& inside)
{
    if (inside.isEmpty() || inside == img.rect()) return;
    const int bpp = img.depth() / 8;
    const int left = inside.left(), right = inside.right();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        uchar* row = img.scanLine(y);
        for (int x = 0; x < left; ++x) std::memcpy(row + x * bpp, row + left * bpp, std::size_t(bpp));
        for (int x = right + 1; x < img.width(); ++x) std::memcpy(row + x * bpp, row + right * bpp, std::size_t(bpp));
    }
    const auto line = std::size_t(img.bytesPerLine());
    for (int y = 0; y < inside.top(); ++y) std::memcpy(img.scanLine(y), img.constScanLine(inside.top()), line);
    for (int y = inside.bottom() + 1; y < img.height(); ++y)
        std::memcpy(img.scanLine(y), img.constScanLine(inside.bottom()), line);
}

}  // namespace

// ---- Clone ----

void frmEditor::CloneMouseDown(int shift)
{
    // Alt alone or Ctrl alone picks the source; nothing is painted.
    if (shift == kAltOnly || shift == kCtrlOnly) {
        CloneSourceLeft = BrushLeft;
        CloneSourceTop = BrushTop;
        CloneSourceSet = true;
        return;
    }
    if (shift != 0 || !CloneSourceSet) {
        ui::MsgBox(kNoCloneSource, ui::MsgButtons::OK, ui::MsgIcon::Critical);
        return;
    }
    // Every stroke starts copying at the picked place again.
    CloneOffsetX = BrushLeft - CloneSourceLeft;
    CloneOffsetY = BrushTop - CloneSourceTop;
    // A source wholly outside the picture: no buffers, so the whole stroke paints nothing.
    if (!CloneSourceOverlaps()) return;
    CreateStrokeBuffers();
    LayCloneDab(1);
}

void frmEditor::CloneMouseMove(int button, int shift)
{
    if (button != 1 || shift != 0) return;
    if (!StrokeBuffersReady() || !DabDue(10)) return;
    // The offset stays; while the source is off the picture the last dab point stays too.
    if (!CloneSourceOverlaps()) return;
    DabPixX = MousePixX;
    DabPixY = MousePixY;
    LayCloneDab(4);
}

bool frmEditor::CloneSourceOverlaps() const
{
    const long left = BrushLeft - CloneOffsetX, top = BrushTop - CloneOffsetY;
    return left + BrushWidth > 1 && top + BrushHeight > 1 && left < PictureWidth - 1 && top < PictureHeight - 1;
}

void frmEditor::LayCloneDab(int regionMode)
{
    // Each pixel of the stroke becomes start x (255 - c) / 255 + source x c / 255 with the
    // strongest coverage c of the stroke; start and source both come from leadSrc, so what this
    // stroke painted is never picked up again.
    const long bl = BrushLeft, bt = BrushTop, bw = BrushWidth, bh = BrushHeight;
    const long sl = bl - CloneOffsetX, st = bt - CloneOffsetY;
    // The brush columns and rows whose source lies outside the picture, on each side. Counted
    // side by side, so that a brush wider or taller than the picture loses exactly what sticks
    // out on both sides.
    CloneClipLeft = std::clamp(-sl, 0L, bw);
    CloneClipTop = std::clamp(-st, 0L, bh);
    CloneClipRight = std::clamp(sl + bw - PictureWidth, 0L, bw);
    CloneClipBottom = std::clamp(st + bh - PictureHeight, 0L, bh);
    const double dl = double(bl + CloneClipLeft), dt = double(bt + CloneClipTop);
    const double dw = double(bw - CloneClipLeft - CloneClipRight), dh = double(bh - CloneClipTop - CloneClipBottom);
    if (dw <= 0 || dh <= 0) return;  // no source pixel under the brush
    const double cl = double(CloneClipLeft), ct = double(CloneClipTop);
    // The source content times the coverage: the most each pixel may take of the source.
    LeadBrushXOR->SetBitmap(*LeadBrushXORTemp);
    LeadBrushXOR->CombineBitmaps(0, 0, double(bw), double(bh), *leadSrc, double(sl), double(st), imaging::kCombineMultiply);
    LeadLight->SetRectRegion(dl, dt, dw, dh, 1);
    LeadLight->CombineBitmaps(dl, dt, dw, dh, *LeadBrushXOR, cl, ct, imaging::kCombineMax);
    // The stroke-start content at the painted place times 255 minus the coverage.
    LeadBrush->SetBitmap(*LeadBrushTemp);
    LeadBrush->CombineBitmaps(0, 0, double(bw), double(bh), *leadSrc, double(bl), double(bt), imaging::kCombineMultiply);
    LeadDark->SetRectRegion(dl, dt, dw, dh, 1);
    LeadDark->CombineBitmaps(dl, dt, dw, dh, *LeadBrush, cl, ct, imaging::kCombineMin);
    // Outside the clipped rectangle LeadDark stays white and LeadLight black: the painted
    // place keeps what it had.
    LeadMain->SetEllipseRegion(double(bl), double(bt), double(bw), double(bh), regionMode);
    LeadMain->CombineBitmaps(double(bl), double(bt), double(bw), double(bh), *LeadDark, double(bl), double(bt),
                             imaging::kCombineMin);
    LeadMain->CombineBitmaps(double(bl), double(bt), double(bw), double(bh), *LeadLight, double(bl), double(bt),
                             imaging::kCombineAdd);
    ShowDab();
}

// ---- Blur and red-eye ----

void frmEditor::PatchMouseDown()
{
    PatchStroke = true;
    LayPatchDab(1, true);
}

void frmEditor::PatchMouseMove()
{
    if (!PatchStroke || !DabDue(5)) return;
    DabPixX = MousePixX;
    DabPixY = MousePixY;
    LayPatchDab(4, false);
}

void frmEditor::LayPatchDab(int regionMode, bool atPress)
{
    const double l = double(BrushLeft), t = double(BrushTop), w = double(BrushWidth), h = double(BrushHeight);
    if (atPress && LeadBrush->Bitmap() != 0) {
        LeadBrush->FreeRegion();
        LeadBrush->FillBitmap(0);
    }
    // The patch of the stroke-start picture under the brush: going over a place again within
    // one stroke treats it no further.
    LeadBrush->CombineBitmaps(0, 0, w, h, *leadSrc, l, t, imaging::kCombineCopy);
    const QRect onPicture = QRect(int(BrushLeft), int(BrushTop), int(BrushWidth), int(BrushHeight)) &
                            QRect(0, 0, int(PictureWidth), int(PictureHeight));
    if (!onPicture.isEmpty() && LeadBrush->BitsPerPixel() >= 8)
        ExtendEdges(LeadBrush->MutablePicture().Pixels(), onPicture.translated(-int(BrushLeft), -int(BrushTop)));
    if (CurrentTool == kBlur) {
        LeadBrush->ChangeSharpness(ToolIntensity[kBlur]);
    } else {
        // Red-eye: the patch's own grey levels, as a colour picture again.
        LeadBrush->ConvertToGray(8);
        LeadBrush->ChangeColorResolution(24, 4, 0, 0);
    }
    LeadMain->SetEllipseRegion(l, t, w, h, regionMode);
    LeadMain->CombineBitmaps(l, t, w, h, *LeadBrush, 0, 0, imaging::kCombineCopy);
    ShowDab();
}

// ---- Eyedropper and fill ----

void frmEditor::EyedropperMouseDown()
{
    // A press beside the picture picks nothing.
    if (PointX < 0 || PointY < 0 || PointX >= PictureWidth || PointY >= PictureHeight) return;
    PenColor = LeadMain->PixelColor(double(PointX), double(PointY));
    ShowColours();
}

void frmEditor::FillMouseDown()
{
    // The selection, or the whole picture; the mouse-up records the region as one undo step.
    if (!LeadMain->HasRegion()) LeadMain->SetRectRegion(0, 0, double(PictureWidth), double(PictureHeight), 1);
    LeadMain->FillBitmap(PenColor);
    LeadMain->Repaint();
}
