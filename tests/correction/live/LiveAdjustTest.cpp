// The live corrections window: where it opens, its sliders in both colour modes, one live
// picture per value step, and how OK, Cancel and the close box leave the display and the
// stored profiles.

#include "LiveFixture.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

using vt::correction::AdjustmentValues;
using vt::correction::ReadAdjustmentString;

// The text holds nine numbers, each ended by "s". The first eight belong to the sliders 0 to 7 in
// order; the ninth is the black threshold, which has no slider.
AdjustmentValues Values(const char* text)
{
    return ReadAdjustmentString(text);
}

// The window's place in twips (15 twips a pixel in these tests).
QPoint PlaceTwips(const QWidget& w)
{
    return QPoint(w.frameGeometry().x() * 15, w.frameGeometry().y() * 15);
}

// The default place: 180 twips (12 pixels) from the right and bottom of the main area,
// which without a main window is the screen's working area.
QPoint DefaultPlaceTwips(const QWidget& w)
{
    // x + width is used because QRect::right() is one pixel less, which would shift the expected
    // place by 15 twips.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    return QPoint((area.x() + area.width() - w.frameGeometry().width() - 12) * 15,
                  (area.y() + area.height() - w.frameGeometry().height() - 12) * 15);
}

TEST_F(LiveTest, OpensAtTheStoredPlaceWhileItsTitleBarIsOnAScreen)
{
    struct Case {
        const char* name;
        std::optional<QString> left, top;  // stored texts; nothing: no key
        bool defaultLeft, defaultTop;       // else the stored number is kept
    };
    // The maximum is judged for each coordinate alone, so a top of 150000 leaves a left of 1500 in
    // force. A place off the screens drops both: -60000 twips is 4000 pixels to the left, and the
    // usable top of 300 goes with it. Small negatives such as -150 (10 pixels) are kept.
    const Case cases[] = {
        {"none", std::nullopt, std::nullopt, true, true},
        {"beyond the maximum", QStringLiteral("150000"), QStringLiteral("150000"), true, true},
        {"negative on a screen", QStringLiteral("-150"), QStringLiteral("-45"), false, false},
        {"inside", QStringLiteral("1500"), QStringLiteral("900"), false, false},
        {"only the top beyond", QStringLiteral("1500"), QStringLiteral("150000"), false, true},
        {"off every screen", QStringLiteral("-60000"), QStringLiteral("300"), true, true},
        {"above every screen", QStringLiteral("300"), QStringLiteral("-30000"), true, true},
        {"not a number", QStringLiteral("левее"), QStringLiteral("12x"), true, true},
    };
    TrimAndRotate& w = WithPhoto();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An absent key has to be deleted, since closing the window in the case before has stored
        // both keys.
        for (const auto& [key, value] : {std::pair{"frmAdjustLeft", c.left}, std::pair{"frmAdjustTop", c.top}}) {
            if (value)
                Store(key, *value);
            else
                settings::DeleteSetting(gAppName, QStringLiteral("PARAMS"), QString::fromLatin1(key));
        }
        // Kept outside the driver because the window is gone by the time the stored texts are
        // compared with it.
        QPoint at;
        ASSERT_TRUE(OpenAdjust(w, [&](frmAdjust& a) {
            at = PlaceTwips(a);
            const QPoint expected = DefaultPlaceTwips(a);
            // The stored text is read only when it is expected to be kept, so an empty optional is
            // not dereferenced.
            EXPECT_EQ(at.x(), c.defaultLeft ? expected.x() : c.left->toInt());
            EXPECT_EQ(at.y(), c.defaultTop ? expected.y() : c.top->toInt());
            a.btnCancel->click();
        }));
        // Every closing stores the place the window had.
        EXPECT_EQ(Stored("frmAdjustLeft"), QString::number(at.x()));
        EXPECT_EQ(Stored("frmAdjustTop"), QString::number(at.y()));
    }
}

