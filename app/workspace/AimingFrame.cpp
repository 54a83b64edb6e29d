/*
 * Keeps four see-through child widgets in step with a frame given in twips. Setters store their
 * value, then fetch the elements by object name through Require, which raises an error unless
 * CreateFrame has run on a living container. Changes of geometry or factors go through
 * RedrawFrame, where ComputeLayout derives the positions that SetBox and SetLine turn into pixels;
 * colour, style and draw mode go straight to the elements. Each element then paints itself,
 * translating the numeric codes through MixOf and PenStyleOf.
 */
#include "workspace/AimingFrame.h"

#include "core/NumberedError.h"
#include "ui/Units.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <optional>

namespace vt {
namespace {

// "Object variable not set": the frame has no elements to work on.
constexpr long kNoObject = 91;

// These names are the only link between a frame and its elements: CreateFrame uses them to reuse
// existing widgets and Require to find them, and no element pointer is kept.
const QString kRectName = QStringLiteral("AimingRect");
const QString kOvalName = QStringLiteral("AimingOval");
const QString kLine1Name = QStringLiteral("AimingLine1");
const QString kLine2Name = QStringLiteral("AimingLine2");

std::int32_t Nearest(double v)
{
    return ToInt32(v);
}

// Styles 1 and 6 and unknown numbers all end as a solid line.
Qt::PenStyle PenStyleOf(std::int16_t style)
{
    switch (style) {
    case 0: return Qt::NoPen;
    case 2: return Qt::DashLine;
    case 3: return Qt::DotLine;
    case 4: return Qt::DashDotLine;
    case 5: return Qt::DashDotDotLine;
    default: return Qt::SolidLine;
    }
}

// The raster mix modes as painter settings: the pen colour to use (black and white modes
// replace it) and the composition mode; `draws` is false for the no-operation mode.
struct Mix {
    bool draws = true;
    std::optional<QColor> fixedColour;
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
};

// Source is the pen and destination the pixel already there. In mode 7 a red pen (255, 0, 0) over
// white (255, 255, 255) gives (0, 255, 255), and drawing it again brings the white back. Mode 13
// and numbers outside 1 to 16 take the default, the pen's own colour painted over.
Mix MixOf(std::int16_t drawMode)
{
    switch (drawMode) {
    case 1: return {true, QColor(Qt::black), QPainter::CompositionMode_SourceOver};
    case 2: return {true, {}, QPainter::RasterOp_NotSourceAndNotDestination};
    case 3: return {true, {}, QPainter::RasterOp_NotSourceAndDestination};
    case 4: return {true, {}, QPainter::RasterOp_NotSource};
    case 5: return {true, {}, QPainter::RasterOp_SourceAndNotDestination};
    case 6: return {true, {}, QPainter::RasterOp_NotDestination};
    case 7: return {true, {}, QPainter::RasterOp_SourceXorDestination};
    case 8: return {true, {}, QPainter::RasterOp_NotSourceOrNotDestination};
    case 9: return {true, {}, QPainter::RasterOp_SourceAndDestination};
    case 10: return {true, {}, QPainter::RasterOp_NotSourceXorDestination};
    case 11: return {false, {}, QPainter::CompositionMode_SourceOver};
    case 12: return {true, {}, QPainter::RasterOp_NotSourceOrDestination};
    case 14: return {true, {}, QPainter::RasterOp_SourceOrNotDestination};
    case 15: return {true, {}, QPainter::RasterOp_SourceOrDestination};
    case 16: return {true, QColor(Qt::white), QPainter::CompositionMode_SourceOver};
    default: return {};
    }
}

}  // namespace

// ---- AimingElement ----

AimingElement::AimingElement(Kind kind, const QString& name, QWidget* container)
    : QWidget(container), kind_(kind)
{
    setObjectName(name);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Without this Qt may erase the widget's area before painting and cover the photo beneath.
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // An explicit hide keeps Qt from showing the element together with its container before it has
    // a place.
    hide();
}

// The twips are kept unrounded for BoxTwips while the widget gets pixels. A negative size becomes
// 0, which paintEvent then leaves undrawn.
void AimingElement::SetBox(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height)
{
    box_ = QRect(left, top, width, height);
    setGeometry(ui::PixelsX(left), ui::PixelsY(top), std::max(0, ui::PixelsX(width)), std::max(0, ui::PixelsY(height)));
    update();
}

void AimingElement::SetLine(const QLineF& line)
{
    line_ = line;
    const double tx = ui::TwipsPerPixelX(), ty = ui::TwipsPerPixelY();
    // The ends may come in either order, and rounding outward keeps the whole line inside the
    // widget. At 15 twips per pixel, a line from x 432 to 1008 at y 593 spans 28.8 to 67.2 pixels,
    // so it gets x 28, width 41, y 39 and height 2. The added pixel gives even a level or upright
    // line some thickness.
    const int x0 = int(std::floor(std::min(line.x1(), line.x2()) / tx));
    const int y0 = int(std::floor(std::min(line.y1(), line.y2()) / ty));
    const int x1 = int(std::ceil(std::max(line.x1(), line.x2()) / tx));
    const int y1 = int(std::ceil(std::max(line.y1(), line.y2()) / ty));
    setGeometry(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    update();
}

void AimingElement::SetBorderColor(Colour colour)
{
    colour_ = colour;
    update();
}

void AimingElement::SetBorderStyle(std::int16_t style)
{
    style_ = style;
    update();
}

void AimingElement::SetDrawMode(std::int16_t mode)
{
    mode_ = mode;
    update();
}

void AimingElement::paintEvent(QPaintEvent*)
{
    const Mix mix = MixOf(mode_);
    if (!mix.draws || style_ == 0) return;
    QPainter p(this);
    p.setCompositionMode(mix.mode);
    QPen pen(mix.fixedColour.value_or(QColor(RedOf(colour_), GreenOf(colour_), BlueOf(colour_))));
    pen.setStyle(PenStyleOf(style_));
    pen.setWidth(1);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The half-pixel inset puts the one-pixel pen on pixel centres, so the right and bottom edges
    // are not clipped: a width of 41 is drawn from 0.5 to 40.5.
    const QRectF inner(0.5, 0.5, width() - 1.0, height() - 1.0);
    switch (kind_) {
    case Kind::Rectangle:
        if (width() > 0 && height() > 0) p.drawRect(inner);
        break;
    case Kind::Oval:
        if (width() > 0 && height() > 0) p.drawEllipse(inner);
        break;
    case Kind::Line: {
        const double tx = ui::TwipsPerPixelX(), ty = ui::TwipsPerPixelY();
        // The line is stored in the container's coordinates but painted in the widget's own, so
        // the widget's position is taken off: 432 twips at 15 per pixel is 28.8, less 28, plus
        // 0.5, giving 1.3.
        const QPointF origin(x(), y());
        p.drawLine(QLineF(QPointF(line_.x1() / tx, line_.y1() / ty) - origin + QPointF(0.5, 0.5),
                          QPointF(line_.x2() / tx, line_.y2() / ty) - origin + QPointF(0.5, 0.5)));
        break;
    }
    }
}

// ---- AimingFrame ----

AimingFrame::Layout AimingFrame::ComputeLayout(std::int32_t left, std::int32_t top, std::int32_t width,
                                               std::int32_t height, float ovalTop, float ovalHeight, float eyeLine)
{
    // With the default factors and a 1440 by 1440 frame at 0, 0, the oval is 720 high, 547 wide
    // and starts at 233. The eye line lies at 233 + 720 - 360 = 593 and runs from 432 to 1008; the
    // upright line at 720 runs from 449 to 737.
    const double W = width, H = height, L = left, T = top;
    Layout out;
    out.rect = QRect(left, top, width, height);
    const std::int32_t oh = Nearest(double(ovalHeight) * H);
    // Taken from the oval height after rounding, so the order of these steps affects the result.
    const std::int32_t ow = Nearest(oh * 0.76);
    const std::int32_t ot = Nearest(double(ovalTop) * H + T);
    // The 64-bit subtraction cannot overflow, even for extreme widths.
    const std::int32_t ol = Nearest(double(std::int64_t(width) - ow) / 2 + L);
    const std::int32_t cx = Nearest(W / 2 + L);
    const std::int32_t ey = Nearest(double(std::int64_t(ot) + oh) - double(eyeLine) * H);
    out.line1 = QLineF(cx - 0.2 * W, ey, cx + 0.2 * W, ey);
    out.line2 = QLineF(cx, ey - 0.1 * H, cx, ey + 0.1 * H);
    out.oval = QRect(ol, ot, ow, oh);
    return out;
}

// Looks the elements up on each call because the container owns them and may be destroyed; both
// QPointers then turn null and the error is raised instead of a dead widget being used. Only
// direct children count, so a frame in a nested container is not picked up.
AimingFrame::Elements AimingFrame::Require() const
{
    if (!mParent || !mContainer) RaiseError(kNoObject);
    auto find = [this](const QString& name) {
        auto* e = mContainer->findChild<AimingElement*>(name, Qt::FindDirectChildrenOnly);
        if (!e) RaiseError(kNoObject);
        return e;
    };
    return {find(kRectName), find(kOvalName), find(kLine1Name), find(kLine2Name)};
}

void AimingFrame::BorderColor(double colour)
{
    // Stored before Require, so the value is kept even if the error is raised. Neither CreateFrame
    // nor RedrawFrame passes colour, style or draw mode on, so these setters must be called after
    // CreateFrame to reach the elements.
    mBorderColor = colour;
    const Elements e = Require();
    const Colour c = Colour(std::llround(colour));
    for (AimingElement* x : {e.rect, e.oval, e.line1, e.line2}) x->SetBorderColor(c);
}

void AimingFrame::BorderStyle(std::int16_t style)
{
    mBorderStyle = style;
    const Elements e = Require();
    for (AimingElement* x : {e.line1, e.line2, e.rect, e.oval}) x->SetBorderStyle(style);
}

void AimingFrame::DrawMode(std::int16_t mode)
{
    mDrawMode = mode;
    const Elements e = Require();
    for (AimingElement* x : {e.line1, e.line2, e.rect, e.oval}) x->SetDrawMode(mode);
}

void AimingFrame::Visible(bool visible)
{
    mVisible = visible;
    const Elements e = Require();
    for (AimingElement* x : {e.rect, e.oval, e.line1, e.line2}) x->setVisible(visible);
}

// Stores all three factors before the single redraw, so no layout mixes old and new ones.
void AimingFrame::AimFactors(float vFctOvTop, float vFctOvHeight, float vFctCrestTop)
{
    mOvalTop = vFctOvTop;
    mOvalHeight = vFctOvHeight;
    mEyeLine = vFctCrestTop;
    RedrawFrame();
}

// Each single-edge setter lays everything out again; SetFrame and MoveFrame change several values
// with one layout.
void AimingFrame::Left(std::int32_t v)
{
    mLeft = v;
    RedrawFrame();
}

void AimingFrame::Top(std::int32_t v)
{
    mTop = v;
    RedrawFrame();
}

void AimingFrame::Height(std::int32_t v)
{
    mHeight = v;
    RedrawFrame();
}

void AimingFrame::Width(std::int32_t v)
{
    mWidth = v;
    RedrawFrame();
}

// A null container clears both pointers, after which calls that need the elements raise the error.
// New elements belong to the container, which deletes them.
void AimingFrame::CreateFrame(QWidget* container)
{
    mContainer = container;
    mParent = container ? container->window() : nullptr;
    if (!container) return;
    auto add = [container](AimingElement::Kind kind, const QString& name) {
        if (!container->findChild<AimingElement*>(name, Qt::FindDirectChildrenOnly))
            new AimingElement(kind, name, container);
    };
    add(AimingElement::Kind::Rectangle, kRectName);
    add(AimingElement::Kind::Oval, kOvalName);
    add(AimingElement::Kind::Line, kLine1Name);
    add(AimingElement::Kind::Line, kLine2Name);
}

void AimingFrame::SetFrame(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height)
{
    mLeft = left;
    mTop = top;
    mWidth = width;
    mHeight = height;
    RedrawFrame();
}

void AimingFrame::MoveFrame(std::int32_t left, std::int32_t top)
{
    mLeft = left;
    mTop = top;
    RedrawFrame();
}

void AimingFrame::RedrawFrame()
{
    const Elements e = Require();
    // Hidden first so that the elements are not seen half moved. The last step applies mVisible
    // again, so a hidden frame takes its new geometry and stays hidden.
    for (AimingElement* x : {e.rect, e.oval, e.line1, e.line2}) x->hide();
    const Layout l = ComputeLayout(mLeft, mTop, mWidth, mHeight, mOvalTop, mOvalHeight, mEyeLine);
    e.rect->SetBox(l.rect.x(), l.rect.y(), l.rect.width(), l.rect.height());
    e.line1->SetLine(l.line1);
    e.line2->SetLine(l.line2);
    e.oval->SetBox(l.oval.x(), l.oval.y(), l.oval.width(), l.oval.height());
    for (AimingElement* x : {e.rect, e.oval, e.line1, e.line2}) x->setVisible(mVisible);
}

}  // namespace vt
