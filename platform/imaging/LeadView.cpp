// The imaging control as a scrolling view: scroll bars while the zoomed picture is larger
// than the control, arrow-key scrolling, the posted Scroll notification, key signals, the
// mouse unit, and painting only the exposed part of the picture, from reduced copies when
// the picture is shown smaller than its own size.

#include "imaging/LeadControl.h"

#include "imaging/KitErrors.h"
#include "imaging/ReducedCopies.h"

#include "core/Numbers.h"
#include "ui/Keys.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace imaging {

namespace {

constexpr int kScrollView = 4;

int Whole(double v)
{
    return int(vt::RoundHalfEven(v));
}

}  // namespace

void LeadControl::SetViewMode(int mode)
{
    if (mode != 0 && mode != kScrollView) RaiseKitError(kerr::InvalidParameter);
    viewMode_ = mode;
    if (mode == kScrollView && !hBar_) {
        hBar_ = new QScrollBar(Qt::Horizontal, this);
        vBar_ = new QScrollBar(Qt::Vertical, this);
        for (QScrollBar* bar : {hBar_, vBar_}) {
            bar->setObjectName(bar == hBar_ ? QStringLiteral("HScroll") : QStringLiteral("VScroll"));
            bar->setFocusPolicy(Qt::NoFocus);
            bar->hide();
            connect(bar, &QScrollBar::valueChanged, this, [this, bar](int v) {
                if (layingOut_) return;
                if (bar == hBar_)
                    scroll_.setX(v);
                else
                    scroll_.setY(v);
                update();
                PostScroll();
            });
        }
    }
    if (mode != kScrollView) scroll_ = QPoint();
    LayOutScrollBars();
    update();
}

void LeadControl::SetMouseUnit(int unit)
{
    if (unit != kUnitTwips && unit != kUnitPixels) RaiseKitError(kerr::InvalidParameter);
    mouseUnit_ = unit;
}

double LeadControl::MouseFromPixels(double px) const
{
    return MouseUnit() == kUnitTwips ? px * TwipsPerPixel() : px;
}

QSize LeadControl::ZoomedSize() const
{
    return QSize(Whole(picture_.Width() * zoom_ / 100.0), Whole(picture_.Height() * zoom_ / 100.0));
}

QRect LeadControl::InnerRect() const
{
    QRect r = rect();
    if (hBar_ && !hBar_->isHidden()) r.setBottom(hBar_->y() - 1);
    if (vBar_ && !vBar_->isHidden()) r.setRight(vBar_->x() - 1);
    return r;
}

void LeadControl::LayOutScrollBars()
{
    if (!hBar_) {
        scroll_ = QPoint();
        return;
    }
    layingOut_ = true;
    const QSize whole = ZoomedSize();
    const bool scrolling = viewMode_ == kScrollView && !picture_.IsEmpty() && paintSize_ == PaintSize::Normal &&
                           !displayRect_;
    const int w = QWidget::width(), h = QWidget::height();
    const int t = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    bool needH = scrolling && whole.width() > w;
    bool needV = scrolling && whole.height() > h;
    // A bar takes room from the other direction.
    if (needH && !needV) needV = scrolling && whole.height() > h - t;
    if (needV && !needH) needH = scrolling && whole.width() > w - t;
    const int innerW = std::max(0, w - (needV ? t : 0));
    const int innerH = std::max(0, h - (needH ? t : 0));
    const int maxX = needH ? whole.width() - innerW : 0;
    const int maxY = needV ? whole.height() - innerH : 0;
    scroll_ = QPoint(std::clamp(scroll_.x(), 0, std::max(0, maxX)), std::clamp(scroll_.y(), 0, std::max(0, maxY)));
    hBar_->setVisible(needH);
    vBar_->setVisible(needV);
    hBar_->setGeometry(0, h - t, innerW, t);
    vBar_->setGeometry(w - t, 0, t, innerH);
    hBar_->setRange(0, std::max(0, maxX));
    vBar_->setRange(0, std::max(0, maxY));
    hBar_->setPageStep(std::max(1, innerW));
    vBar_->setPageStep(std::max(1, innerH));
    hBar_->setSingleStep(std::max(1, innerW / 20));
    vBar_->setSingleStep(std::max(1, innerH / 20));
    hBar_->setValue(scroll_.x());
    vBar_->setValue(scroll_.y());
    layingOut_ = false;
}

void LeadControl::PostScroll()
{
    if (scrollPosted_) return;
    scrollPosted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            scrollPosted_ = false;
            emit Scroll();
        },
        Qt::QueuedConnection);
}

void LeadControl::ScrollBy(int dx, int dy)
{
    if (viewMode_ != kScrollView) return;
    if (dx != 0 && !hBar_->isHidden()) hBar_->setValue(hBar_->value() + dx);
    if (dy != 0 && !vBar_->isHidden()) vBar_->setValue(vBar_->value() + dy);
}

