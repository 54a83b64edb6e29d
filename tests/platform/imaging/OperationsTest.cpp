/*
 * Runs the in-memory picture operations (turning, trimming, resizing, filling, regions, combining
 * and tone changes) on pictures built in code and compares the pixels with known results. The
 * expected values are worked out by hand for tiny pictures, or come from a second, plainer route
 * such as Qt's own transform or a direct window sum. Operations such as RotateBitmap and
 * TrimBitmap change the picture they are given, so a test that still needs the source hands over a
 * copy. Colours are compared as 0xRRGGBB numbers, and refusals through ErrorOf, which yields the
 * kit's error number.
 */
#include "imaging/Adjust.h"
#include "imaging/Combine.h"
#include "imaging/Depth.h"
#include "imaging/KitErrors.h"
#include "imaging/Transform.h"

#include "TestPictures.h"

#include <gtest/gtest.h>

using namespace imaging;
using namespace imaging::test;

namespace {

// Compares colours only: two pictures of different depth or resolution can still count as the
// same.
bool SamePixels(const Picture& a, const Picture& b)
{
    // The loops below run over a's size, so without this check b could be read outside its edges.
    if (a.Image().size() != b.Image().size()) return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (At(a, x, y) != At(b, x, y)) return false;
    return true;
}

}  // namespace

// Angles are in hundredths of a degree and positive ones turn clockwise, so 9000 is a quarter turn
// to the right.
TEST(Transform, QuarterTurnOfThreeByTwoIsClockwise)
{
    // a b c
    // d e f
    const Picture pic = RgbPicture(3, 2, {0x0000aa, 0x0000bb, 0x0000cc, 0x0000dd, 0x0000ee, 0x0000ff});
    Picture turned = pic;
    RotateBitmap(turned, 9000, kRotateResize, 0xffffff);
    // d a
    // e b
    // f c
    ASSERT_EQ(turned.Width(), 2);
    ASSERT_EQ(turned.Height(), 3);
    // Indexed [y][x]. The left source column, read from the bottom up, becomes the top row: d
    // (0xdd), then a (0xaa).
    const unsigned expected[3][2] = {{0xdd, 0xaa}, {0xee, 0xbb}, {0xff, 0xcc}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_EQ(At(turned, x, y), expected[y][x]) << x << "," << y;

    Picture back = turned;
    // A quarter turn only moves pixels and blends none, so turning back must restore the source
    // exactly.
    RotateBitmap(back, -9000, kRotateResize, 0xffffff);
    EXPECT_TRUE(SamePixels(back, pic));
    Picture half = pic;
    // A half turn needs no resize flag because 3 x 2 stays 3 x 2. The last pixel f (0xff) comes to
    // (0, 0) and the first, a (0xaa), goes to (2, 1).
    RotateBitmap(half, 18000, 0, 0xffffff);
    EXPECT_EQ(At(half, 0, 0), 0xffu);
    EXPECT_EQ(At(half, 2, 1), 0xaau);
}

// Without kRotateResize the canvas stays 6 x 2 while the turned picture is 2 wide and 6 high.
// Centred, it covers columns (6 - 2) / 2 = 2 and 3, its top and bottom are cut off, and the other
// columns take the fill colour.
TEST(Transform, QuarterTurnKeepingTheSizeFillsWhite)
{
    const Picture pic = Flat(6, 2, 0x000000);
    Picture turned = pic;
    RotateBitmap(turned, 9000, 0, 0xffffff);
    ASSERT_EQ(turned.Width(), 6);
    ASSERT_EQ(turned.Height(), 2);
    EXPECT_EQ(At(turned, 0, 0), 0xffffffu);
    EXPECT_EQ(At(turned, 5, 1), 0xffffffu);
    EXPECT_EQ(At(turned, 2, 0), 0x000000u);
    EXPECT_EQ(At(turned, 3, 1), 0x000000u);
}

TEST(Transform, WholeQuarterTurnsTurnThePixelsProportionsToo)
{
    // 200 x 100 dpi: pixels twice as tall as wide. Turned a quarter, they lie on their side.
    struct Case {
        int w, h, angle, flags;
        // Resolution expected after the turn, from a start of 200 x 100.
        int resX, resY;
    } cases[] = {
        {4, 2, 9000, kRotateResize, 100, 200},
        {4, 2, 27000, kRotateResize, 100, 200},
        {4, 2, -9000, kRotateResize, 100, 200},
        {4, 2, 18000, kRotateResize, 200, 100},
        {3, 3, 9000, 0, 100, 200},   // square: the whole picture turns in place
        {4, 2, 9000, 0, 200, 100},   // the canvas stays: neither size nor resolution swaps
    };
    for (const Case& c : cases) {
        Picture pic = Flat(c.w, c.h, 0x102030);
        // The two values must differ, or a swap could not be told from no change.
        pic.SetResolution(200, 100);
        RotateBitmap(pic, c.angle, c.flags, 0xffffff);
        EXPECT_EQ(pic.ResolutionX(), c.resX) << c.w << "x" << c.h << " " << c.angle << " flags " << c.flags;
        EXPECT_EQ(pic.ResolutionY(), c.resY) << c.w << "x" << c.h << " " << c.angle << " flags " << c.flags;
    }
}

// The optional last argument of RotateBitmap offers an image whose memory may be reused for the
// result. Whatever is offered, the result must equal Qt's turn, and an image that shares the
// offered memory must not change.
TEST(Transform, QuarterTurnsIntoKeptPixelsGiveTheExactTurnAndLeaveHeldPixelsAlone)
{
    // Sizes across several tiles and not multiples of one; the kept pixels are garbage of the
    // turned size, free or held by another picture, or of another size.
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_Grayscale8}) {
        for (const QSize size : {QSize(97, 45), QSize(1, 70), QSize(64, 64)}) {
            QImage src(size, format);
            // Writes whole scan lines byte by byte, so neighbouring bytes differ in each format
            // and a misplaced pixel or tile shows in the comparison.
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < src.bytesPerLine(); ++x) src.scanLine(y)[x] = uchar(x * 31 + y * 7 + (x >> 3));
            for (int quarters : {1, 2, 3, -1}) {
                // In Qt's coordinates, with y downwards, a positive angle is clockwise too. The
                // fast mode does not smooth, so this is the exact turn.
                const QImage expected = src.transformed(QTransform().rotate(90.0 * quarters), Qt::FastTransformation);
                // 0 offers a free image of the turned size, 1 the same image while holder shares
                // its memory, and 2 an image of the wrong size.
                for (int kept = 0; kept < 3; ++kept) {
                    QImage spare(expected.size(), format);
                    // One column wider than the unturned source, which matches the turned size for
                    // none of the sizes and turns used here.
                    if (kept == 2) spare = QImage(size.width() + 1, size.height(), format);
                    // A visible filler, so that a pixel the turn fails to write does not pass by
                    // chance.
                    spare.fill(0x5a);
                    // QImage shares its pixels on copying, so holder and spare now point to one
                    // block. Writing into it without detaching would alter holder.
                    const QImage holder = kept == 1 ? spare : QImage();
                    // A deep copy taken before the turn, to compare holder with afterwards. For
                    // the other two kinds both are null images, which compare equal.
                    const QImage held = holder.copy();
                    Picture pic(src);
                    RotateBitmap(pic, 9000 * quarters, kRotateResize, 0xffffff, &spare);
                    ASSERT_EQ(pic.Image(), expected) << format << " " << size.width() << " " << quarters << " " << kept;
                    EXPECT_EQ(holder, held);
                }
            }
        }
    }
}

