// Costume fitting: a picture of clothing on a white background laid over the lower part of the
// photo, moved, stretched and tilted with the mouse and the tilt slider, then applied as one undo
// step or given up. While a costume is fitted LeadMain shows the committed picture (leadSrc)
// with the costume merged in; LeadMain differs from leadSrc only inside the costume rectangle
// last merged, so taking the costume off copies that rectangle back, never the whole picture.

#include "correction/editor/frmEditor.h"

#include "correction/editor/ToolIcons.h"

#include "workspace/AppGlobals.h"
#include "workspace/IntErrors.h"
#include "workspace/TrimAndRotate.h"

#include "core/Numbers.h"
#include "imaging/Combine.h"
#include "imaging/PixelLoops.h"
#include "ui/Events.h"
#include "ui/Prompter.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr long kWhite = 0xFFFFFF;
constexpr int kKeyOnColour = 6;    // the colour key's mode: the key colour lets the photo through
constexpr int kPointerDrag = 99;   // the costume pointer (PointerIcon)
constexpr int kPointerMove = 15;   // the four-way move pointer
constexpr int kTiltStep = 20;      // hundredths of a degree per step of the slider

using vt::editor::Whole;

// A value the costume rectangle holds (Integer), failing beyond that range.
std::int16_t Integer(double v)
{
    const double r = vt::RoundHalfEven(v);
    if (!(r >= -32768 && r <= 32767)) vt::RaiseError(vt::err::Overflow);
    return std::int16_t(r);
}

// to[i] = the costume's pixel e[i], or the photo's from[i] where the costume is white.
void KeyedRow(QRgb* to, const QRgb* from, const QRgb* e, int n)
{
    int i = 0;
#ifdef __SSE2__
    const __m128i white = _mm_set1_epi32(-1);
    for (; i + 4 <= n; i += 4) {
        const __m128i ev = _mm_loadu_si128(reinterpret_cast<const __m128i*>(e + i));
        const __m128i fv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        const __m128i m = _mm_cmpeq_epi32(ev, white);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_or_si128(_mm_and_si128(m, fv), _mm_andnot_si128(m, ev)));
    }
#endif
    for (; i < n; ++i) to[i] = e[i] == 0xffffffffu ? from[i] : e[i];
}

// The costume turned by `angle` hundredths of a degree (positive clockwise) about its middle, at
// its size, the uncovered corners white. Each pixel takes the nearest pixel of the costume, so
// the edges stay hard against the white: no blend of cloth and white that the key would keep.
QImage TurnedCostume(const QImage& loaded, int angle)
{
    const QImage src = loaded.depth() == 32 ? loaded : loaded.convertToFormat(QImage::Format_RGB32);
    const int w = src.width(), h = src.height();
    QImage out(w, h, QImage::Format_RGB32);
    if (out.isNull()) vt::RaiseError(vt::err::OutOfMemory);
    const double rad = angle / 100.0 * M_PI / 180.0, c = std::cos(rad), s = std::sin(rad);
    const double mx = w / 2.0, my = h / 2.0;
    for (int y = 0; y < h; ++y) {
        auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        const double dy = y + 0.5 - my;
        for (int x = 0; x < w; ++x) {
            const double dx = x + 0.5 - mx;
            const long sx = std::lround(dx * c + dy * s + mx - 0.5), sy = std::lround(-dx * s + dy * c + my - 0.5);
            o[x] = sx >= 0 && sy >= 0 && sx < w && sy < h
                       ? reinterpret_cast<const QRgb*>(src.constScanLine(int(sy)))[sx] | 0xff000000u
                       : 0xffffffffu;
        }
    }
    return out;
}

}  // namespace

// ---- The merge and the outline ----

