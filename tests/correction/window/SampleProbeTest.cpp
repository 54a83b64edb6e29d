// The adjustment window's sample pane and colour probe: preparing and choosing the sample,
// the eyedropper, the pencil and the probe message of the corrected pane.

#include "AdjustmentWindowFixture.h"

#include "imaging/KitErrors.h"

namespace {

using vt::correction::ProbeLevels;

// The middle of the photo's uniform grey patch in the panes (twips), and a point beside the
// fitted photo (the pane is wider than the photo it shows).
constexpr double kPatchX = 131 * 15, kPatchY = 175 * 15;
constexpr double kBesideX = 276 * 15;
// The same patch in pixels. QTest clicks take pixel positions while the mouse-move handlers take
// twips, at 15 twips to the pixel.
constexpr QPoint kPatchPixel(131, 175);

// Gives the number of the NumberedError that loading this path raises, or 0 when the picture
// loads. The double-click test derives its expected message from it instead of fixing a number. An
// exception of another type passes through and fails the calling test.
long LoadError(const QString& path)
{
    try {
        imaging::LoadPicture(path);
    } catch (const vt::NumberedError& e) {
        return e.Number();
    }
    return 0;
}

// Compares red, green and blue and masks out the top byte, so alpha has no influence.
bool AllPixels(const imaging::Picture& p, QRgb colour)
{
    const QImage img = p.Image().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xffffff) != (colour & 0xffffff)) return false;
    // A null image has no pixels, so the loops find no mismatch. Without this check an empty
    // control would pass as uniformly coloured.
    return !img.isNull();
}

class SampleProbeTest : public AdjustmentWindowTest {
protected:
    // Takes the eyedropper's probe of the sample at (x, y) twips with a real click.
    static void TakeSampleProbe(ImageAdjustment& a, double x, double y)
    {
        // The order matters: arm the button, aim, then click. The move puts the probe region on
        // the picture and the click measures it. Both must name the same spot: 1500, 1800 twips
        // become pixel 100, 120.
        QTest::mouseClick(a.chEyeDrop, Qt::LeftButton);
        a.LeadSample_MouseMove(x, y);
        QTest::mouseClick(a.LeadSample, Qt::LeftButton, {}, QPoint(int(x / 15), int(y / 15)));
    }
    // The same three steps on the source pane. The pencil button is disabled when the window opens
    // and is enabled by a successful eyedropper probe, so a sample has to be taken first.
    static void Pencil(ImageAdjustment& a, double x, double y)
    {
        QTest::mouseClick(a.chPencil, Qt::LeftButton);
        a.leadSrc_MouseMove(x, y);
        QTest::mouseClick(a.leadSrc, Qt::LeftButton, {}, QPoint(int(x / 15), int(y / 15)));
    }
};

TEST_F(SampleProbeTest, EyedropperFillsTheSwatchWithTheSampleColour)
{
    // A non-zero monitor adjustment makes the displayed sample differ from the unadjusted one, so
    // a probe that measured the displayed pane would not give the exact levels expected below.
    gDisplayAdj = {40, 0, 0, 0, 0, 0, 0, 0, 0};
    TrimAndRotate& w = WithPhoto();
    Open(w, [&](ImageAdjustment& a) {
        EXPECT_FALSE(a.chPencil->isEnabled());
        QTest::mouseClick(a.chEyeDrop, Qt::LeftButton);
        EXPECT_TRUE(a.chEyeDrop->isChecked());
        EXPECT_EQ(a.LeadSample->PointerShape(), 99);
        EXPECT_TRUE(a.LeadSample->FrameVisible());
        // Aiming: the 90-twip square follows the pointer on the pane.
        a.LeadSample_MouseMove(1500, 1800);
        // The frame is centred on the pointer: half of 90 is 45, so 1500 - 45 = 1455 and 1800 - 45
        // = 1755.
        EXPECT_EQ(a.LeadSample->FrameLeft(), 1455);
        EXPECT_EQ(a.LeadSample->FrameTop(), 1755);
        EXPECT_EQ(a.LeadSample->FrameWidth(), 90);
        // The pane shows the frame, but the region to be measured lies on LeadSampleMain, which
        // holds the sample without the monitor adjustment.
        EXPECT_TRUE(a.LeadSampleMain->HasRegion());
        // Taking: measured on the sample without the monitor adjustment.
        QTest::mouseClick(a.LeadSample, Qt::LeftButton, {}, QPoint(100, 120));
        // ProbeLevels runs blue, green, red, the reverse of the qRgb arguments in the next check.
        EXPECT_EQ(a.SampleProbe, (ProbeLevels{50, 100, 200}));
        EXPECT_TRUE(AllPixels(a.LeadTemp->Picture(), qRgb(200, 100, 50)));
        EXPECT_EQ(a.LeadTemp->Picture().Width(), a.LeadTemp->width());
        // Taking the probe undoes the arming: region, pointer, frame and button go back to rest,
        // and the pencil becomes available.
        EXPECT_FALSE(a.LeadSampleMain->HasRegion());
        EXPECT_EQ(a.LeadSample->PointerShape(), 0);
        EXPECT_FALSE(a.LeadSample->FrameVisible());
        EXPECT_FALSE(a.chEyeDrop->isChecked());
        EXPECT_TRUE(a.chPencil->isEnabled());
        a.close();
    });
}