TEST(Transform, SmallTiltKeepsSizeWhitensCornersAndTurnsClockwise)
{
    // A black picture with a red dot right of the centre.
    Picture pic = Flat(41, 41, 0x000000);
    // The centre is (20, 20), so the dot lies 15 pixels to its right.
    pic.Pixels().setPixel(35, 20, qRgb(255, 0, 0));
    Picture tilted = pic;
    RotateBitmap(tilted, 4500, 0, 0xffffff);
    EXPECT_EQ(tilted.Width(), 41);
    EXPECT_EQ(tilted.Height(), 41);
    // A corner is about 28 pixels from the centre. Turned back by 45 degrees it falls on an axis,
    // beyond the picture's half side of 20.5, so it takes the fill colour.
    EXPECT_EQ(At(tilted, 0, 0), 0xffffffu);
    EXPECT_EQ(At(tilted, 40, 40), 0xffffffu);
    EXPECT_EQ(At(tilted, 20, 20), 0x000000u);
    // Clockwise on screen: a point right of the centre moves down-right.
    int bestX = 0, bestY = 0, best = -1;
    // Finds the reddest pixel. Black and the white fill both score 0 for red minus green, so only
    // the dot can win, even if blending has spread and weakened it.
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 41; ++x)
            if (const QRgb q = tilted.Image().pixel(x, y); qRed(q) - qGreen(q) > best) {
                best = qRed(q) - qGreen(q);
                bestX = x;
                bestY = y;
            }
    // The dot moves 15 * cos 45° = 10.6 pixels right and, as y grows downwards, 10.6 down, to
    // about (30.6, 30.6). The tolerance of one pixel allows for the grid and for blending.
    EXPECT_NEAR(bestX, 20 + 15 * 0.7071, 1.0);
    EXPECT_NEAR(bestY, 20 + 15 * 0.7071, 1.0);

    Picture grown = pic;
    RotateBitmap(grown, 4500, kRotateResize, 0xffffff);
    // The box around a square turned by 45 degrees has sides of 41 * (0.7071 + 0.7071) = 57.98,
    // which gives 58.
    EXPECT_EQ(grown.Width(), 58);
    EXPECT_EQ(grown.Height(), 58);
}

