// The imaging control as a scrolling view: scroll bars, the posted Scroll notification, arrow
// keys, key signals, the mouse unit, and painting reduced views from reduced copies.

#include "imaging/LeadControl.h"
#include "imaging/PixelLoops.h"
#include "imaging/ReducedCopies.h"

#include "TestPictures.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QKeyEvent>

#include <algorithm>

#include <gtest/gtest.h>

using namespace imaging;
using namespace imaging::test;

namespace {

// Checks how the imaging control scrolls, zooms, paints and reports keys and mouse presses, along
// with the reduced pictures behind its smaller views. The tests of the control drive a LeadControl
// that is never shown: they give it a generated picture, change it through setters or events sent
// straight to it, then compare its getters, its signals or an image rendered from it. The pixel
// tests call the reducing functions directly and hold their results against averages worked out
// plainly in the test. The fixture sets the twip scale before each test, so unit conversions give
// fixed numbers.
class View : public ::testing::Test {
protected:
    void SetUp() override { SetTwipsPerPixel(15); }
};

// A picture whose every pixel differs from its neighbours.
Picture Noise(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    // The start value is fixed, so a given size yields the same picture on every run and a failure
    // can be repeated.
    unsigned v = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Unsigned overflow wraps by definition here. The shift below keeps the upper 24 of
            // the 32 bits as the colour, and the alpha byte is set to opaque separately.
            v = v * 1103515245u + 12345u;
            img.setPixel(x, y, 0xff000000u | (v >> 8));
        }
    return Picture(img);
}

QImage Painted(LeadControl& c)
{
    QImage out(c.size(), QImage::Format_RGB32);
    // A pixel the control fails to paint stays magenta and shows up in the comparisons, instead of
    // holding whatever was in memory.
    out.fill(Qt::magenta);
    QPainter p(&out);
    // Rendering into an image needs no visible window. Child widgets are drawn too, so scroll bars
    // that are not hidden appear in the result.
    c.render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    return out;
}

void KeyClick(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // Both events are delivered synchronously and directly to the widget, so neither focus nor a
    // running event loop is needed, and their effects can be checked as soon as this returns.
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QKeyEvent release(QEvent::KeyRelease, key, mods);
    QCoreApplication::sendEvent(w, &press);
    QCoreApplication::sendEvent(w, &release);
}

QScrollBar* Bar(LeadControl& c, const char* name)
{
    // Gives null when the control has no bar of that name, which the plain display test relies on.
    return c.findChild<QScrollBar*>(QString::fromLatin1(name));
}

}  // namespace

TEST_F(View, ReducedCopiesAverageTwoByTwoBlocks)
{
    // 3 x 2: the odd last column stands in for its missing neighbour.
    const Picture p = RgbPicture(3, 2, {0x000000, 0x040404, 0x0a0000,  //
                                        0x080808, 0x0c0c0c, 0x000a00});
    const std::vector<QImage> copies = MakeReducedCopies(p.Image());
    EXPECT_TRUE(copies.empty()) << "a side below 4 pixels is not halved";
    const Picture q = RgbPicture(5, 4, {0x000000, 0x040404, 0x101010, 0x000000, 0xff0000,  //
                                        0x080808, 0x0c0c0c, 0x000000, 0x202020, 0x0000ff,  //
                                        0x010203, 0x010203, 0x000000, 0x000000, 0x00ff00,  //
                                        0x010203, 0x010204, 0x000000, 0x000001, 0x00ff00});
    const std::vector<QImage> c = MakeReducedCopies(q.Image());
    ASSERT_EQ(c.size(), 1u);
    // Halving rounds odd sides up: 5 becomes (5 + 1) / 2 = 3. The result has a side of 2, under
    // the limit of 4, so there is only this one copy.
    ASSERT_EQ(c[0].size(), QSize(3, 2));
    EXPECT_EQ(c[0].pixel(0, 0) & 0xffffff, 0x060606u);  // (0 + 4 + 8 + 12) / 4
    EXPECT_EQ(c[0].pixel(1, 0) & 0xffffff, 0x0c0c0cu);  // (16 + 0 + 0 + 32) / 4
    // The last column is paired with itself, so red is (255 + 0 + 255 + 0) / 4 = 127.5, which
    // rounds up to 128, or 0x80; blue comes out the same.
    EXPECT_EQ(c[0].pixel(2, 0) & 0xffffff, 0x800080u);  // red and blue, each counted twice
    EXPECT_EQ(c[0].pixel(0, 1) & 0xffffff, 0x010203u);  // 3.25 rounds to 3
    EXPECT_EQ(c[0].pixel(1, 1) & 0xffffff, 0x000000u);  // 0.25 rounds to 0
    EXPECT_EQ(c[0].pixel(2, 1) & 0xffffff, 0x00ff00u);

    const Picture grey = GreyPicture(4, 4, [](int x, int y) { return x == 0 && y == 0 ? 255 : 0; });
    const std::vector<QImage> g = MakeReducedCopies(grey.Image());
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0].format(), QImage::Format_Grayscale8);
    EXPECT_EQ(g[0].constScanLine(0)[0], 64);  // 255 / 4 rounded
    EXPECT_EQ(g[0].constScanLine(0)[1], 0);
}

