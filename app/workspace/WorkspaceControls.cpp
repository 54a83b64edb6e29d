/*
 * Places widgets by twips and draws the workspace's simple lines, outlines and clickable parts.
 * The twips are stored as properties on each widget, and the pixel geometry is derived from them,
 * so repeated moves do not pile up rounding errors. A setter for one side reads the other three
 * back and goes through Place. Lines keep their end points in members instead and compute their
 * own rectangle from them.
 */
#include "workspace/WorkspaceControls.h"

#include "core/NumberedError.h"
#include "core/Numbers.h"

#include "ui/Units.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace ws {
namespace {

// Exact halves go to the even pixel: at 10 twips per pixel, 25 twips give 2 and 35 give 4.
int ToPixels(long twips, double perPixel) { return int(vt::RoundHalfEven(double(twips) / perPixel)); }

void Apply(QWidget* w) {
    const long l = Left(w), t = Top(w), wd = Width(w), h = Height(w);
    const double px = PixelTwipsX(), py = PixelTwipsY();
    const int x = ToPixels(l, px), y = ToPixels(t, py);
    // Both edges are rounded, not the size, so parts that touch in twips also touch in pixels. At
    // 15 twips per pixel, left 20 and width 20 give edges 1 and 3, thus 2 pixels, although 20
    // twips alone round to 1.
    w->setGeometry(x, y, std::max(0, ToPixels(l + wd, px) - x), std::max(0, ToPixels(t + h, py) - y));
}

// A widget that was never placed reads as 0, so calling SetLeft on it first gives it an empty
// size.
long Prop(const QWidget* w, const char* name) {
    const QVariant v = w->property(name);
    return v.isValid() ? long(v.toLongLong()) : 0;
}

}  // namespace

double PixelTwipsX() { return ui::TwipsPerPixelX(); }
double PixelTwipsY() { return ui::TwipsPerPixelY(); }

void Place(QWidget* w, long left, long top, long width, long height) {
    w->setProperty("Left", qlonglong(left));
    w->setProperty("Top", qlonglong(top));
    w->setProperty("Width", qlonglong(width));
    w->setProperty("Height", qlonglong(height));
    // Apply reads the four properties back, so they must be stored before it runs.
    Apply(w);
}
void SetLeft(QWidget* w, long v) { Place(w, v, Top(w), Width(w), Height(w)); }
void SetTop(QWidget* w, long v) { Place(w, Left(w), v, Width(w), Height(w)); }
void SetWidth(QWidget* w, long v) { Place(w, Left(w), Top(w), v, Height(w)); }
void SetHeight(QWidget* w, long v) { Place(w, Left(w), Top(w), Width(w), v); }
long Left(const QWidget* w) { return Prop(w, "Left"); }
long Top(const QWidget* w) { return Prop(w, "Top"); }
long Width(const QWidget* w) { return Prop(w, "Width"); }
long Height(const QWidget* w) { return Prop(w, "Height"); }

// Example: designs 100 and 100, least widths 80 and 20, room 140. The full row needs 200, so the
// factor falls to 0.6: the first part is held at 80 and the second gets 60.
std::vector<long> FitWidths(const std::vector<long>& design, const std::vector<long>& least, long room) {
    // Entries beyond the shorter list are ignored and get no width in the result.
    const std::size_t n = std::min(design.size(), least.size());
    const auto total = [&](double factor) {
        double sum = 0;
        for (std::size_t i = 0; i < n; ++i) sum += std::max(double(least[i]), factor * design[i]);
        return sum;
    };
    std::vector<long> widths(design.begin(), design.begin() + long(n));
    if (total(1.0) <= room) return widths;
    // The total grows with the factor: halve the interval until the factor is found to well
    // under a twip of the widest part.
    double low = 0, high = 1;
    // low moves only to factors that fit, so it stays on the fitting side; it remains 0 when even
    // the least widths are too wide.
    for (int step = 0; step < 60; ++step) {
        const double mid = (low + high) / 2;
        (total(mid) <= room ? low : high) = mid;
    }
    // The small addition keeps a width such as 59.9999999, left by the halving, from being floored
    // to 59.
    for (std::size_t i = 0; i < n; ++i)
        widths[i] = std::max(least[i], long(std::floor(low * design[i] + 1e-6)));
    return widths;
}

