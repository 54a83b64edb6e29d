// The photo on the display: fitted to the display area, the aiming frame of the chosen
// format over it, the tilt slider; and a scanner acquisition into the workspace.

#include "PhotoFixture.h"

#include "VirtualScanner.h"
#include "imaging/scan/Scanner.h"
#include "workspace/AimingFrame.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>

namespace {

// Rounds to the nearest whole number; by default a half goes to the even neighbour, so 2.5 gives 2
// and 3.5 gives 4. Frame members are whole, so exact expectations are rounded first.
long Near(double v) { return long(std::nearbyint(v)); }

// ---- Display fitting and frame placement ----

struct PlacementCase {
    const char* label;
    int width, height;   // photo pixels
    int format;          // index into the fixture's formats (3x4, 35x45, 50x50)
    bool heightBranch;   // 60 % of the display's height (else of its width)
};

class FramePlacementOnWindow : public PhotoTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(FramePlacementOnWindow, CentresASixtyPercentFrameOfTheFormatOverTheFittedPhoto)
{
    const PlacementCase& c = GetParam();
    TrimAndRotate& w = Load();
    // The format is chosen before the photo is loaded, so that the load itself places the frame
    // for it.
    w.PhSizeCmb->setCurrentIndex(c.format);
    ASSERT_EQ(w.FormatIndex, c.format);
    LoadFile(w, Write(QStringLiteral("photo.png"), ColourPhoto(c.width, c.height)));
    ExpectPhotoShown(w);

    // The display has the photo's proportions, lies centred in the display area and is filled
    // by the displayed picture exactly.
    const imaging::FitArea area = w.DisplayArea();
    // The capitalised getters return twips, hence the tolerance of one screen pixel expressed in
    // twips; the lower-case width() and height() further down are the widget's size in pixels and
    // are compared with the picture's pixels.
    const double dl = w.LeadDispl->Left(), dt = w.LeadDispl->Top();
    const double dw = w.LeadDispl->Width(), dh = w.LeadDispl->Height();
    const double pixel = ui::TwipsPerPixelX();
    EXPECT_FLOAT_EQ(imaging::gFitAspect, float(c.width) / float(c.height));
    EXPECT_NEAR(dw / dh, double(c.width) / c.height, 0.01);
    EXPECT_TRUE(std::abs(dw - area.Width) < pixel || std::abs(dh - area.Height) < pixel);
    EXPECT_NEAR(dl - area.Left, area.Left + area.Width - (dl + dw), pixel);
    EXPECT_NEAR(dt - area.Top, area.Top + area.Height - (dt + dh), pixel);
    EXPECT_NEAR(w.LeadTemp->Picture().Width(), w.LeadDispl->width(), 1);
    EXPECT_NEAR(w.LeadTemp->Picture().Height(), w.LeadDispl->height(), 1);

    // The frame: 60 % of the limiting side, the format's proportion, centred.
    const float aspect = gPhotoFormats[std::size_t(c.format)].Aspect;
    if (c.heightBranch) {
        EXPECT_EQ(w.FrameHeight, Near(0.6 * dh));
    } else {
        EXPECT_EQ(w.FrameWidth, Near(0.6 * dw));
    }
    EXPECT_NEAR(double(w.FrameWidth) / w.FrameHeight, aspect, 0.002);
    // Centred means left = (display width - frame width) / 2. Doubling avoids the half: with a
    // display 1000 wide and a frame 451 wide, left may be 274 or 275, and the sum misses by 1
    // either way.
    EXPECT_LE(std::abs(2 * w.FrameLeft + w.FrameWidth - dw), 1.0);
    EXPECT_LE(std::abs(2 * w.FrameTop + w.FrameHeight - dh), 1.0);