TEST(Transform, TrimRoundsHalvesToEvenAndClampsAtTheEdges)
{
    const Picture pic = Gradient(10, 8);
    struct Case {
        double l, t, w, h;
        QRect expect;
    };
    // Left, top, width and height are rounded one by one, and the rectangle is then cut to the
    // picture. In the second case columns -3 to 2 are asked for, so 0 to 2 remain: three columns.
    const Case cases[] = {
        {2.5, 1.5, 4.5, 3.5, QRect(2, 2, 4, 4)},   // 2.5 -> 2, 1.5 -> 2, 4.5 -> 4, 3.5 -> 4
        {-3, -1, 6, 4, QRect(0, 0, 3, 3)},         // cut at the left and top
        {7, 5, 10, 10, QRect(7, 5, 3, 3)},         // cut at the right and bottom
        {0, 0, 10, 8, QRect(0, 0, 10, 8)},
    };
    for (const Case& c : cases) {
        Picture t = pic;
        TrimBitmap(t, c.l, c.t, c.w, c.h);
        ASSERT_EQ(t.Width(), c.expect.width()) << c.l;
        ASSERT_EQ(t.Height(), c.expect.height()) << c.l;
        EXPECT_EQ(At(t, 0, 0), At(pic, c.expect.left(), c.expect.top()));
        // QRect's right() and bottom() are the last column and row inside the rectangle, not one
        // past it, so they name the last pixel kept.
        EXPECT_EQ(At(t, t.Width() - 1, t.Height() - 1), At(pic, c.expect.right(), c.expect.bottom()));
    }
    Picture t = pic;
    // The rectangle starts at column 20 of a picture 10 wide, so nothing is left to keep.
    EXPECT_EQ(ErrorOf([&] { TrimBitmap(t, 20, 0, 5, 5); }), kerr::InvalidSize);
    // A width of 0.4 rounds to 0, which is refused just like a rectangle outside the picture.
    EXPECT_EQ(ErrorOf([&] { TrimBitmap(t, 0, 0, 0.4, 5); }), kerr::InvalidSize);
}

TEST(Transform, TrimKeepsEveryPixelAtEachDepthAndSize)
{
    // Small pictures and ones large enough for the mapped buffers; every byte differs from
    // its neighbours, so a row or column out of place shows.
    struct Case {
        QImage::Format format;
        QSize size;
    };
    const Case cases[] = {
        {QImage::Format_RGB32, QSize(40, 30)},      {QImage::Format_RGB32, QSize(2400, 1200)},
        {QImage::Format_RGB888, QSize(41, 30)},     {QImage::Format_RGB888, QSize(3001, 1200)},
        {QImage::Format_Grayscale8, QSize(43, 30)}, {QImage::Format_Indexed8, QSize(4099, 2100)},
        {QImage::Format_Mono, QSize(77, 30)},
    };
    for (const Case& c : cases) {
        QImage img(c.size, c.format);
        if (c.format == QImage::Format_Indexed8) {
            // Each entry has its own red value, so a wrong index cannot show the right colour by
            // chance.
            QList<QRgb> table;
            for (int i = 0; i < 256; ++i) table.push_back(qRgb(i, 255 - i, (i * 3) & 255));
            img.setColorTable(table);
        } else if (c.format == QImage::Format_Mono) {
            img.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        }
        for (int y = 0; y < img.height(); ++y)
            for (qsizetype x = 0; x < img.bytesPerLine(); ++x) img.scanLine(y)[x] = uchar(x * 7 + y * 13);
        const Picture pic(img);
        // Lies wholly inside the picture, so no cutting takes part. For the 1-bit picture the left
        // edge is 77 / 3 + 1 = 26, which is not a multiple of 8, so its bits must be shifted and
        // not just copied as bytes.
        const QRect rect(c.size.width() / 3 + 1, c.size.height() / 4, c.size.width() / 2, c.size.height() / 2);
        Picture t = pic;
        TrimBitmap(t, rect.left(), rect.top(), rect.width(), rect.height());
        SCOPED_TRACE(c.size.width());
        EXPECT_EQ(t.Image().format(), pic.Image().format());
        // QImage's own copy serves as the plain reference.
        EXPECT_TRUE(t.Image() == pic.Image().copy(rect));
        EXPECT_EQ(t.ResolutionX(), pic.ResolutionX());
    }
}