// The share of each source pixel in a destination pixel, in each direction, computed plainly.
double Covered(int i, int d, double step)
{
    // The length that source pixel i shares with the stretch from d * step to (d + 1) * step,
    // divided by the length of that stretch; no overlap gives 0. With a step of 1.5, destination
    // pixel 0 takes 1 / 1.5 = 2/3 from pixel 0 and 0.5 / 1.5 = 1/3 from pixel 1, so the shares add
    // up to 1.
    return std::max(0.0, std::min(double(i + 1), (d + 1) * step) - std::max(double(i), d * step)) / step;
}

TEST_F(View, AFrameReducedForItsViewIsTheAreaMeanOfItsPixels)
{
    // A preview frame turned and fitted, sizes just over half, odd sizes, a small reduction.
    for (const auto& [from, to] : {std::pair{QSize(480, 640), QSize(270, 360)}, {QSize(101, 99), QSize(51, 50)},
                                  {QSize(37, 23), QSize(19, 12)}, {QSize(10, 10), QSize(9, 9)},
                                  {QSize(640, 480), QSize(320, 479)}}) {
        const QImage src = Noise(from.width(), from.height()).Image();
        QImage dst;
        ASSERT_TRUE(ReduceByAreaInto(src, to, dst)) << from.width() << "x" << from.height();
        ASSERT_EQ(dst.size(), to);
        // Source pixels per destination pixel. All these cases lie above 1 and at most at 2, the
        // last reaching exactly 640 / 320 = 2 across.
        const double sx = double(from.width()) / to.width(), sy = double(from.height()) / to.height();
        int worst = 0;
        for (int y = 0; y < to.height(); ++y)
            for (int x = 0; x < to.width(); ++x)
                for (int shift = 0; shift < 24; shift += 8) {
                    double mean = 0;
                    // With a step of at most 2, a destination pixel touches no more than three
                    // source pixels each way. At 480 / 270 = 1.78, pixel 1 covers 1.78 to 3.56,
                    // which is source pixels 1, 2 and 3. Larger steps would need a wider window
                    // than this.
                    for (int j = int(y * sy); j < std::min(from.height(), int(y * sy) + 3); ++j)
                        for (int i = int(x * sx); i < std::min(from.width(), int(x * sx) + 3); ++i)
                            mean += Covered(i, x, sx) * Covered(j, y, sy) * ((src.pixel(i, j) >> shift) & 0xff);
                    // Keeps the largest error over all pixels and colour channels, so that a case
                    // reports once and not for each pixel. One level of difference is allowed for
                    // rounding.
                    worst = std::max(worst, std::abs(int((dst.pixel(x, y) >> shift) & 0xff) - int(std::lround(mean))));
                }
        EXPECT_LE(worst, 1) << from.width() << "x" << from.height() << " to " << to.width() << "x" << to.height();
    }

    // A flat picture stays its colour to the last pixel.
    QImage flat(333, 250, QImage::Format_RGB32);
    flat.fill(qRgb(200, 100, 50));
    QImage dst;
    ASSERT_TRUE(ReduceByAreaInto(flat, QSize(200, 150), dst));
    EXPECT_EQ(dst.pixel(0, 0), qRgb(200, 100, 50));
    EXPECT_EQ(dst.pixel(199, 149), qRgb(200, 100, 50));

    // The buffer of the frame before takes the next one; other reductions, enlargements and
    // pictures with alpha are left to the general scaling, with the buffer untouched.
    const uchar* kept = dst.constBits();
    ASSERT_TRUE(ReduceByAreaInto(flat, QSize(200, 150), dst));
    EXPECT_EQ(dst.constBits(), kept);
    // 333 / 166 is just over 2, 333 x 150 leaves the width unreduced, and 400 x 300 enlarges: each
    // falls outside the reductions this function takes.
    for (const QSize other : {QSize(166, 125), QSize(333, 150), QSize(400, 300)})
        EXPECT_FALSE(ReduceByAreaInto(flat, other, dst)) << other.width() << "x" << other.height();
    // The size is the one accepted above, so only the alpha format can be the cause of the
    // refusal.
    EXPECT_FALSE(ReduceByAreaInto(flat.convertToFormat(QImage::Format_ARGB32), QSize(200, 150), dst));
    EXPECT_EQ(dst.constBits(), kept);
}