    // The frame with sight stands there; the display's own frame has the same rectangle.
    EXPECT_EQ(w.AimFrame->Left(), w.FrameLeft);
    EXPECT_EQ(w.AimFrame->Top(), w.FrameTop);
    EXPECT_EQ(w.AimFrame->Width(), w.FrameWidth);
    EXPECT_EQ(w.AimFrame->Height(), w.FrameHeight);
    EXPECT_NEAR(w.LeadDispl->FrameLeft(), w.FrameLeft, pixel);
    EXPECT_NEAR(w.LeadDispl->FrameHeight(), w.FrameHeight, pixel);
}

// The height limits the frame when the photo's width / height is at least the format's. 300 / 400
// = 0.75 equals the 3x4 format's 0.75 and takes the height; 240 / 400 = 0.6 is below it and takes
// the width; 300 x 400 under the square format compares 0.75 with 1 and takes the width too.
INSTANTIATE_TEST_SUITE_P(Photos, FramePlacementOnWindow,
                         ::testing::Values(PlacementCase{"PortraitSameAspect", 300, 400, 0, true},
                                           PlacementCase{"Landscape", 600, 400, 0, true},
                                           PlacementCase{"NarrowerThanTheFormat", 240, 400, 0, false},
                                           PlacementCase{"SquareFormatOnPortrait", 300, 400, 2, false},
                                           PlacementCase{"PassportOnLandscape", 600, 400, 1, true}),
                         [](const auto& info) { return std::string(info.param.label); });

struct FrameTypeCase {
    const char* type;
    bool displayFrame;
    bool sight;
};

class FrameTypes : public PhotoTest, public ::testing::WithParamInterface<FrameTypeCase> {};

TEST_P(FrameTypes, ShowTheDisplaysFrameOrTheFrameWithSight)
{
    const FrameTypeCase& c = GetParam();
    gAimingFrameType = QString::fromLatin1(c.type);
    TrimAndRotate& w = Load();
    LoadFile(w, Write(QStringLiteral("photo.png"), ColourPhoto(300, 400)));
    EXPECT_EQ(w.LeadDispl->FrameVisible(), c.displayFrame);
    EXPECT_EQ(w.AimFrame->Visible(), c.sight);
    auto* rect = w.LeadDispl->findChild<vt::AimingElement*>(QStringLiteral("AimingRect"));
    ASSERT_NE(rect, nullptr);
    // isHidden() reports whether the element itself was hidden. isVisible() would also depend on
    // its parents being shown, so it could be false here for another reason.
    EXPECT_EQ(!rect->isHidden(), c.sight);
}

INSTANTIATE_TEST_SUITE_P(Types, FrameTypes,
                         ::testing::Values(FrameTypeCase{"0", true, false}, FrameTypeCase{"1", false, true}));

TEST_F(PhotoTest, FrameWithSightTakesTheFormatsHeadValues)
{
    // Edits the shared format table before the photo is loaded, because the sight is laid out from
    // this record when the frame is placed. With a format height of 40, B gives 20 / 40 = 0.5 and
    // A gives 4 / 40 = 0.1.
    PhotoFormatRecord& f = gPhotoFormats[0];
    f.A = 4;
    f.B = 20;
    f.C = 10;
    TrimAndRotate& w = Load();
    LoadFile(w, Write(QStringLiteral("photo.png"), ColourPhoto(300, 400)));
    auto* oval = w.LeadDispl->findChild<vt::AimingElement*>(QStringLiteral("AimingOval"));
    ASSERT_NE(oval, nullptr);
    // The oval is B / height = half the frame tall and starts A / height = a tenth below its top.
    EXPECT_EQ(oval->BoxTwips().height(), Near(0.5f * float(w.FrameHeight)));
    // The box is measured from the display's top, so FrameTop is added to the offset inside the
    // frame. Widening 0.1f keeps its single-precision value.
    EXPECT_EQ(oval->BoxTwips().top(), Near(double(0.1f) * w.FrameHeight + w.FrameTop));
}

TEST_F(PhotoTest, KeptFrameStaysWhileItFitsAndTakesTheFormatsProportion)
{
    Store("AimFrameMem", QStringLiteral("-1"));
    TrimAndRotate& w = Load();
    ASSERT_TRUE(w.mnuViewFrameMem->isChecked());
    const QString path = Write(QStringLiteral("photo.png"), ColourPhoto(300, 400));
    // The first photo never finds a remembered frame.
    LoadFile(w, path);
    const long dw = long(w.LeadDispl->Width());
    EXPECT_LE(std::abs(2 * w.FrameLeft + w.FrameWidth - dw), 1);

    // Stands for a frame that was moved and resized. FrameHeight is not set here: the reload
    // derives it from the kept width, 1001 / 0.75 = 1334.67, rounded to 1335.
    w.FrameLeft = 150;
    w.FrameTop = 120;
    w.FrameWidth = 1001;
    LoadFile(w, path);
    EXPECT_EQ(w.FrameLeft, 150);
    EXPECT_EQ(w.FrameTop, 120);
    EXPECT_EQ(w.FrameWidth, 1001);
    EXPECT_EQ(w.FrameHeight, Near(1001 / 0.75));

    // Reaching below the display: a new centred frame.
    w.FrameTop = long(w.LeadDispl->Height()) - 500;
    // The kept frame is 1335 high and now begins 500 above the display's bottom edge, so it would
    // end 835 below it. Such a frame is given up for a new centred one, not pushed back inside.
    LoadFile(w, path);
    EXPECT_LE(std::abs(2 * w.FrameLeft + w.FrameWidth - dw), 1);
    EXPECT_LE(std::abs(2 * w.FrameTop + w.FrameHeight - long(w.LeadDispl->Height())), 1);
}

TEST_F(PhotoTest, ChoosingAnotherFormatMovesTheFrame)
{
    TrimAndRotate& w = Load();
    LoadFile(w, Write(QStringLiteral("photo.png"), ColourPhoto(300, 400)));
    // Rules out a frame that is square from the start, so the equality below must come from the
    // format change. No photo is loaded in between; selecting the entry is enough to move the
    // frame.
    ASSERT_NE(w.FrameWidth, w.FrameHeight);
    w.PhSizeCmb->setCurrentIndex(2);  // 50 x 50
    EXPECT_EQ(w.FrameWidth, w.FrameHeight);
    EXPECT_EQ(w.AimFrame->Width(), w.FrameWidth);
}

struct ResolutionCase {
    int dpiX, dpiY;
    bool proportionItem;
};

class Resolutions : public PhotoTest, public ::testing::WithParamInterface<ResolutionCase> {};

TEST_P(Resolutions, UnequalResolutionsOfferTheProportionChange)
{
    const ResolutionCase& c = GetParam();
    TrimAndRotate& w = Load();
    LoadFile(w, WriteBmp(QStringLiteral("photo.bmp"), ColourPhoto(200, 100), c.dpiX, c.dpiY));
    ExpectPhotoShown(w);
    EXPECT_FLOAT_EQ(w.PixelAspect, float(c.dpiX) / float(c.dpiY));
    EXPECT_EQ(w.mnuImageProportionBtn->isEnabled(), c.proportionItem);
}

INSTANTIATE_TEST_SUITE_P(Dpi, Resolutions,
                         ::testing::Values(ResolutionCase{200, 100, true}, ResolutionCase{150, 150, false}));

TEST_F(PhotoTest, TransferWithoutAPhotoChangesNothing)
{
    TrimAndRotate& w = Load();
    w.Image_Transfer();
    EXPECT_FALSE(w.SelRectExist);
    EXPECT_FALSE(w.btnCut->isEnabled());
    EXPECT_FALSE(w.RotateSlider->isEnabled());
    EXPECT_FALSE(w.mnuFileSave->isEnabled());
    EXPECT_TRUE(w.LeadDispl->isHidden());
}

TEST_F(PhotoTest, NewPhotoIsShadedOutsideItsFrameWhenShadingIsOn)
{
    TrimAndRotate& w = Load();
    ASSERT_TRUE(w.ShadeOutside);
    LoadFile(w, Write(QStringLiteral("photo.png"), ColourPhoto(300, 400)));
    const QImage& shown = w.LeadDispl->Picture().Image();
    const QImage& plain = w.LeadDisplTemp->Picture().Image();
    // Converts the frame's top from twips to pixels and halves it, which picks a row midway
    // between the display's upper edge and the frame, well away from rounding at the frame's
    // border.
    const int outside = int(w.FrameTop / ui::TwipsPerPixelY()) / 2;
    const QPoint centre(shown.width() / 2, shown.height() / 2);
    EXPECT_LT(qRed(shown.pixel(centre.x(), outside)), qRed(plain.pixel(centre.x(), outside)));
    EXPECT_EQ(shown.pixel(centre), plain.pixel(centre));
}

// ---- Tilt ----

TEST_F(PhotoTest, TiltTurnsTheDisplayUnderAFrameThatStays)
{
    TrimAndRotate& w = Load();
    LoadFile(w, Write(QStringLiteral("photo.png"), ColourPhoto(300, 400)));
    const QRect geometry = w.LeadDispl->geometry();
    // Held by value: QImage shares its pixels until one side changes, so this copy keeps the
    // straight picture while the tilt redraws the display. The red corner asserted below is what
    // turns white after the tilt.
    const QImage straight = w.LeadTemp->Picture().Image();
    const std::array<long, 4> frame{w.FrameLeft, w.FrameTop, w.FrameWidth, w.FrameHeight};
    ASSERT_EQ(straight.pixel(0, 0), qRgb(255, 0, 0));

    w.RotateSlider->setValue(-7);
    EXPECT_EQ(w.lblRotValue->text(), QStringLiteral("-7"));
    const QImage tilted = w.LeadTemp->Picture().Image();
    EXPECT_EQ(tilted.size(), straight.size());
    EXPECT_EQ(tilted.pixel(0, 0), qRgb(255, 255, 255));  // a corner turned out, filled white
    EXPECT_EQ(w.LeadDispl->geometry(), geometry);
    EXPECT_EQ((std::array<long, 4>{w.FrameLeft, w.FrameTop, w.FrameWidth, w.FrameHeight}), frame);
    EXPECT_FALSE(w.LeadDispl->isHidden());

    // While GetPhoto puts the slider back, only the label follows.
    w.TiltResetting = true;
    // The label goes to 3 while the picture keeps the -7 tilt, so the two disagree until the load
    // below brings both back to 0. With the flag left up, later slider moves would not turn the
    // picture.
    w.RotateSlider->setValue(3);
    w.TiltResetting = false;
    EXPECT_EQ(w.lblRotValue->text(), QStringLiteral("3"));
    EXPECT_EQ(w.LeadTemp->Picture().Image(), tilted);

    // A new photo with the tilt reset is shown straight.
    LoadFile(w, Write(QStringLiteral("photo.png"), ColourPhoto(300, 400)));
    EXPECT_EQ(w.RotateSlider->value(), 0);
    EXPECT_EQ(w.LeadTemp->Picture().Image().pixel(0, 0), qRgb(255, 0, 0));
}

// ---- Scanner ----

class ScannerSource : public PhotoTest {
protected:
    void SetUp() override
    {
        PhotoTest::SetUp();
        scanner_.emplace();
        // A white grey page.
        QImage page(157, 196, QImage::Format_Grayscale8);
        page.fill(255);
        vt::test::scan::WritePgm(vt::test::scan::g_setup.file, page);
        gTwainName = QStringLiteral("pnm:0");
    }
    void TearDown() override
    {
        // Removes a dialog the test may have installed, which would otherwise stay in place for
        // the tests after it. The scanner then ends before the base fixture, the reverse of SetUp.
        imaging::Scanner::InstallDialog({});
        scanner_.reset();
        PhotoTest::TearDown();
    }
    std::optional<vt::test::scan::VirtualScannerScope> scanner_;
};

TEST_F(ScannerSource, AcquiresTheNamedDeviceIntoTheWorkspace)
{
    // Starts in colour so that the false expected below shows that the grey page itself switched
    // the mode. The picture is held at 24 bits all the same, and SourceIsGrey records what the
    // page was.
    gColorMode = true;
    TrimAndRotate& w = Load();
    std::int16_t turns = 0;
    w.GetPhoto(3, turns, true, QString());
    EXPECT_TRUE(prompts->MessageTexts().isEmpty());
    ExpectPhotoShown(w);
    EXPECT_EQ(w.LeadSource->Picture().Image().size(), QSize(157, 196));
    EXPECT_EQ(w.LeadSource->ResolutionX(), 75);  // the device's own resolution
    EXPECT_EQ(w.LeadSource->BitsPerPixel(), 24);
    EXPECT_EQ(w.LeadSource->Picture().Image().pixel(10, 10), qRgb(255, 255, 255));
    EXPECT_TRUE(w.SourceIsGrey);
    EXPECT_FALSE(gColorMode);
    EXPECT_EQ(w.LeadTwain->Bitmap(), 0);
}

TEST_F(ScannerSource, DialogChoicesReachTheDeviceAndACancelIsSilent)
{
    gTwainPreview = 1;
    TrimAndRotate& w = Load();
    LoadFile(w, Write(QStringLiteral("first.png"), ColourPhoto(300, 200)));
    const long before = w.LeadSource->Bitmap();
    imaging::Scanner::InstallDialog([](imaging::ScanSettings&, const QString&, QWidget*) { return false; });
    std::int16_t turns = 0;
    w.GetPhoto(3, turns, true, QString());
    EXPECT_TRUE(prompts->MessageTexts().isEmpty());
    EXPECT_EQ(w.LeadSource->Bitmap(), before);
    ExpectPhotoShown(w);

    // Replaces the cancelling dialog. Settings are edited in place through the reference, and true
    // lets the scan go on; 100 differs from the device's own 75, so finding it in the picture
    // proves the choice was passed on.
    imaging::Scanner::InstallDialog([](imaging::ScanSettings& s, const QString&, QWidget*) {
        s.resolution = 100;
        return true;
    });
    w.GetPhoto(3, turns, true, QString());
    EXPECT_EQ(w.LeadSource->ResolutionX(), 100);
}

TEST_F(ScannerSource, AbsentScannerIsReportedAndKeepsThePhoto)
{
    // No scanner at all, and the default source asked for.
    std::ofstream(vt::test::scan::VirtualScannerScope::ConfigDir() / "dll.conf") << "";
    gTwainName.clear();
    TrimAndRotate& w = Load();
    LoadFile(w, Write(QStringLiteral("first.png"), ColourPhoto(300, 200)));
    const long before = w.LeadSource->Bitmap();
    // The expected message and its answer are queued before the call that raises it; Pending() at
    // zero afterwards proves it was really shown.
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Twain"));
    std::int16_t turns = 0;
    w.GetPhoto(3, turns, true, QString());
    EXPECT_EQ(prompts->Pending(), 0u);
    EXPECT_EQ(w.LeadSource->Bitmap(), before);
    ExpectPhotoShown(w);
}

}  // namespace