TEST_F(LiveTest, SlidersFollowTheColourMode)
{
    for (const bool colour : {true, false}) {
        SCOPED_TRACE(colour ? "colour" : "black and white");
        TrimAndRotate& w = WithPhoto(colour);
        OpenAdjust(w, [&](frmAdjust& a) {
            EXPECT_EQ(a.windowTitle(), QStringLiteral("Корректировки"));
            for (const char* name : {"Slider(7)", "btnRst(7)", "lblDispl(11)", "btnResetAll", "btnOK", "btnCancel"})
                EXPECT_NE(a.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
            // Label numbers skip 8: sliders 0 to 7 have labels 0 to 7, and 9 to 11 show the
            // opposite ends of sliders 5 to 7.
            EXPECT_EQ(a.findChild<QWidget*>(QStringLiteral("lblDispl(8)")), nullptr);
            // Slider 4, with its button and label, works in colour only.
            EXPECT_EQ(a.Slider(4)->isEnabled(), colour);
            EXPECT_EQ(a.btnRst(4)->isEnabled(), colour);
            EXPECT_EQ(a.lblDispl(4)->isEnabled(), colour);
            for (int i = 0; i < 8; ++i) {
                const bool axis = i >= 5;
                // Sliders 5 to 7 are the two-ended axes. In black and white they reach down to
                // -100 in steps of 1, against -500 in steps of 10 in colour; the other sliders are
                // the same in both modes.
                EXPECT_EQ(a.Slider(i)->minimum(), axis ? (colour ? -500 : -100) : i == 0 ? -500 : -1000) << i;
                EXPECT_EQ(a.Slider(i)->singleStep(), axis && !colour ? 1 : 10) << i;
                EXPECT_EQ(a.Slider(i)->pageStep(), 50) << i;
                EXPECT_EQ(a.Slider(i)->focusPolicy(), Qt::StrongFocus) << i;
            }
            a.btnCancel->click();
        });
    }
}

TEST_F(LiveTest, OpeningShowsTheValuesInForceAndRedrawsNothing)
{
    StoreProfile(kCurrentProfile, QStringLiteral("120s-30s0s0s0s45s0s0s250s"));
    TrimAndRotate& w = WithPhoto();
    ASSERT_EQ(gImageAdj, Values("120s-30s0s0s0s45s0s0s250s"));
    // The bitmap number is compared inside the window to show that opening did not put a new
    // picture on the display.
    const long shown = w.LeadDispl->Bitmap();
    OpenAdjust(w, [&](frmAdjust& a) {
        EXPECT_EQ(a.LiveRedraws, 0);
        EXPECT_EQ(w.LeadDispl->Bitmap(), shown);
        // The threshold of 250 is not taken over into the window's values, so the last number is
        // 0.
        EXPECT_EQ(a.SliderValues, Values("120s-30s0s0s0s45s0s0s0s"));
        EXPECT_EQ(a.lblDispl(0)->text(), QStringLiteral("12"));
        EXPECT_EQ(a.lblDispl(1)->text(), QStringLiteral("-3"));
        // Labels show a tenth of the value rounded down, so 45 gives 4. The opposite label negates
        // that result and shows -4, where rounding -4.5 down would give -5.
        EXPECT_EQ(a.lblDispl(5)->text(), QStringLiteral("4"));
        EXPECT_EQ(a.lblDispl(9)->text(), QStringLiteral("-4"));
        a.btnCancel->click();
    });
}

TEST_F(LiveTest, EveryValueStepDrawsOneLivePictureFromTheWorkingCopy)
{
    // Monitor values other than zero make the comparisons below also prove that the live picture
    // includes the monitor adjustment.
    gDisplayAdj = Values("20s0s30s0s-100s0s5s0s0s");
    for (const bool colour : {true, false}) {
        SCOPED_TRACE(colour ? "colour" : "black and white");
        TrimAndRotate& w = WithShapedPhoto(colour, 3);
        const QImage source = Pixels(w.LeadSource->Picture());
        OpenAdjust(w, [&](frmAdjust& a) {
            // Code sets a value.
            a.Slider(0)->setValue(60);
            EXPECT_EQ(a.LiveRedraws, 1);
            EXPECT_EQ(Pixels(w.LeadDispl->Picture()), LiveExpected(w, a.SliderValues));
            // An arrow key on the slider that has the focus.
            a.Slider(1)->setFocus();
            // The right arrow adds one single step, which for slider 1 is 10 in both modes.
            QTest::keyClick(a.Slider(1), Qt::Key_Right);
            EXPECT_EQ(a.Slider(1)->value(), 10);
            EXPECT_EQ(a.LiveRedraws, 2);
            EXPECT_EQ(Pixels(w.LeadDispl->Picture()), LiveExpected(w, a.SliderValues));
            // One step of a thumb drag.
            a.Slider(6)->setSliderDown(true);
            // With the thumb held down the new position becomes the value at once, so the picture
            // is drawn during the drag. The release finds the same value and draws nothing more.
            a.Slider(6)->setSliderPosition(-40);
            EXPECT_EQ(a.LiveRedraws, 3);
            a.Slider(6)->setSliderDown(false);
            EXPECT_EQ(a.LiveRedraws, 3);
            EXPECT_EQ(a.SliderValues, Values("60s10s0s0s0s0s-40s0s0s"));
            EXPECT_EQ(Pixels(w.LeadDispl->Picture()), LiveExpected(w, a.SliderValues));
            // A reset button on a slider already at 0 changes nothing.
            a.btnRst(3)->click();
            // Setting a Qt slider to the value it already has emits no change, so the count stays
            // at 3.
            EXPECT_EQ(a.LiveRedraws, 3);
            a.btnRst(0)->click();
            EXPECT_EQ(a.LiveRedraws, 4);
            EXPECT_EQ(a.SliderValues, Values("0s10s0s0s0s0s-40s0s0s"));
            // Reset all: every slider and label to 0, one picture without the window's values.
            a.btnResetAll->click();
            // Sliders 1 and 6 still stood at 10 and -40, yet resetting both costs one redraw, not
            // two.
            EXPECT_EQ(a.LiveRedraws, 5);
            EXPECT_EQ(a.SliderValues, AdjustmentValues{});
            for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11}) EXPECT_EQ(a.lblDispl(i)->text(), QStringLiteral("0")) << i;
            EXPECT_EQ(Pixels(w.LeadDispl->Picture()), LiveExpected(w, AdjustmentValues{}));
            a.btnCancel->click();
        });
        // The full photo is never touched.
        EXPECT_EQ(Pixels(w.LeadSource->Picture()), source);
    }
}