LineControl::LineControl(QWidget* parent, const QString& name) : QWidget(parent) {
    setObjectName(name);
    // Clicks pass through the line to whatever lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LineControl::SetEnds(long x1, long y1, long x2, long y2) {
    x1_ = x1;
    y1_ = y1;
    x2_ = x2;
    y2_ = y2;
    Relocate();
}

void LineControl::SetBorderWidth(int pixels) {
    borderWidth_ = std::max(1, pixels);
    Relocate();
}

void LineControl::SetBorderColor(QColor c) {
    colour_ = c;
    update();
}

void LineControl::Relocate() {
    // The widget covers the line's bounding box, widened by the pen on both sides of the line.
    const double px = PixelTwipsX(), py = PixelTwipsY();
    const int ax = ToPixels(std::min(x1_, x2_), px), bx = ToPixels(std::max(x1_, x2_), px);
    const int ay = ToPixels(std::min(y1_, y2_), py), by = ToPixels(std::max(y1_, y2_), py);
    const int pen = borderWidth_;
    const int before = (pen - 1) / 2;
    // With a pen of 3 the rectangle starts one pixel before the line and ends one after it; an
    // even pen puts its extra pixel after. As the pen is at least 1, a line of no length still
    // shows.
    setGeometry(ax - before, ay - before, bx - ax + pen, by - ay + pen);
    update();
}

void LineControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(Qt::NoPen);
    p.setBrush(colour_);
    p.drawRect(rect());
}

ShapeControl::ShapeControl(QWidget* parent, const QString& name) : QWidget(parent) {
    setObjectName(name);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ShapeControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(border_);
    p.setBrush(Qt::NoBrush);
    if (oval_) {
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset keeps the one-pixel outline inside the widget, where it is not
        // clipped.
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        return;
    }
    // A one-pixel pen draws one column and row beyond the given size, hence the reduction.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

StepFrame::StepFrame(QWidget* parent, const QString& name, const QString& caption) : QGroupBox(caption, parent) {
    setObjectName(name);
}

void StepFrame::mousePressEvent(QMouseEvent* e) {
    pressed_ = e->button() == Qt::LeftButton;
    QGroupBox::mousePressEvent(e);
}

void StepFrame::mouseReleaseEvent(QMouseEvent* e) {
    // Dragging out of the frame before letting go cancels the click.
    const bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    pressed_ = false;
    QGroupBox::mouseReleaseEvent(e);
    if (click) emit Clicked();
}

MouseButton::MouseButton(QWidget* parent, const QString& name) : QPushButton(parent) { setObjectName(name); }

void MouseButton::mousePressEvent(QMouseEvent* e) {
    int button = 0;
    switch (e->button()) {
    case Qt::LeftButton: button = 1; break;
    case Qt::RightButton: button = 2; break;
    case Qt::MiddleButton: button = 4; break;
    default: break;
    }
    int shift = 0;
    if (e->modifiers() & Qt::ShiftModifier) shift |= 1;
    if (e->modifiers() & Qt::ControlModifier) shift |= 2;
    if (e->modifiers() & Qt::AltModifier) shift |= 4;
    const QPointF pos = e->position();
    // Sent before the base class handles the press, so handlers run before the button goes down.
    // Modifiers add up, Shift with Control giving 3, and the position is in twips from the
    // button's corner.
    emit MouseDown(button, shift, long(vt::RoundHalfEven(pos.x() * PixelTwipsX())),
                   long(vt::RoundHalfEven(pos.y() * PixelTwipsY())));
    QPushButton::mousePressEvent(e);
}

// ControlArray::At relies on this not returning; otherwise it would hand a null element to its
// caller.
void RaiseMissingElement(const QString& name) {
    vt::RaiseError(vt::err::ControlArrayElementMissing);
}

}  // namespace ws
