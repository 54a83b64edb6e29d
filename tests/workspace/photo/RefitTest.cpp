// A change of the main window's client area with a photo shown: the photo is fitted to the new
// display area as a loaded photo is, the aiming frame keeps its place on the untrimmed photo,
// and a trimmed photo keeps its trim.

#include "PhotoFixture.h"

#include "imaging/Transform.h"

using vt::workspace::FrameRect;

namespace {

// The display's rectangle and the area it is fitted into, twips in the display frame.
QRectF DisplayRect(const TrimAndRotate& w)
{
    return QRectF(w.LeadDispl->Left(), w.LeadDispl->Top(), w.LeadDispl->Width(), w.LeadDispl->Height());
}

QRectF AreaRect(const TrimAndRotate& w)
{
    return QRectF(ws::Left(w.shpDisplArea), ws::Top(w.shpDisplArea), ws::Width(w.shpDisplArea),
                  ws::Height(w.shpDisplArea));
}

// The display fills the area on one side, is centred on the other, keeps the picture's
// proportions, and its picture is as large as the display.
void ExpectFitted(const TrimAndRotate& w, double aspect)
{
    const QRectF d = DisplayRect(w), a = AreaRect(w);
    const double pixel = 15;
    EXPECT_TRUE(a.adjusted(-pixel, -pixel, pixel, pixel).contains(d))
        << d.x() << "," << d.y() << " " << d.width() << "x" << d.height() << " in " << a.width() << "x" << a.height();
    EXPECT_TRUE(std::abs(d.width() - a.width()) <= pixel || std::abs(d.height() - a.height()) <= pixel);
    EXPECT_NEAR(d.center().x(), a.center().x(), pixel);
    EXPECT_NEAR(d.center().y(), a.center().y(), pixel);
    EXPECT_NEAR(d.width() / d.height(), aspect, 0.02);
    // To the pixel that rounding the display's twips may give or take, as at load.
    EXPECT_NEAR(w.LeadDispl->Picture().Width(), w.LeadDispl->width(), 1);
    EXPECT_NEAR(w.LeadDispl->Picture().Height(), w.LeadDispl->height(), 1);
    EXPECT_FALSE(w.LeadDispl->isHidden());
}

// A photo with detail everywhere, so that a picture cut or resampled from the wrong place
// differs from the right one.
QImage DetailedPhoto(int w, int h, int seed)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) row[x] = qRgb((x * 7 + y + seed) & 255, (y * 5 + x / 3) & 255, ((x ^ y) + seed * 40) & 255);
    }
    return img;
}

// The trimmed photo on the display is the printed block (the full-resolution cut, with the
// neutral profile and no shape) resampled to the display's size.
void ExpectShowsTheBlock(TrimAndRotate& w)
{
    w.ApplyAllSettings2Image(w.LeadSource, w.LeadDst);
    imaging::Picture expected = w.LeadDst->Picture();
    const QImage& shown = w.LeadDispl->Picture().Image();
    imaging::ResizeBitmap(expected, shown.width(), shown.height(), imaging::kResizeResample);
    EXPECT_TRUE(shown == expected.Image().convertToFormat(shown.format()));
}

// Where the frame stands on the displayed photo, as shares of the photo's size.
QRectF FrameOnPhoto(const TrimAndRotate& w)
{
    const double dw = w.LeadDispl->InnerWidth(), dh = w.LeadDispl->InnerHeight();
    return QRectF(w.FrameLeft / dw, w.FrameTop / dh, w.FrameWidth / dw, w.FrameHeight / dh);
}

}  // namespace