TEST_F(LiveTest, ValueLabelsShowTenthsAndTheOppositeEnd)
{
    // Gives the labels their decimal comma, as in "0,5"; the former locale returns at the end of
    // the test.
    const RussianLocale russian;
    for (const bool colour : {true, false}) {
        TrimAndRotate& w = WithPhoto(colour);
        OpenAdjust(w, [&](frmAdjust& a) {
            // A row holds the mode, slider, value, label and opposite label, the last empty where
            // there is none. Rounding down turns -5 into "-1" but 5 into "0". Black-and-white axes
            // keep the tenth instead, so -15 reads "-1,5".
            ExpectValueLabels(a, colour,
                              {{true, 0, -5, "-1", ""}, {true, 0, 5, "0", ""}, {true, 2, -1000, "-100", ""},
                               {true, 5, -5, "-1", "1"}, {true, 7, 5, "0", "0"}, {true, 6, 125, "12", "-12"},
                               {false, 5, 5, "0,5", "-0,5"}, {false, 7, -100, "-10", "10"},
                               {false, 6, -15, "-1,5", "1,5"}, {false, 0, 5, "0", ""}});
            a.btnCancel->click();
        });
    }
}

TEST_F(LiveTest, OkStoresTheModesSystemProfileWithoutABlackThresholdAndShowsIt)
{
    struct Case {
        bool colour;
        const char* written;  // the mode's system profile
        const char* other;    // the other system profile
    };
    for (const Case& c : {Case{true, "ТЕКУЩИЕ", "ТЕКУЩИЕ-ЧБ"}, Case{false, "ТЕКУЩИЕ-ЧБ", "ТЕКУЩИЕ"}}) {
        SCOPED_TRACE(c.written);
        // Clears the profiles the first pass stored, so the second starts from its own.
        settings::DeleteSection(gAppName, QStringLiteral("ImAdjustment"));
        const QString written = QString::fromUtf8(c.written), other = QString::fromUtf8(c.other);
        // The 250 is a threshold already stored in the profile; OK must replace it with 0, not
        // keep it.
        StoreProfile(written, QStringLiteral("0s0s0s0s0s0s0s0s250s"));
        StoreProfile(other, QStringLiteral("7s7s7s7s7s7s7s7s7s"));
        // A named profile chosen before: OK makes the system profile the chosen one.
        const QString named = c.colour ? QStringLiteral("ЯРКО") : QStringLiteral("ЯРКО-ЧБ");
        StoreProfile(named, QStringLiteral("100s0s0s0s0s0s0s0s0s"));
        (c.colour ? gSelectedImParamName : gSelectedImParamNameBW) = named;
        // Loaded after the choice of the named profile, so that the photo comes up with it
        // selected.
        TrimAndRotate& w = WithShapedPhoto(c.colour, 1);
        ASSERT_EQ(w.AdjustNameList->currentText(), named);
        OpenAdjust(w, [&](frmAdjust& a) {
            EXPECT_EQ(a.Slider(0)->value(), 100);
            a.Slider(1)->setValue(-40);
            a.Slider(7)->setValue(-20);
            a.btnOK->click();
        });
        // The 100 comes from the named profile the window opened with, the -40 and -20 from the
        // sliders moved.
        EXPECT_EQ(StoredProfile(written), QStringLiteral("100s-40s0s0s0s0s0s-20s0s"));
        EXPECT_EQ(StoredProfile(other), QStringLiteral("7s7s7s7s7s7s7s7s7s"));
        EXPECT_EQ(StoredProfile(named), QStringLiteral("100s0s0s0s0s0s0s0s0s"));
        EXPECT_EQ(c.colour ? gSelectedImParamName : gSelectedImParamNameBW, written);
        EXPECT_EQ(w.AdjustNameList->currentText(), written);
        EXPECT_EQ(gImageAdj, Values("100s-40s0s0s0s0s0s-20s0s"));
        // The display is the photo as the stored profile gives it, with its frame shape.
        const QImage shown = Pixels(w.LeadDispl->Picture());
        // Draws the reference over the same display, which is why the pixels OK left were taken
        // first.
        w.ShowAdjustedCorrectedShapedImage(w.LeadTemp, w.LeadDispl, 0, gShapeType);
        EXPECT_EQ(shown, Pixels(w.LeadDispl->Picture()));
        EXPECT_FALSE(w.LeadDispl->isHidden());
    }
}