TEST_F(View, ALiveFrameIsShownReducedWithTheDisplayBrightness)
{
    // A frame larger than its view, shown darker: the reduced frame, each level 64 lower.
    LeadControl c;
    c.resize(270, 360);
    c.SetPaintIntensity(-250);
    QImage frame(480, 640, QImage::Format_RGB32);
    frame.fill(qRgb(200, 150, 100));
    c.SetBitmap(Picture(frame));
    // The rectangle fills the control, so 480 x 640 is shown at 270 x 360, a step of 1.78 both
    // ways.
    c.SetDisplayRect(QRect(0, 0, 270, 360));
    const QImage shown = Painted(c);
    // 200, 150 and 100 less 64 are 136, 86 and 36, or 0x88, 0x56 and 0x24. The first, middle and
    // last pixels are probed, so a missed edge would show as well.
    EXPECT_EQ(shown.pixel(0, 0) & 0xffffffu, 0x885624u);
    EXPECT_EQ(shown.pixel(135, 180) & 0xffffffu, 0x885624u);
    EXPECT_EQ(shown.pixel(269, 359) & 0xffffffu, 0x885624u);
}

TEST_F(View, EveryPixelOfAWideReducedCopyIsTheRoundedAverageOfItsBlock)
{
    // Wide and odd enough for the runs of several pixels at a time and the pixels after them;
    // every channel, alpha too, differs from pixel to pixel.
    const int w = 43, h = 7;
    QImage img(w, h, QImage::Format_ARGB32);
    unsigned v = 777;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            v = v * 1103515245u + 12345u;
            // Mixing two shifted copies of v fills all 32 bits, so the alpha byte varies along
            // with the colours.
            img.setPixel(x, y, (v >> 4) ^ (v << 9));
        }
    const std::vector<QImage> copies = MakeReducedCopies(img);
    ASSERT_FALSE(copies.empty());
    const QImage& half = copies.front();
    ASSERT_EQ(half.size(), QSize(22, 4));
    for (int y = 0; y < half.height(); ++y)
        for (int x = 0; x < half.width(); ++x) {
            // The second column and row are held inside the picture, so an odd edge is paired with
            // itself: for x = 21 both xa and xb are 42.
            const int xa = 2 * x, xb = std::min(2 * x + 1, w - 1), ya = 2 * y, yb = std::min(2 * y + 1, h - 1);
            QRgb expected = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const unsigned sum = ((img.pixel(xa, ya) >> shift) & 0xff) + ((img.pixel(xb, ya) >> shift) & 0xff) +
                                     ((img.pixel(xa, yb) >> shift) & 0xff) + ((img.pixel(xb, yb) >> shift) & 0xff);
                // Adding 2 before dividing rounds to nearest with halves going up: a sum of 13
                // gives 3, a sum of 14 gives 4.
                expected |= ((sum + 2) / 4) << shift;
            }
            ASSERT_EQ(half.pixel(x, y), expected) << x << "," << y;
        }
}

