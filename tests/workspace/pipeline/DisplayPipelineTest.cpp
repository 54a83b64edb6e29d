/*
 * Checks the rendering of the display and of the output pixel by pixel against pictures built by
 * hand from the imaging and correction functions. A synthetic gradient photo goes through
 * RenderDisplay or RenderOutput, and the same steps are repeated singly for comparison, because
 * their order decides the resulting levels. The display yields a shaded picture and an unshaded
 * one; the output takes the profile's values alone and may be tilted and cut. Refusals to render
 * are checked with a scripted prompter.
 */
#include "workspace/DisplayPipeline.h"

#include "workspace/FrameShapes.h"
#include "workspace/SettingsLoader.h"

#include "imaging/Adjust.h"
#include "imaging/Depth.h"
#include "imaging/Transform.h"

#include "core/NumberedError.h"

#include "ScriptedPrompter.h"

#include <gtest/gtest.h>

using namespace vt::workspace;
using vt::correction::AdjustmentForce;
using vt::correction::AdjustmentValues;
using imaging::Picture;

namespace {

// Builds the same gradient on each call, so a test can ask for it again as the untouched original.
// Red runs from 60 to 205 in steps of 5: (9, 5) holds 60 + 45 = 105 and (29, 20) holds 60 + 145 =
// 205. No channel starts at 0 or 255, which leaves room for small changes before clipping.
Picture Photo(int w = 40, int h = 30)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(60 + (x * 5) % 150, 80 + (y * 7) % 150, 120 + (x + y) % 100));
    return Picture(img);
}

// QImage equality also compares the format, so both sides are brought to RGB32 where the pixels
// alone are of interest.
QImage Rgb(const Picture& p)
{
    return p.Image().convertToFormat(QImage::Format_RGB32);
}

struct Values {
    AdjustmentValues profile{};
    AdjustmentForce profileForce{};
    AdjustmentValues monitor{};
    AdjustmentForce monitorForce{};
};

DisplayPictures Display(const Picture& in, const DisplayParams& p, Values& v)
{
    return RenderDisplay(in, p, v.profile, v.profileForce, v.monitor, v.monitorForce);
}

TEST(DisplayPipeline, NeutralValuesShowThePictureAsItIs)
{
    Values v;
    DisplayParams p;
    const DisplayPictures out = Display(Photo(), p, v);
    EXPECT_EQ(Rgb(out.shown), Rgb(Photo()));
    EXPECT_EQ(Rgb(out.unshaded), Rgb(Photo()));
}

TEST(DisplayPipeline, EmptyInputShowsNothing)
{
    Values v;
    EXPECT_TRUE(Display(Picture{}, DisplayParams{}, v).shown.IsEmpty());
}

TEST(DisplayPipeline, ProfileThenMonitorAdjustmentOnScreen)
{
    Values v;
    // The two values sit in different sets, so the expected picture below, intensity 200 and then
    // contrast 300, fixes the order: profile before monitor.
    v.profile[0] = 200;
    v.monitor[1] = 300;
    const DisplayPictures out = Display(Photo(), DisplayParams{}, v);

    Picture expected = Photo();
    imaging::ChangeIntensity(expected, 200);
    imaging::ChangeContrast(expected, 300);
    EXPECT_EQ(Rgb(out.shown), Rgb(expected));
}

