#include "workspace/FrameShapes.h"
#include "workspace/SettingsLoader.h"

#include "imaging/Combine.h"
#include "imaging/Transform.h"

#include "core/Numbers.h"

#include "ScriptedPrompter.h"

#include <gtest/gtest.h>

using namespace vt::workspace;
using imaging::Picture;

namespace {

// A picture whose pixels differ from row to row and column to column, so that any change shows.
Picture Gradient(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb((x * 3 + y) % 200, (y * 5) % 230, 40 + (x + 2 * y) % 180));
    return Picture(img);
}

Picture Flat(int w, int h, QRgb c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return Picture(img);
}

QRgb At(const Picture& p, int x, int y) { return p.Image().pixel(x, y) & 0xffffffu; }

constexpr QRgb kWhite = 0xffffff;

// The oval built the long way, with the imaging layer's own operations: a white mask of the
// full size, the n + 1 discs of falling radius one over the other, the smoothing, then the
// lighter of picture and mask over the rows from the circle's centre down.
Picture ReferenceOval(const Picture& source, int kElips, int kBlur)
{
    const int W = source.Width(), H = source.Height();
    const OvalGeometry g = ComputeOvalGeometry(W, H, kElips, kBlur);
    Picture mask = imaging::CreateBitmap(g.maskWidth, g.maskHeight, 24);
    imaging::FillBitmap(mask, 0xffffff);
    for (int i = 0; i <= g.ring; ++i) {
        const int x = int(vt::RoundHalfEven(W / 2.0 - g.radius + i));
        const int y = int(i - g.discOffset);
        const int d = int(2 * (g.radius - i));
        const int grey = RingGrey(i, g.ring);
        imaging::FillEllipse(mask, QRect(x, y, d, d), imaging::MakeColour(grey, grey, grey));
    }
    if (g.blurSize >= 1) imaging::Smooth(mask, g.blurSize);
    Picture out = source;
    out.SetRegion(imaging::Region::FromRect(QRect(0, int(H - g.radius), W, int(g.radius)), W, H));
    imaging::CombineBitmaps(out, 0, 0, W, H, mask, 0, int(g.sourceTop), imaging::kCombineMax);
    out.FreeRegion();
    return out;
}

Picture Mirrored(const Picture& p) { return Picture(p.Image().mirrored(true, false)); }

Picture Shaped(Picture p, int shape)
{
    MakeShapeFrame(p, shape);
    return p;
}

class FrameShapes : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedShape_ = gOvalShape;
        savedBlur_ = gOvalBlur;
        gOvalShape = 10;
        gOvalBlur = 8;
    }
    void TearDown() override
    {
        gOvalShape = savedShape_;
        gOvalBlur = savedBlur_;
    }
    vt::test::PrompterScope prompts;  // any message box fails the test

private:
    std::int16_t savedShape_ = 0, savedBlur_ = 0;
};

}  // namespace

TEST_F(FrameShapes, OvalGeometry)
{
    struct Case {
        int w, h, kElips, kBlur;
        long radius;
        int maskW, maskH;
        long sourceTop, discOffset;
        int ring, blur, firstRow;
    } cases[] = {
        {600, 800, 10, 8, 356, 600, 712, -88, 0, 56, 63, 444},
        {600, 800, 0, 8, 449, 600, 800, 0, 98, 56, 63, 351},
        {600, 800, 10, 0, 356, 600, 712, -88, 0, 56, 8, 444},      // blur 0 builds with 1
        {600, 800, 15, 12, 356, 600, 712, -88, 0, 56, 78, 444},    // stored values past the range are clamped
        {600, 800, -3, 8, 449, 600, 800, 0, 98, 56, 63, 351},
        {20, 7, 10, 8, 10, 20, 7, 0, 13, 0, 0, 0},                 // under 8 rows: no ring, no smoothing
    };
    for (const Case& c : cases) {
        const OvalGeometry g = ComputeOvalGeometry(c.w, c.h, c.kElips, c.kBlur);
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " kElips " << c.kElips << " kBlur " << c.kBlur);
        ASSERT_TRUE(g.valid);
        EXPECT_EQ(g.radius, c.radius);
        EXPECT_EQ(g.maskWidth, c.maskW);
        EXPECT_EQ(g.maskHeight, c.maskH);
        EXPECT_EQ(g.sourceTop, c.sourceTop);
        EXPECT_EQ(g.discOffset, c.discOffset);
        EXPECT_EQ(g.ring, c.ring);
        EXPECT_EQ(g.blurSize, c.blur);
        EXPECT_EQ(g.firstRow, c.firstRow);
    }
    const OvalGeometry round = ComputeOvalGeometry(600, 800, 10, 8);
    EXPECT_NEAR(round.a0, 0.2054, 1e-4);
    EXPECT_FLOAT_EQ(round.a, round.a0);
    EXPECT_NEAR(round.a * 800, 164, 0.5);  // where the arc meets the side edges
    EXPECT_NEAR(ComputeOvalGeometry(600, 800, 0, 8).a, 0.7 * round.a0, 1e-6);
    EXPECT_FALSE(ComputeOvalGeometry(0, 0, 10, 8).valid);
}

