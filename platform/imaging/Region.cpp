/*
 * Represents a set of picture pixels as rows of column spans and combines such sets. The rows
 * start at top_, and each holds sorted, separate spans that include x0 and exclude x1. Boolean
 * operations go row by row through MergeSpans, with rows outside a region read as empty. Results
 * are then cut to the picture and trimmed, so that the first and last stored rows hold pixels,
 * which the bounds and the emptiness test rely on. The last part keeps regions under numbers in a
 * table shared by all threads behind one mutex.
 */
#include "imaging/Region.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace imaging {

namespace {

using Spans = std::vector<Region::Span>;

// One lasting empty list, so that Row can return a reference for rows the region does not store.
const Spans& EmptySpans()
{
    static const Spans empty;
    return empty;
}

// Boolean operation of two sorted span lists by a sweep over their edges.
template <typename Op>
Spans MergeSpans(const Spans& a, const Spans& b, Op op)
{
    std::vector<int> edges;
    edges.reserve(2 * (a.size() + b.size()));
    for (const auto& s : a) { edges.push_back(s.x0); edges.push_back(s.x1); }
    for (const auto& s : b) { edges.push_back(s.x0); edges.push_back(s.x1); }
    std::sort(edges.begin(), edges.end());
    // An edge found in both lists must count once, or the sweep would produce spans of no width.
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    Spans out;
    std::size_t ia = 0, ib = 0;
    // Membership cannot change between two neighbouring edges, so testing the left one settles the
    // whole piece. For [2, 6) and [4, 9) the edges are 2, 4, 6, 9, and Xor keeps [2, 4) and [6,
    // 9). Columns outside the outermost edges never reach `op`.
    for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
        const int x = edges[i];
        while (ia < a.size() && a[ia].x1 <= x) ++ia;
        while (ib < b.size() && b[ib].x1 <= x) ++ib;
        const bool inA = ia < a.size() && a[ia].x0 <= x;
        const bool inB = ib < b.size() && b[ib].x0 <= x;
        if (!op(inA, inB)) continue;
        // Joins pieces that touch, so that [0, 4) or [4, 8) becomes the single span [0, 8).
        if (!out.empty() && out.back().x1 == x) {
            out.back().x1 = edges[i + 1];
        } else {
            out.push_back({x, edges[i + 1]});
        }
    }
    return out;
}

// AndNotOld keeps the old pixels that are not in the new region, AndNotNew the new ones that are
// not in the old. Combine deals with Set and SetNot itself.
bool Apply(RegionMode mode, bool inOld, bool inNew)
{
    switch (mode) {
    case RegionMode::And: return inOld && inNew;
    case RegionMode::AndNotOld: return inOld && !inNew;
    case RegionMode::AndNotNew: return inNew && !inOld;
    case RegionMode::Or: return inOld || inNew;
    case RegionMode::Xor: return inOld != inNew;
    case RegionMode::Set: return inNew;
    case RegionMode::SetNot: return !inNew;
    }
    return false;
}

}  // namespace

void EllipseSpans(const QRect& box, const std::function<void(int y, int x0, int x1)>& out)
{
    if (box.width() <= 0 || box.height() <= 0) return;
    const double cx = box.x() + box.width() / 2.0;
    const double cy = box.y() + box.height() / 2.0;
    const double rx = box.width() / 2.0;
    const double ry = box.height() / 2.0;
    for (int y = box.top(); y < box.y() + box.height(); ++y) {
        // Rows are measured at their pixel centres, scaled so that the ellipse runs from -1 to 1.
        const double dy = (y + 0.5 - cy) / ry;
        const double q = 1.0 - dy * dy;
        if (q < 0) continue;
        const double half = rx * std::sqrt(q);
        // A pixel belongs when its centre lies within the half width. In a 4 x 4 box at 0, row 0
        // has a half width of 1.32 around 2, so x0 = ceil(0.18) = 1 and x1 = floor(2.82) + 1 = 3.
        const int x0 = int(std::ceil(cx - half - 0.5));
        const int x1 = int(std::floor(cx + half - 0.5)) + 1;
        // Near the tip of a narrow ellipse no pixel centre may be inside; such a row is not
        // reported.
        if (x1 > x0) out(y, x0, x1);
    }
}

Region Region::FromRect(const QRect& r, int picWidth, int picHeight)
{
    Region reg;
    const QRect c = r.intersected(QRect(0, 0, picWidth, picHeight));
    if (c.isEmpty()) return reg;
    reg.top_ = c.top();
    // The end is built from the width because QRect::right() is the last column itself, while a
    // span ends one past it.
    reg.rows_.assign(std::size_t(c.height()), Spans{{c.left(), c.left() + c.width()}});
    return reg;
}

