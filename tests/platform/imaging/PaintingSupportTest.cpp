// What the editor's painting needs of the imaging layer: unions of small shapes grown in
// place, region pixel values kept and given back, pixels of a control's own, and writes that
// repaint and refresh only their own rectangle.

#include "imaging/LeadControl.h"
#include "imaging/ReducedCopies.h"
#include "imaging/RegionValues.h"
#include "imaging/Transform.h"

#include "TestPictures.h"

#include <QCoreApplication>
#include <QPaintEvent>

#include <gtest/gtest.h>

using namespace imaging;
using namespace imaging::test;

namespace {

// Every pixel of a w x h picture: in `r` exactly when `inside` says so.
template <typename F>
void ExpectPixels(const Region& r, int w, int h, F inside, const char* what)
{
    // Starts two pixels outside the picture on each side, so a 60 x 40 picture is read from -2 to
    // 61 and from -2 to 41, and a span that runs over an edge is caught. A failed ASSERT leaves
    // only this function; the calling test goes on with its next step.
    for (int y = -2; y < h + 2; ++y)
        for (int x = -2; x < w + 2; ++x)
            ASSERT_EQ(r.Contains(x, y), inside(x, y)) << what << " at " << x << "," << y;
}

// The seed is fixed, so two calls with the same size give the same pixels. Tests rely on this when
// they take values from one call and compare or write them in a picture from another.
Picture Noise(int w, int h, unsigned seed = 777)
{
    QImage img(w, h, QImage::Format_RGB32);
    unsigned v = seed;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Unsigned arithmetic wraps at 32 bits, which is well defined, so the sequence is the
            // same on each run.
            v = v * 1103515245u + 12345u;
            // The low bits of such a generator repeat after very few steps, so they are dropped;
            // the 24 bits left become the colour under a full alpha byte.
            img.setPixel(x, y, 0xff000000u | (v >> 8));
        }
    return Picture(img);
}

// Records the rectangles a widget is asked to paint.
class PaintSpy : public QObject {
public:
    // The spy does not own the widget. Declare it after the widget, so that it is destroyed first
    // and takes its filter off while the widget is still there.
    explicit PaintSpy(QWidget* w) { w->installEventFilter(this); }
    QRect painted;
    bool eventFilter(QObject*, QEvent* e) override
    {
        // Uniting rectangles gives the box around them, so two small repaints far apart count as
        // one large one. Returning false afterwards lets the widget still handle the event and
        // paint itself.
        if (e->type() == QEvent::Paint) painted |= static_cast<QPaintEvent*>(e)->rect();
        return false;
    }
};

}  // namespace

TEST(PaintingSupport, AUnionGrowsInPlaceToExactlyThePixelsOfItsShapes)
{
    // Shapes added one by one in every direction, partly outside the picture, so that rows are
    // added above, below and merged inside; each step is checked against the plain union.
    const int w = 60, h = 40;
    struct Shape {
        QRect box;
        bool ellipse;
    };
    // The fourth box starts at x = -6, the fifth runs from x = 52 to 65 and begins at y = -4, and
    // the third goes down to row 49 of a picture with 40 rows.
    const std::vector<Shape> shapes = {
        {{20, 15, 10, 8}, true},  {{24, 5, 9, 12}, true},  {{10, 30, 14, 20}, true}, {{-6, 18, 12, 6}, false},
        {{52, -4, 14, 9}, true},  {{26, 16, 3, 3}, false}, {{40, 15, 4, 4}, true},   {{28, 15, 13, 2}, false},
    };
    Region grown;
    std::vector<Region> parts;
    for (const Shape& s : shapes) {
        const Region part = s.ellipse ? Region::FromEllipse(s.box, w, h) : Region::FromRect(s.box, w, h);
        parts.push_back(part);
        grown.Combine(part, RegionMode::Or, w, h);
        // Checking after each shape, not just at the end, names the step that went wrong before
        // later shapes can cover the damage.
        ExpectPixels(grown, w, h,
                     [&](int x, int y) {
                         // The expected answer comes from asking each part on its own, so it does
                         // not depend on how Combine merges rows and spans.
                         for (const Region& p : parts)
                             if (p.Contains(x, y)) return true;
                         return false;
                     },
                     "union");
    }
    // A shape given beyond the picture is cut to it like any other.
    Region beyond;
    beyond.Combine(Region::FromRect({0, 0, 4, 4}, w, h), RegionMode::Or, w, h);
    Region wide;
    // Made for a 200 x 200 picture, this region reaches x = 89 and y = 1. The next union is for a
    // picture 60 wide, so columns 60 to 89 must go, while the height of 4 comes from the small
    // square.
    wide.Combine(Region::FromRect({-10, -10, 100, 12}, 200, 200), RegionMode::Set, 200, 200);
    beyond.Combine(wide, RegionMode::Or, w, h);
    EXPECT_EQ(beyond.Bounds(), QRect(0, 0, w, 4));
}