TEST_F(FrameShapes, RingFadesFromGrey253ToBlack)
{
    EXPECT_EQ(RingGrey(0, 56), 253);
    EXPECT_EQ(RingGrey(28, 56), 238);
    EXPECT_EQ(RingGrey(55, 56), 22);
    EXPECT_EQ(RingGrey(56, 56), 0);
    EXPECT_EQ(RingGrey(0, 0), 0);  // no ring: the disc alone
}

TEST_F(FrameShapes, OvalIsTheDiscsSmoothedAndMergedAsTheLongWayBuildsThem)
{
    struct Case {
        int w, h, kElips, kBlur;
    } cases[] = {
        {600, 800, 10, 8},  // the circle fits: the mask reaches above the merged rows
        {600, 800, 0, 8},   // the circle is taller than the picture
        {800, 300, 10, 8},  // the smoothing reaches the mask's top edge
        {600, 800, 10, 1},  // no smoothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " kElips " << c.kElips << " kBlur " << c.kBlur);
        const Picture source = Gradient(c.w, c.h);
        Picture built = source;
        std::int16_t kElips = std::int16_t(c.kElips), kBlur = std::int16_t(c.kBlur);
        MakeOvalFrame(built, kElips, kBlur);
        const Picture expected = ReferenceOval(source, c.kElips, c.kBlur);
        ASSERT_EQ(built.Image().size(), expected.Image().size());
        int differing = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) differing += At(built, x, y) != At(expected, x, y);
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(FrameShapes, OvalWhitensTheLowerCornersAndLeavesTheUpperPart)
{
    const Picture source = Gradient(600, 800);
    const Picture shaped = Shaped(source, 3);
    EXPECT_EQ(At(shaped, 0, 799), kWhite);
    EXPECT_EQ(At(shaped, 599, 799), kWhite);
    // Rows above the circle's centre (row 444) keep their pixels; so does the disc's middle.
    for (int y : {0, 200, 443})
        for (int x : {0, 300, 599}) EXPECT_EQ(At(shaped, x, y), At(source, x, y)) << x << "," << y;
    EXPECT_EQ(At(shaped, 300, 600), At(source, 300, 600));
    // The arc meets the side edges about 164 rows above the bottom: well above, the edge is kept.
    EXPECT_EQ(At(shaped, 0, 500), At(source, 0, 500));
}

TEST_F(FrameShapes, StoredBlurOfZeroBuildsWithOneAndKeepsIt)
{
    gOvalBlur = 0;
    const Picture shaped = Shaped(Gradient(60, 80), 3);
    EXPECT_EQ(gOvalBlur, 1);
    EXPECT_EQ(At(shaped, 0, 79), kWhite);
    std::int16_t kElips = 10, kBlur = 1;
    Picture withOne = Gradient(60, 80);
    MakeOvalFrame(withOne, kElips, kBlur);
    EXPECT_EQ(shaped.Image(), withOne.Image());
}

TEST_F(FrameShapes, RightAngledCornerCutsAt45DegreesFromFourTenthsOfTheWidth)
{
    // 600 x 800: the cut runs from x 360 on the bottom edge to 240 rows up the right edge.
    const Picture source = Flat(600, 800, qRgb(90, 90, 90));
    const Picture shaped = Shaped(source, 1);
    struct Probe {
        int x, y;
        bool white;
    } probes[] = {{599, 799, true}, {361, 799, true}, {360, 799, false}, {599, 562, true},
                  {599, 560, false}, {480, 681, true}, {480, 679, false}, {0, 799, false}};
    for (const Probe& p : probes)
        EXPECT_EQ(At(shaped, p.x, p.y), p.white ? kWhite : QRgb(0x5a5a5a)) << p.x << "," << p.y;
}

TEST_F(FrameShapes, QuarterCircleRoundsTheCornerUpToAboutHalfTheWidth)
{
    // 600 x 800: the disc of radius 300 centred 60 pixels right of and just below the corner.
    const Picture source = Flat(600, 800, qRgb(90, 90, 90));
    const Picture shaped = Shaped(source, 4);
    struct Probe {
        int x, y;
        bool white;
    } probes[] = {{599, 799, true}, {599, 507, true}, {599, 506, false}, {361, 799, true},
                  {359, 799, false}, {0, 799, false}};
    for (const Probe& p : probes)
        EXPECT_EQ(At(shaped, p.x, p.y), p.white ? kWhite : QRgb(0x5a5a5a)) << p.x << "," << p.y;
}

TEST_F(FrameShapes, LeftCornersMirrorTheRightOnes)
{
    for (const QSize size : {QSize(600, 800), QSize(413, 531), QSize(10, 2000)}) {
        const Picture flat = Flat(size.width(), size.height(), qRgb(70, 110, 150));
        EXPECT_EQ(Shaped(flat, 2).Image(), Mirrored(Shaped(flat, 1)).Image()) << size.width() << "x" << size.height();
        EXPECT_EQ(Shaped(flat, 5).Image(), Mirrored(Shaped(flat, 4)).Image()) << size.width() << "x" << size.height();
    }
}

TEST_F(FrameShapes, EverySizeKeepsItsSizeWithoutAMessage)
{
    for (const QSize size : {QSize(1, 1), QSize(5, 7), QSize(7, 7), QSize(600, 10), QSize(10, 2000)}) {
        for (int shape = 0; shape <= 5; ++shape) {
            const Picture shaped = Shaped(Gradient(size.width(), size.height()), shape);
            EXPECT_EQ(shaped.Image().size(), size) << "shape " << shape;
        }
    }
    EXPECT_TRUE(prompts->Log().empty());
}

TEST_F(FrameShapes, OvalUnderEightRowsIsTheDiscWithoutARing)
{
    // 20 x 7: the circle of radius 10 is centred 3 rows above the picture.
    const Picture source = Flat(20, 7, qRgb(90, 90, 90));
    const Picture shaped = Shaped(source, 3);
    EXPECT_EQ(At(shaped, 0, 6), kWhite);
    EXPECT_EQ(At(shaped, 19, 6), kWhite);
    EXPECT_EQ(At(shaped, 10, 6), QRgb(0x5a5a5a));
}

TEST_F(FrameShapes, NoShapeOrAnUnknownOneLeavesThePicture)
{
    const Picture source = Gradient(40, 50);
    for (int shape : {0, -1, 6, 99}) EXPECT_EQ(Shaped(source, shape).Image(), source.Image()) << shape;
}

TEST_F(FrameShapes, GreyPicturesAreShapedInGrey)
{
    QImage grey(60, 80, QImage::Format_Grayscale8);
    grey.fill(100);
    for (int shape : {1, 3, 4}) {
        const Picture shaped = Shaped(Picture(grey), shape);
        EXPECT_TRUE(shaped.IsGreyLevels()) << shape;
        EXPECT_EQ(qGray(shaped.Image().pixel(59, 79)), 255) << shape;
        EXPECT_EQ(qGray(shaped.Image().pixel(30, 10)), 100) << shape;
    }
}