void LeadControl::SetDisplayLeft(int v)
{
    if (viewMode_ == kScrollView && !displayRect_) {
        // The scroll position, within the scroll range (none while the picture fits).
        if (!hBar_->isHidden()) hBar_->setValue(-v);
        return;
    }
    QRect r = DisplayRect();
    r.moveLeft(v);
    SetDisplayRect(r);
}

void LeadControl::SetDisplayTop(int v)
{
    if (viewMode_ == kScrollView && !displayRect_) {
        if (!vBar_->isHidden()) vBar_->setValue(-v);
        return;
    }
    QRect r = DisplayRect();
    r.moveTop(v);
    SetDisplayRect(r);
}

void LeadControl::SetDisplayWidth(int v)
{
    QRect r = DisplayRect();
    r.setWidth(v);
    SetDisplayRect(r);
}

void LeadControl::SetDisplayHeight(int v)
{
    QRect r = DisplayRect();
    r.setHeight(v);
    SetDisplayRect(r);
}

void LeadControl::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (viewMode_ == kScrollView) {
        LayOutScrollBars();
        PostScroll();
    }
}

void LeadControl::keyPressEvent(QKeyEvent* e)
{
    const int code = ui::KeyCodeOf(e->key());
    emit KeyDown(code, ui::ShiftBitsOf(e->modifiers()));
    if (viewMode_ != kScrollView) {
        QWidget::keyPressEvent(e);
        return;
    }
    switch (code) {
    case ui::key::Left: ScrollBy(-hBar_->singleStep(), 0); break;
    case ui::key::Right: ScrollBy(hBar_->singleStep(), 0); break;
    case ui::key::Up: ScrollBy(0, -vBar_->singleStep()); break;
    case ui::key::Down: ScrollBy(0, vBar_->singleStep()); break;
    default: QWidget::keyPressEvent(e); return;
    }
    e->accept();
}

void LeadControl::keyReleaseEvent(QKeyEvent* e)
{
    emit KeyUp(ui::KeyCodeOf(e->key()), ui::ShiftBitsOf(e->modifiers()));
    QWidget::keyReleaseEvent(e);
}

// ---- Reduced copies ----

void LeadControl::PrepareReducedCopies() const
{
    const QImage& image = picture_.Image();
    if (image.isNull()) {
        reduced_.clear();
        reducedDirty_.clear();
        reducedKey_ = 0;
        return;
    }
    if (reducedKey_ == image.cacheKey() && !reduced_.empty()) return;
    reduced_ = MakeReducedCopies(image);
    reducedDirty_.assign(reduced_.size(), QRect());
    reducedKey_ = image.cacheKey();
}

int LeadControl::ReducedCopyCount() const
{
    PrepareReducedCopies();
    return int(reduced_.size());
}

const QImage& LeadControl::ReducedCopy(int k) const
{
    PrepareReducedCopies();
    if (k < 1 || k > int(reduced_.size())) RaiseKitError(kerr::InvalidParameter);
    CatchUpReducedCopies(k);
    return reduced_[std::size_t(k - 1)];
}

void LeadControl::RefreshReducedCopies(const QRect& pixels, qint64 keyBefore)
{
    // Copies made for the picture as it was before the write keep belonging to it: the written
    // rectangle is noted for each, and a copy is brought up to date over what was written
    // since only when it is painted or read (a drag writes many times between two paints, and
    // most copies are never shown). Copies of an older picture are left to be made anew.
    if (reduced_.empty() || reducedKey_ != keyBefore) return;
    const QImage& image = picture_.Image();
    if (!ReducedCopiesFit(image, reduced_)) {
        reduced_.clear();
        reducedDirty_.clear();
        reducedKey_ = 0;
        return;
    }
    const QRect changed = pixels & image.rect();
    for (QRect& dirty : reducedDirty_) dirty |= changed;
    reducedKey_ = image.cacheKey();
}

void LeadControl::CatchUpReducedCopies(int k) const
{
    // Each copy from the one a level up, which is brought up to date first.
    const QImage* from = &picture_.Image();
    for (std::size_t j = 0; j < std::size_t(k) && j < reduced_.size(); ++j) {
        QRect& dirty = reducedDirty_[j];
        if (!dirty.isEmpty()) {
            RefreshReducedLevel(*from, reduced_[j], int(j + 1), dirty);
            dirty = QRect();
        }
        from = &reduced_[j];
    }
}

void LeadControl::PictureRectChanged(const QRect& pixels)
{
    RefreshReducedCopies(pixels, reducedKey_);
    UpdatePictureRect(pixels);
}

