// The navigator: the whole picture in small in its floating panel, with a rectangle over the
// part the view shows; dragging the rectangle scrolls the view, scrolling and zooming the view
// move the rectangle. The small picture is a copy of one of the reduced copies LeadMain paints a
// reduced view from, taken once per picture; after a change only the rectangle that changed is
// copied again and redrawn, so a refresh never touches the whole picture.

#include "correction/editor/frmEditor.h"

#include "workspace/IntErrors.h"

#include "core/Numbers.h"
#include "imaging/ReducedCopies.h"

#include <cmath>
#include <cstring>

namespace {

using vt::editor::Whole;

// Integer part (towards zero), failing for a value no Long holds.
long IntegerPart(double v)
{
    if (!std::isfinite(v) || std::abs(v) > 2147483647.0) vt::RaiseError(vt::err::Overflow);
    return long(std::trunc(v));
}

}  // namespace

void frmEditor::ConnectNavigatorAndCostume()
{
    connect(LeadPW, &imaging::LeadControl::MouseDown, this,
            [this](int b, int s, double x, double y) { LeadPW_MouseDown(b, s, x, y); });
    connect(LeadPW, &imaging::LeadControl::MouseMove, this,
            [this](int b, int s, double x, double y) { LeadPW_MouseMove(b, s, x, y); });
    // The tilt changes once the thumb is let go, and at once for an arrow click.
    scrTilt->setTracking(false);
    connect(scrTilt, &QScrollBar::valueChanged, this, [this] { scrTilt_Change(); });
}

// ---- Layout and the small picture ----

void frmEditor::LayoutNavigator(int panelWidth)
{
    // 1.
    if (LeadPW->Bitmap() == 0 || LeadMain->Bitmap() == 0) return;
    const double tx = TwipsPerPixelX, ty = TwipsPerPixelY;
    // 2, 3.
    const long W = Whole(panelWidth * tx);
    ws::SetWidth(frPanWin, W);
    ws::SetWidth(lblPanWinCaps, W);
    ws::SetTop(lblPanWinCaps, Whole(2 * ty));
    // 4. The whole picture at the navigator's width, its aspect kept.
    const imaging::Picture& picture = LeadMain->Picture();
    const int navWidth = std::max(1, panelWidth - 4);
    const int navHeight = std::max(1, int(Whole(double(navWidth) * picture.Height() / picture.Width())));
    LeadPW->SetLeft(double(Whole(2 * tx)));
    LeadPW->SetTop(double(ws::Top(lblPanWinCaps) + ws::Height(lblPanWinCaps)));
    LeadPW->SetWidth(navWidth * tx);
    LeadPW->SetHeight(navHeight * ty);
    // 5.
    const long H = Whole(LeadPW->Top() + LeadPW->Height() + 2 * ty);
    ws::SetHeight(frPanWin, H);
    // 6. The border lines.
    const long px = Whole(tx), py = Whole(ty);
    linePW(0)->SetEnds(0, py, W, py);
    linePW(1)->SetEnds(W - px, 0, W - px, H);
    linePW(2)->SetEnds(0, H - py, W, H - py);
    linePW(3)->SetEnds(px, 0, px, H);
    // 7.
    NavigatorScaleX = float(double(navWidth) / picture.Width());
    NavigatorScaleY = float(double(navHeight) / picture.Height());
    TakeNavigatorPicture();
}

void frmEditor::TakeNavigatorPicture()
{
    // The smallest reduced copy still at least as large as the navigator, in pixels of its own.
    const double scale = std::max(double(NavigatorScaleX), double(NavigatorScaleY));
    const int level = scale < 1 ? std::min(imaging::ReductionLevelFor(scale), LeadMain->ReducedCopyCount()) : 0;
    const QImage& from = level == 0 ? LeadMain->Picture().Image() : LeadMain->ReducedCopy(level);
    LeadPW->SetBitmap(imaging::Picture(from.copy()));
    navigatorLevel_ = level;
    navigatorBitmap_ = LeadMain->Bitmap();
}