TEST(DisplayPipeline, ShadingOutsideTheFrameOnlyWhileUntrimmed)
{
    // Covers columns 10 to 29 and rows 5 to 19, so (10, 5) and (29, 19) are corners inside it,
    // while (9, 5) and (29, 20) lie one pixel outside.
    const QRectF frame(10, 5, 20, 15);
    struct Case {
        bool untrimmed;
        bool shade;
        bool shaded;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    for (const Case& c : cases) {
        Values v;
        DisplayParams p;
        p.untrimmed = c.untrimmed;
        p.shadeOutside = c.shade;
        p.frame = frame;
        const DisplayPictures out = Display(Photo(), p, v);
        const QImage shown = Rgb(out.shown), plain = Rgb(Photo());
        // Inside the frame (edges included) nothing changes.
        EXPECT_EQ(shown.pixel(10, 5), plain.pixel(10, 5));
        EXPECT_EQ(shown.pixel(29, 19), plain.pixel(29, 19));
        const int outside = qRed(shown.pixel(9, 5)), outsideBelow = qRed(shown.pixel(29, 20));
        // Shading takes 102 off a level and stops at 0. Red at (9, 5) is 105 and drops to 3; at
        // (29, 20) it is 205 and drops to 103.
        const int expect9 = c.shaded ? std::max(0, qRed(plain.pixel(9, 5)) - 102) : qRed(plain.pixel(9, 5));
        const int expectBelow = c.shaded ? std::max(0, qRed(plain.pixel(29, 20)) - 102) : qRed(plain.pixel(29, 20));
        EXPECT_EQ(outside, expect9) << c.untrimmed << c.shade;
        EXPECT_EQ(outsideBelow, expectBelow) << c.untrimmed << c.shade;
        // The unshaded copy never carries the shading.
        EXPECT_EQ(Rgb(out.unshaded), plain);
        EXPECT_FALSE(out.shown.HasRegion());
    }
}

TEST(DisplayPipeline, BlackAndWhiteIgnoresProfileSaturationButNotTheMonitors)
{
    Values v;
    v.profile[5] = 300;      // red tint on the grey picture
    v.profile[4] = -1000;    // would take the tint away again
    DisplayParams p;
    p.colourMode = false;
    QImage tinted = Rgb(Display(Photo(), p, v).shown);
    const QRgb t = tinted.pixel(3, 3);
    // The grey conversion makes the channels equal, the tint then lifts red above the others, and
    // the profile's saturation is passed over. Had it been applied, red would have fallen back to
    // green, as it does below with the monitor's.
    EXPECT_GT(qRed(t), qGreen(t));
    EXPECT_EQ(qGreen(t), qBlue(t));

    Values m = Values{};
    m.profile[5] = 300;
    m.monitor[4] = -1000;
    const QRgb g = Rgb(Display(Photo(), p, m).shown).pixel(3, 3);
    EXPECT_EQ(qRed(g), qGreen(g));
    EXPECT_EQ(qGreen(g), qBlue(g));
}

TEST(DisplayPipeline, FrameShapeComesAfterTheAdjustmentsAndBeforeTheShading)
{
    Values v;
    // Changes the levels before the shape paints its white points. White surviving at (0, 0) shows
    // the adjustment came first; (39, 0) lies right of the 20-wide frame and falls to 255 - 102 =
    // 153, so the shading came last.
    v.profile[0] = -500;
    DisplayParams p;
    p.frameShape = 3;
    p.untrimmed = true;
    p.shadeOutside = true;
    p.frame = QRectF(0, 0, 20, 30);
    int seen = -1;
    p.makeShapeFrame = [&](Picture& pic, int shape) {
        seen = shape;
        pic.Pixels().setPixel(0, 0, qRgb(255, 255, 255));
        pic.Pixels().setPixel(39, 0, qRgb(255, 255, 255));
    };
    const DisplayPictures out = Display(Photo(), p, v);
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(Rgb(out.shown).pixel(0, 0), qRgb(255, 255, 255));         // inside the frame
    EXPECT_EQ(Rgb(out.shown).pixel(39, 0), qRgb(153, 153, 153));        // shaded after the shape
    EXPECT_EQ(Rgb(out.unshaded).pixel(39, 0), qRgb(255, 255, 255));
}

// The display as its steps make it one after another: the copy, the tilt, grey and back in
// black-and-white work, the profile's values, the monitor's, the shape, then the shading of
// a copy outside the frame.
DisplayPictures DisplayStepByStep(const Picture& input, const DisplayParams& p, Values v)
{
    Picture pic = input;
    pic.FreeRegion();
    // RotateBitmap counts in hundredths of a degree: a tilt of 4 is passed as 400. White fills the
    // corners left bare by the turn.
    if (p.rotateAngle != 0) imaging::RotateBitmap(pic, p.rotateAngle * 100, 0, 0xFFFFFF);
    if (!p.colourMode) {
        // The way through 8-bit grey drops the colour; going back to 24 bits gives the later tint
        // separate channels to act on.
        imaging::ConvertToGray(pic, 8);
        imaging::ChangeColorResolution(pic, 24);
    }
    // The last argument makes black-and-white work skip the saturation among the profile's values.
    // It is false for the monitor's, whose saturation counts in both modes.
    vt::correction::ApplyImageAdjustment(pic, v.profile, v.profileForce, !p.colourMode);
    vt::correction::ApplyImageAdjustment(pic, v.monitor, v.monitorForce, false);
    if (p.makeShapeFrame) p.makeShapeFrame(pic, p.frameShape);
    DisplayPictures out;
    out.unshaded = pic;
    if (p.untrimmed && p.shadeOutside) ShadeOutsideFrame(pic, p.frame);
    out.shown = pic;
    return out;
}

TEST(DisplayPipeline, SameAsItsStepsOneAfterAnother)
{
    struct Case {
        const char* name;
        bool colour;
        int rotate;
        int shape;
        bool shaded;
        QRectF frame;
        AdjustmentValues profile, monitor;
    };
    const AdjustmentValues every{120, 200, -100, 300, 250, 50, -40, 30, 150};
    const AdjustmentValues monitor{20, 40, 30, -200, 100, 10, 5, -5, 20};
    const AdjustmentValues tables{120, 200, -100, 0, 0, 20, 0, -20, 150};
    // The frames include one partly outside with half-pixel edges, one that is exactly the whole
    // 40 x 30 picture, and one wholly outside it at (50, 40). Entries left out of a value list are
    // zero, so {20, 0, 30} sets the first and third.
    const Case cases[] = {
        {"colour, every value", true, 0, 0, false, {}, every, monitor},
        {"black and white, tables, shaded", false, 0, 0, true, QRectF(10, 5, 20, 15), tables, {20, 0, 30}},
        {"black and white, every value, oval", false, 0, kShapeOval, false, {}, every, monitor},
        {"black and white, neutral", false, 0, 0, false, {}, {}, {}},
        {"colour, neutral, shaded", true, 0, 0, true, QRectF(-3.5, 2.5, 20, 40), {}, {}},
        {"colour, tilted, shaded over the whole picture", true, 4, 0, true, QRectF(0, 0, 40, 30), tables, {}},
        {"black and white, monitor saturation, frame outside", false, 0, 0, true, QRectF(50, 40, 5, 5), {},
         {0, 0, 0, 0, -700}},
    };
    gOvalShape = 10;
    gOvalBlur = 8;
    for (const Case& c : cases) {
        for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_Grayscale8}) {
            SCOPED_TRACE(std::string(c.name) + ", format " + std::to_string(int(format)));
            const Picture input(Photo().Image().convertToFormat(format));
            DisplayParams p;
            p.colourMode = c.colour;
            p.rotateAngle = c.rotate;
            p.frameShape = c.shape;
            p.makeShapeFrame = MakeShapeFrame;
            p.untrimmed = c.shaded;
            p.shadeOutside = c.shaded;
            p.frame = c.frame;
            Values v;
            v.profile = c.profile;
            v.monitor = c.monitor;
            // DisplayStepByStep takes the values by copy, so both renderings start from the same
            // ones whatever the adjustment writes into them.
            const DisplayPictures expected = DisplayStepByStep(input, p, v);
            const DisplayPictures got = Display(input, p, v);
            // Compared without Rgb(), so the storage format must agree as well as the pixels, for
            // each of the three input formats.
            EXPECT_EQ(got.shown.Image(), expected.shown.Image());
            EXPECT_EQ(got.unshaded.Image(), expected.unshaded.Image());
            EXPECT_FALSE(got.shown.HasRegion());
        }
    }
}