TEST_F(LiveTest, OkOnTheSelectedSystemProfileStillRedisplays)
{
    TrimAndRotate& w = WithShapedPhoto(true, 4);
    // The system profile is already selected here, so choosing it again changes no name, and the
    // redraw cannot depend on such a change.
    ASSERT_EQ(w.AdjustNameList->currentText(), kCurrentProfile);
    const QImage before = Pixels(w.LeadDispl->Picture());
    OpenAdjust(w, [&](frmAdjust& a) {
        a.Slider(0)->setValue(200);
        a.btnOK->click();
    });
    EXPECT_EQ(gImageAdj, Values("200s0s0s0s0s0s0s0s0s"));
    const QImage shown = Pixels(w.LeadDispl->Picture());
    // Without this, a display that was left alone could go unnoticed.
    EXPECT_NE(shown, before);
    w.ShowAdjustedCorrectedShapedImage(w.LeadTemp, w.LeadDispl, 0, 4);
    EXPECT_EQ(shown, Pixels(w.LeadDispl->Picture()));
}

TEST_F(LiveTest, CancelAndTheCloseBoxPutTheDisplayBackPixelForPixel)
{
    StoreProfile(kCurrentProfile, QStringLiteral("50s0s0s0s0s0s0s0s0s"));
    gDisplayAdj = Values("0s30s0s0s0s0s0s0s0s");
    TrimAndRotate& w = WithShapedPhoto(true, 3);
    const QImage before = Pixels(w.LeadDispl->Picture());
    // Both ways out run on one workspace, so the second pass also starts from the display the
    // first one restored.
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Cancel");
        OpenAdjust(w, [&](frmAdjust& a) {
            a.Slider(0)->setValue(-300);
            a.Slider(4)->setValue(500);
            // Proves the live picture had really changed, or putting it back would show nothing.
            ASSERT_NE(Pixels(w.LeadDispl->Picture()), before);
            if (closeBox)
                a.close();
            else
                a.btnCancel->click();
            // Checked inside the driver, while the window object still exists; its deferred
            // deletion is carried out afterwards.
            EXPECT_TRUE(a.Unloaded());
        });
        EXPECT_EQ(Pixels(w.LeadDispl->Picture()), before);
        EXPECT_FALSE(w.LeadDispl->isHidden());
        EXPECT_EQ(gImageAdj, Values("50s0s0s0s0s0s0s0s0s"));
        EXPECT_EQ(StoredProfile(kCurrentProfile), QStringLiteral("50s0s0s0s0s0s0s0s0s"));
        EXPECT_EQ(gImageAdjForce, vt::correction::AdjustmentForce{});
    }
}