Region Region::FromEllipse(const QRect& box, int picWidth, int picHeight)
{
    Region reg;
    const QRect c = box.intersected(QRect(0, 0, picWidth, picHeight));
    if (c.isEmpty()) return reg;
    reg.top_ = c.top();
    reg.rows_.resize(std::size_t(c.height()));
    // The curve comes from the whole box and is cut afterwards, so an ellipse partly outside the
    // picture keeps its shape.
    EllipseSpans(box, [&](int y, int x0, int x1) {
        if (y < c.top() || y > c.bottom()) return;
        x0 = std::max(x0, 0);
        x1 = std::min(x1, picWidth);
        if (x1 > x0) reg.rows_[std::size_t(y - reg.top_)] = Spans{{x0, x1}};
    });
    // The tip rows may have received no span, and a region must not begin or end with empty rows.
    reg.Trim();
    return reg;
}

bool Region::IsEmpty() const
{
    return rows_.empty();
}

// The reference is good only until this region is next changed.
const Spans& Region::Row(int y) const
{
    if (y < top_ || y >= top_ + int(rows_.size())) return EmptySpans();
    return rows_[std::size_t(y - top_)];
}

bool Region::Contains(int x, int y) const
{
    for (const auto& s : Row(y)) {
        if (x >= s.x0 && x < s.x1) return true;
    }
    return false;
}

QRect Region::Bounds() const
{
    if (rows_.empty()) return {};
    int left = INT32_MAX, right = INT32_MIN;
    for (const auto& row : rows_) {
        if (row.empty()) continue;
        // The spans are sorted, so the first and last of a row give its extent. The height below
        // counts all stored rows, which is right only for a trimmed region.
        left = std::min(left, row.front().x0);
        right = std::max(right, row.back().x1);
    }
    return QRect(left, top_, right - left, int(rows_.size()));
}

// Drops empty rows at both ends only. Those in between stay, since a row's place in the list is
// its y.
void Region::Trim()
{
    std::size_t first = 0;
    while (first < rows_.size() && rows_[first].empty()) ++first;
    std::size_t last = rows_.size();
    while (last > first && rows_[last - 1].empty()) --last;
    if (first == last) {
        rows_.clear();
        top_ = 0;
        return;
    }
    // The tail goes first: erasing at the front would shift the rows and make `last` point
    // elsewhere.
    if (last < rows_.size()) rows_.erase(rows_.begin() + std::ptrdiff_t(last), rows_.end());
    if (first > 0) rows_.erase(rows_.begin(), rows_.begin() + std::ptrdiff_t(first));
    top_ += int(first);
}

bool Region::Inside(int picWidth, int picHeight) const
{
    if (rows_.empty()) return true;
    if (top_ < 0 || top_ + RowCount() > picHeight) return false;
    for (const auto& row : rows_) {
        if (!row.empty() && (row.front().x0 < 0 || row.back().x1 > picWidth)) return false;
    }
    return true;
}

// Adds the rows of `other` in place, without clipping, so the caller must pass a region that lies
// inside the picture.
void Region::Unite(const Region& other)
{
    if (other.rows_.empty()) return;
    if (rows_.empty()) {
        *this = other;
        return;
    }
    const int top = std::min(top_, other.top_);
    const int bottom = std::max(top_ + RowCount(), other.top_ + other.RowCount());
    // The new rows go in front before top_ moves, because their number is the difference between
    // the old top and the new one.
    if (top < top_) rows_.insert(rows_.begin(), std::size_t(top_ - top), Spans());
    top_ = top;
    rows_.resize(std::size_t(bottom - top));
    for (int y = other.top_; y < other.top_ + other.RowCount(); ++y) {
        const Spans& add = other.Row(y);
        if (add.empty()) continue;
        Spans& row = rows_[std::size_t(y - top_)];
        row = row.empty() ? add : MergeSpans(row, add, [](bool a, bool b) { return a || b; });
    }
}

