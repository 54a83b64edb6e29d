// The live preview: the monitor output's frames one after another while the window keeps
// answering, what ends them, the display brightness and contrast, and the view's turns.

#include "CameraWindowFixture.h"

#include "SimJpeg.h"
#include "camera/protocol/Packets.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

namespace {

using vt::test::Bytes;
namespace kind = vt::camera::kind;

// Action codes as they appear in the simulated camera's command trace. Each fetched preview frame
// is counted by one action 5, each shot by one action 2.
constexpr int kPreviewAction = 5, kCaptureAction = 2;

// Decodes with the same control type the window shows its pictures in. JPEG is lossy, so the view
// can be compared exactly only with a decoded frame, not with the colours the frame was made from.
QImage Decoded(const Bytes& jpeg)
{
    imaging::LeadControl c;
    c.LoadFromMemory(QByteArray(reinterpret_cast<const char*>(jpeg.data()), static_cast<qsizetype>(jpeg.size())));
    return c.Picture().Image();
}

// Measures the preview from the camera's side: frames are counted in the command trace, and the
// event loop is turned by hand, so no test depends on timers or elapsed time.
class PreviewTest : public CameraWindowTest {
public:
    void SetUp() override
    {
        CameraWindowTest::SetUp();
        // Three clearly different colours, so the picture on show tells which frame of the cycle
        // it came from.
        cam->previewFrames = {FlatFrame(200, 30, 30), FlatFrame(30, 200, 30), FlatFrame(30, 30, 200)};
    }

    // Counts over the whole trace, that is since the start or the last ClearTrace, so tests
    // compare two counts or clear the trace in between.
    int Actions(int code) const
    {
        int n = 0;
        for (const auto& command : vt::test::Commands(*cam))
            n += command.kind == kind::Action && command.code == code;
        return n;
    }
    int Frames() const { return Actions(kPreviewAction); }

    // Runs the event loop (no waiting) until `done` holds or many turns have passed.
    static bool RunUntil(const std::function<bool()>& done)
    {
        // The condition is checked before each turn and once more at the end. The limit turns a
        // preview that has stalled into a failed assertion instead of a test that hangs.
        for (int turn = 0; turn < 20000 && !done(); ++turn)
            QCoreApplication::processEvents();
        return done();
    }
    // Runs the event loop a good many turns.
    static void Spin()
    {
        for (int turn = 0; turn < 50; ++turn)
            QCoreApplication::processEvents();
    }

    // The monitor preview running, a few frames in.
    void StartMonitor(frmCamera& f)
    {
        f.optPrwOutput(1)->setChecked(true);
        // ASSERT_TRUE needs a function returning void, and when it fails it leaves only this
        // helper, not the calling test.
        ASSERT_TRUE(RunUntil([&] { return Frames() >= 3; }));
        ASSERT_TRUE(f.PreviewRunning());
    }