TEST_F(LiveTest, AValueBeyondItsSliderWorksAtTheSlidersEndUntilOk)
{
    StoreProfile(kCurrentProfile, QStringLiteral("700s0s0s0s0s0s0s0s0s"));
    TrimAndRotate& w = WithPhoto();
    ASSERT_EQ(gImageAdj[0], 700);
    OpenAdjust(w, [&](frmAdjust& a) {
        // The stored 700 lies beyond the slider's end and is held at 500, while the value in force
        // stays 700 until OK.
        EXPECT_EQ(a.Slider(0)->value(), 500);
        EXPECT_EQ(a.SliderValues[0], 500);
        a.Slider(3)->setValue(100);
        // Moving another slider draws with 500 in the first place, not with the stored 700.
        EXPECT_EQ(Pixels(w.LeadDispl->Picture()), LiveExpected(w, Values("500s0s0s100s0s0s0s0s0s")));
        a.btnCancel->click();
    });
    EXPECT_EQ(gImageAdj[0], 700);
    // OK stores the slider's 500 even though no slider was moved.
    OpenAdjust(w, [&](frmAdjust& a) { a.btnOK->click(); });
    EXPECT_EQ(StoredProfile(kCurrentProfile), QStringLiteral("500s0s0s0s0s0s0s0s0s"));
    EXPECT_EQ(gImageAdj[0], 500);
}

TEST_F(LiveTest, TheGuideOpensTheWindowModelessOnceThenItIsModalAgain)
{
    TrimAndRotate& w = WithPhoto();
    w.GuideRunning = true;
    int modal = 0;
    {
        // Counts modal windows; the count must stay 0, as the click returns with the window still
        // open.
        ui::ModalDriverScope driver([&](QWidget*) { ++modal; });
        w.btnAdjust_Click();
    }
    EXPECT_EQ(modal, 0);
    // Opening uses up the flag, which is why the last opening in this test is modal again.
    EXPECT_FALSE(w.GuideRunning);
    // A QPointer turns null when its window is deleted, so the deletion can be tested below.
    QPointer<frmAdjust> open = frmAdjust::Current();
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->isVisible());
    EXPECT_EQ(open->windowModality(), Qt::NonModal);
    // The guide's key strokes reach the slider with the focus, one live picture each.
    open->activateWindow();
    open->Slider(0)->setFocus();
    QTest::keyClick(open->Slider(0), Qt::Key_Right);
    QTest::keyClick(open->Slider(0), Qt::Key_Right);
    EXPECT_EQ(open->LiveRedraws, 2);
    open->btnOK->setFocus();
    QTest::keyClick(open->btnOK, Qt::Key_Space);
    // Runs the pending deletion now, since no event loop is running here to do it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(open, nullptr);
    // Two key steps of 10 from 0 give 20.
    EXPECT_EQ(StoredProfile(kCurrentProfile), QStringLiteral("20s0s0s0s0s0s0s0s0s"));

    EXPECT_TRUE(OpenAdjust(w, [&](frmAdjust& a) {
        EXPECT_EQ(a.windowModality(), Qt::ApplicationModal);
        a.btnCancel->click();
    }));
}

}  // namespace
