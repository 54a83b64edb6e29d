/*
 * Checks that applying a whole set of adjustment values in one call gives the same pixels as
 * running the imaging layer's operations one after another. ReferenceAdjust spells out that
 * sequence and is the yardstick for ApplyImageAdjustment, which in turn is the yardstick for
 * CopyAdjusted, so a fault in the first group can also upset the second. The calls take values and
 * force flags by reference: success clears the flags, while a failing step shows a message and
 * keeps them. A PrompterScope therefore has to be in place before a call whose messages matter.
 */
#include "correction/ImageAdjustment.h"

#include "imaging/Adjust.h"
#include "imaging/Depth.h"
#include "imaging/Transform.h"

#include "ScriptedPrompter.h"

#include <gtest/gtest.h>

using namespace vt::correction;
using imaging::Picture;

namespace {

// Levels spread over the whole range in every channel, with unequal channels.
Picture TestPicture(int w = 24, int h = 20)
{
    // At the default size red runs from 0 to 253 in steps of 11 and green from 0 to 247 in steps
    // of 13, while blue depends on both coordinates and wraps at 256.
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 11) % 256, (y * 13) % 256, (x * y * 7 + 3) % 256));
    return Picture(img);
}

// The steps one after another through the imaging layer, as the adjustment is defined.
void ReferenceAdjust(Picture& pic, AdjustmentValues v, AdjustmentForce f, bool isBW)
{
    // A step runs when its value is not zero or its force flag is set, so a forced zero still goes
    // through the operation.
    auto take = [&](int i) { return v[std::size_t(i)] != 0 || f[std::size_t(i)]; };
    // One shifted plane is enough to split and merge the picture. Values and planes run in
    // opposite directions: value 5 belongs to plane 2 and value 7 to plane 0.
    if (take(5) || take(6) || take(7)) {
        auto planes = imaging::ColorSeparate(pic);
        if (take(7)) imaging::ChangeIntensity(planes[0], v[7]);
        if (take(6)) imaging::ChangeIntensity(planes[1], v[6]);
        if (take(5)) imaging::ChangeIntensity(planes[2], v[5]);
        pic = imaging::MergeColorPlanes(planes);
    }
    // From here on the order matters, because each step rounds and clips what the one before it
    // left. Saturation is the only step that black-and-white work leaves out, even when its value
    // is set.
    if (!isBW && take(4)) imaging::ChangeSaturation(pic, v[4]);
    if (take(3)) imaging::ChangeSharpness(pic, v[3]);
    if (take(0)) imaging::ChangeIntensity(pic, v[0]);
    if (take(1)) imaging::ChangeContrast(pic, v[1]);
    if (take(2)) {
        // The floor of -990 keeps the argument at 1 or more: (-990 + 1000) / 10 = 1.
        const int g = std::max<int>(v[2], -990);
        imaging::ChangeGamma(pic, std::clamp(int(std::nearbyint((g + 1000) / 10.0)), 1, 200));
    }
    if (take(8)) {
        // The value counts tenths of a level, so 250 gives threshold 25.
        const int t = std::clamp(int(std::nearbyint(v[8] / 10.0)), 0, 255);
        imaging::ChannelTable table;
        // Levels up to the threshold become the threshold and higher ones stay, which is the
        // larger of i and t: with t = 25, level 10 becomes 25 and level 26 stays.
        for (int i = 0; i < 256; ++i) table[std::size_t(i)] = uchar(i <= t ? t : i);
        imaging::ApplyRemapTable(pic, table, 0);
    }
}

// Brings both sides to one pixel format, so a comparison is about colour levels and not about
// storage format or alpha.
QImage Rgb(const Picture& p)
{
    return p.Image().convertToFormat(QImage::Format_RGB32);
}

// Values are in index order: intensity, contrast, gamma, sharpness, saturation, three plane
// shifts, black threshold. The flags use the same order.
struct FoldCase {
    const char* name;
    AdjustmentValues values;
    AdjustmentForce force;
    bool isBW;
};

// gtest finds this by argument lookup and prints the case's name in place of its raw bytes.
void PrintTo(const FoldCase& c, std::ostream* os)
{
    *os << c.name;
}

class FoldedAdjustmentTest : public ::testing::TestWithParam<FoldCase> {};