void frmEditor::MergeCostume(bool resize)
{
    // M2. Keyed on white: its background leaves the photo visible.
    LeadBrush->SetColorKey(kWhite, kKeyOnColour);
    const double l = CostumeLeft, t = CostumeTop, w = CostumeWidth, h = CostumeHeight;
    const QRect picture(0, 0, LeadMain->Picture().Width(), LeadMain->Picture().Height());
    const QRect now = QRect(CostumeLeft, CostumeTop, CostumeWidth, CostumeHeight) & picture;
    if (PasteCostume(now)) {
        // M3: the costume rectangle stays the picture's region (the undo step of an apply).
        LeadMain->SetRectRegion(l, t, w, h, 1);
    } else {
        // Pictures of other depths: the kit's steps one by one.
        TakeCostumeOff();
        if (resize) {  // M1, on a fresh copy of the tilted costume
            LeadBrush->SetBitmap(*LeadBrushXOR);
            LeadBrush->ResizeBitmap(w, h, 0);
        }
        LeadBrush->SetColorKey(kWhite, kKeyOnColour);
        LeadMain->SetRectRegion(l, t, w, h, 1);  // M3
        LeadMain->CombineBitmaps(l, t, w, h, *LeadBrush, 0, 0, imaging::kCombineCopy);  // M4
    }
    costumeShown_ = now;
    costumeBitmap_ = LeadMain->Bitmap();
}

bool frmEditor::PasteCostume(const QRect& now)
{
    // One pass over the costume rectangle last pasted and the new one: leadSrc's pixels, and over
    // them the costume's pixels that are not white, the costume (LeadBrush at its own size) taken
    // to the rectangle by the nearest pixel, as ResizeBitmap with flag 0 does. No picture of the
    // rectangle's size is made, and the view's reduced copies are brought up to date once.
    const QImage& costume = LeadBrush->Picture().Image();
    const QImage& src = leadSrc->Picture().Image();
    const QImage& main = LeadMain->Picture().Image();
    auto fourBytes = [](const QImage& i) {
        return i.format() == QImage::Format_RGB32 || i.format() == QImage::Format_ARGB32;
    };
    if (!fourBytes(costume) || !fourBytes(src) || main.format() != src.format() || main.size() != src.size())
        return false;
    const QRect before = costumeBitmap_ == LeadMain->Bitmap() ? costumeShown_ : QRect();
    const QRect area = now | before;
    if (area.isEmpty()) return true;
    const long long sw = costume.width(), sh = costume.height(), dw = CostumeWidth, dh = CostumeHeight;
    std::vector<int> column(std::size_t(now.width()));
    for (int i = 0; i < now.width(); ++i)
        column[std::size_t(i)] = int(std::min(sw - 1, (2LL * (now.left() + i - CostumeLeft) + 1) * sw / (2 * dw)));
    QImage& out = LeadMain->MutablePicture().Pixels();
    // Bands of rows on several threads: the pass is as long as the rectangle is large.
    imaging::ForRowBands(out, area.height(), qint64(area.width()) * area.height(),
                         [&](const imaging::BandRows& rows, int first, int last) {
        // A row of the costume at the rectangle's width, white as 0xffffffff; made again only
        // when the costume row changes.
        std::vector<QRgb> costumeRow(std::size_t(now.width()));
        int rowMade = -1;
        for (int y = area.top() + first; y < area.top() + last; ++y) {
            QRgb* o = rows.Pixels(y);
            const auto* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
            if (y < now.top() || y > now.bottom()) {
                std::memcpy(o + area.left(), s + area.left(), std::size_t(area.width()) * 4);
                continue;
            }
            std::memcpy(o + area.left(), s + area.left(), std::size_t(now.left() - area.left()) * 4);
            std::memcpy(o + now.right() + 1, s + now.right() + 1, std::size_t(area.right() - now.right()) * 4);
            const int cy = int(std::min(sh - 1, (2LL * (y - CostumeTop) + 1) * sh / (2 * dh)));
            if (cy != rowMade) {
                const auto* c = reinterpret_cast<const QRgb*>(costume.constScanLine(cy));
                for (std::size_t i = 0; i < costumeRow.size(); ++i) costumeRow[i] = c[column[i]] | 0xff000000u;
                rowMade = cy;
            }
            KeyedRow(o + now.left(), s + now.left(), costumeRow.data(), now.width());
        }
    });
    LeadMain->PictureRectChanged(area);
    return true;
}

void frmEditor::TakeCostumeOff()
{
    // Only a costume merged into the picture LeadMain still holds.
    if (costumeShown_.isEmpty() || costumeBitmap_ != LeadMain->Bitmap() || leadSrc->Bitmap() == 0) {
        costumeShown_ = QRect();
        return;
    }
    const QRect r = costumeShown_;
    LeadMain->SetRectRegion(r.x(), r.y(), r.width(), r.height(), 1);
    LeadMain->CombineBitmaps(r.x(), r.y(), r.width(), r.height(), *leadSrc, r.x(), r.y(), imaging::kCombineCopy);
    costumeShown_ = QRect();
}