TEST(Transform, ResizeGivesTheAskedSizeInBothModes)
{
    // Only the two end columns are checked below: they must be pure black and white in both modes,
    // while the columns between may depend on the mode.
    const Picture pic = RgbPicture(2, 1, {0x000000, 0xffffff});
    for (int flags : {0, kResizeResample}) {
        Picture r = pic;
        ResizeBitmap(r, 8, 3, flags);
        ASSERT_EQ(r.Width(), 8);
        ASSERT_EQ(r.Height(), 3);
        EXPECT_EQ(At(r, 0, 1), 0x000000u);
        EXPECT_EQ(At(r, 7, 1), 0xffffffu);
    }
    Picture r = pic;
    EXPECT_EQ(ErrorOf([&] { ResizeBitmap(r, 0, 5, 0); }), kerr::InvalidSize);
}

TEST(Transform, NewPictureIsBlackAndFillHonoursTheRegion)
{
    for (int bits : {24, 8, 1}) {
        Picture p = CreateBitmap(5, 4, bits);
        EXPECT_EQ(p.BitsPerPixel(), bits);
        EXPECT_EQ(At(p, 4, 3), 0u);
    }
    Picture p = CreateBitmap(6, 6, 24);
    // The region covers columns and rows 1 to 2. The checks below take both of its corners and a
    // pixel just outside on two sides.
    p.SetRegion(Region::FromRect(QRect(1, 1, 2, 2), 6, 6));
    FillBitmap(p, MakeColour(10, 20, 30));
    EXPECT_EQ(At(p, 1, 1), 0x0a141eu);
    EXPECT_EQ(At(p, 2, 2), 0x0a141eu);
    EXPECT_EQ(At(p, 3, 3), 0u);
    EXPECT_EQ(At(p, 0, 1), 0u);
    // Ten thousand million pixels: the size must be refused with the kit's number.
    EXPECT_EQ(ErrorOf([] { CreateBitmap(100000, 100000, 24); }), kerr::NoMemory);
}

// The weights are 0.299, 0.587 and 0.114: 255 times these gives 76.2, 149.7 and 29.1, rounded to
// 76, 150 and 29.
TEST(Transform, GreyConversionUsesLumaAndComesBackTo24Bits)
{
    Picture p = RgbPicture(3, 1, {0xff0000, 0x00ff00, 0x0000ff});
    ConvertToGray(p, 8);
    EXPECT_EQ(p.BitsPerPixel(), 8);
    EXPECT_NE(p.GrayscaleState(), 0);
    EXPECT_EQ(GreyAt(p, 0, 0), 76);
    EXPECT_EQ(GreyAt(p, 1, 0), 150);
    EXPECT_EQ(GreyAt(p, 2, 0), 29);
    ChangeColorResolution(p, 24);
    EXPECT_EQ(p.BitsPerPixel(), 24);
    EXPECT_EQ(p.GrayscaleState(), 0);
    // Going back to 24 bits does not restore the colour: the grey 150 (0x96) is repeated in the
    // three channels.
    EXPECT_EQ(At(p, 1, 0), 0x969696u);
}

TEST(Transform, NegativeEllipseAndPixelColour)
{
    Picture p = Flat(10, 10, 0x204060);
    Negate(p);
    // Each channel becomes 255 minus itself: 0x20 gives 0xdf, 0x40 gives 0xbf and 0x60 gives 0x9f.
    EXPECT_EQ(PixelColor(p, 3, 3), MakeColour(0xdf, 0xbf, 0x9f));
    Picture g = CreateBitmap(10, 10, 8);
    FillEllipse(g, QRect(0, 0, 10, 10), MakeColour(100, 100, 100));
    EXPECT_EQ(GreyAt(g, 5, 5), 100);
    EXPECT_EQ(GreyAt(g, 0, 0), 0);  // corner outside the inscribed ellipse
    // The ellipse touches the middle of its rectangle's left side, so this edge pixel is filled
    // although the corner is not.
    EXPECT_EQ(GreyAt(g, 0, 5), 100);
}

TEST(Regions, OutsideRectangleAndBoundingBox)
{
    Picture p = Flat(8, 6, 0x646464);
    Region r;
    // SetNot makes the region everything but the rectangle, which spans columns 2 to 4 and rows 1
    // to 2.
    r.Combine(Region::FromRect(QRect(2, 1, 3, 2), 8, 6), RegionMode::SetNot, 8, 6);
    p.SetRegion(r);
    // The grey is 0x64 = 100, so taking away 102 clamps to 0 and the outside turns fully black.
    ChangeIntensity(p, -400);  // outside darkened by 102
    EXPECT_EQ(At(p, 2, 1), 0x646464u);
    EXPECT_EQ(At(p, 4, 2), 0x646464u);
    EXPECT_EQ(At(p, 1, 1), 0x000000u);
    EXPECT_EQ(At(p, 5, 2), 0x000000u);
    EXPECT_EQ(At(p, 3, 3), 0x000000u);
    // What lies outside the rectangle still reaches all four edges, so its bounding box is the
    // whole picture.
    EXPECT_EQ(r.Bounds(), QRect(0, 0, 8, 6));

    // Bounding box cut to the picture.
    const Region partly = Region::FromEllipse(QRect(-5, 4, 10, 10), 8, 6);
    // The ellipse's box spans columns -5 to 4 and rows 4 to 13. Cut to 8 x 6, it starts at column
    // 0 and ends at row 5.
    EXPECT_EQ(partly.Bounds().left(), 0);
    EXPECT_EQ(partly.Bounds().bottom(), 5);
}