TEST_F(SampleProbeTest, PencilMovesTheColourSlidersTowardsTheSampleAndRendersOnce)
{
    // The first value, 100, should arrive at slider 0. It marks the loaded profile, so the later
    // checks can tell whether arming the pencil or taking its probe disturbed the sliders it does
    // not own.
    StoreProfile(QStringLiteral("ЯРКО"), QStringLiteral("100s0s0s0s0s0s0s0s0s"));
    gSelectedImParamName = QStringLiteral("ЯРКО");
    TrimAndRotate& w = WithPhoto();
    Open(w, [&](ImageAdjustment& a) {
        TakeSampleProbe(a, 1500, 1800);
        ASSERT_EQ(a.SampleProbe, (ProbeLevels{50, 100, 200}));
        // With blue, green and red at 50, 100, 200 against a grey of 120, this is the "warmer
        // sample" case of ColourProbeTest: red 327, green -65, blue -262.
        const std::array<int, 3> expected = vt::correction::PencilSeparation(a.SampleProbe, ProbeLevels{120, 120, 120});
        QTest::mouseClick(a.chPencil, Qt::LeftButton);
        // Arming shows the system profile without reloading the sliders.
        EXPECT_EQ(a.ParametersNameList->currentText(), kCurrentProfile);
        EXPECT_EQ(a.Slider(0)->value(), 100);
        EXPECT_EQ(a.leadSrc->PointerShape(), 99);
        // The blue value is already where the pencil puts it: the pane is rendered anyway.
        a.Slider(7)->setValue(expected[2]);
        // Read after the blue slider was set by hand, so a render caused by that change is not
        // counted against the pencil.
        const int renders = a.RenderCount;
        a.leadSrc_MouseMove(kPatchX, kPatchY);
        QTest::mouseClick(a.leadSrc, Qt::LeftButton, {}, kPatchPixel);
        EXPECT_EQ(a.PhotoProbe, (ProbeLevels{120, 120, 120}));
        EXPECT_EQ(a.Slider(5)->value(), expected[0]);
        EXPECT_EQ(a.Slider(6)->value(), expected[1]);
        EXPECT_EQ(a.Slider(7)->value(), expected[2]);
        // Red and green change and blue does not, yet one render is expected: neither one for each
        // slider moved nor none for the unchanged blue.
        EXPECT_EQ(a.RenderCount, renders + 1);
        EXPECT_EQ(Pixels(a.LeadDst->Picture()), ExpectedResult(a, a.EditValues));
        // The pencil writes entries 5 to 7 (red, green, blue). The profile's 100 in entry 0 has to
        // survive beside them.
        EXPECT_EQ(a.EditValues[0], 100);
        EXPECT_EQ(a.EditValues[5], expected[0]);
        EXPECT_FALSE(a.chPencil->isChecked());
        EXPECT_EQ(a.leadSrc->PointerShape(), 0);
        EXPECT_FALSE(a.LeadMain->HasRegion());
        QTest::mouseClick(a.ApplyButton, Qt::LeftButton);
    });
    // Applying saves the edited values under the current profile's name, although the window was
    // opened with another profile selected.
    EXPECT_EQ(StoredProfile(kCurrentProfile), QString::fromStdString(vt::correction::WriteAdjustmentString(gImageAdj)));
    EXPECT_EQ(gImageAdj[0], 100);
}