TEST_P(FoldedAdjustmentTest, SameAsTheStepsOneAfterAnother)
{
    const FoldCase& c = GetParam();
    Picture expected = TestPicture();
    ReferenceAdjust(expected, c.values, c.force, c.isBW);

    Picture actual = TestPicture();
    // The parameter is const and the call writes to both arrays, so it gets copies.
    AdjustmentValues values = c.values;
    AdjustmentForce force = c.force;
    vt::test::PrompterScope prompts;  // no message may appear
    ApplyImageAdjustment(actual, values, force, c.isBW);

    EXPECT_EQ(Rgb(actual), Rgb(expected)) << c.name;
    // Every flag has to be cleared after success, including all nine of the forced case.
    EXPECT_EQ(force, AdjustmentForce{}) << c.name;
}

constexpr AdjustmentForce kNoForce{};

// Intensity, contrast, gamma and black level work on one channel value at a time, so they can be
// joined into one table. Saturation mixes channels and sharpness reads neighbouring pixels, so the
// sets place these alone, between and around the table steps, to catch a join across them.
INSTANTIATE_TEST_SUITE_P(
    ValueSets, FoldedAdjustmentTest,
    ::testing::Values(
        FoldCase{"tables only", {120, 300, -200, 0, 0, 0, 0, 0, 250}, kNoForce, false},
        FoldCase{"planes and tables", {-80, 150, 100, 0, 0, 200, -150, 90, 120}, kNoForce, false},
        FoldCase{"planes only", {0, 0, 0, 0, 0, -300, 0, 400, 0}, kNoForce, false},
        FoldCase{"saturation between planes and tables", {60, -200, 40, 0, 350, 100, 0, -100, 80}, kNoForce, false},
        FoldCase{"sharpness between planes and tables", {-40, 500, 0, 600, 0, 0, 250, 0, 300}, kNoForce, false},
        FoldCase{"blur and desaturation", {0, 100, -500, -700, -600, 50, 50, 50, 0}, kNoForce, false},
        FoldCase{"black-and-white skips saturation", {30, 100, 0, 200, 900, 20, -20, 10, 100}, kNoForce, true},
        FoldCase{"forced zero values", {0, 0, 0, 0, 0, 0, 0, 0, 0}, {true, true, true, true, true, true, true, true, true},
                 false},
        FoldCase{"extreme slider ends", {500, 1000, 1000, 1000, 1000, -500, 500, -500, 1000}, kNoForce, false}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so "tables only" becomes
        // "tables_only". Case names must still differ after this.
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(ImageAdjustment, NeutralValuesLeaveThePictureUntouched)
{
    const Picture original = TestPicture();
    // Copying a picture shares its pixels, which is what makes the pointer comparison at the end
    // meaningful.
    Picture pic = original;
    AdjustmentValues values{};
    AdjustmentForce force{};
    ApplyImageAdjustment(pic, values, force, false);
    EXPECT_EQ(pic.Image(), original.Image());
    // Nothing was written: the copy still shares the original's pixels.
    EXPECT_EQ(pic.Image().constBits(), original.Image().constBits());
}

struct GammaCase {
    int value;
    int stored;    // the value left in the caller's array
    int argument;  // the gamma given to the imaging layer
};

TEST(ImageAdjustment, GammaArgumentRoundsHalfToEvenAndStaysInTheLayersRange)
{
    // A tie goes to the even number: 5 gives 100.5 and so 100, 15 gives 101.5 and so 102. At the
    // ends, 1006 gives 201, which is held at 200, and -1000 is first raised to -990, which gives
    // 1.
    const GammaCase cases[] = {
        {-1000, -990, 1}, {-990, -990, 1}, {0, 0, 100}, {5, 5, 100}, {15, 15, 102},
        {1000, 1000, 200}, {1006, 1006, 200}, {32767, 32767, 200}, {-32768, -990, 1},
    };
    for (const GammaCase& c : cases) {
        EXPECT_EQ(GammaArgument(c.value), c.argument) << c.value;

        Picture pic = TestPicture();
        AdjustmentValues values{};
        values[kGamma] = std::int16_t(c.value);
        AdjustmentForce force{};
        vt::test::PrompterScope prompts;  // out-of-range stored values raise no failure
        ApplyImageAdjustment(pic, values, force, false);
        // Only the lower limit is written back to the caller: -1000 becomes -990, while 32767
        // stays as it was and just its argument is limited.
        EXPECT_EQ(values[kGamma], c.stored) << c.value;

        Picture expected = TestPicture();
        // For value 0 the call skips gamma altogether, so this comparison also shows that an
        // argument of 100 changes no pixel.
        imaging::ChangeGamma(expected, c.argument);
        EXPECT_EQ(Rgb(pic), Rgb(expected)) << c.value;
    }
}

TEST(ImageAdjustment, BlackLevelLiftsTonesAtOrBelowTheThreshold)
{
    struct Case {
        int value;
        int threshold;
    } cases[] = {{25, 2}, {35, 4}, {0, 0}, {1000, 100}, {2550, 255}, {5000, 255}, {-50, 0}};
    // Value 25 is 2.5 and rounds to the even 2, 35 is 3.5 and rounds to 4; 5000 is held at 255 and
    // -50 at 0.
    for (const Case& c : cases) {
        EXPECT_EQ(BlackThreshold(c.value), c.threshold) << c.value;

        QImage grey(256, 1, QImage::Format_RGB32);
        // Red and green rise while blue falls, so one row covers all 256 levels in both directions
        // and swapped channels would be noticed.
        for (int i = 0; i < 256; ++i) grey.setPixel(i, 0, qRgb(i, i, 255 - i));
        Picture pic{grey};
        AdjustmentValues values{};
        values[kBlackThreshold] = std::int16_t(c.value);
        AdjustmentForce force{};
        // Without the flag the case with value 0 would skip the step; forced, it has to run with
        // threshold 0 and change nothing.
        force[kBlackThreshold] = true;
        vt::test::PrompterScope prompts;
        ApplyImageAdjustment(pic, values, force, false);
        for (int i = 0; i < 256; ++i) {
            const QRgb p = pic.Image().pixel(i, 0);
            ASSERT_EQ(qRed(p), std::max(i, c.threshold)) << c.value << " level " << i;
            ASSERT_EQ(qBlue(p), std::max(255 - i, c.threshold)) << c.value << " level " << i;
        }
    }
}

TEST(ImageAdjustment, SaturationIsSkippedOnlyInBlackAndWhiteWork)
{
    AdjustmentValues values{};
    values[kSaturation] = -1000;
    AdjustmentForce force{};

    Picture bw = TestPicture();
    ApplyImageAdjustment(bw, values, force, true);
    // Saturation is the only value set, so skipping it has to leave the picture exactly as it was.
    EXPECT_EQ(bw.Image(), TestPicture().Image());

    Picture colour = TestPicture();
    ApplyImageAdjustment(colour, values, force, false);
    // This pixel starts as red 55, green 91 and blue 248, so equal channels can only come from the
    // full desaturation.
    const QRgb p = colour.Image().pixel(5, 7);
    EXPECT_EQ(qRed(p), qGreen(p));
    EXPECT_EQ(qGreen(p), qBlue(p));
}

TEST(ImageAdjustment, PlaneShiftsTintAGreyPicture)
{
    // The source has a single 8-bit grey channel, so the result must have gained separate channels
    // to hold three different levels.
    QImage img(4, 4, QImage::Format_Grayscale8);
    img.fill(100);
    Picture pic{img};
    AdjustmentValues values{};
    // A shift is scaled by 255 / 1000: 200 gives 51 levels, so red goes from 100 to 151 and blue,
    // with -200, to 49.
    values[kSeparationRed] = 200;   // +51 levels
    values[kSeparationBlue] = -200; // -51 levels
    AdjustmentForce force{};
    ApplyImageAdjustment(pic, values, force, false);
    const QRgb p = pic.Image().pixel(1, 1);
    EXPECT_EQ(qRed(p), 151);
    EXPECT_EQ(qGreen(p), 100);
    EXPECT_EQ(qBlue(p), 49);
}

TEST(ImageAdjustment, AFailingStepKeepsWhatWasDoneAndTheFlagsAndSaysSo)
{
    Picture pic = TestPicture();
    AdjustmentValues values{};
    values[kSeparationBlue] = 100;
    values[kIntensity] = 4000;  // beyond what the imaging layer accepts
    values[kContrast] = 300;
    AdjustmentForce force{};
    // A flag for a step later than the failing one; success would clear it, so finding it still
    // set shows that the failure left the flags alone.
    force[kGamma] = true;

    vt::test::PrompterScope prompts;
    // The message has to be announced before the call that shows it.
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Процедуры ImageAdjustmentSub"));
    ApplyImageAdjustment(pic, values, force, false);

    const auto& shown = prompts->Log().front();
    EXPECT_TRUE(shown.text.startsWith(QStringLiteral("Ошибка № 20013\r"))) << shown.text.toStdString();
    EXPECT_EQ(shown.buttons, ui::MsgButtons::OK);
    EXPECT_EQ(shown.icon, ui::MsgIcon::None);
    EXPECT_TRUE(force[kGamma]);

    // The blue plane shift before the failing step is applied; contrast after it is not.
    Picture expected = TestPicture();
    AdjustmentValues planeOnly{};
    planeOnly[kSeparationBlue] = 100;
    // The expected picture has only the step that ran before the failure. Intensity comes ahead of
    // contrast in the order, so contrast 300 must leave no trace.
    ReferenceAdjust(expected, planeOnly, AdjustmentForce{}, false);
    EXPECT_EQ(Rgb(pic), Rgb(expected));
}

TEST(ImageAdjustment, TwoSetsInOneCallMatchTwoCalls)
{
    AdjustmentValues profile{40, 200, -100, 0, 300, 0, 60, 0, 150};
    AdjustmentValues monitor{-20, 0, 50, 0, -400, 30, 0, 0, 0};
    AdjustmentForce pf{}, mf{};

    Picture oneByOne = TestPicture();
    {
        // Working copies, because the originals must reach the combined call below with their
        // values and flags unchanged.
        AdjustmentValues p = profile, m = monitor;
        AdjustmentForce a{}, b{};
        ApplyImageAdjustment(oneByOne, p, a, true);
        ApplyImageAdjustment(oneByOne, m, b, false);
    }
    Picture together = TestPicture();
    // The list is applied in order, and each set has its own black-and-white switch: the profile's
    // saturation of 300 is skipped, the monitor's -400 is not.
    ApplyImageAdjustments(together, {{&profile, &pf, true}, {&monitor, &mf, false}});
    EXPECT_EQ(Rgb(together), Rgb(oneByOne));
}

TEST(ImageAdjustment, ControlTargetTakesTheSourcePictureFirst)
{
    imaging::LeadControl source, target;
    source.SetBitmap(TestPicture());
    // The target starts with a 3 by 3 picture, so the match with the 24 by 20 result shows that
    // its old content was replaced and not adjusted.
    target.SetBitmap(TestPicture(3, 3));
    AdjustmentValues values{};
    values[kIntensity] = 100;
    AdjustmentForce force{};
    ApplyImageAdjustment(source, target, values, force, false);

    Picture expected = TestPicture();
    imaging::ChangeIntensity(expected, 100);
    EXPECT_EQ(Rgb(target.Picture()), Rgb(expected));
    EXPECT_EQ(source.Picture().Image(), TestPicture().Image());
}

// ---- Copying with the adjustments ----

struct CopyCase {
    const char* name;
    AdjustmentValues profile;
    AdjustmentValues monitor;
    // Only the profile can be forced; the tests start the monitor's flags empty.
    AdjustmentForce profileForce;
};

// Empty braces stand for nine zeros. The cases vary which set holds the first step that cannot be
// done by tables, from none at all to several in both sets.
const CopyCase kCopyCases[] = {
    {"neutral", {}, {}, kNoForce},
    {"tables only", {120, 300, -200, 0, 0, 0, 0, 0, 250}, {20, 0, 30, 0, 0, 0, 0, 0, 0}, kNoForce},
    {"saturation first", {0, 0, 0, 0, 400, 0, 0, 0, 0}, {0, 100, 0, 0, 0, 0, 0, 0, 0}, kNoForce},
    {"sharpness first", {0, 0, 0, 600, 0, 0, 0, 0, 0}, {0, 0, 0, -300, 0, 0, 0, 0, 0}, kNoForce},
    {"blur first, then tables", {-50, 0, 0, -900, 0, 0, 0, 0, 40}, {}, kNoForce},
    {"planes then saturation", {0, 0, 0, 0, -500, 200, -100, 50, 0}, {}, kNoForce},
    {"every value in both sets", {120, 200, -100, 300, 250, 50, -40, 30, 150}, {20, 40, 30, -200, 100, 10, 5, -5, 20},
     kNoForce},
    {"monitor saturation only", {}, {0, 0, 0, 0, -800, 0, 0, 0, 0}, kNoForce},
    {"forced zero values", {}, {}, {true, true, true, true, true, true, true, true, true}},
};

// A picture of `format`: colour levels as TestPicture, an alpha that varies, grey levels,
// or a palette of colours.
Picture SourceOf(QImage::Format format)
{
    const QImage rgb = TestPicture().Image();
    switch (format) {
    case QImage::Format_ARGB32: {
        QImage a = rgb.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                QRgb& p = reinterpret_cast<QRgb*>(a.scanLine(y))[x];
                // Replaces the top byte with an alpha that changes from pixel to pixel and wraps
                // at 256: x = 1, y = 0 gives 37, while x = 7, y = 1 gives 264 and so 8.
                p = (p & 0xffffffu) | QRgb((x * 37 + y * 5) & 255) << 24;
            }
        return Picture(a);
    }
    case QImage::Format_Grayscale8:
    case QImage::Format_Indexed8: return Picture(rgb.convertToFormat(format));
    default: return Picture(rgb);
    }
}

// The copy as the steps make it one after another: copied, turned to grey and back to 24
// bits when asked, the profile's values, then the monitor's.
Picture CopiedStepByStep(const Picture& source, const CopyCase& c, bool grey)
{
    Picture pic = source;
    // Going back to 24 bits gives the grey picture three channels again, which the monitor's plane
    // shifts and saturation need.
    if (grey) {
        imaging::ConvertToGray(pic, 8);
        imaging::ChangeColorResolution(pic, 24);
    }
    AdjustmentValues profile = c.profile, monitor = c.monitor;
    AdjustmentForce profileForce = c.profileForce, monitorForce{};
    // The profile counts as black-and-white work exactly when the copy is grey. The monitor's set
    // never does, so its saturation still runs on a grey copy.
    ApplyImageAdjustment(pic, profile, profileForce, grey);
    ApplyImageAdjustment(pic, monitor, monitorForce, false);
    return pic;
}

// The states a target can be in before the copy: no picture, pixels of the right size that it
// alone holds, the same pixels also held by a second picture, and a picture of the wrong size.
enum class TargetKind { Empty, OwnPixels, PixelsHeldElsewhere, OtherSize };

// Runs nine value sets, with and without grey, over four source formats and four target states,
// 288 combinations in all.
TEST(CopyAdjusted, SameAsCopyingThenTheStepsOneAfterAnother)
{
    const QImage::Format formats[] = {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_Grayscale8,
                                      QImage::Format_Indexed8};
    for (const CopyCase& c : kCopyCases) {
        for (const bool grey : {false, true}) {
            for (const QImage::Format format : formats) {
                for (const TargetKind kind : {TargetKind::Empty, TargetKind::OwnPixels, TargetKind::PixelsHeldElsewhere,
                                              TargetKind::OtherSize}) {
                    // Names the combination in any failure message, since all of them share the
                    // same checks.
                    SCOPED_TRACE(std::string(c.name) + (grey ? ", grey" : ", colour") + ", format " +
                                 std::to_string(int(format)) + ", target " + std::to_string(int(kind)));
                    Picture source = SourceOf(format);
                    source.SetResolution(300, 200);
                    source.SetTransparentColour(0x123456);
                    // The region must neither limit the adjustments to its 5 by 5 pixels nor reach
                    // the copy, yet it has to stay on the source.
                    source.SetRegion(imaging::Region::FromRect(QRect(2, 2, 5, 5), 24, 20));
                    // A deep copy: a plain one would share the pixels and could hide a write into
                    // the source.
                    const QImage sourcePixels = source.Image().copy();
                    const Picture expected = CopiedStepByStep(
                        [&] {
                            Picture whole = source;
                            // The reference works on a copy without the region, so the expected
                            // result covers the whole picture.
                            whole.FreeRegion();
                            return whole;
                        }(),
                        c, grey);

                    // What the target held before: its pixels are written over only when
                    // nothing else holds them.
                    Picture target;
                    Picture holder;
                    if (kind == TargetKind::OwnPixels || kind == TargetKind::PixelsHeldElsewhere) {
                        const bool colour32 = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32;
                        // Has the source's size and is always 32-bit: the source's own format for
                        // a colour copy of a 32-bit source, RGB32 otherwise. This image ends with
                        // the block, which leaves the target as sole holder of the pixels;
                        // declared further out, it would keep them shared.
                        QImage old(24, 20, grey || !colour32 ? QImage::Format_RGB32 : format);
                        // A recognisable filling, so pixels the copy failed to write over would
                        // show in the comparison.
                        old.fill(0x5a);
                        target = Picture(old);
                    } else if (kind == TargetKind::OtherSize) {
                        target = TestPicture(7, 3);
                    }
                    if (kind == TargetKind::PixelsHeldElsewhere) holder = target;
                    // A deep copy of what the second holder sees, to prove later that writing the
                    // target did not change it. For the other target states both are empty.
                    const QImage held = holder.Image().copy();

                    AdjustmentValues profile = c.profile, monitor = c.monitor;
                    AdjustmentForce profileForce = c.profileForce, monitorForce{};
                    vt::test::PrompterScope prompts;  // no message may appear
                    CopyAdjusted(source, target, grey,
                                 {{&profile, &profileForce, grey}, {&monitor, &monitorForce, false}});

                    // Compares the images directly and not through Rgb, so the storage format has
                    // to agree as well.
                    EXPECT_EQ(target.Image(), expected.Image());
                    EXPECT_EQ(target.ResolutionX(), 300);
                    EXPECT_EQ(target.ResolutionY(), 200);
                    EXPECT_EQ(target.TransparentColour(), std::optional<imaging::Colour>(0x123456));
                    EXPECT_FALSE(target.HasRegion());
                    EXPECT_EQ(profileForce, AdjustmentForce{});
                    EXPECT_EQ(source.Image(), sourcePixels);
                    EXPECT_TRUE(source.HasRegion());
                    EXPECT_EQ(holder.Image(), held);
                }
            }
        }
    }
}

TEST(CopyAdjusted, AFailingStepSaysSoAndTheCopyHasWhatTheStepsOneByOneGive)
{
    // The monitor's intensity is beyond the imaging layer's range: its plane shift before it
    // is applied, its contrast after it is not.
    const CopyCase c{"", {60, 0, 0, 300, 0, 0, 0, 0, 0}, {4000, 300, 0, 0, 0, 0, 0, 90, 0}, kNoForce};
    for (const bool grey : {false, true}) {
        Picture expected;
        {
            // The reference run fails and shows its own message, so it gets a separate scope that
            // ends before the next one begins. Each run then has to show the message for itself.
            vt::test::PrompterScope prompts;
            prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Процедуры ImageAdjustmentSub"));
            expected = CopiedStepByStep(TestPicture(), c, grey);
        }
        AdjustmentValues profile = c.profile, monitor = c.monitor;
        AdjustmentForce profileForce{}, monitorForce{};
        // The reference run has no such flag, which makes no difference to the pixels: the failure
        // at intensity comes before gamma's turn.
        monitorForce[kGamma] = true;
        Picture target;
        vt::test::PrompterScope prompts;
        prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Процедуры ImageAdjustmentSub"));
        CopyAdjusted(TestPicture(), target, grey, {{&profile, &profileForce, grey}, {&monitor, &monitorForce, false}});
        EXPECT_TRUE(prompts->Log().front().text.startsWith(QStringLiteral("Ошибка № 20013\r")));
        // A failure in the second set still leaves the target with the whole profile applied and
        // the monitor's plane shift on top.
        EXPECT_EQ(target.Image(), expected.Image()) << grey;
        EXPECT_EQ(profileForce, AdjustmentForce{});
        EXPECT_TRUE(monitorForce[kGamma]);
    }
}

}  // namespace