void frmEditor::ReleaseCostumePictures()
{
    for (imaging::LeadControl* c : {LeadBrushTemp, LeadBrush, LeadBrushXOR}) {
        c->FreeRegion();
        c->FreeBitmap();
    }
}

void frmEditor::PlaceCostumeOutline()
{
    const double tx = TwipsPerPixelX, ty = TwipsPerPixelY, zx = ZoomX, zy = ZoomY;
    ws::Place(shpRect, Whole((LeadMain->DisplayLeft() + CostumeLeft * zx) * tx),
              Whole((LeadMain->DisplayTop() + CostumeTop * zy) * ty), Whole(CostumeWidth * tx * zx),
              Whole(CostumeHeight * ty * zy));
    shpRect->show();
    shpRect->raise();
}

// ---- Start, tilt, apply, cancel ----

void frmEditor::StartCostumeFitting()
{
    try {
        // A costume still merged (the tool chosen again during a fitting) comes off first.
        TakeCostumeOff();
        // 1.
        lblBrushTitle->setText(QStringLiteral("Координаты:"));
        ShowBrushOutline = false;
        LeadMain->SetPointerShape(0);
        // 2. The guide fits the default costume; the operator chooses one.
        QString file;
        if (Workspace && Workspace->GuideRunning) {
            file = gAppPath + QStringLiteral("/Dress/Suit4.bmp");
        } else {
            LEADDlg1.ShowOpenDialog(this);
            file = LEADDlg1.DialogFileName;
        }
        // 3.
        ZoomToFit();
        // 4. Over the lower half, 5 % in from the left and 90 % of the picture wide.
        const double W = LeadMain->InnerWidth(), H = LeadMain->InnerHeight();
        CostumeLeft = Integer(W * 0.05 / double(ZoomX));
        CostumeTop = Integer(H * 0.5 / double(ZoomY));
        CostumeWidth = Integer(W * 0.9 / double(ZoomX));
        CostumeHeight = Integer(H * 0.5 / double(ZoomY));
        // 5. The fitted view is drawn.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // 6.
        TiltResetting = true;
        scrTilt->setValue(0);
        TiltResetting = false;
        // 7.
        ui::SetMousePointer(ui::Pointer::Hourglass);
        // 8. Whatever its depth in the file (a palette, grey levels, alpha), the costume is
        // held at the depth of the edited picture: it is tilted and merged pixel by pixel.
        LeadBrushTemp->LoadImageFile(file, 24, 0, 1);
        LeadBrushXOR->SetBitmap(*LeadBrushTemp);
        LeadBrush->SetBitmap(*LeadBrushXOR);
        // 9.
        MergeCostume(true);
        PlaceCostumeOutline();
        // 10.
        RefreshNavigator();
        LeadMain->Repaint();
        // 11.
        LeadMain->SetPointerIcon(vt::editor::CostumeDragPointer());
        // 12.
        for (int i = 0; i <= 11; ++i) optTool(i)->setEnabled(false);
        optTool(13)->setEnabled(true);
        btnCancelSuit->setEnabled(true);
        scrTilt->setEnabled(true);
        lblTip->clear();
        // 13.
        ui::SetMousePointer(ui::Pointer::Default);
    } catch (...) {
        // Nothing of a fitting that could not start stays: no costume pictures, the picture as
        // committed, the painting tools usable. The tool selection's failure handling then shows
        // the failure (none for a cancel) and makes the pointer tool current.
        IgnoreErrors([&] { TakeCostumeOff(); });
        IgnoreErrors([&] {
            ReleaseCostumePictures();
            LeadMain->FreeRegion();
            shpRect->hide();
            LeadMain->SetPointerShape(0);
            TiltResetting = false;
            for (int i = 0; i <= 11; ++i) optTool(i)->setEnabled(true);
            RefreshNavigator();
        });
        throw;
    }
}

