// The chosen frame shape on every road a trimmed photo takes: the display, the output
// rendering, the paper preview and the printed page.

#include "PrintWindowFixture.h"

namespace {

// Holds no alpha byte. Pixels are masked with 0xffffff before they are compared with it, so images
// with and without an alpha channel give the same result.
constexpr QRgb kWhite = 0xffffff;

// Reads the last row's first or last pixel, the places a rounded lower corner leaves uncovered.
QRgb Corner(const QImage& img, bool right)
{
    return img.pixel(right ? img.width() - 1 : 0, img.height() - 1) & 0xffffffu;
}

class FrameShapeOnPaper : public PrintWindowTest {
protected:
    // A grey photo of 600 x 800 pixels loaded the operator's way.
    TrimAndRotate& LoadPhoto()
    {
        TrimAndRotate& w = Load();
        QImage img(600, 800, QImage::Format_RGB32);
        img.fill(qRgb(90, 100, 110));
        const QString path = programDir + QStringLiteral("/photo.png");
        EXPECT_TRUE(img.save(path));
        std::int16_t turns = 0;
        w.GetPhoto(1, turns, true, path);
        EXPECT_TRUE(w.SelRectExist);
        return w;
    }

    // Fetches the picture of the first item on the paper. When no control is loaded it records a
    // failure and hands back a null image instead of reaching for a control that does not exist.
    static QImage PreviewItem(const TrimAndRotate& w)
    {
        EXPECT_TRUE(w.PhLead.Exists(1));
        return w.PhLead.Exists(1) ? w.PhLead(1)->Picture().Image() : QImage();
    }
};

}  // namespace

TEST_F(FrameShapeOnPaper, TrimmedOvalPhotoHasWhiteLowerCornersEverywhere)
{
    TrimAndRotate& w = LoadPhoto();
    // The shape is chosen while the frame still exists; the cut then applies it to the picture on
    // display.
    w.optShapeType(3)->setChecked(true);
    w.btnCut->click();
    ASSERT_FALSE(w.SelRectExist);

    for (bool right : {false, true}) {
        EXPECT_EQ(Corner(w.LeadDispl->Picture().Image(), right), kWhite) << "display";
        EXPECT_EQ(Corner(PreviewItem(w), right), kWhite) << "preview";
    }
    // Renders the output on its own into LeadDst, so the result can be examined before printing
    // takes the same photo to the page.
    w.ApplyAllSettings2Image(w.LeadSource, w.LeadDst);
    const QImage output = w.LeadDst->Picture().Image();
    EXPECT_EQ(Corner(output, false), kWhite);
    EXPECT_EQ(Corner(output, true), kWhite);
    // The middle of the top row keeps the photo's grey, which proves that the corners are white
    // because of the shape and not because the whole picture is blank.
    EXPECT_EQ(output.pixel(output.width() / 2, 0) & 0xffffffu, QRgb(qRgb(90, 100, 110)) & 0xffffffu);

    w.PrintBtn_Click();
    ASSERT_EQ(fake->Jobs().size(), 1u);
    ASSERT_FALSE(fake->Jobs()[0].pages.empty());
    ASSERT_FALSE(fake->Jobs()[0].pages[0].draws.empty());
    for (const printing::RecordedDraw& d : fake->Jobs()[0].pages[0].draws) {
        EXPECT_EQ(Corner(d.image, false), kWhite);
        EXPECT_EQ(Corner(d.image, true), kWhite);
    }
}

TEST_F(FrameShapeOnPaper, UntrimmedPhotoShowsTheShapeOnPaperOnly)
{
    TrimAndRotate& w = LoadPhoto();
    // Shape 4 whitens the lower right corner and leaves the lower left one. While the photo is
    // untrimmed the display stays unmasked, and only the paper shows the effect.
    w.optShapeType(4)->setChecked(true);
    const QImage display = w.LeadDisplTemp->Picture().Image();
    EXPECT_NE(Corner(display, true), kWhite);
    EXPECT_EQ(Corner(PreviewItem(w), true), kWhite);
    EXPECT_NE(Corner(PreviewItem(w), false), kWhite);
}

TEST_F(FrameShapeOnPaper, UndoingTheTrimKeepsTheRepeatQuestionBeforePrintingAgain)
{
    TrimAndRotate& w = LoadPhoto();
    w.btnCut->click();
    w.PrintBtn_Click();
    ASSERT_EQ(fake->Jobs().size(), 1u);
    ASSERT_TRUE(w.BlockPrinted);

    // Undoing brings the selection frame back but must not clear BlockPrinted. The next print
    // therefore asks first, and the answer No leaves the job count at 1.
    w.mnuUndoFraming_Click();
    ASSERT_TRUE(w.SelRectExist);
    prompts->ExpectMessage(ui::MsgResult::No, QStringLiteral("Вы уже отправили блок в печать.\rПовторить?"));
    w.PrintBtn_Click();
    EXPECT_EQ(fake->Jobs().size(), 1u);
    EXPECT_EQ(prompts->Log().size(), 1u);
}