void frmEditor::RefreshNavigator()
{
    if (LeadMain->Bitmap() == 0 || LeadPW->Bitmap() == 0) return;
    const int level = navigatorLevel_;
    if (navigatorBitmap_ != LeadMain->Bitmap() || (level > 0 && level > LeadMain->ReducedCopyCount())) {
        // Another picture (a new hand-in, or a picture replaced as a whole): taken anew.
        TakeNavigatorPicture();
        LeadPW->Repaint();
        return;
    }
    // LeadMain keeps its reduced copies up to date over what each action wrote; the navigator's
    // copy of one of them is compared with it and only the rectangle that differs is copied and
    // redrawn.
    const QImage& from = level == 0 ? LeadMain->Picture().Image() : LeadMain->ReducedCopy(level);
    const QImage& held = LeadPW->Picture().Image();
    if (from.size() != held.size() || from.format() != held.format()) {
        TakeNavigatorPicture();
        LeadPW->Repaint();
        return;
    }
    const int bytes = from.depth() / 8, w = from.width();
    QRect changed;
    for (int y = 0; y < from.height(); ++y) {
        const uchar* a = from.constScanLine(y);
        const uchar* b = held.constScanLine(y);
        if (std::memcmp(a, b, std::size_t(w * bytes)) == 0) continue;
        int first = 0, last = w - 1;
        while (std::memcmp(a + first * bytes, b + first * bytes, std::size_t(bytes)) == 0) ++first;
        while (std::memcmp(a + last * bytes, b + last * bytes, std::size_t(bytes)) == 0) --last;
        changed |= QRect(first, y, last - first + 1, 1);
    }
    if (changed.isEmpty()) return;
    QImage& to = LeadPW->MutablePicture().Pixels();
    for (int y = changed.top(); y <= changed.bottom(); ++y)
        std::memcpy(to.scanLine(y) + changed.left() * bytes, from.constScanLine(y) + changed.left() * bytes,
                    std::size_t(changed.width() * bytes));
    LeadPW->PictureRectChanged(changed);
}

// ---- The rectangle ----

void frmEditor::LeadMain_Scroll()
{
    ShowErrors([&] {
        // The costume's outline stays on the costume wherever the view goes.
        if (CurrentTool == 12 && LeadMain->Bitmap() != 0 && !shpRect->isHidden()) PlaceCostumeOutline();
        // 1.
        if (!NavigatorFollows || LeadMain->Bitmap() == 0) return;
        const double zx = ZoomX, zy = ZoomY, sx = NavigatorScaleX, sy = NavigatorScaleY;
        // 2. The visible part of the picture, scaled to the navigator.
        const long left = -IntegerPart((LeadMain->DisplayLeft() / zx + LeadMain->SourceLeft()) * sx * TwipsPerPixelX);
        const long top = -IntegerPart((LeadMain->DisplayTop() / zy + LeadMain->SourceTop()) * sy * TwipsPerPixelY);
        // 3. The view's inner size: the scroll bars show no picture.
        const double innerWidth = LeadMain->InnerWidth() * TwipsPerPixelX;
        const double innerHeight = LeadMain->InnerHeight() * TwipsPerPixelY;
        const long width = IntegerPart(innerWidth / zx * sx);
        const long height = IntegerPart(innerHeight / zy * sy);
        ws::Place(shpPW, left, top, width, height);
        shpPW->show();
    });
}

void frmEditor::LeadPW_MouseDown(int button, int, double x, double y)
{
    ShowErrors([&] {
        if (button != 1) return;
        NavigatorRect = vt::editor::TwipsRect{ws::Left(shpPW), ws::Top(shpPW), ws::Width(shpPW), ws::Height(shpPW)};
        NavigatorDragX = Whole(x);
        NavigatorDragY = Whole(y);
    });
}

void frmEditor::LeadPW_MouseMove(int button, int, double x, double y)
{
    if (button != 1) return;
    try {
        // 1.
        NavigatorFollows = false;
        // 2, 3. The rectangle stays on the navigator picture.
        auto within = [](long at, long size, long extent) {
            if (at < 0) return 0L;
            return extent < at + size ? extent - size : at;
        };
        const long L = within(Whole(x) + NavigatorRect.Left - NavigatorDragX, NavigatorRect.Width, Whole(LeadPW->Width()));
        const long T = within(Whole(y) + NavigatorRect.Top - NavigatorDragY, NavigatorRect.Height, Whole(LeadPW->Height()));
        NavigatorRect.Left = L;
        NavigatorRect.Top = T;
        // 4.
        ws::SetLeft(shpPW, L);
        ws::SetTop(shpPW, T);
        // 5. The view follows.
        LeadMain->SetDisplayLeft(int(IntegerPart(Whole(-L / double(NavigatorScaleX) / TwipsPerPixelX * ZoomX))));
        LeadMain->SetDisplayTop(int(IntegerPart(Whole(-T / double(NavigatorScaleY) / TwipsPerPixelY * ZoomY))));
        LeadMain->Repaint();
        // 6.
        NavigatorDragX = Whole(x);
        NavigatorDragY = Whole(y);
        NavigatorFollows = true;
    } catch (...) {
        NavigatorFollows = true;
        const vt::ErrorInfo info = TakeCurrentException();
        IntErrorMsg(info.number, QString::fromStdString(info.description));
    }
}