TEST(Regions, UnionOfEllipsesGrowsAndHandlesCopy)
{
    Region r = Region::FromEllipse(QRect(0, 0, 4, 4), 100, 100);
    // Twenty ellipses side by side, 4 pixels wide each, give bounds of 80 x 4. The point (41, 2)
    // checked below lies in the one that covers columns 40 to 43.
    for (int i = 1; i < 20; ++i) r.Combine(Region::FromEllipse(QRect(i * 4, 0, 4, 4), 100, 100), RegionMode::Or, 100, 100);
    EXPECT_EQ(r.Bounds(), QRect(0, 0, 80, 4));
    EXPECT_TRUE(r.Contains(41, 2));
    EXPECT_FALSE(r.Contains(41, 10));
    // The handle must keep its own copy: r is emptied next, and the region behind the handle has
    // to stay as it was.
    const long h = NewRegionHandle(r);
    r.Combine(Region(), RegionMode::Set, 100, 100);
    EXPECT_TRUE(r.IsEmpty());
    // An ASSERT, as the next line dereferences the pointer.
    ASSERT_NE(RegionFromHandle(h), nullptr);
    EXPECT_EQ(RegionFromHandle(h)->Bounds(), QRect(0, 0, 80, 4));
    DeleteRegionHandle(h);
    EXPECT_EQ(RegionFromHandle(h), nullptr);
}

TEST(Combine, CodesPerChannel)
{
    struct Case {
        int code;
        unsigned expect;  // dst 0x50a0f0 with src 0x80c040
    };
    // The multiply result is 0x28783c, written as its upper two bytes (40 and 120) shifted left
    // plus the lowest (60).
    const Case cases[] = {
        {kCombineAdd, 0xd0ffff},      // 0x50+0x80, 0xa0+0xc0 saturates, 0xf0+0x40 saturates
        {kCombineCopy, 0x80c040},
        {kCombineMultiply, 0x2878 * 0x100 + 0x3c},  // 80*128/255=40, 160*192/255=120, 240*64/255=60
        {kCombineMin, 0x50a040},
        {kCombineMax, 0x80c0f0},
    };
    for (const Case& c : cases) {
        Picture d = Flat(3, 3, 0x50a0f0);
        CombineBitmaps(d, 0, 0, 3, 3, Flat(3, 3, 0x80c040), 0, 0, c.code);
        EXPECT_EQ(At(d, 1, 1), c.expect) << c.code;
    }
    Picture d = Flat(2, 2, 0);
    // A code that is none of the known ones is refused, not treated as a copy.
    EXPECT_EQ(ErrorOf([&] { CombineBitmaps(d, 0, 0, 2, 2, Flat(2, 2, 0), 0, 0, 999); }), kerr::InvalidParameter);
}

