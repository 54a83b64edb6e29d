// The oval parameters window: opening changes nothing, each step re-applies the oval once,
// the bars keep to their ranges, OK stores both values and Cancel puts them back.

#include "LiveFixture.h"

namespace {

// Counts the window's calls of the shape choice and passes them on to the workspace.
struct ShapeCalls {
    // The shape index of each call in the order received, so a test can check both how often the
    // choice ran and with what.
    std::vector<std::int16_t> indices;
    void Watch(frmOvalParams& o)
    {
        // The handler is copied before it is replaced, and the new one calls that copy, so the
        // oval is still applied while being counted. The new handler also holds a pointer to this
        // object, which therefore has to live as long as the window may call it.
        auto original = o.ShapeClick;
        o.ShapeClick = [this, original](std::int16_t index) {
            indices.push_back(index);
            original(index);
        };
    }
};

TEST_F(LiveTest, OpeningShowsTheValuesAndCallsNothing)
{
    gOvalShape = 7;
    gOvalBlur = 3;
    TrimAndRotate& w = WithShapedPhoto(true, 3);
    // The bitmap handle is compared rather than pixels: a redraw that gave the same picture could
    // pass a pixel check.
    const long shown = w.LeadDispl->Bitmap();
    EXPECT_TRUE(Drive<frmOvalParams>([&] { w.ShowOvalParameters(); }, [&](frmOvalParams& o) {
        EXPECT_EQ(o.windowTitle(), QStringLiteral("Параметры растушевки"));
        EXPECT_EQ(o.parentWidget(), nullptr);
        EXPECT_EQ(o.windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(o.lblOvalShapeValue->text(), QStringLiteral("7"));
        EXPECT_EQ(o.lblOvalBlurValue->text(), QStringLiteral("3"));
        EXPECT_EQ(o.scrOvalShape->value(), 7);
        EXPECT_EQ(o.scrOvalBlur->value(), 3);
        EXPECT_EQ(o.SavedShape, 7);
        EXPECT_EQ(o.SavedBlur, 3);
        EXPECT_EQ(w.LeadDispl->Bitmap(), shown);
        o.close();
    }));
    EXPECT_EQ(w.LeadDispl->Bitmap(), shown);
}

TEST_F(LiveTest, AStepReappliesTheOvalOnceAndTheBarsKeepToTheirRanges)
{
    TrimAndRotate& w = WithShapedPhoto(true, 3);
    const QImage before = Pixels(w.LeadDispl->Picture());
    ShapeCalls calls;
    OpenOval(w, [&](frmOvalParams& o) {
        calls.Watch(o);
        // The steps below count from 10. The test does not set this value itself, so it is
        // asserted first.
        ASSERT_EQ(o.scrOvalShape->value(), 10);
        // Set by hand so that finding it false after the step proves the call went through the
        // counter to the workspace.
        w.BlockPrinted = true;
        o.scrOvalShape->triggerAction(QAbstractSlider::SliderSingleStepSub);
        // 3 is the shape the photo was given at the start of the test; a step hands the shape in
        // use to the handler again.
        EXPECT_EQ(calls.indices, std::vector<std::int16_t>{3});
        EXPECT_EQ(gOvalShape, 9);
        EXPECT_EQ(o.lblOvalShapeValue->text(), QStringLiteral("9"));
        EXPECT_FALSE(w.BlockPrinted);  // the shape choice ran: a new block
        EXPECT_NE(Pixels(w.LeadDispl->Picture()), before);
        // Above the top and below the bottom nothing moves and nothing is called.
        o.scrOvalShape->setValue(10);
        // Cleared after the move back to 10, so that what is counted next starts with the shape
        // bar at its top.
        calls.indices.clear();
        // A step up from 10 and a step down from 1 change no value and so make no call. The one
        // call counted comes from setting the blur to 1.
        o.scrOvalShape->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        o.scrOvalBlur->setValue(1);
        o.scrOvalBlur->triggerAction(QAbstractSlider::SliderSingleStepSub);
        EXPECT_EQ(gOvalBlur, 1);
        EXPECT_EQ(calls.indices.size(), 1u);  // only the move to 1
        // Values set past the ends are clipped: -3 becomes 0 for the shape and 25 becomes 10 for
        // the blur. The bottoms differ, 0 for the shape and 1 for the blur.
        o.scrOvalShape->setValue(-3);
        o.scrOvalBlur->setValue(25);
        EXPECT_EQ(gOvalShape, 0);
        EXPECT_EQ(gOvalBlur, 10);
        EXPECT_EQ(o.lblOvalBlurValue->text(), QStringLiteral("10"));
        o.close();
    });
    // Closed by its close box: the values stay in force, nothing is stored.
    EXPECT_EQ(gOvalShape, 0);
    EXPECT_EQ(Stored("mOvalShape"), QStringLiteral("<missing>"));
}

TEST_F(LiveTest, CancelPutsTheValuesAndTheOvalBackWithoutStoring)
{
    gOvalShape = 6;
    gOvalBlur = 4;
    TrimAndRotate& w = WithShapedPhoto(true, 3);
    const QImage before = Pixels(w.LeadDispl->Picture());
    ShapeCalls calls;
    OpenOval(w, [&](frmOvalParams& o) {
        calls.Watch(o);
        o.scrOvalShape->setValue(2);
        o.scrOvalBlur->setValue(9);
        EXPECT_NE(Pixels(w.LeadDispl->Picture()), before);
        o.btnCancel->click();
    });
    // One call for the shape move, one for the blur move and one for Cancel, which puts both
    // values back before applying the oval a single time.
    EXPECT_EQ(calls.indices, (std::vector<std::int16_t>{3, 3, 3}));
    EXPECT_EQ(gOvalShape, 6);
    EXPECT_EQ(gOvalBlur, 4);
    // Equal pixels show that Cancel redrew the oval with the old values and did not merely reset
    // the two numbers.
    EXPECT_EQ(Pixels(w.LeadDispl->Picture()), before);
    EXPECT_EQ(Stored("mOvalShape"), QStringLiteral("<missing>"));
    EXPECT_EQ(Stored("mOvalBlur"), QStringLiteral("<missing>"));
}

TEST_F(LiveTest, OkStoresBothValuesUnderTheKeysTheLoaderReads)
{
    // The loader reads the blur under "mOvalblur"; the store matches keys without regard to case.
    Store("mOvalblur", QStringLiteral("8"));
    // Loading comes after the store is written, so the blur of 8 reaches the window through the
    // loader, and the first OK writes it back unchanged.
    TrimAndRotate& w = WithShapedPhoto(true, 3);
    OpenOval(w, [&](frmOvalParams& o) { o.btnOK->click(); });
    EXPECT_EQ(Stored("mOvalShape"), QStringLiteral("10"));
    EXPECT_EQ(Stored("mOvalblur"), QStringLiteral("8"));
    OpenOval(w, [&](frmOvalParams& o) {
        o.scrOvalBlur->setValue(5);
        o.btnOK->click();
    });
    // Both spellings give 5, so OK has replaced the loader's entry and not added a second one
    // beside it.
    EXPECT_EQ(Stored("mOvalblur"), QStringLiteral("5"));
    EXPECT_EQ(Stored("mOvalBlur"), QStringLiteral("5"));
}

TEST_F(LiveTest, StoredValuesOutOfRangeShowInTheLabelsUntilABarMoves)
{
    // Both values are above the bars' top of 10. Opening shows the real numbers in the labels and
    // clips the bars alone; gOvalShape stays 15.
    gOvalShape = 15;
    gOvalBlur = 12;
    TrimAndRotate& w = WithShapedPhoto(true, 3);
    const long shown = w.LeadDispl->Bitmap();
    ShapeCalls calls;
    OpenOval(w, [&](frmOvalParams& o) {
        EXPECT_EQ(o.lblOvalShapeValue->text(), QStringLiteral("15"));
        EXPECT_EQ(o.lblOvalBlurValue->text(), QStringLiteral("12"));
        EXPECT_EQ(o.scrOvalShape->value(), 10);
        EXPECT_EQ(o.scrOvalBlur->value(), 10);
        EXPECT_EQ(gOvalShape, 15);
        EXPECT_EQ(w.LeadDispl->Bitmap(), shown);
        calls.Watch(o);
        // The step starts from the bar's 10 and not from the stored 15, so the result is 9.
        o.scrOvalShape->triggerAction(QAbstractSlider::SliderSingleStepSub);
        EXPECT_EQ(gOvalShape, 9);
        EXPECT_EQ(calls.indices.size(), 1u);
        o.btnOK->click();
    });
    EXPECT_EQ(Stored("mOvalShape"), QStringLiteral("9"));
}

TEST_F(LiveTest, TheOvalWindowOpensFromTheMenuAndFromTheRightButtonOnTheOvalOption)
{
    TrimAndRotate& w = WithShapedPhoto(true, 3);
    ASSERT_TRUE(w.mnuOptionsOval->isEnabled());
    EXPECT_TRUE(Drive<frmOvalParams>([&] { w.mnuOptionsOval->trigger(); }, [](frmOvalParams& o) { o.close(); }));
    // The 3 is the oval option and the 2 the right mouse button. This way in has to open the same
    // window as the menu entry.
    EXPECT_TRUE(Drive<frmOvalParams>([&] { w.optShapeType_MouseUp(3, 2, 0, 0, 0); },
                                     [](frmOvalParams& o) { o.close(); }));
}

}  // namespace