TEST(DisplayPipeline, ShadedCopyMatchesShadingInPlace)
{
    const Picture photo = Photo();
    // The frames lie inside, spill over the left, top and bottom, match the whole picture, start
    // in the middle of the last pixel, and are empty. In all five the copy must match and the
    // source stay as it was.
    for (const QRectF& frame : {QRectF(10, 5, 20, 15), QRectF(-5, -5, 20, 60), QRectF(0, 0, 40, 30),
                                QRectF(39.5, 29.5, 3, 3), QRectF(12.5, 3.5, 0, 0)}) {
        Picture inPlace = photo;
        ShadeOutsideFrame(inPlace, frame);
        const Picture copy = ShadedOutsideFrame(photo, frame);
        EXPECT_EQ(copy.Image(), inPlace.Image()) << frame.x() << "," << frame.y();
        EXPECT_EQ(photo.Image(), Photo().Image());
    }
}

TEST(OutputPipeline, NeverMonitorAdjustmentNeverShading)
{
    AdjustmentValues profile{100, 0, 0, 0, 0, 0, 0, 0, 0};
    AdjustmentForce force{};
    OutputParams p;
    const Picture out = RenderOutput(Photo(), p, profile, force);
    Picture expected = Photo();
    imaging::ChangeIntensity(expected, 100);
    EXPECT_EQ(Rgb(out), Rgb(expected));
}