    // After the frames stopped, no further frame comes however long the loop runs.
    void ExpectStopped(frmCamera& f)
    {
        // The first run lets a frame already under way arrive before the count is taken; the
        // second must then add none.
        Spin();
        const int frames = Frames();
        Spin();
        EXPECT_EQ(Frames(), frames);
        EXPECT_FALSE(f.PreviewRunning());
    }
};

TEST_F(PreviewTest, FramesFollowUntilTheCameraDisplayIsChosen)
{
    Load();
    Open([&](frmCamera& f) {
        StartMonitor(f);
        EXPECT_TRUE(f.scrIntensity->isEnabled());
        EXPECT_TRUE(f.lblContrast->isEnabled());
        EXPECT_TRUE(f.LEAD1->isVisible());
        // Seven frames are two full rounds of the three colours and one more, so the cycle has
        // been seen to repeat.
        ASSERT_TRUE(RunUntil([&] { return Frames() >= 7; }));
        // The view shows the frame fetched last.
        const int shown = Frames();
        // Frames are counted from 1 and indexed from 0: after 7 frames the index is (7 - 1) % 3 =
        // 0, the red one. The count and the view match because no event is processed between
        // reading them.
        EXPECT_EQ(f.LEAD1->Picture().Image(), Decoded(cam->previewFrames[std::size_t((shown - 1) % 3)]));
        f.optPrwOutput(2)->setChecked(true);
        ExpectStopped(f);
        EXPECT_LE(Frames(), shown + 1);  // at most the frame in flight
        // Leaving the monitor output also empties the view, so no stale frame stays on show.
        EXPECT_EQ(f.LEAD1->Bitmap(), 0);
        EXPECT_EQ(cam->lcdMode, 2);
        EXPECT_FALSE(f.scrIntensity->isEnabled());
        f.btnCancel_Click();
    });
    EXPECT_EQ(prompts->Log().size(), 0u);
}

TEST_F(PreviewTest, TheStoredMonitorOutputRestartsAtEveryShowingAndClosingEndsIt)
{
    StoreCam("cPreviewMode", QStringLiteral("1"));
    Load();
    // Cancel comes first and OK second, so the second showing also proves that the preview
    // restarts after a closing.
    for (const bool ok : {false, true}) {
        Open([&](frmCamera& f) {
            EXPECT_TRUE(f.optPrwOutput(1)->isChecked());
            ASSERT_TRUE(RunUntil([&] { return Frames() >= 3; }));
            if (ok)
                f.btnOK_Click();
            else
                f.btnCancel_Click();
            EXPECT_TRUE(f.isHidden());
            ExpectStopped(f);
        });
        // Without this the frames of the first showing would already satisfy the wait for three
        // frames in the second.
        cam->ClearTrace();
    }
    EXPECT_EQ(prompts->Log().size(), 0u);
}

TEST_F(PreviewTest, AClickIsHandledBeforeTheNextFrameIsFetched)
{
    Load();
    Open([&](frmCamera& f) {
        StartMonitor(f);
        // -1 means not clicked yet; any count from 0 up is a valid result.
        int atClick = -1;
        QObject::connect(f.btnShowCamParams, &QPushButton::clicked, &f, [&] { atClick = Frames(); });
        const int posted = Frames();
        const QPoint centre = f.btnShowCamParams->rect().center();
        const QPoint global = f.btnShowCamParams->mapToGlobal(centre);
        // Posted, not sent: QTest::mouseClick would deliver the click at once, while a posted
        // event waits in the queue and has to compete with the next frame fetch. Qt takes
        // ownership of posted events and deletes them.
        QCoreApplication::postEvent(f.btnShowCamParams, new QMouseEvent(QEvent::MouseButtonPress, centre, global,
                                                                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(f.btnShowCamParams, new QMouseEvent(QEvent::MouseButtonRelease, centre, global,
                                                                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        ASSERT_TRUE(RunUntil([&] { return atClick >= 0; }));
        // Equal counts mean that no frame was fetched between posting the click and handling it.
        EXPECT_EQ(atClick, posted);
        EXPECT_FALSE(f.frmCamParams->isHidden());
        // The preview goes on afterwards.
        EXPECT_TRUE(RunUntil([&] { return Frames() >= posted + 2; }));
        f.btnCancel_Click();
    });
}

TEST_F(PreviewTest, ACameraErrorStopsTheFramesAfterOneMessage)
{
    Load();
    Open([&](frmCamera& f) {
        StartMonitor(f);
        // Makes the camera fail a preview action while the preview is already running.
        cam->botchedActions[kPreviewAction] = 1;
        prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Ошибка № -2147221491"));
        ASSERT_TRUE(RunUntil([&] { return !f.PreviewRunning(); }));
        ExpectStopped(f);
        // The option stays checked although the frames have stopped, so whether the preview runs
        // must be asked of PreviewRunning and not read from the option.
        EXPECT_TRUE(f.optPrwOutput(1)->isChecked());
        f.btnCancel_Click();
    });
    EXPECT_EQ(prompts->MessageTexts().size(), 1);
}

TEST_F(PreviewTest, AShotEndsThePreviewAndLeavesTheMonitorOptionUnselected)
{
    Load();
    Open([&](frmCamera& f) {
        StartMonitor(f);
        f.btnCapture_Click();
        // After a shot none of the three outputs is selected, so the operator has to choose one
        // again to get a preview.
        EXPECT_FALSE(f.optPrwOutput(1)->isChecked());
        EXPECT_FALSE(f.optPrwOutput(0)->isChecked());
        EXPECT_FALSE(f.optPrwOutput(2)->isChecked());
        // Brightness and contrast act on the monitor's frames, so the sliders and their labels are
        // switched off together with it.
        for (QWidget* w : {static_cast<QWidget*>(f.scrIntensity), static_cast<QWidget*>(f.scrContrast),
                           static_cast<QWidget*>(f.lblIntensity), static_cast<QWidget*>(f.lblContrast)})
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        const int afterShot = Frames();
        ExpectStopped(f);
        // Stricter than ExpectStopped, which allows one late frame: the count was taken straight
        // after the shot, so not even a frame under way may follow.
        EXPECT_EQ(Frames(), afterShot);
        EXPECT_EQ(Actions(kCaptureAction), 1);
        EXPECT_NE(f.LeadDnld->Bitmap(), 0);
        EXPECT_NE(f.LEAD1->Bitmap(), 0);
        f.btnCancel_Click();
    });
    EXPECT_EQ(prompts->Log().size(), 0u);
}

TEST_F(PreviewTest, AZoomChangeFetchesOneFrame)
{
    Load();
    Open([&](frmCamera& f) {
        f.optPrwOutput(1)->setChecked(true);
        // Between two turns of the loop: only the zoom's own frame is fetched.
        const int before = Frames();
        // Moves to an end where the slider is not yet, because QScrollBar reports no change when
        // it is set to the value it already has.
        f.scrOptZoom->setValue(f.scrOptZoom->value() == f.scrOptZoom->maximum() ? f.scrOptZoom->minimum()
                                                                                 : f.scrOptZoom->maximum());
        EXPECT_EQ(Frames(), before + 1);
        f.optPrwOutput(0)->setChecked(true);
        const int off = Frames();
        f.scrOptZoom->setValue(f.scrOptZoom->minimum() + 1);
        // With the preview off, a zoom change must not fetch a frame.
        EXPECT_EQ(Frames(), off);
        f.btnCancel_Click();
    });
    EXPECT_EQ(prompts->Log().size(), 0u);
}

// A key press on one slider and both paint settings expected after it. The setting of the other
// slider is 0 in each row, so a mix-up of the two would show.
struct SliderCase {
    const char* slider;
    Qt::Key key;
    int intensity, contrast;
};

class DisplaySlider : public PreviewTest, public ::testing::WithParamInterface<SliderCase> {};

TEST_P(DisplaySlider, ChangesOnlyHowTheFramesAreShown)
{
    const SliderCase& c = GetParam();
    Load();
    Open([&](frmCamera& f) {
        StartMonitor(f);
        auto* slider = f.findChild<QScrollBar*>(QString::fromLatin1(c.slider));
        ASSERT_NE(slider, nullptr);
        QTest::keyClick(slider, c.key);
        // The setting is five times the slider's position, so 500 after the End key means position
        // 100.
        EXPECT_EQ(f.LEAD1->PaintIntensity(), c.intensity);
        EXPECT_EQ(f.LEAD1->PaintContrast(), c.contrast);
        // The frames themselves come as the camera sends them.
        const int now = Frames();
        ASSERT_TRUE(RunUntil([&] { return Frames() >= now + 2; }));
        // The picture must equal the decoded frame exactly: brightness and contrast apply when
        // painting and leave the pixel data untouched.
        EXPECT_EQ(f.LEAD1->Picture().Image(), Decoded(cam->previewFrames[std::size_t((Frames() - 1) % 3)]));
        f.btnCancel_Click();
    });
}

INSTANTIATE_TEST_SUITE_P(Sliders, DisplaySlider,
                         ::testing::Values(SliderCase{"scrIntensity", Qt::Key_End, 500, 0},
                                           SliderCase{"scrIntensity", Qt::Key_Home, -500, 0},
                                           SliderCase{"scrContrast", Qt::Key_End, 0, 500},
                                           SliderCase{"scrContrast", Qt::Key_Home, 0, -500}),
                         [](const auto& info) {
                             return std::string(info.param.slider) + (info.param.key == Qt::Key_End ? "Max" : "Min");
                         });

struct DragCase {
    const char* slider;
    int direction;  // +1 to the right, -1 to the left
};

class DisplaySliderDrag : public PreviewTest, public ::testing::WithParamInterface<DragCase> {};

// The operator drags the thumb and watches the preview under it: every step of the drag
// is on show by the next frame at the latest, while the button is still held.
TEST_P(DisplaySliderDrag, ThePreviewFollowsTheThumbWhileItIsDragged)
{
    const DragCase& c = GetParam();
    // A single grey for every frame, so a change of level can come only from the slider. It lies
    // above the middle grey, so more contrast makes it brighter and less makes it darker, and it
    // leaves room in both directions.
    cam->previewFrames = {FlatFrame(180, 180, 180)};
    Load();
    Open([&](frmCamera& f) {
        StartMonitor(f);
        auto* bar = f.findChild<QScrollBar*>(QString::fromLatin1(c.slider));
        ASSERT_NE(bar, nullptr);
        const bool intensity = bar == f.scrIntensity;
        const int start = ShownLevel(f.LEAD1);
        // The press has to hit the thumb itself; beside it, the bar would page instead of starting
        // a drag.
        QPoint at = ThumbCentre(bar);
        QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, at);
        ASSERT_TRUE(bar->isSliderDown());
        int last = start;
        for (int step = 1; step <= 4; ++step) {
            at += QPoint(c.direction * 8, 0);
            QTest::mouseMove(bar, at);
            ASSERT_TRUE(bar->isSliderDown()) << step;
            const int position = bar->sliderPosition();
            // At position 0 the next check would compare 0 with 0 and pass even if the drag had
            // moved nothing.
            EXPECT_NE(position, 0) << step;
            EXPECT_EQ(intensity ? f.LEAD1->PaintIntensity() : f.LEAD1->PaintContrast(), position * 5) << step;
            const int frames = Frames();
            // Waits for one more frame, so the level measured next belongs to a frame shown after
            // this move.
            ASSERT_TRUE(RunUntil([&] { return Frames() > frames; })) << step;
            const int level = ShownLevel(f.LEAD1);
            // A light grey: brighter (or of more contrast) to the right, darker to the left.
            if (c.direction > 0)
                EXPECT_GT(level, last) << step;
            else
                EXPECT_LT(level, last) << step;
            // Each step is compared with the one before, so the level has to change with every
            // move and not just over the whole drag.
            last = level;
        }
        const int dragged = bar->sliderPosition();
        QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, at);
        // Letting go must keep the position reached, neither jumping back nor moving on.
        EXPECT_EQ(bar->value(), dragged);
        EXPECT_EQ(intensity ? f.LEAD1->PaintIntensity() : f.LEAD1->PaintContrast(), dragged * 5);
        f.btnCancel_Click();
    });
    EXPECT_EQ(prompts->Log().size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Sliders, DisplaySliderDrag,
                         ::testing::Values(DragCase{"scrIntensity", 1}, DragCase{"scrIntensity", -1},
                                           DragCase{"scrContrast", 1}, DragCase{"scrContrast", -1}),
                         [](const auto& info) {
                             return std::string(info.param.slider) + (info.param.direction > 0 ? "Right" : "Left");
                         });

// ---- Turning the view ----

TEST_F(PreviewTest, FourTurnsBringTheViewBack)
{
    // Wider than high and with different halves: the sides show a quarter turn, and the colours
    // tell a half turn from none.
    cam->shotPictures = {vt::test::EncodeJpeg(80, 40, [](int x, int) {
        return x < 40 ? vt::test::Rgb{250, 10, 10} : vt::test::Rgb{10, 10, 250};
    })};
    Load();
    Open([&](frmCamera& f) {
        f.optPrwOutput(0)->setChecked(true);
        f.btnCapture_Click();
        const QImage first = f.LEAD1->Picture().Image();
        const QSize shown = f.LEAD1->size();
        ASSERT_FALSE(first.isNull());
        for (int turn = 1; turn <= 4; ++turn) {
            // The two turn pictures are clicked in alternation, 1, 0, 1, 0, while RotQuarters runs
            // 1, 2, 3, 0, so both turn the view the same way.
            QTest::mouseClick(f.imgRotate(turn % 2), Qt::LeftButton);
            EXPECT_EQ(f.RotQuarters, turn % 4);
            // A quarter turn swaps the view's sides.
            EXPECT_EQ(f.LEAD1->width() > f.LEAD1->height(), turn % 2 == 0) << turn;
        }
        // Exact equality after four turns shows that turning loses no pixel data.
        EXPECT_EQ(f.LEAD1->Picture().Image(), first);
        EXPECT_EQ(f.LEAD1->size(), shown);
        // With the monitor the frame on display turns, and the next ones come turned.
        StartMonitor(f);
        QTest::mouseClick(f.imgRotate(0), Qt::LeftButton);
        EXPECT_EQ(f.RotQuarters, 1);
        // The frames are 64 x 48, so one quarter turn makes the width 48.
        EXPECT_EQ(f.LEAD1->Picture().Width(), 48);
        const int now = Frames();
        // Two more frames make sure that the picture checked next was fetched after the turn and
        // not just turned on display.
        ASSERT_TRUE(RunUntil([&] { return Frames() >= now + 2; }));
        EXPECT_EQ(f.LEAD1->Picture().Width(), 48);
        EXPECT_EQ(f.LEAD1->Picture().Height(), 64);
        f.btnCancel_Click();
    });
}

TEST_F(PreviewTest, ATurnWithoutAPictureDoesNothing)
{
    Load();
    Open([&](frmCamera& f) {
        f.optPrwOutput(0)->setChecked(true);
        const std::int16_t before = f.RotQuarters;
        QTest::mouseClick(f.imgRotate(0), Qt::LeftButton);
        // The turn must not be counted either, or the next picture would come up turned although
        // nothing was seen to turn.
        EXPECT_EQ(f.RotQuarters, before);
        EXPECT_EQ(f.LEAD1->Bitmap(), 0);
        f.btnCancel_Click();
    });
    EXPECT_EQ(prompts->Log().size(), 0u);
}

}  // namespace