TEST_F(View, ACombineRefreshesOnlyItsRectangleOfTheReducedCopiesAndLeavesThemExact)
{
    LeadControl c;
    c.SetUnit(kUnitPixels);
    c.SetBitmap(Noise(77, 53));
    // Sides are halved rounding up: 39 x 27, 20 x 14, 10 x 7, 5 x 4 and 3 x 2, which makes five.
    ASSERT_EQ(c.ReducedCopyCount(), 5);  // 39 x 27 down to 5 x 4
    // The rectangles try the awkward places: an odd origin, a single pixel, the far corner (70 + 7
    // = 77, 40 + 13 = 53) and a column one pixel wide over the full height. The writes add up, so
    // each round starts from the picture the last one left.
    for (const QRect r : {QRect(5, 3, 8, 7), QRect(0, 0, 1, 1), QRect(70, 40, 7, 13), QRect(33, 0, 1, 53)}) {
        c.CombineBitmaps(r.x(), r.y(), r.width(), r.height(), Flat(r.width(), r.height(), 0x3366cc), 0, 0, 800);
        const std::vector<QImage> fresh = MakeReducedCopies(c.Picture().Image());
        ASSERT_EQ(int(fresh.size()), c.ReducedCopyCount());
        // The control numbers its copies from 1, while the vector starts at 0.
        for (int k = 1; k <= c.ReducedCopyCount(); ++k)
            EXPECT_EQ(c.ReducedCopy(k), fresh[std::size_t(k - 1)]) << "copy " << k << " after " << r.x() << "," << r.y();
    }
}

TEST_F(View, AReducedViewIsPaintedFromTheReducedCopy)
{
    LeadControl c;
    c.resize(64, 40);
    c.SetBitmap(Noise(128, 80));
    c.SetZoom(50);
    const QImage shown = Painted(c);
    // 128 x 80 at 50 % is 64 x 40, the size of both the first copy and the control, so screen and
    // copy pixels match one to one.
    const QImage& half = c.ReducedCopy(1);
    for (const QPoint at : {QPoint(0, 0), QPoint(17, 9), QPoint(63, 39)})
        EXPECT_EQ(shown.pixel(at) & 0xffffff, half.pixel(at) & 0xffffff) << at.x() << "," << at.y();
    EXPECT_EQ(ReductionLevelFor(1), 0);
    EXPECT_EQ(ReductionLevelFor(0.6), 0);
    EXPECT_EQ(ReductionLevelFor(0.5), 1);
    // The level is the largest k for which 1 / 2^k is not below the scale, so the copy is never
    // smaller than the view. For 0.3 that is 1, as 1/4 would be too small; for 0.01 it is 6, as
    // 1/64 is 0.0156 but 1/128 is 0.0078.
    EXPECT_EQ(ReductionLevelFor(0.3), 1);
    EXPECT_EQ(ReductionLevelFor(0.25), 2);
    EXPECT_EQ(ReductionLevelFor(0.01), 6);
}

TEST_F(View, WritesBetweenTwoPaintsAreShownByTheNextReducedPaint)
{
    // The copies are brought up to date when painted: after writes no one read, each zoom
    // (a different copy each time, some skipped at the writes before) paints what a control
    // given the written picture afresh paints.
    LeadControl c;
    c.SetUnit(kUnitPixels);
    c.resize(64, 40);
    c.SetBitmap(Noise(256, 160));
    c.SetZoom(25);
    // Painting once first builds what this zoom needs, so the writes below meet copies already in
    // use.
    Painted(c);
    int round = 0;
    // These zooms call for copies 2, 1, 3 and 2 in turn.
    for (const int zoom : {25, 50, 12, 25}) {
        // The round number moves both rectangles and changes their colour, so a copy left over
        // from an earlier round differs from the expected picture. Even in the last round they
        // stay inside 256 x 160.
        for (const QRect r : {QRect(9 + 40 * round, 7, 33, 21), QRect(101, 3 + 30 * round, 1, 57)})
            c.CombineBitmaps(r.x(), r.y(), r.width(), r.height(), Flat(r.width(), r.height(), 0x102030 * (round + 1)),
                             0, 0, kCombineCopy);
        ++round;
        c.SetZoom(zoom);
        LeadControl fresh;
        fresh.resize(64, 40);
        // The deep copy shares no pixels with the picture of c, so the second control has to work
        // out its reduced copies from the finished pixels.
        fresh.SetBitmap(Picture(c.Picture().Image().copy()));
        fresh.SetZoom(zoom);
        EXPECT_EQ(Painted(c), Painted(fresh)) << "at " << zoom << " %";
    }
}