TEST_F(SampleProbeTest, AProbeBesideThePictureTakesNothing)
{
    // A wide sample leaves room under it in the pane.
    gSamplePathColor = Write(QStringLiteral("SampPhot/Wide.png"), Uniform(300, 100, qRgb(10, 20, 30)));
    TrimAndRotate& w = WithPhoto();
    Open(w, [&](ImageAdjustment& a) {
        // Eyedropper under the sample.
        TakeSampleProbe(a, 1500, 300 * 15);
        // A miss leaves the levels at their initial zeros and the swatch without a picture, and
        // the eyedropper stays armed for another try.
        EXPECT_EQ(a.SampleProbe, ProbeLevels{});
        EXPECT_EQ(a.LeadTemp->Bitmap(), 0);
        EXPECT_EQ(a.LeadSample->PointerShape(), 99);
        EXPECT_TRUE(a.chEyeDrop->isChecked());
        // Still armed: the next click on the sample takes it.
        a.LeadSample_MouseMove(1500, 600);
        QTest::mouseClick(a.LeadSample, Qt::LeftButton, {}, QPoint(100, 40));
        EXPECT_EQ(a.SampleProbe, (ProbeLevels{30, 20, 10}));

        // Pencil beside the photo.
        a.Slider(5)->setValue(40);
        // Taken after the slider was moved, so the comparison below covers the missed pencil click
        // alone.
        const int renders = a.RenderCount;
        Pencil(a, kBesideX, kPatchY);
        EXPECT_EQ(a.PhotoProbe, ProbeLevels{});
        EXPECT_EQ(a.Slider(5)->value(), 40);
        EXPECT_EQ(a.RenderCount, renders);
        EXPECT_TRUE(a.chPencil->isChecked());
        EXPECT_EQ(a.leadSrc->PointerShape(), 99);
        // Aimed and clicked directly, because the Pencil helper would first press the button again
        // while it is still checked from the miss.
        a.leadSrc_MouseMove(kPatchX, kPatchY);
        QTest::mouseClick(a.leadSrc, Qt::LeftButton, {}, kPatchPixel);
        EXPECT_EQ(a.PhotoProbe, (ProbeLevels{120, 120, 120}));
        EXPECT_EQ(a.RenderCount, renders + 1);

        // The corrected pane beside the photo shows no message.
        const ProbeLevels before = a.PhotoProbe;
        // Pixel 276 lies beside the fitted photo. The levels of the last pencil probe must stay as
        // they were, since nothing was measured.
        QTest::mouseClick(a.LeadDst, Qt::LeftButton, {}, QPoint(int(kBesideX / 15), 175));
        EXPECT_EQ(a.PhotoProbe, before);
        EXPECT_TRUE(prompts->MessageTexts().isEmpty());
        a.close();
    });
}

TEST_F(SampleProbeTest, TheCorrectedPaneShowsBothProbesAlsoWithAProbeModeArmed)
{
    TrimAndRotate& w = WithPhoto();
    gDisplayAdj = {200, 0, 0, 0, 0, 0, 0, 0, 0};  // never part of the measured picture
    Open(w, [&](ImageAdjustment& a) {
        a.Slider(5)->setValue(100);
        // Slider 5 is red, so the patch's red level 120 goes through the intensity table for 100,
        // while green and blue stay at 120.
        const int red = imaging::IntensityTable(100)[120];
        // No sample has been taken yet, so its part of the message reads zero. The text lists red
        // first, although ProbeLevels stores blue first.
        prompts->ExpectMessage(ui::MsgResult::OK,
                               QStringLiteral("Цветопроба\r\rОбразец:\rR: 0\rG: 0\rB: 0\r\rПреобразованное:\rR: ") +
                                   QString::number(red) + QStringLiteral("\rG: 120\rB: 120"));
        QTest::mouseClick(a.LeadDst, Qt::LeftButton, {}, kPatchPixel);
        EXPECT_EQ(a.PhotoProbe, (ProbeLevels{120, 120, red}));
        EXPECT_EQ(a.LeadDstMain->Bitmap(), 0);

        TakeSampleProbe(a, 1500, 1800);
        QTest::mouseClick(a.chPencil, Qt::LeftButton);
        // Here the expected text is just the sample's part of the message. The click uses the
        // right button with the pencil armed, and the message must still appear.
        prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Образец:\rR: 200\rG: 100\rB: 50\r\r"));
        QTest::mouseClick(a.LeadDst, Qt::RightButton, {}, kPatchPixel);
        EXPECT_EQ(prompts->Pending(), 0u);
        a.close();
    });
}

