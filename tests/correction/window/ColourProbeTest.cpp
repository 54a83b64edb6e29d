// The colour probe's measurement, the pencil's colour-separation values and the value labels.

#include "correction/ColourProbe.h"
#include "correction/ImageAdjustmentWindow.h"

#include "imaging/Region.h"
#include "ui/Units.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

using vt::correction::ProbeLevel;
using vt::correction::ProbeLevels;

std::array<long, 256> Histogram(std::initializer_list<std::pair<int, long>> counts)
{
    std::array<long, 256> h{};
    for (const auto& [level, n] : counts) h[std::size_t(level)] = n;
    return h;
}

TEST(ColourProbe, LevelIsTheMeanOfTheRunAroundTheHighestCount)
{
    const struct {
        const char* what;
        std::array<long, 256> counts;
        std::optional<int> level;
    } cases[] = {
        {"uniform patch", Histogram({{77, 28}}), 77},
        {"equal peaks: the lower level", Histogram({{40, 10}, {90, 10}}), 40},
        // 101 and 99 belong to the run; 102 is below half the peak, so 103 is never reached.
        {"run stops below half the peak", Histogram({{98, 4}, {99, 6}, {100, 10}, {101, 5}, {102, 4}, {103, 10}}), 100},
        {"mean 10.5 rounds to even", Histogram({{10, 2}, {11, 2}}), 10},
        {"mean 11.5 rounds to even", Histogram({{11, 2}, {12, 2}}), 12},
        {"ends of the scale", Histogram({{0, 3}, {255, 5}}), 255},
        {"counts beyond 32 bits", Histogram({{254, 1'500'000'000}, {255, 2'000'000'000}}), 255},
        {"no pixel", Histogram({}), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ProbeLevel(c.counts), c.level) << c.what;
}

class ProbeControlTest : public ::testing::Test {
protected:
    void SetUp() override { ui::InjectTwipsPerPixel(ui::TwipsPerPixel{15, 15}); }
    void TearDown() override { ui::InjectTwipsPerPixel(std::nullopt); }

    // The probe picture of the control at (x, y) twips, taken into `work`.
    void Probe(int x, int y)
    {
        vt::correction::SetProbeRegion(lead, x, y);
        work.SetBitmap(lead.RegionPicture());
    }

    imaging::LeadControl lead;
    imaging::LeadControl work;
};

TEST_F(ProbeControlTest, AUniformPatchGivesItsColourAndThePictureIsConsumed)
{
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(qRgb(30, 60, 90));
    lead.SetBitmap(imaging::Picture(img));
    Probe(300, 300);
    ProbeLevels result{};
    EXPECT_TRUE(vt::correction::GetProbeColor(work, result));
    EXPECT_EQ(result, (ProbeLevels{90, 60, 30}));
    EXPECT_EQ(work.Bitmap(), 0);
    // The measured control keeps its picture and the probe region.
    EXPECT_NE(lead.Bitmap(), 0);
    EXPECT_TRUE(lead.HasRegion());
}

TEST_F(ProbeControlTest, OnlyThePixelsInsideTheEllipseCount)
{
    // Black everywhere except inside the probe ellipse, where every pixel has a red level of
    // its own: counted with the corners of the probe square, black would be the peak.
    const QRect box(10, 10, 6, 6);  // the 90-twip square at (195, 195) twips
    QImage img(30, 30, QImage::Format_RGB32);
    img.fill(qRgb(0, 0, 0));
    int lowest = 255;
    imaging::EllipseSpans(box, [&](int y, int x0, int x1) {
        for (int x = x0; x < x1; ++x) {
            const int level = 40 + 5 * (6 * (y - box.top()) + (x - box.left()));
            img.setPixel(x, y, qRgb(level, 0, 0));
            lowest = std::min(lowest, level);
        }
    });
    lead.SetBitmap(imaging::Picture(img));
    Probe(195, 195);
    ASSERT_EQ(work.Picture().Width(), box.width());
    ASSERT_EQ(work.Picture().Height(), box.height());
    ProbeLevels result{};
    ASSERT_TRUE(vt::correction::GetProbeColor(work, result));
    // Every level inside counts once: the lowest wins, and blue and green are black.
    EXPECT_EQ(result, (ProbeLevels{0, 0, lowest}));
}

TEST_F(ProbeControlTest, AProbeBesideThePictureTakesNothing)
{
    QImage img(20, 20, QImage::Format_RGB32);
    img.fill(qRgb(1, 2, 3));
    lead.SetBitmap(imaging::Picture(img));
    ProbeLevels result{7, 8, 9};
    for (const QPoint at : {QPoint(-200, 150), QPoint(150, 400), QPoint(20 * 15 + 50, 20 * 15 + 50)}) {
        Probe(at.x(), at.y());
        EXPECT_EQ(work.Bitmap(), 0);
        EXPECT_FALSE(vt::correction::GetProbeColor(work, result));
        EXPECT_EQ(result, (ProbeLevels{7, 8, 9}));
    }
    // A control without a picture gets no region.
    imaging::LeadControl empty;
    vt::correction::SetProbeRegion(empty, 100, 100);
    EXPECT_FALSE(empty.HasRegion());
}

TEST(ColourProbe, PencilTakesTheMeanDifferenceOffAndStaysWithinTheSliders)
{
    const struct {
        const char* what;
        ProbeLevels sample, photo;
        std::array<int, 3> sliders;  // red, green, blue
    } cases[] = {
        {"same colour", {120, 120, 120}, {120, 120, 120}, {0, 0, 0}},
        {"100 levels brighter everywhere", {220, 220, 220}, {120, 120, 120}, {-1, -1, -1}},
        {"warmer sample", {50, 100, 200}, {120, 120, 120}, {327, -65, -262}},
        {"opposite extremes", {0, 0, 255}, {255, 255, 0}, {500, -500, -500}},
        {"reversed extremes", {255, 255, 0}, {0, 0, 255}, {-500, 500, 500}},
    };
    for (const auto& c : cases) EXPECT_EQ(vt::correction::PencilSeparation(c.sample, c.photo), c.sliders) << c.what;
}

TEST(ValueLabels, TenthsRoundedDownOrWithTheLocalesFraction)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const struct {
        int value;
        bool fraction;
        const char* text;
        const char* opposite;
    } cases[] = {
        {-5, false, "-1", "1"}, {5, false, "0", "0"},      {0, false, "0", "0"},     {-15, false, "-2", "2"},
        {999, false, "99", "-99"}, {5, true, "0,5", "-0,5"}, {-100, true, "-10", "10"}, {10, true, "1", "-1"},
        {-7, true, "-0,7", "0,7"}, {0, true, "0", "0"},
    };
    for (const auto& c : cases) {
        const QString text = vt::correction::SliderLabelText(c.value, c.fraction);
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.value;
        EXPECT_EQ(vt::correction::OppositeLabelText(text), QString::fromUtf8(c.opposite)) << c.value;
    }
    QLocale::setDefault(previous);
}

}  // namespace