TEST_F(View, AnEnlargedScrollingViewShowsEachPixelAsABlock)
{
    LeadControl c;
    c.resize(40, 40);
    c.SetViewMode(4);
    c.SetBitmap(RgbPicture(2, 2, {0xff0000, 0x00ff00, 0x0000ff, 0xffffff}));
    c.SetZoom(1000);  // 10 x 10 screen pixels per picture pixel
    const QImage shown = Painted(c);
    // (9, 9) is the last pixel of the red block and (10, 0) below is the first of the green one,
    // so any blending across the border would be caught.
    for (const QPoint at : {QPoint(0, 0), QPoint(9, 9), QPoint(5, 3)}) EXPECT_EQ(shown.pixel(at) & 0xffffff, 0xff0000u);
    for (const QPoint at : {QPoint(10, 0), QPoint(19, 9)}) EXPECT_EQ(shown.pixel(at) & 0xffffff, 0x00ff00u);
    EXPECT_EQ(shown.pixel(0, 10) & 0xffffff, 0x0000ffu);
    EXPECT_EQ(shown.pixel(19, 19) & 0xffffff, 0xffffffu);
}

TEST_F(View, ScrollBarsAppearWhileThePictureExceedsTheControl)
{
    LeadControl c;
    c.resize(100, 80);
    c.SetUnit(kUnitPixels);
    c.SetViewMode(4);
    c.SetBitmap(Noise(300, 200));
    QScrollBar* h = Bar(c, "HScroll");
    QScrollBar* v = Bar(c, "VScroll");
    ASSERT_NE(h, nullptr);
    ASSERT_NE(v, nullptr);
    // isHidden is asked because isVisible would be false for every child of a control that is
    // never shown.
    EXPECT_FALSE(h->isHidden());
    EXPECT_FALSE(v->isHidden());
    // The vertical bar takes its width from the 100 pixels of the control.
    EXPECT_LT(c.InnerWidth(), 100);
    EXPECT_EQ(c.DisplayLeft(), 0);
    c.SetDisplayLeft(-50);
    EXPECT_EQ(c.DisplayLeft(), -50);
    EXPECT_EQ(h->value(), 50);
    c.SetDisplayLeft(-100000);  // no further than the right edge
    // The furthest offset puts the picture's right edge at the right edge of the inner area, which
    // is narrower than the control.
    EXPECT_EQ(c.DisplayLeft(), -(300 - int(c.InnerWidth())));
    c.SetDisplayTop(-30);
    EXPECT_EQ(c.DisplayTop(), -30);
    // The picture shown is what lies under the scrolled view.
    const QImage shown = Painted(c);
    EXPECT_EQ(shown.pixel(0, 0) & 0xffffff, At(c.Picture(), -c.DisplayLeft(), 30));
    // Small enough to fit: no bars, no scrolling.
    c.SetZoom(25);
    // At 25 % the picture is 75 x 50 and fits in 100 x 80, so the offsets set before must fall
    // back to 0.
    EXPECT_TRUE(h->isHidden());
    EXPECT_TRUE(v->isHidden());
    EXPECT_EQ(c.DisplayLeft(), 0);
    EXPECT_EQ(c.DisplayTop(), 0);
    // Taller than the control only: a move across changes nothing, and it still scrolls down.
    c.SetBitmap(Noise(60, 400));
    c.SetZoom(100);
    EXPECT_TRUE(h->isHidden());
    c.SetDisplayLeft(-10);
    c.SetDisplayTop(-40);
    EXPECT_EQ(c.DisplayLeft(), 0);
    EXPECT_EQ(c.DisplayTop(), -40);
    EXPECT_FALSE(v->isHidden());
    // A plain display never scrolls.
    LeadControl plain;
    plain.resize(100, 80);
    plain.SetBitmap(Noise(300, 200));
    // Here the bar does not exist at all, rather than being hidden.
    EXPECT_EQ(Bar(plain, "HScroll"), nullptr);
}