TEST_F(SampleProbeTest, TheSamplePaneOpensWithTheStoredSampleOrOneThatLoads)
{
    // No file is written at this path, so the stored sample is missing when the window opens.
    const QString stored = programDir + QStringLiteral("/SampPhot/gone.jpg");
    const QString good = Write(QStringLiteral("Other/sample.png"), Uniform(60, 30, qRgb(0, 128, 255)));
    const QString broken = programDir + QStringLiteral("/Other/broken.jpg");
    WriteFile(QStringLiteral("Other/broken.jpg"), "not a picture at all");
    struct Case {
        const char* what;
        QString path;                       // the stored sample
        // Two levels of absence: an empty outer optional means that no dialog is expected, an
        // empty inner one that the dialog opens and is cancelled.
        std::optional<std::optional<QString>> dialog;  // the dialog's answer, when it opens
        QString shown;                      // the sample path after opening
        bool grey;                          // the pane shows plain grey
    };
    // The cancelled case has to spell out std::optional<QString>(). A plain std::nullopt there
    // would empty the outer optional and mean that no dialog opens.
    const Case cases[] = {
        {"stored sample", gSamplePathColor, std::nullopt, gSamplePathColor, false},
        {"missing, another chosen", stored, std::optional<QString>(good), good, false},
        {"missing, dialog cancelled", stored, std::optional<QString>(), stored, true},
        {"missing, chosen one unreadable", stored, std::optional<QString>(broken), stored, true},
    };
    gDisplayAdj = {0, 300, 0, 0, 0, 0, 0, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gSamplePathColor = c.path;
        TrimAndRotate& w = WithPhoto();
        gOpenPhotoFolder = programDir + QStringLiteral("/Other");
        if (c.dialog) prompts->ExpectOpenFile(*c.dialog);
        // Index of the first log entry this case can add. The dialog request is read from it after
        // the window has closed.
        const std::size_t logged = prompts->Log().size();
        Open(w, [&](ImageAdjustment& a) {
            EXPECT_EQ(a.SamplePath, c.shown);
            const imaging::Picture& sample = a.LeadSampleMain->Picture();
            if (c.grey) {
                EXPECT_TRUE(AllPixels(sample, qRgb(150, 150, 150)));
                EXPECT_EQ(sample.Width(), a.LeadSample->width());
                EXPECT_EQ(sample.Height(), a.LeadSample->height());
            } else {
                // Fitting keeps the proportions, so it is enough that one side reaches the pane's
                // size. The grey substitute above fills both.
                EXPECT_TRUE(sample.Width() == a.LeadSample->width() || sample.Height() == a.LeadSample->height());
            }
            // The pane shows the sample with the monitor adjustment.
            imaging::Picture adjusted = sample;
            // The expected pane is recomputed from a copy of the unadjusted sample, with no forced
            // values, because the adjustment changes the picture in place.
            vt::correction::AdjustmentValues monitor = gDisplayAdj;
            vt::correction::AdjustmentForce none{};
            vt::correction::ApplyImageAdjustment(adjusted, monitor, none, false);
            EXPECT_EQ(Pixels(a.LeadSample->Picture()), Pixels(adjusted));
            QTest::mouseClick(a.ApplyButton, Qt::LeftButton);
        });
        // A missing sample keeps its stored path when the dialog is cancelled or the chosen file
        // cannot be read, even though the pane showed grey and the window was applied.
        EXPECT_EQ(Stored("SamplePathColor"), c.shown);
        // An unreadable choice made while opening falls back to grey without a message, unlike one
        // made by double click in the next test.
        EXPECT_TRUE(prompts->MessageTexts().isEmpty());
        if (c.dialog) {
            // Has to stop the test on failure, since the next line indexes the log at this
            // position.
            ASSERT_GT(prompts->Log().size(), logged);
            const ui::FileRequest& dialog = prompts->Log()[logged].file;
            EXPECT_EQ(dialog.title, QStringLiteral("Открытие образцовой фотографии"));
            ASSERT_EQ(dialog.filters.size(), 3u);
            EXPECT_EQ(dialog.filters[1].patterns, QStringLiteral("*.cmp"));
            EXPECT_EQ(dialog.filterIndex, 0);
            EXPECT_EQ(dialog.initialFolder, programDir + QStringLiteral("/Other"));
        }
    }
}