TEST(PaintingSupport, RegionValuesComeBackExactlyAndOnlyInsideTheRegion)
{
    struct Case {
        const char* name;
        Picture picture;
    };
    // This format is not premultiplied, so a pixel keeps its colour even at alpha 0, as at (0, 0),
    // and can be compared exactly.
    QImage alpha(30, 20, QImage::Format_ARGB32);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) alpha.setPixel(x, y, qRgba(x * 8, y * 12, 99, (x * 7 + y) & 255));
    const std::vector<Case> cases = {
        {"colour", Noise(30, 20)},
        {"grey", GreyPicture(30, 20, [](int x, int y) { return (x * 13 + y * 7) & 255; })},
        {"alpha", Picture(alpha)},
    };
    // The ellipse ends at x = 16 and the rectangle starts at x = 18, so a row such as 9 holds two
    // spans with a gap at x = 17.
    Region region = Region::FromEllipse({-5, 2, 22, 14}, 30, 20);
    region.Combine(Region::FromRect({18, 9, 9, 30}, 30, 20), RegionMode::Or, 30, 20);
    for (const Case& c : cases) {
        Picture pic = c.picture;
        const RegionValues before = TakeRegionValues(pic, region);
        // Paint everything, then give the region its values back.
        Picture filled = pic;
        FillBitmap(filled, 0x123456);
        // The values go into a further copy because the filled picture is still needed as the
        // reference for pixels outside the region. Comparing with it, not with 0x123456, leaves
        // out how the fill colour is stored at each depth.
        Picture painted = filled;
        PutRegionValues(painted, region, before);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x)
                ASSERT_EQ(painted.Image().pixel(x, y),
                          (region.Contains(x, y) ? pic : filled).Image().pixel(x, y))
                    << c.name << " at " << x << "," << y;
        // The original was not written.
        EXPECT_EQ(pic.Image(), c.picture.Image()) << c.name;
    }
}

TEST(PaintingSupport, RegionValuesTakeTheRegionsPixelsAtTheirDepthAndOneValueForASpanAllAlike)
{
    const Region region = Region::FromRect({2, 1, 10, 3}, 20, 10);  // 3 spans of 10 pixels
    const RegionValues noisy = TakeRegionValues(Noise(20, 10), region);
    EXPECT_EQ(noisy.PixelCount(), 30u);
    // 10 pixels in 3 spans at 3 bytes make 90; the one byte left holds the marks of all three
    // spans together.
    EXPECT_EQ(noisy.ByteSize(), 30u * 3 + 1);  // 3 bytes a pixel, a mark a span
    const RegionValues flat = TakeRegionValues(Flat(20, 10, 0x808080), region);
    // Each span is a single colour and keeps one 3-byte value: 3 * 3 for the spans and 1 for the
    // marks, 10 bytes instead of 91.
    EXPECT_EQ(flat.ByteSize(), 3u * 3 + 1);
    // Levels run from 2 to 11 along each span, so no span is all alike and each of the 30 pixels
    // keeps its own byte.
    const RegionValues grey = TakeRegionValues(GreyPicture(20, 10, [](int x, int) { return x; }), region);
    EXPECT_EQ(grey.ByteSize(), 30u + 1);

    // A flat span comes back whole.
    Picture pic = Noise(20, 10);
    // The values were taken from another picture; same region shape and same depth are enough for
    // them to fit here.
    PutRegionValues(pic, region, flat);
    for (int x = 2; x < 12; ++x) EXPECT_EQ(At(pic, x, 2), 0x808080u);
    EXPECT_NE(At(pic, 1, 2), 0x808080u);
}

TEST(PaintingSupport, ValuesThatDoNotFitAreRefusedBeforeAnythingIsWritten)
{
    const Region region = Region::FromEllipse({0, 0, 12, 12}, 20, 20);
    const RegionValues values = TakeRegionValues(Noise(20, 20), region);
    struct Case {
        const char* name;
        Picture picture;
        Region region;
    };
    // Each case breaks one condition: the ellipse is a row shorter, the picture edge cuts it at
    // 10, or the pixels are 8-bit while the values came from a 24-bit picture.
    const std::vector<Case> cases = {
        {"another shape", Flat(20, 20, 0x101010), Region::FromEllipse({0, 0, 12, 11}, 20, 20)},
        {"the shape cut by a smaller picture", Flat(10, 10, 0x101010), Region::FromEllipse({0, 0, 12, 12}, 10, 10)},
        {"another depth", GreyPicture(20, 20, [](int, int) { return 16; }), region},
    };
    for (const Case& c : cases) {
        Picture pic = c.picture;
        EXPECT_EQ(ErrorOf([&] { PutRegionValues(pic, c.region, values); }), 20013) << c.name;
        // A write made before the refusal would leave noise in the flat picture and show up here.
        EXPECT_EQ(pic.Image(), c.picture.Image()) << c.name;
    }
}