void Region::Combine(const Region& other, RegionMode mode, int picWidth, int picHeight)
{
    if (mode == RegionMode::Set) {
        *this = other;
        ClipTo(picWidth, picHeight);
        return;
    }
    // The region itself already lies inside the picture (every operation leaves it so); its
    // rows are checked, which costs nothing, its columns are not.
    if (mode == RegionMode::Or && top_ >= 0 && top_ + RowCount() <= picHeight) {
        if (other.Inside(picWidth, picHeight)) {
            Unite(other);
        } else {
            Region cut = other;
            cut.ClipTo(picWidth, picHeight);
            Unite(cut);
        }
        return;
    }
    int top, bottom;  // rows that may hold pixels of the result
    if (mode == RegionMode::SetNot) {
        top = 0;
        bottom = picHeight;
    } else {
        const bool selfEmpty = rows_.empty(), otherEmpty = other.rows_.empty();
        if (selfEmpty && otherEmpty) return;
        top = selfEmpty ? other.top_ : (otherEmpty ? top_ : std::min(top_, other.top_));
        bottom = selfEmpty ? other.top_ + other.RowCount()
                           : (otherEmpty ? top_ + RowCount()
                                         : std::max(top_ + RowCount(), other.top_ + other.RowCount()));
    }
    // SetNot needs the full row as its first operand, as the sweep yields nothing beyond the edges
    // it is given.
    const Spans whole{{0, picWidth}};
    // Built aside because the old rows are still being read, and `other` may be this very region.
    std::vector<Spans> rows(std::size_t(std::max(0, bottom - top)));
    for (int y = top; y < bottom; ++y) {
        const Spans& oldRow = mode == RegionMode::SetNot ? whole : Row(y);
        const Spans& newRow = other.Row(y);
        if (mode == RegionMode::SetNot) {
            rows[std::size_t(y - top)] = MergeSpans(oldRow, newRow, [](bool a, bool b) { return a && !b; });
        } else {
            rows[std::size_t(y - top)] = MergeSpans(oldRow, newRow, [mode](bool a, bool b) { return Apply(mode, a, b); });
        }
    }
    top_ = top;
    rows_ = std::move(rows);
    // Also trims, which And and Xor need: they can leave the outer rows empty.
    ClipTo(picWidth, picHeight);
}

// Pixels moved out of the picture are lost, so moving back does not restore them.
Region Region::Translated(int dx, int dy, int picWidth, int picHeight) const
{
    Region r = *this;
    r.top_ += dy;
    for (auto& row : r.rows_) {
        for (auto& s : row) { s.x0 += dx; s.x1 += dx; }
    }
    r.ClipTo(picWidth, picHeight);
    return r;
}

void Region::ClipTo(int picWidth, int picHeight)
{
    if (rows_.empty()) return;
    const int first = std::max(top_, 0);
    const int last = std::min(top_ + RowCount(), picHeight);
    if (first >= last) {
        rows_.clear();
        top_ = 0;
        return;
    }
    // With top_ = -3, 10 rows and a height of 5, `first` is 0 and `last` 5, so stored rows 3 to 7
    // are kept.
    std::vector<Spans> rows(rows_.begin() + (first - top_), rows_.begin() + (last - top_));
    for (auto& row : rows) {
        Spans kept;
        for (auto s : row) {
            s.x0 = std::max(s.x0, 0);
            s.x1 = std::min(s.x1, picWidth);
            // A span wholly outside ends up with x1 at or below x0 and is dropped: [12, 15) in a
            // width of 10 becomes 12 to 10.
            if (s.x1 > s.x0) kept.push_back(s);
        }
        row = std::move(kept);
    }
    top_ = first;
    rows_ = std::move(rows);
    Trim();
}

namespace {
std::mutex gHandleMutex;
// To be called with gHandleMutex held; the returned map has no lock of its own.
std::map<long, Region>& Handles()
{
    static std::map<long, Region> handles;
    return handles;
}
// Counting starts at 1 and deleted numbers are not handed out again.
long gNextHandle = 1;
}  // namespace

long NewRegionHandle(const Region& region)
{
    std::lock_guard lock(gHandleMutex);
    const long h = gNextHandle++;
    Handles()[h] = region;
    return h;
}

// The pointer leads into the map, whose entries stay in place while others come and go, so it
// holds until this handle is deleted. The lock covers the lookup only, not later use of the
// region.
const Region* RegionFromHandle(long handle)
{
    std::lock_guard lock(gHandleMutex);
    auto it = Handles().find(handle);
    return it == Handles().end() ? nullptr : &it->second;
}

// A number that is not in the table is ignored.
void DeleteRegionHandle(long handle)
{
    std::lock_guard lock(gHandleMutex);
    Handles().erase(handle);
}

std::size_t RegionHandleCount()
{
    std::lock_guard lock(gHandleMutex);
    return Handles().size();
}

}  // namespace imaging
