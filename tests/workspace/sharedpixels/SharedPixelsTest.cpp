// The pipelines over a photo whose pixels other pictures share: with neutral values nothing
// but the frame shape writes the picture, and the shape's bands of rows on several threads
// must write into pixels the result holds alone.

#include "workspace/DisplayPipeline.h"

#include "workspace/FrameShapes.h"
#include "workspace/SettingsLoader.h"

#include "imaging/Depth.h"

#include "ScriptedPrompter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

using namespace vt::workspace;
using vt::correction::AdjustmentForce;
using vt::correction::AdjustmentValues;
using imaging::Picture;

namespace {

// Large enough for the oval's rows to be worked in bands on several threads (the corner shapes
// are worked on one).
constexpr int kWidth = 1800, kHeight = 2400;

Picture Photo()
{
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < kWidth; ++x) row[x] = qRgb((x * 7 + y) % 160, (y * 5 + x / 3) % 160, (x ^ y) % 160);
    }
    return Picture(img);
}

// How many rows of two pictures of one size differ (all of them for different sizes).
int RowsDiffering(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.format() != b.format()) return std::max(a.height(), b.height());
    const auto bytes = std::size_t(a.bytesPerLine());
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) differing += std::memcmp(a.constScanLine(y), b.constScanLine(y), bytes) != 0;
    return differing;
}

// The same steps on a picture that holds its pixels alone: colour mode, then the shape.
Picture OnItsOwnPixels(const Picture& photo, bool colour, int shape)
{
    Picture own(photo.Image().copy());
    if (!colour) {
        imaging::ConvertToGray(own, 8);
        imaging::ChangeColorResolution(own, 24);
    }
    MakeShapeFrame(own, shape);
    return own;
}

Picture Output(const Picture& photo, bool colour, int shape)
{
    OutputParams p;
    p.colourMode = colour;
    p.frameShape = shape;
    p.makeShapeFrame = MakeShapeFrame;
    AdjustmentValues profile{};
    AdjustmentForce force{};
    return RenderOutput(photo, p, profile, force);
}

Picture Display(const Picture& photo, bool colour, int shape)
{
    DisplayParams p;
    p.colourMode = colour;
    p.frameShape = shape;
    p.makeShapeFrame = MakeShapeFrame;
    AdjustmentValues profile{}, monitor{};
    AdjustmentForce profileForce{}, monitorForce{};
    return RenderDisplay(photo, p, profile, profileForce, monitor, monitorForce).shown;
}

TEST(SharedPixels, EveryShapeInBothModesComesOutAsOnAnUnsharedCopyAndLeavesTheOtherHoldersAlone)
{
    vt::test::PrompterScope prompts;  // a failing shape would show a message: none is expected
    gOvalShape = 10;
    gOvalBlur = 8;
    const Picture photo = Photo();
    const QImage pristine = photo.Image().copy();
    struct Pipeline {
        const char* name;
        Picture (*render)(const Picture&, bool, int);
    };
    for (const Pipeline& pipeline : {Pipeline{"output", Output}, Pipeline{"display", Display}}) {
        for (const bool colour : {true, false}) {
            for (int shape = 1; shape <= kLastShape; ++shape) {
                const std::string what = std::string(pipeline.name) + (colour ? ", colour" : ", black and white") +
                                         ", shape " + std::to_string(shape);
                const Picture expected = OnItsOwnPixels(photo, colour, shape);
                ASSERT_GT(RowsDiffering(expected.Image(), Picture(pristine).Image()), 0) << what;
                const Picture held = photo;  // another picture sharing the photo's pixels
                const Picture out = pipeline.render(photo, colour, shape);
                EXPECT_EQ(RowsDiffering(out.Image(), expected.Image()), 0) << what;
                EXPECT_EQ(RowsDiffering(photo.Image(), pristine), 0) << what;
                EXPECT_EQ(RowsDiffering(held.Image(), pristine), 0) << what;
            }
        }
    }
    EXPECT_TRUE(prompts->Log().empty());
}

}  // namespace