TEST(PaintingSupport, OwnPixelsPartsAPictureFromItsCopiesSoThatWritesDoNotCopyItAgain)
{
    LeadControl a, b;
    a.SetUnit(kUnitPixels);
    b.SetUnit(kUnitPixels);
    a.SetBitmap(Noise(64, 48));
    b.SetBitmap(a);
    ASSERT_EQ(a.Picture().Image().constBits(), b.Picture().Image().constBits());  // shared until written
    b.OwnPixels();
    // constBits() does not detach a shared image as bits() would, so reading the address leaves
    // the sharing as it is.
    const uchar* own = b.Picture().Image().constBits();
    EXPECT_NE(own, a.Picture().Image().constBits());
    EXPECT_EQ(b.Picture().Image(), a.Picture().Image());
    b.CombineBitmaps(3, 4, 10, 10, Flat(10, 10, 0xff0000), 0, 0, kCombineCopy);
    b.SetRectRegion(20, 20, 5, 5, 1);
    b.FillBitmap(0x00ff00);
    // A write that copied the buffer would have moved it to another address.
    EXPECT_EQ(b.Picture().Image().constBits(), own) << "written in place";
    // The red block covered x 3 to 12 and y 4 to 13 of b, so (5, 5) would be red here too if the
    // two still shared pixels.
    EXPECT_NE(At(a.Picture(), 5, 5), 0xff0000u);
}

TEST(PaintingSupport, AWriteOnAShownControlRepaintsOnlyItsRectangleAndKeepsTheReducedCopiesExact)
{
    LeadControl c;
    c.SetUnit(kUnitPixels);
    c.resize(200, 150);
    c.SetBitmap(Noise(400, 300));
    c.SetZoom(50);
    c.show();
    // Lets the first full paint finish before the spy is attached, otherwise it would count as
    // part of a write.
    QCoreApplication::processEvents();
    // The copies have to exist before the writes, so that each write has something to bring up to
    // date.
    c.PrepareReducedCopies();
    PaintSpy spy(&c);
    struct Case {
        const char* name;
        std::function<void()> write;
        QRect shown;  // control pixels showing what was written (at 50 %)
    };
    const std::vector<Case> cases = {
        {"combine", [&] { c.CombineBitmaps(100, 60, 20, 10, Flat(20, 10, 0x0000ff), 0, 0, kCombineCopy); },
         QRect(50, 30, 10, 5)},
        {"fill of a region",
         [&] {
             c.SetEllipseRegion(200, 100, 40, 30, 1);
             c.FillBitmap(0x00ffff);
             // Freed within the same step, so that this region does not limit the write of the
             // next case.
             c.FreeRegion();
         },
         QRect(100, 50, 20, 15)},
        {"region values",
         [&] {
             c.SetRectRegion(10, 20, 30, 8, 1);
             // Taken from another picture of the same size and depth, but with the control's own
             // region, so the shapes match. The region must be set first, because the pointer is
             // dereferenced.
             const RegionValues v = TakeRegionValues(Flat(400, 300, 0x445566), *c.Picture().GetRegion());
             c.PutRegionValues(v);
             c.FreeRegion();
         },
         QRect(5, 10, 15, 4)},
    };
    for (const Case& k : cases) {
        // Repaints still pending from the case before are delivered first; cleared earlier, the
        // spy would count them for this one.
        QCoreApplication::processEvents();
        spy.painted = QRect();
        k.write();
        QCoreApplication::processEvents();
        EXPECT_FALSE(spy.painted.isEmpty()) << k.name;
        // Two pixels of margin allow for scaling at the edges: for the first case the paint may
        // cover x 48 to 61 and y 28 to 36.
        EXPECT_TRUE(k.shown.adjusted(-2, -2, 2, 2).contains(spy.painted)) << k.name;
        const std::vector<QImage> fresh = MakeReducedCopies(c.Picture().Image());
        // Levels count from 1 and the vector from 0. The fresh copies are made from the whole
        // picture, so a partial update must match them pixel for pixel.
        for (int level = 1; level <= c.ReducedCopyCount(); ++level)
            ASSERT_EQ(c.ReducedCopy(level), fresh[std::size_t(level - 1)]) << k.name << ", copy " << level;
    }
}

TEST(PaintingSupport, ALargeNewPictureIsBlackAlsoWhenItReusesTheMemoryOfAWhiteOne)
{
    // Large enough to come from the buffers kept for reuse.
    for (int bits : {24, 8}) {
        Picture first = CreateBitmap(2100, 1200, bits);
        FillBitmap(first, 0xffffff);
        // Dropping the last reference gives the buffer up, so that the next picture of the same
        // size can get it with the white still in it.
        first = Picture();
        const Picture second = CreateBitmap(2100, 1200, bits);
        for (const QPoint p : {QPoint(0, 0), QPoint(1050, 600), QPoint(2099, 1199)})
            EXPECT_EQ(At(second, p.x(), p.y()), 0u) << bits << " bits at " << p.x() << "," << p.y();
    }
}

TEST(PaintingSupport, RegionHandlesAreCounted)
{
    // Counted from the present number, not from zero, since other tests in the process may hold
    // handles.
    const std::size_t before = RegionHandleCount();
    const long h = NewRegionHandle(Region::FromRect({0, 0, 2, 2}, 4, 4));
    EXPECT_EQ(RegionHandleCount(), before + 1);
    DeleteRegionHandle(h);
    EXPECT_EQ(RegionHandleCount(), before);
}