TEST(OutputPipeline, UntrimmedIsTiltedButWhole)
{
    AdjustmentValues profile{};
    AdjustmentForce force{};
    OutputParams p;
    p.tiltDegrees = 7;
    const Picture out = RenderOutput(Photo(), p, profile, force);
    Picture expected = Photo();
    imaging::RotateBitmap(expected, 700, 0, 0xFFFFFF);
    EXPECT_EQ(Rgb(out), Rgb(expected));
}

TEST(OutputPipeline, TrimmedIsCutAtTheFrameTimesTheScale)
{
    AdjustmentValues profile{};
    AdjustmentForce force{};
    OutputParams p;
    p.trimmed = true;
    p.frame = QRectF(2.5, 3, 10, 8);  // in the displayed picture
    // The photo is twice the size of the displayed picture here, so the frame is doubled before
    // the cut: 2.5, 3, 10, 8 become 5, 6, 20, 16.
    p.trimScale = 2;
    const Picture out = RenderOutput(Photo(), p, profile, force);
    EXPECT_EQ(Rgb(out), Rgb(Photo()).copy(5, 6, 20, 16));
}

struct TiltCase {
    int tilt;
    QRectF rect;
};

TEST(TiltAndTrim, SameAsTurningTheWholePictureThenTrimming)
{
    const Picture source = Photo(97, 61);
    // Covers no tilt, turns both ways, a quarter turn, cuts starting on half pixels, and a cut
    // that begins outside the picture at (-5, -5).
    const TiltCase cases[] = {
        {0, QRectF(10, 7, 30, 20)},       {3, QRectF(10, 7, 30, 20)},   {-3, QRectF(0, 0, 97, 61)},
        {15, QRectF(40.5, 20.5, 50, 40)}, {-45, QRectF(1, 2, 96, 59)}, {30, QRectF(-5, -5, 20, 20)},
        {90, QRectF(20, 0, 40, 61)},
    };
    for (const TiltCase& c : cases) {
        Picture expected = source;
        if (c.tilt) imaging::RotateBitmap(expected, c.tilt * 100, 0, 0xFFFFFF);
        imaging::TrimBitmap(expected, c.rect.left(), c.rect.top(), c.rect.width(), c.rect.height());
        const QImage got = Rgb(TiltAndTrim(source, c.tilt, c.rect)), want = Rgb(expected);
        ASSERT_EQ(got.size(), want.size()) << c.tilt;
        // Only the cut is turned: the levels may differ from a whole-picture turn by the
        // blend's rounding, never more.
        for (int y = 0; y < got.height(); ++y)
            for (int x = 0; x < got.width(); ++x)
                for (int sh : {0, 8, 16})
                    ASSERT_LE(std::abs(int((got.pixel(x, y) >> sh) & 255) - int((want.pixel(x, y) >> sh) & 255)), 2)
                        << c.tilt << " at " << x << "," << y;
    }
}

TEST(OutputPipeline, NothingToRenderIsReportedAndCancelled)
{
    struct Case {
        bool picture;
        int qty;
        bool refused;
    } cases[] = {{true, 0, true}, {false, 4, true}, {true, 1, false}};
    for (const Case& c : cases) {
        vt::test::PrompterScope prompts;
        if (c.refused) prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Отсутствует объект обработки"));
        try {
            RequireSomethingToRender(c.picture, c.qty);
            // Reached only when the call returned without throwing. A refusal has to show its
            // message and then end in the catch below with number 20150.
            EXPECT_FALSE(c.refused);
        } catch (const vt::NumberedError& e) {
            EXPECT_TRUE(c.refused);
            EXPECT_EQ(e.Number(), 20150);
        }
    }
}

}  // namespace