TEST(Combine, OffsetsOutsideTheSourceClipBothSides)
{
    // Source 3x3 numbered 1..9 in blue; copy with a source offset of (-1, -1).
    Picture src = RgbPicture(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    Picture d = Flat(4, 4, 0xffffff);
    // Destination x reads source x - 1, so columns and rows 1 to 3 receive source 0 to 2: pixel 1
    // lands on (1, 1) and pixel 9 on (3, 3).
    CombineBitmaps(d, 0, 0, 4, 4, src, -1, -1, kCombineCopy);
    // Destination (0, *) and (*, 0) lie over no source pixel: unchanged.
    EXPECT_EQ(At(d, 0, 0), 0xffffffu);
    EXPECT_EQ(At(d, 3, 0), 0xffffffu);
    EXPECT_EQ(At(d, 0, 3), 0xffffffu);
    EXPECT_EQ(At(d, 1, 1), 1u);
    EXPECT_EQ(At(d, 3, 3), 9u);
    // Source offset past the right edge and destination past the bottom.
    Picture e = Flat(4, 4, 0xffffff);
    // Of the 4 x 4 area asked for, only row 3 and columns 2 and 3 lie in the destination. They
    // read source columns 1 and 2 of row 0, the pixels 2 and 3.
    CombineBitmaps(e, 2, 3, 4, 4, src, 1, 0, kCombineCopy);
    EXPECT_EQ(At(e, 2, 3), 2u);
    EXPECT_EQ(At(e, 3, 3), 3u);
    EXPECT_EQ(At(e, 1, 3), 0xffffffu);
    EXPECT_EQ(At(e, 2, 2), 0xffffffu);
    // Entirely outside: nothing happens.
    Picture f = Flat(4, 4, 0xffffff);
    CombineBitmaps(f, 0, 0, 4, 4, src, 5, 5, kCombineCopy);
    EXPECT_EQ(At(f, 0, 0), 0xffffffu);
}

TEST(Combine, DestinationRegionAndTransparentWhite)
{
    Picture d = Flat(6, 1, 0x000000);
    // Drawing is limited to the destination's region, here columns 2 and 3, although the call
    // covers all six.
    d.SetRegion(Region::FromRect(QRect(2, 0, 2, 1), 6, 1));
    CombineBitmaps(d, 0, 0, 6, 1, Flat(6, 1, 0x112233), 0, 0, kCombineCopy);
    EXPECT_EQ(At(d, 1, 0), 0u);
    EXPECT_EQ(At(d, 2, 0), 0x112233u);
    EXPECT_EQ(At(d, 4, 0), 0u);

    Picture costume = RgbPicture(3, 1, {0xffffff, 0x102030, 0xfefefe});
    // The transparent colour belongs to the source picture and is matched exactly: 0xfefefe, one
    // step away in each channel, is still copied.
    costume.SetTransparentColour(0xffffff);
    Picture photo = Flat(3, 1, 0x808080);
    CombineBitmaps(photo, 0, 0, 3, 1, costume, 0, 0, kCombineCopy);
    EXPECT_EQ(At(photo, 0, 0), 0x808080u);  // pure white shows the photo
    EXPECT_EQ(At(photo, 1, 0), 0x102030u);
    EXPECT_EQ(At(photo, 2, 0), 0xfefefeu);  // near-white is not transparent
}

TEST(Adjust, NeutralValuesAreIdentities)
{
    const Picture pic = Gradient(23, 17);
    // The neutral value is 0 for most of these but 100 for gamma, where 0 is refused. Splitting
    // into planes and merging again must lose nothing.
    const std::function<void(Picture&)> ops[] = {
        [](Picture& p) { ChangeIntensity(p, 0); },  [](Picture& p) { ChangeContrast(p, 0); },
        [](Picture& p) { ChangeGamma(p, 100); },    [](Picture& p) { ChangeSharpness(p, 0); },
        [](Picture& p) { ChangeSaturation(p, 0); }, [](Picture& p) { ApplyRemapTable(p, IdentityTable(), 0); },
        [](Picture& p) { p = MergeColorPlanes(ColorSeparate(p)); },
    };
    for (std::size_t i = 0; i < std::size(ops); ++i) {
        // A new copy for each operation, so that one that fails does not spoil the next.
        Picture p = pic;
        ops[i](p);
        EXPECT_TRUE(SamePixels(p, pic)) << "operation " << i;
    }
}

TEST(Adjust, IntensityShiftsByTheScaleAndClamps)
{
    struct Case {
        int v, in, out;
    };
    // The shift is value * 255 / 1000: 100 gives 25.5, applied as 26, so 10 becomes 36 and 240
    // stops at 255. A value of 10 gives 2.55, applied as 3.
    const Case cases[] = {{100, 10, 36}, {100, 240, 255}, {-100, 10, 0}, {-100, 100, 74}, {1000, 0, 255}, {10, 50, 53}};
    for (const Case& c : cases) {
        // Multiplying by 0x010101 puts the level in all three channels: 10 becomes 0x0a0a0a.
        Picture p = Flat(2, 2, unsigned(c.in) * 0x010101u);
        ChangeIntensity(p, c.v);
        EXPECT_EQ(At(p, 1, 1), unsigned(c.out) * 0x010101u) << c.v << " " << c.in;
        const int shift = c.out - c.in;
        if (c.v == 100 && c.out < 255) {
            EXPECT_TRUE(shift == 25 || shift == 26);
        }
    }
    Picture p = Flat(1, 1, 0);
    // One past the largest value accepted, 1000, which the table above uses.
    EXPECT_EQ(ErrorOf([&] { ChangeIntensity(p, 1001); }), kerr::InvalidParameter);
}

TEST(Adjust, ContrastGammaSaturationDirections)
{
    Picture c = RgbPicture(2, 1, {0x404040, 0xc0c0c0});
    // Raising the contrast drives levels away from the middle: the dark pixel gets darker and the
    // light one lighter.
    ChangeContrast(c, 500);
    EXPECT_LT(GreyAt(c, 0, 0), 0x40);
    EXPECT_GT(GreyAt(c, 1, 0), 0xc0);
    // Works on the already changed picture. The lowest contrast draws any level to mid-grey, so
    // the earlier step does not matter.
    ChangeContrast(c, -1000);
    EXPECT_NEAR(GreyAt(c, 0, 0), 128, 1);

    Picture g = Flat(1, 1, 0x404040);
    ChangeGamma(g, 200);
    EXPECT_EQ(GreyAt(g, 0, 0), 128);  // 255 * sqrt(64/255)
    Picture dark = Flat(1, 1, 0x404040);
    // A value below 100 darkens: 50 squares the level, 255 * (64 / 255)² = 16, though only the
    // direction is checked.
    ChangeGamma(dark, 50);
    EXPECT_LT(GreyAt(dark, 0, 0), 0x40);
    Picture none = Flat(1, 1, 0);
    EXPECT_EQ(ErrorOf([&] { ChangeGamma(none, 0); }), kerr::InvalidParameter);
    // Just past the upper end: 200 is accepted above.
    EXPECT_EQ(ErrorOf([&] { ChangeGamma(none, 201); }), kerr::InvalidParameter);

    Picture s = RgbPicture(1, 1, {0xc04020});
    // With saturation removed, the channels all equal the colour's luma, so brightness is kept.
    ChangeSaturation(s, -1000);
    const QRgb q = s.Image().pixel(0, 0);
    EXPECT_EQ(qRed(q), qGreen(q));
    EXPECT_EQ(qGreen(q), qBlue(q));
    EXPECT_EQ(qRed(q), Luma(0xc0, 0x40, 0x20));
    Picture more = RgbPicture(1, 1, {0xc04020});
    // More saturation pushes channels away from the luma: red, above it, rises and blue, below it,
    // falls.
    ChangeSaturation(more, 500);
    EXPECT_GT(qRed(more.Image().pixel(0, 0)), 0xc0);
    EXPECT_LT(qBlue(more.Image().pixel(0, 0)), 0x20);
}

TEST(Adjust, SharpnessBlursMoreWithLargerNegativeValuesAndSharpensPositive)
{
    // A one-pixel white line on black.
    auto line = [] { return GreyPicture(21, 5, [](int x, int) { return x == 10 ? 255 : 0; }); };
    // The level of the untouched line, so the weakest blur must already darken it. The stronger
    // ones must then darken it further.
    int previous = 255;
    for (int v : {-200, -600, -1000}) {
        Picture p = line();
        ChangeSharpness(p, v);
        const int centre = GreyAt(p, 10, 2);
        EXPECT_LT(centre, previous) << v;
        previous = centre;
    }
    Picture step = GreyPicture(10, 3, [](int x, int) { return x < 5 ? 100 : 150; });
    // Sharpening overshoots on both sides of a step: the dark side drops below 100 and the light
    // side rises above 150.
    ChangeSharpness(step, 500);
    EXPECT_LT(GreyAt(step, 4, 1), 100);
    EXPECT_GT(GreyAt(step, 5, 1), 150);
    EXPECT_EQ(GreyAt(step, 0, 1), 100);  // flat parts stay
}

TEST(Adjust, PlanesSplitBlueGreenRedAndRemapAndHistogram)
{
    const Picture pic = RgbPicture(2, 1, {0x102030, 0x405060});
    ColorPlaneSet planes = ColorSeparate(pic);
    EXPECT_EQ(GreyAt(planes[0], 0, 0), 0x30);  // blue
    EXPECT_EQ(GreyAt(planes[1], 0, 0), 0x20);  // green
    EXPECT_EQ(GreyAt(planes[2], 1, 0), 0x40);  // red
    // Raises the red plane alone to 255, so after merging only the red byte differs: 0x102030
    // becomes 0xff2030.
    ChangeIntensity(planes[2], 1000);
    const Picture merged = MergeColorPlanes(planes);
    EXPECT_EQ(At(merged, 0, 0), 0xff2030u);

    ChannelTable black{};
    // Levels up to 0x25 are lifted to 0x25 and the rest kept, so 0x102030 becomes 0x252530 and the
    // second pixel stays as it is.
    for (int i = 0; i < 256; ++i) black[std::size_t(i)] = uchar(i <= 0x25 ? 0x25 : i);
    Picture r = pic;
    ApplyRemapTable(r, black, 0);
    EXPECT_EQ(At(r, 0, 0), 0x252530u);
    EXPECT_EQ(At(r, 1, 0), 0x405060u);

    // The green plane holds two pixels, 0x20 and 0x50, so each of these levels is counted once.
    const auto h = GetHistogram(planes[1], 0);
    EXPECT_EQ(h[0x20], 1);
    EXPECT_EQ(h[0x50], 1);
    // An empty plane no longer matches the size of the other two, so merging is refused.
    planes[0] = Picture();
    EXPECT_EQ(ErrorOf([&] { MergeColorPlanes(planes); }), kerr::InvalidSize);
}

TEST(Adjust, SmoothingMatchesAPlainWindowMean)
{
    // A colour picture with sharp features; every pixel is checked against the mean of its
    // window with the edges repeated.
    Picture pic = Gradient(17, 13);
    pic.Pixels().setPixel(8, 6, qRgb(255, 255, 255));
    // A corner pixel tests the repeated edges: in a 3 x 3 window at (0, 0) it counts four times.
    pic.Pixels().setPixel(0, 0, qRgb(0, 255, 0));
    for (int size : {3, 5, 13}) {
        Picture s = pic;
        // Smooths a copy: the means below must come from the untouched picture, not from pixels
        // already smoothed.
        Smooth(s, size);
        // The window's reach before and after the pixel. The sizes used are odd, so both are
        // equal: 13 gives 6 and 6.
        const int before = size / 2, after = (size - 1) / 2;
        for (int y = 0; y < 13; ++y)
            for (int x = 0; x < 17; ++x) {
                int sum[3] = {0, 0, 0};
                for (int dy = -before; dy <= after; ++dy)
                    for (int dx = -before; dx <= after; ++dx) {
                        // Clamping the position repeats the edge pixels for the part of the window
                        // outside the 17 x 13 picture.
                        const QRgb p = pic.Image().pixel(std::clamp(x + dx, 0, 16), std::clamp(y + dy, 0, 12));
                        sum[0] += qRed(p);
                        sum[1] += qGreen(p);
                        sum[2] += qBlue(p);
                    }
                const int area = size * size;
                const QRgb got = s.Image().pixel(x, y);
                // Adding half the area rounds to the nearest level: for size 3 that is 4 before
                // dividing by 9.
                ASSERT_EQ(qRed(got), (sum[0] + area / 2) / area) << size << " " << x << "," << y;
                ASSERT_EQ(qGreen(got), (sum[1] + area / 2) / area) << size << " " << x << "," << y;
                ASSERT_EQ(qBlue(got), (sum[2] + area / 2) / area) << size << " " << x << "," << y;
            }
    }
}

TEST(Adjust, ChannelTablesOnSmallAndLargePictures)
{
    // Large pictures are worked in bands on several threads; the result must not change.
    ChannelTable red, green, blue;
    for (int i = 0; i < 256; ++i) {
        red[std::size_t(i)] = uchar(255 - i);
        green[std::size_t(i)] = uchar(i / 2);
        blue[std::size_t(i)] = uchar(std::min(255, i + 10));
    }
    for (int side : {16, 1024}) {
        QImage img(side, side, QImage::Format_RGB32);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) img.setPixel(x, y, qRgb(x & 255, y & 255, (x * 7 + y) & 255));
        Picture pic(img);
        ApplyChannelTables(pic, red, green, blue);
        // Checks a sample of rows and columns, enough to reach across the large picture without
        // reading all of its pixels.
        for (int y = 0; y < side; y += 5)
            for (int x = 0; x < side; x += 7) {
                const QRgb p = pic.Image().pixel(x, y);
                ASSERT_EQ(qRed(p), 255 - (x & 255)) << side;
                ASSERT_EQ(qGreen(p), (y & 255) / 2) << side;
                ASSERT_EQ(qBlue(p), std::min(255, ((x * 7 + y) & 255) + 10)) << side;
            }
    }
}