TEST_F(SampleProbeTest, DoubleClickingTheSampleCaptionChoosesAnotherSample)
{
    const QString good = Write(QStringLiteral("Other/sample.png"), Uniform(60, 30, qRgb(0, 128, 255)));
    const QString broken = programDir + QStringLiteral("/Other/broken.jpg");
    WriteFile(QStringLiteral("Other/broken.jpg"), "not a picture at all");
    const QString cmp = programDir + QStringLiteral("/Other/studio.cmp");
    WriteFile(QStringLiteral("Other/studio.cmp"), QByteArray(64, '\x11'));
    struct Case {
        const char* what;
        std::optional<QString> chosen;
        QString kept;   // the sample path afterwards
        long error;     // the catalogue's number shown, 0 for none
    };
    // The last two expected numbers come from loading the same files directly, before any window
    // is open.
    const Case cases[] = {
        {"another sample", good, good, 0},
        {"cancelled", std::nullopt, gSamplePathColor, 0},
        {"unreadable", broken, gSamplePathColor, LoadError(broken)},
        {"CMP", cmp, gSamplePathColor, LoadError(cmp)},
    };
    const QString original = gSamplePathColor;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Restores the starting path, so a sample applied in one case does not become the next
        // case's stored one.
        gSamplePathColor = original;
        TrimAndRotate& w = WithPhoto();
        Open(w, [&](ImageAdjustment& a) {
            const imaging::Picture before = a.LeadSampleMain->Picture();
            // Other labels do nothing on a double click.
            QTest::mouseDClick(a.Label(12), Qt::LeftButton);
            // Queued after the double click on label 12, so this answer is meant for label 14.
            // Pending() at zero then shows that the dialog, and the error message where one is
            // expected, really came up.
            prompts->ExpectOpenFile(c.chosen);
            if (c.error != 0)
                prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Ошибка № ") + QString::number(c.error));
            QTest::mouseDClick(a.Label(14), Qt::LeftButton);
            EXPECT_EQ(prompts->Pending(), 0u);
            EXPECT_EQ(a.SamplePath, c.kept);
            if (c.kept == good) {
                EXPECT_TRUE(AllPixels(a.LeadSampleMain->Picture(), qRgb(0, 128, 255)));
                EXPECT_EQ(a.LeadSampleMain->Picture().Width(), a.LeadSample->width());
            } else {
                // A cancelled or failed choice must leave the picture as well as the path
                // unchanged.
                EXPECT_EQ(Pixels(a.LeadSampleMain->Picture()), Pixels(before));
            }
            QTest::mouseClick(a.ApplyButton, Qt::LeftButton);
        });
        EXPECT_EQ(Stored("SamplePathColor"), c.kept);
    }
    // A double click on the sample pane itself does the same.
    TrimAndRotate& w = WithPhoto();
    Open(w, [&](ImageAdjustment& a) {
        prompts->ExpectOpenFile(good);
        QTest::mouseDClick(a.LeadSample, Qt::LeftButton, {}, QPoint(20, 20));
        // The choice takes effect in the open window at once. Storing it is left to Apply, so
        // after close() the stored path is still the one the last loop case applied.
        EXPECT_EQ(a.SamplePath, good);
        a.close();
    });
    // The close box stores no choice.
    EXPECT_EQ(Stored("SamplePathColor"), original);
}

}  // namespace