TEST_F(PhotoTest, AChangedClientAreaFitsTheUntrimmedPhotoAgainWithTheFrameOnTheSamePlace)
{
    TrimAndRotate& w = Load(QSize(1280, 720));
    LoadFile(w, Write(QStringLiteral("portrait.png"), ColourPhoto(900, 1200)));
    // The operator moved the frame off the centre.
    w.FrameLeft -= 300;
    w.FrameTop += 150;
    w.AimFrame->SetFrame(w.FrameLeft, w.FrameTop, w.FrameWidth, w.FrameHeight);
    const QRectF onPhoto = FrameOnPhoto(w);
    for (const QSize client : {QSize(1000, 620), QSize(1920, 1040), QSize(1280, 720)}) {
        SCOPED_TRACE(testing::Message() << client.width() << "x" << client.height());
        const double before = w.LeadDispl->Width();
        w.FitToHostClient(client);
        EXPECT_NE(w.LeadDispl->Width(), before);
        ExpectFitted(w, 900.0 / 1200.0);
        // Half a pixel of the display on either side.
        const QRectF now = FrameOnPhoto(w);
        const double tolerance = 8 / w.LeadDispl->InnerWidth();
        EXPECT_NEAR(now.left(), onPhoto.left(), tolerance);
        EXPECT_NEAR(now.top(), onPhoto.top(), tolerance);
        EXPECT_NEAR(now.width(), onPhoto.width(), tolerance);
        EXPECT_NEAR(now.height(), onPhoto.height(), tolerance);
        // Both frames drawn where the frame now is, inside the display.
        EXPECT_EQ(w.AimFrame->Left(), w.FrameLeft);
        EXPECT_EQ(w.AimFrame->Top(), w.FrameTop);
        EXPECT_EQ(w.AimFrame->Width(), w.FrameWidth);
        EXPECT_EQ(w.AimFrame->Height(), w.FrameHeight);
        EXPECT_NEAR(w.LeadDispl->FrameLeft(), w.FrameLeft, 15);
        EXPECT_NEAR(w.LeadDispl->FrameWidth(), w.FrameWidth, 15);
        EXPECT_LE(w.FrameLeft + w.FrameWidth, w.LeadDispl->Width());
        EXPECT_LE(w.FrameTop + w.FrameHeight, w.LeadDispl->Height());
        EXPECT_TRUE(w.SelRectExist);
    }
}

TEST_F(PhotoTest, AChangedClientAreaShowsTheTrimmedPhotoAgainAndPrintsTheSameBlock)
{
    TrimAndRotate& w = Load(QSize(1280, 720));
    LoadFile(w, Write(QStringLiteral("landscape.png"), DetailedPhoto(1600, 1000, 0)));
    w.RotateSlider->setValue(4);
    w.LeadDispl_dblClick();
    ASSERT_FALSE(w.SelRectExist);
    w.ApplyAllSettings2Image(w.LeadSource, w.LeadDst);
    const QImage printed = w.LeadDst->Picture().Image().copy();
    const double aspect = double(w.FrameWidth) / w.FrameHeight;
    // Smaller, larger (more pixels than the display had at the trim), then back.
    for (const QSize client : {QSize(1000, 620), QSize(1920, 1040), QSize(1280, 720)}) {
        SCOPED_TRACE(client.width());
        w.FitToHostClient(client);
        ExpectFitted(w, aspect);
        EXPECT_FALSE(w.SelRectExist);
        EXPECT_FALSE(w.AimFrame->Visible());
        ExpectShowsTheBlock(w);
        w.ApplyAllSettings2Image(w.LeadSource, w.LeadDst);
        EXPECT_EQ(w.LeadDst->Picture().Image(), printed);
    }
}

// The editor hands back a picture of the same size, which is shown with the frame kept and
// trimmed again at the same tilt: the same frame, tilt and size as the first trim, other
// pixels. A change of the client area then shows the edited photo, not the cut of the first.
TEST_F(PhotoTest, AChangedClientAreaAfterTheEditorsReturnShowsTheEditedPhoto)
{
    TrimAndRotate& w = Load(QSize(1280, 720));
    LoadFile(w, Write(QStringLiteral("landscape.png"), DetailedPhoto(1600, 1000, 0)));
    w.RotateSlider->setValue(-3);
    w.LeadDispl_dblClick();
    w.FitToHostClient(QSize(1000, 620));
    w.FitToHostClient(QSize(1280, 720));
    const QImage before = w.LeadDispl->Picture().Image().copy();
    const FrameRect frame{w.FrameLeft, w.FrameTop, w.FrameWidth, w.FrameHeight};
    const double scale = w.TrimScale;

    // As the editor's OK does it.
    w.mnuViewFrameMem->setChecked(true);
    w.LeadSource->SetBitmap(imaging::Picture(DetailedPhoto(1600, 1000, 3)));
    std::int16_t noTurns = 0;
    w.GetPhoto(200, noTurns, false, QString());
    w.LeadDispl_dblClick();
    ASSERT_FALSE(w.SelRectExist);
    ASSERT_EQ(w.RotateSlider->value(), -3);
    ASSERT_EQ((FrameRect{w.FrameLeft, w.FrameTop, w.FrameWidth, w.FrameHeight}), frame);
    ASSERT_EQ(w.TrimScale, scale);

    for (const QSize client : {QSize(1280, 720), QSize(1000, 620)}) {
        SCOPED_TRACE(client.width());
        w.FitToHostClient(client);
        ExpectShowsTheBlock(w);
    }
    EXPECT_NE(w.LeadDispl->Picture().Image(), before);
}
