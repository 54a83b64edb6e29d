#pragma once
// A region: the set of picture pixels that fills, intensity changes and combines may touch.
// It is kept as sorted pixel spans per row, so growing it by the union of many small shapes
// (a brush stroke) costs in proportion to the shapes, not to the picture.

#include <QRect>

#include <cstdint>
#include <functional>
#include <vector>

namespace imaging {

// How a new shape meets the region already present (the kit's mode numbers).
enum class RegionMode : int {
    And = 0,           // keep what lies in both
    AndNotOld = 2,     // the old region without the new shape
    AndNotNew = 3,     // the new shape without the old region
    Or = 4,            // union
    Xor = 5,           // in one of the two only
    Set = 1,           // the new shape replaces the region
    SetNot = 6,        // everything of the picture outside the new shape
};

class Region {
public:
    struct Span {
        int x0;  // first pixel
        int x1;  // one past the last pixel
    };

    Region() = default;
    static Region FromRect(const QRect& r, int picWidth, int picHeight);
    static Region FromEllipse(const QRect& box, int picWidth, int picHeight);

    bool IsEmpty() const;
    bool Contains(int x, int y) const;
    // Bounding rectangle of its pixels (empty QRect when it has none).
    QRect Bounds() const;
    // Spans of row y (empty when the row holds no pixel of the region).
    const std::vector<Span>& Row(int y) const;
    int FirstRow() const { return top_; }
    int RowCount() const { return int(rows_.size()); }

    // The region combined with `other` as `mode` says; the picture size bounds SetNot. A
    // union changes only the rows of `other`, in place: a brush stroke that adds one small
    // shape after another pays for each shape, not for the region grown so far.
    void Combine(const Region& other, RegionMode mode, int picWidth, int picHeight);
    // Moved by (dx, dy) and cut to the picture.
    Region Translated(int dx, int dy, int picWidth, int picHeight) const;
    // Cut to the picture.
    void ClipTo(int picWidth, int picHeight);

private:
    void Trim();
    void Unite(const Region& other);
    bool Inside(int picWidth, int picHeight) const;
    int top_ = 0;
    std::vector<std::vector<Span>> rows_;
};

// Region handles: copies of regions kept apart from any picture, by number.
long NewRegionHandle(const Region& region);
const Region* RegionFromHandle(long handle);
void DeleteRegionHandle(long handle);
// How many handles are held (what tests look at to find a handle left behind).
std::size_t RegionHandleCount();

// Rows of the ellipse inscribed in `box` (pixel centres inside it), as spans: shared by
// ellipse regions and filled-ellipse drawing.
void EllipseSpans(const QRect& box, const std::function<void(int y, int x0, int x1)>& out);

}  // namespace imaging
