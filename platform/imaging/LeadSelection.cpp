// Selections marked by the operator on the imaging control: with RegionMarking 1 a rectangle
// dragged with the left button, with 4 a free-form outline drawn with it, closed and filled
// by rows. The release makes the shape the picture's region (replacing any region); a click
// without a drag removes the region. With RegionFrame 2 the region's outline is drawn over
// the picture, following zoom and scrolling, and so is the shape while it is being marked.

#include "imaging/LeadControl.h"

#include "core/Numbers.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <map>

namespace imaging {

namespace {

constexpr int kMarkRectangle = 1;
constexpr int kMarkFreeForm = 4;
constexpr int kShowFrame = 2;

using Spans = std::vector<Region::Span>;

// The parts of span `s` that no span of `other` covers.
template <typename Out>
void Uncovered(const Region::Span& s, const Spans& other, Out out)
{
    int x = s.x0;
    for (const Region::Span& o : other) {
        if (o.x1 <= x) continue;
        if (o.x0 >= s.x1) break;
        if (o.x0 > x) out(x, o.x0);
        x = std::max(x, o.x1);
        if (x >= s.x1) return;
    }
    if (x < s.x1) out(x, s.x1);
}

}  // namespace

QPointF LeadControl::PicturePointAt(const QPointF& at) const
{
    const QRect src = SourceRect(), dst = DisplayRect();
    const double sx = dst.width() > 0 ? double(src.width()) / dst.width() : 1.0;
    const double sy = dst.height() > 0 ? double(src.height()) / dst.height() : 1.0;
    return QPointF(src.left() + (at.x() - dst.left()) * sx, src.top() + (at.y() - dst.top()) * sy);
}

bool LeadControl::MarkPress(const QMouseEvent* e)
{
    marking_ = false;
    if (e->button() != Qt::LeftButton || picture_.IsEmpty()) return false;
    if (regionMarking_ != kMarkRectangle && regionMarking_ != kMarkFreeForm) return false;
    const QPointF p = PicturePointAt(e->position());
    markPoints_ = QPolygonF{p, p};
    marking_ = true;
    update();
    return true;
}

void LeadControl::MarkMove(const QMouseEvent* e)
{
    if (!marking_) return;
    const QPointF p = PicturePointAt(e->position());
    if (regionMarking_ == kMarkRectangle)
        markPoints_.last() = p;
    else if (markPoints_.last() != p)
        markPoints_.append(p);
    update();
}

void LeadControl::MarkRelease(const QMouseEvent* e)
{
    if (!marking_ || e->button() != Qt::LeftButton) return;
    MarkMove(e);
    marking_ = false;
    const int w = picture_.Width(), h = picture_.Height();
    Region shape;
    if (regionMarking_ == kMarkRectangle) {
        const QPointF a = markPoints_.first(), b = markPoints_.last();
        const int left = int(vt::RoundHalfEven(std::min(a.x(), b.x())));
        const int top = int(vt::RoundHalfEven(std::min(a.y(), b.y())));
        const int right = int(vt::RoundHalfEven(std::max(a.x(), b.x())));
        const int bottom = int(vt::RoundHalfEven(std::max(a.y(), b.y())));
        shape = Region::FromRect(QRect(left, top, right - left, bottom - top), w, h);
    } else {
        shape = Region::FromPolygon(markPoints_, w, h);
    }
    markPoints_.clear();
    if (shape.IsEmpty())
        picture_.FreeRegion();
    else
        picture_.CombineRegion(shape, RegionMode::Set);
    update();
}

void LeadControl::PaintSelection(QPainter& p, const QRect& exposed) const
{
    const bool frame = regionFrame_ == kShowFrame && picture_.HasRegion();
    if (!frame && !marking_) return;
    const QRect src = SourceRect(), dst = DisplayRect();
    if (src.isEmpty() || dst.isEmpty()) return;
    const double sx = double(dst.width()) / src.width(), sy = double(dst.height()) / src.height();
    auto toControl = [&](double x, double y) {
        return QPointF(dst.left() + (x - src.left()) * sx, dst.top() + (y - src.top()) * sy);
    };
    std::vector<QLineF> lines;
    if (frame) {
        // Only the rows under the exposed area: the edges between region and outside pixels.
        const Region& r = *picture_.GetRegion();
        const QPointF from = PicturePointAt(exposed.topLeft());
        const QPointF to = PicturePointAt(exposed.bottomRight() + QPoint(1, 1));
        const int y0 = std::max(r.FirstRow(), int(std::floor(from.y())) - 1);
        const int y1 = std::min(r.FirstRow() + r.RowCount(), int(std::ceil(to.y())) + 1);
        std::map<int, int> open;  // vertical edges running down from a row, by column
        auto closeRuns = [&](int y, const std::vector<int>& keep) {
            for (auto it = open.begin(); it != open.end();) {
                if (std::binary_search(keep.begin(), keep.end(), it->first)) {
                    ++it;
                    continue;
                }
                lines.emplace_back(toControl(it->first, it->second), toControl(it->first, y));
                it = open.erase(it);
            }
        };
        std::vector<int> edges;
        for (int y = y0; y < y1; ++y) {
            const Spans& row = r.Row(y);
            edges.clear();
            for (const Region::Span& s : row) {
                edges.push_back(s.x0);
                edges.push_back(s.x1);
                auto horizontal = [&](int yy) {
                    return [&, yy](int a, int b) { lines.emplace_back(toControl(a, yy), toControl(b, yy)); };
                };
                Uncovered(s, r.Row(y - 1), horizontal(y));
                Uncovered(s, r.Row(y + 1), horizontal(y + 1));
            }
            std::sort(edges.begin(), edges.end());
            closeRuns(y, edges);
            for (int x : edges) open.emplace(x, y);
        }
        closeRuns(y1, {});
    }
    if (marking_ && markPoints_.size() >= 2) {
        if (regionMarking_ == kMarkRectangle) {
            const QPointF a = markPoints_.first(), b = markPoints_.last();
            const QPointF c1 = toControl(a.x(), a.y()), c2 = toControl(b.x(), b.y());
            const QRectF box = QRectF(c1, c2).normalized();
            lines.insert(lines.end(), {QLineF(box.topLeft(), box.topRight()), QLineF(box.topRight(), box.bottomRight()),
                                       QLineF(box.bottomRight(), box.bottomLeft()), QLineF(box.bottomLeft(), box.topLeft())});
        } else {
            for (qsizetype i = 0; i + 1 < markPoints_.size(); ++i)
                lines.emplace_back(toControl(markPoints_[i].x(), markPoints_[i].y()),
                                   toControl(markPoints_[i + 1].x(), markPoints_[i + 1].y()));
        }
    }
    if (lines.empty()) return;
    // A two-tone dashed outline stays visible on light and dark pictures alike.
    p.save();
    p.setClipRect(exposed & dst);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::white, 1, Qt::SolidLine));
    p.drawLines(lines.data(), int(lines.size()));
    p.setPen(QPen(Qt::black, 1, Qt::DashLine));
    p.drawLines(lines.data(), int(lines.size()));
    p.restore();
}

}  // namespace imaging