void LeadControl::UpdatePictureRect(const QRect& pixels)
{
    if (isHidden()) return;
    const QRect src = SourceRect(), dst = DisplayRect();
    if (src.isEmpty() || dst.isEmpty()) {
        update();
        return;
    }
    const double sx = double(dst.width()) / src.width(), sy = double(dst.height()) / src.height();
    const QRectF shown(dst.left() + (pixels.left() - src.left()) * sx, dst.top() + (pixels.top() - src.top()) * sy,
                       pixels.width() * sx, pixels.height() * sy);
    const QRect area = shown.toAlignedRect().adjusted(-1, -1, 1, 1) & rect();
    if (!area.isEmpty()) update(area);
}

// ---- Painting on the picture ----

void LeadControl::OwnPixels()
{
    const qint64 before = picture_.Image().cacheKey();
    picture_.OwnPixels();
    // The same pixels: copies made of them still hold.
    if (reducedKey_ == before) reducedKey_ = picture_.Image().cacheKey();
}

imaging::RegionValues LeadControl::TakeRegionValues() const
{
    if (!picture_.HasRegion()) return {};
    return imaging::TakeRegionValues(picture_, *picture_.GetRegion());
}

void LeadControl::PutRegionValues(const imaging::RegionValues& values)
{
    const Region none;
    const Region& region = picture_.HasRegion() ? *picture_.GetRegion() : none;
    const qint64 keyBefore = picture_.Image().cacheKey();
    imaging::PutRegionValues(picture_, region, values);
    const QRect box = region.Bounds();
    RefreshReducedCopies(box, keyBefore);
    UpdatePictureRect(box);
}

// ---- Painting ----

void LeadControl::PaintExposed(QPainter& p, const QRect& exposed) const
{
    if (picture_.IsEmpty()) return;
    const QRect src = SourceRect();
    const QRect dst = DisplayRect();
    if (src.isEmpty() || dst.isEmpty()) return;
    const QRect area = exposed & dst & InnerRect();
    if (area.isEmpty()) return;
    const double sx = double(dst.width()) / src.width(), sy = double(dst.height()) / src.height();
    // The part of the picture under the exposed area, in picture pixels.
    const QRectF from(src.left() + (area.left() - dst.left()) / sx, src.top() + (area.top() - dst.top()) / sy,
                      area.width() / sx, area.height() / sy);
    if (sx == 1.0 && sy == 1.0) {
        p.drawImage(area.topLeft(), ShownImage(), from.toRect());
        return;
    }
    if (sx >= 1.0 && sy >= 1.0) {
        // Enlarged: in the scrolling view each picture pixel is a block of screen pixels
        // (the editor works on pixels); a plain display smooths.
        p.setRenderHint(QPainter::SmoothPixmapTransform, viewMode_ != kScrollView);
        p.drawImage(QRectF(area), ShownImage(), from);
        return;
    }
    if (PaintAdjusted()) {
        // Reduced with a display brightness or contrast: the picture at the view's size,
        // adjusted, made once per picture and drawn as it is.
        const QImage& shown = ShownAtViewSize(src, dst.size());
        p.drawImage(area.topLeft(), shown, area.translated(-dst.topLeft()));
        return;
    }
    // Reduced: from the reduced copy just larger than the view, smoothed the rest of the way.
    const int k = std::min(ReductionLevelFor(std::max(sx, sy)), ReducedCopyCount());
    const QImage& image = k == 0 ? ShownImage() : ReducedCopy(k);
    const double f = std::ldexp(1.0, k);
    const QRectF at(from.left() / f, from.top() / f, from.width() / f, from.height() / f);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(QRectF(area), image, at);
}

const QImage& LeadControl::ShownAtViewSize(const QRect& source, const QSize& size) const
{
    const qint64 key = picture_.Image().cacheKey();
    if (viewShown_.isNull() || key != viewKey_ || source != viewSource_ || viewShown_.size() != size ||
        viewIntensity_ != paintIntensity_ || viewContrast_ != paintContrast_) {
        const QImage& whole = picture_.Image();
        const QImage part = source == whole.rect() ? whole : whole.copy(source);
        // Fewer pixels to adjust than the picture has: the view's own. A live frame reduced
        // into the pixels of the frame before, the display brightness taken on the way.
        const imaging::ChannelTable table =
            imaging::Compose(imaging::IntensityTable(paintIntensity_), imaging::ContrastTable(paintContrast_));
        QImage reduced = std::move(viewShown_);
        if (imaging::ReduceByAreaInto(part, size, reduced, &table)) {
            viewShown_ = std::move(reduced);
        } else {
            imaging::Picture scaled(part.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            imaging::ApplyChannelTable(scaled, table);
            viewShown_ = scaled.Image();
        }
        viewKey_ = key;
        viewSource_ = source;
        viewIntensity_ = paintIntensity_;
        viewContrast_ = paintContrast_;
    }
    return viewShown_;
}

}  // namespace imaging