void frmEditor::scrTilt_Change()
{
    ShowErrors([&] {
        if (CurrentTool != 12 || TiltResetting || LeadBrushTemp->Bitmap() == 0) return;
        // 1. The costume comes off in the paste below, over the rectangle it covered.
        // 2, 3. Turned from the costume as loaded: tilts never add up.
        // Every costume takes the nearest-pixel turn.
        const int angle = scrTilt->value() * kTiltStep;
        if (angle == 0)
            LeadBrushXOR->SetBitmap(*LeadBrushTemp);
        else
            LeadBrushXOR->SetBitmap(imaging::Picture(TurnedCostume(LeadBrushTemp->Picture().Image(), angle)));
        LeadBrush->SetBitmap(*LeadBrushXOR);
        // 4.
        MergeCostume(true);
        PlaceCostumeOutline();
        // 5.
        RefreshNavigator();
    });
}

void frmEditor::ApplyCostume()
{
    // 1.
    lblBrushTitle->setText(QStringLiteral("Координаты:"));
    ShowBrushOutline = false;
    // 2.
    ReleaseCostumePictures();
    // 3.
    LeadMain->SetPointerShape(0);
    // 4.
    for (int i = 0; i <= 11; ++i) optTool(i)->setEnabled(true);
    // 5. One undo step over the costume rectangle, then committed. The rectangle is set again,
    // since an undo or redo during the fitting removes the picture's region.
    if (!costumeShown_.isEmpty() && costumeBitmap_ == LeadMain->Bitmap())
        LeadMain->SetRectRegion(costumeShown_.x(), costumeShown_.y(), costumeShown_.width(), costumeShown_.height(), 1);
    costumeShown_ = QRect();
    LeadMain_MouseUp(1, 0, 0, 0);
    // 6.
    optTool(13)->setEnabled(false);
    SetToolValue(0);
}

void frmEditor::btnCancelSuit_Click()
{
    ShowErrors([&] {
        // 1.
        if (ui::MsgBox(QStringLiteral("Вы действительно хотите отменить примерку?"), ui::MsgButtons::YesNo,
                       ui::MsgIcon::Question) != ui::MsgResult::Yes)
            return;
        // 2.
        ReleaseCostumePictures();
        // 3. The picture as before the fitting.
        TakeCostumeOff();
        LeadMain->FreeRegion();
        // 4.
        RefreshNavigator();
        LeadMain->Repaint();
        // 5.
        for (int i = 0; i <= 11; ++i) optTool(i)->setEnabled(true);
        SetToolValue(0);
    });
}

// ---- The mouse over the costume ----

void frmEditor::CostumeHover()
{
    // Strictly inside: the border counts as outside.
    OverCostume = CostumeLeft < PointX && PointX < CostumeLeft + CostumeWidth && CostumeTop < PointY &&
                  PointY < CostumeTop + CostumeHeight;
    LeadMain->SetPointerShape(OverCostume ? kPointerDrag : kPointerMove);
}

void frmEditor::CostumeMouseDown()
{
    // 1. Which side of the middle the press was on, compared unrounded.
    CostumeDragSide = CostumeLeft + CostumeWidth / 2.0 <= double(PointX) ? -1 : 1;
    // 2.
    DragLastX = PointX;
    DragLastY = PointY;
}

void frmEditor::CostumeMouseMove(int button)
{
    const long dx = PointX - DragLastX, dy = PointY - DragLastY;
    // 1. Only the left button moves or stretches the costume, and only a costume being fitted.
    if (button == 1 && LeadBrushXOR->Bitmap() != 0) {
        if (OverCostume) {
            CostumeLeft = Integer(double(CostumeLeft) + double(dx));
            CostumeTop = Integer(double(CostumeTop) + double(dy));
            MergeCostume(false);
        } else {
            // Symmetric about the middle across, the top kept down.
            const double side = CostumeDragSide;
            const std::int16_t left = Integer(CostumeLeft + dx * side);
            const std::int16_t width = Integer(std::max(1.0, CostumeWidth - 2.0 * dx * side));
            const std::int16_t height = Integer(std::max(1.0, CostumeHeight + 2.0 * dy));
            CostumeLeft = left;
            CostumeWidth = width;
            CostumeHeight = height;
            MergeCostume(true);
        }
        LeadMain->Repaint();
    }
    // 2. Any button.
    DragLastX = PointX;
    DragLastY = PointY;
    PlaceCostumeOutline();
}