TEST(RotateAndTrim, EqualsTurningTheWholePictureThenTrimming)
{
    struct Case {
        int angle;
        // Given in the turned picture's coordinates. The turn keeps the source size, so the third
        // rectangle is cut to columns 0 to 31 and rows 30 to 42.
        QRectF rect;
    } cases[] = {
        {350, {10.4, 7.5, 30.2, 20.6}},   // halves to even
        {-1234, {0, 0, 61, 43}},          // the whole picture
        {4500, {-8, 30, 40, 40}},         // cut by the picture's edges
        {9000, {5, 5, 20, 10}},           // a quarter turn
        {0, {3, 4, 5, 6}},
    };
    // Runs the cases on 24-bit colour and on 8-bit grey, as the combined call must match the two
    // steps at both depths.
    for (bool grey : {false, true}) {
        Picture source = Gradient(61, 43);
        if (grey) ConvertToGray(source, 8);
        for (const Case& c : cases) {
            Picture expected = source;
            // The reference: the whole picture turned with its size kept, then trimmed.
            RotateBitmap(expected, c.angle, 0, 0xFFFFFF);
            TrimBitmap(expected, c.rect.left(), c.rect.top(), c.rect.width(), c.rect.height());
            Picture got = source;
            RotateAndTrimBitmap(got, c.angle, 0xFFFFFF, c.rect.left(), c.rect.top(), c.rect.width(), c.rect.height());
            // QImage's comparison also covers size and format, so a changed depth would fail here
            // too.
            EXPECT_EQ(got.Image(), expected.Image()) << c.angle << (grey ? " grey" : " colour");
        }
    }
    Picture source = Gradient(10, 10);
    // Column 20 lies outside a picture 10 wide, so the refusal carries the same number as
    // TrimBitmap's.
    EXPECT_EQ(ErrorOf([&] { RotateAndTrimBitmap(source, 350, 0, 20, 20, 5, 5); }), kerr::InvalidSize);
}