TEST_F(View, ArrowKeysScrollAndEveryKeyIsReported)
{
    LeadControl c;
    c.resize(100, 80);
    c.SetViewMode(4);
    c.SetBitmap(Noise(400, 300));
    std::vector<std::pair<int, int>> down, up;
    QObject::connect(&c, &LeadControl::KeyDown, [&](int key, int shift) { down.push_back({key, shift}); });
    QObject::connect(&c, &LeadControl::KeyUp, [&](int key, int shift) { up.push_back({key, shift}); });
    KeyClick(&c, Qt::Key_Right);
    // The step is read from the bar itself, so the test does not depend on its size.
    const int step = Bar(c, "HScroll")->singleStep();
    EXPECT_GT(step, 0);
    EXPECT_EQ(c.DisplayLeft(), -step);
    KeyClick(&c, Qt::Key_Down);
    EXPECT_EQ(c.DisplayTop(), -Bar(c, "VScroll")->singleStep());
    KeyClick(&c, Qt::Key_Left);
    EXPECT_EQ(c.DisplayLeft(), 0);
    KeyClick(&c, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    // The arrows that scrolled are counted together with Z: handling a key does not keep it from
    // being reported.
    ASSERT_EQ(down.size(), 4u);
    EXPECT_EQ(down[0].first, 39);
    EXPECT_EQ(down[3].first, 90);
    // Control and Shift held together are reported as 3.
    EXPECT_EQ(down[3].second, 3);
    EXPECT_EQ(up.size(), 4u);
}

TEST_F(View, ScrollIsPostedOnceAfterScrollsAndZoomChanges)
{
    LeadControl c;
    c.resize(100, 80);
    c.SetViewMode(4);
    c.SetBitmap(Noise(300, 200));
    // Delivers whatever the setup has posted, so that the count below starts clean.
    QCoreApplication::processEvents();
    int scrolls = 0;
    QObject::connect(&c, &LeadControl::Scroll, [&] { ++scrolls; });
    c.SetDisplayLeft(-10);
    c.SetDisplayLeft(-20);
    EXPECT_EQ(scrolls, 0) << "arrives after the handler that scrolled";
    QCoreApplication::processEvents();
    // Two scrolls before the event loop runs are merged into one notification.
    EXPECT_EQ(scrolls, 1);
    c.SetZoom(200);
    QCoreApplication::processEvents();
    EXPECT_EQ(scrolls, 2);
    // Moving the bar directly, as a user would, notifies just like the setters.
    Bar(c, "VScroll")->setValue(15);
    QCoreApplication::processEvents();
    EXPECT_EQ(scrolls, 3);
}

TEST_F(View, AZoomChangeKeepsThePointInTheMiddle)
{
    LeadControl c;
    c.resize(120, 120);
    c.SetUnit(kUnitPixels);
    c.SetViewMode(4);
    c.SetBitmap(Noise(1000, 1000));
    c.SetDisplayLeft(-400);
    c.SetDisplayTop(-200);
    auto middle = [&c](double zoom) {
        // The picture point under the centre of the inner area. With an inner width of 100 and a
        // left of -400, it is (50 + 400) / 1 = 450; at 300 % the left would have to become 50 -
        // 1350 = -1300 to keep it there.
        return QPointF((c.InnerWidth() / 2 - c.DisplayLeft()) / zoom, (c.InnerHeight() / 2 - c.DisplayTop()) / zoom);
    };
    const QPointF before = middle(1.0);
    c.SetZoom(300);
    const QPointF after = middle(3.0);
    // One picture pixel of slack leaves room for offsets rounded to whole screen pixels.
    EXPECT_NEAR(after.x(), before.x(), 1.0);
    EXPECT_NEAR(after.y(), before.y(), 1.0);
}

TEST_F(View, MousePositionsMayBeTwipsWhilePictureOperationsArePixels)
{
    LeadControl c;
    c.resize(100, 80);
    c.SetUnit(kUnitPixels);
    c.SetMouseUnit(kUnitTwips);
    c.SetBitmap(Noise(50, 40));
    // The width stays 50 and does not become 750, so the mouse unit has not leaked into the
    // picture's sizes.
    EXPECT_DOUBLE_EQ(c.BitmapWidth(), 50);
    std::vector<QPointF> down;
    QObject::connect(&c, &LeadControl::MouseDown, [&](int, int, double x, double y) { down.push_back({x, y}); });
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 20), QPointF(10, 20), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&c, &press);
    ASSERT_EQ(down.size(), 1u);
    // At 15 twips per pixel, 10 gives 150 and 20 gives 300.
    EXPECT_DOUBLE_EQ(down[0].x(), 150);
    EXPECT_DOUBLE_EQ(down[0].y(), 300);
    EXPECT_EQ(c.MouseUnit(), kUnitTwips);
}
