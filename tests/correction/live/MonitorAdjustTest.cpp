// The monitor display adjustment window: the label follows a drag and the photo its end,
// OK stores nine values and Cancel puts nine back; printing, the output pipeline and the
// paper preview of the batch blocks.

#include "LiveFixture.h"

#include "print/BatchRegister.h"
#include "printing/FakePrintBackend.h"

#include <QDir>
#include <QFile>

namespace {

using vt::correction::AdjustmentValues;
using vt::correction::ReadAdjustmentString;

// Reads the nine numbers from the same text form that is stored, so a test can state globals and
// stored strings in one notation: "0s-30s0s..." gives 0, -30, 0 and so on.
AdjustmentValues Values(const char* text)
{
    return ReadAdjustmentString(text);
}

// The display as the pipeline draws it now (it is redrawn to compare).
QImage RedrawnDisplay(TrimAndRotate& w)
{
    // The redraw replaces the picture held in LeadDispl, so a caller that wants to compare has to
    // copy the earlier pixels first. An unframed photo is drawn with shape 0, whatever gShapeType
    // holds.
    w.ShowAdjustedCorrectedShapedImage(w.LeadTemp, w.LeadDispl, 0, w.NotFramed ? std::int16_t(0) : gShapeType);
    return w.LeadDispl->Picture().Image().convertToFormat(QImage::Format_RGB32);
}

TEST_F(LiveTest, ADragMovesOnlyTheLabelAndThePhotoFollowsItsEnd)
{
    TrimAndRotate& w = WithShapedPhoto(true, 3);
    const QImage before = Pixels(w.LeadDispl->Picture());
    OpenMonitor(w, [&](frmDisplAdjustment& m) {
        EXPECT_EQ(m.windowTitle(), QStringLiteral("Подстройка изображения на экране монитора"));
        EXPECT_EQ(m.parentWidget(), nullptr);
        EXPECT_EQ(m.Label(0)->text(), QStringLiteral("Яркость: 0"));
        EXPECT_EQ(m.Label(4)->text(), QStringLiteral("Насыщеность: 0"));
        EXPECT_EQ(m.Label(6)->text(), QStringLiteral("0"));
        // From here to the release the slider counts as held, so position changes are a drag: the
        // label text changes, while gDisplayAdj, the redisplay count and the picture stay as they
        // were.
        m.Slider(0)->setSliderDown(true);
        m.Slider(0)->setSliderPosition(-15);
        // Labels show tenths with the fraction cut towards zero: -15 gives -1, -5 gives 0 and -155
        // gives -15.
        EXPECT_EQ(m.Label(0)->text(), QStringLiteral("Яркость: -1"));
        EXPECT_EQ(gDisplayAdj[0], 0);
        EXPECT_EQ(m.Redisplays, 0);
        EXPECT_EQ(Pixels(w.LeadDispl->Picture()), before);
        m.Slider(0)->setSliderPosition(-5);
        EXPECT_EQ(m.Label(0)->text(), QStringLiteral("Яркость: 0"));
        m.Slider(0)->setSliderPosition(-155);
        // Releasing the slider ends the drag. The full value -155 goes into gDisplayAdj, not the
        // -15 of the label, and the three moves together cost one redisplay.
        m.Slider(0)->setSliderDown(false);
        EXPECT_EQ(gDisplayAdj[0], -155);
        EXPECT_EQ(m.Label(0)->text(), QStringLiteral("Яркость: -15"));
        EXPECT_EQ(m.Redisplays, 1);
        const QImage after = Pixels(w.LeadDispl->Picture());
        EXPECT_NE(after, before);
        EXPECT_EQ(after, RedrawnDisplay(w));
        // A key step on a colour axis: the bare number, one redisplay.
        m.Slider(6)->setFocus();
        // One key step is 10 units, so the label shows 1 and gDisplayAdj holds 10.
        QTest::keyClick(m.Slider(6), Qt::Key_Right);
        EXPECT_EQ(m.Label(6)->text(), QStringLiteral("1"));
        EXPECT_EQ(gDisplayAdj[6], 10);
        EXPECT_EQ(m.Redisplays, 2);
        m.OKButton->click();
    });
    // The text holds units, not label figures, and all nine places are written even though two
    // sliders moved.
    EXPECT_EQ(Stored("PaintAdjString"), QStringLiteral("-155s0s0s0s0s0s10s0s0s"));
}

TEST_F(LiveTest, OkKeepsTheNinthValueAndCancelPutsNineBack)
{
    // Store and global start out equal, with 250 in the ninth place. No slider moved in this test
    // belongs to that place, so 250 has to come through both endings unchanged.
    Store("PaintAdjString", QStringLiteral("0s0s0s0s0s0s0s0s250s"));
    gDisplayAdj = Values("0s0s0s0s0s0s0s0s250s");
    TrimAndRotate& w = WithPhoto();
    OpenMonitor(w, [&](frmDisplAdjustment& m) {
        m.Slider(1)->setValue(-30);
        m.OKButton->click();
    });
    EXPECT_EQ(Stored("PaintAdjString"), QStringLiteral("0s-30s0s0s0s0s0s0s250s"));
    EXPECT_EQ(gDisplayAdj, Values("0s-30s0s0s0s0s0s0s250s"));

    // Taken after the first OK, so this picture already carries -30. Cancel has to return to this
    // state and not to zeros.
    const QImage before = Pixels(w.LeadDispl->Picture());
    OpenMonitor(w, [&](frmDisplAdjustment& m) {
        m.Slider(1)->setValue(300);
        m.Slider(4)->setValue(-200);
        m.Slider(7)->setValue(50);
        // The picture must really have changed by now, or the comparison after Cancel would prove
        // nothing.
        EXPECT_NE(Pixels(w.LeadDispl->Picture()), before);
        m.CancelButton->click();
        EXPECT_TRUE(m.Unloaded());
    });
    EXPECT_EQ(gDisplayAdj, Values("0s-30s0s0s0s0s0s0s250s"));
    EXPECT_EQ(Pixels(w.LeadDispl->Picture()), before);
    EXPECT_EQ(Stored("PaintAdjString"), QStringLiteral("0s-30s0s0s0s0s0s0s250s"));
}

TEST_F(LiveTest, ResetRedisplaysOnceAndLeavesTheNinthValue)
{
    gDisplayAdj = Values("0s0s0s0s0s0s0s0s120s");
    TrimAndRotate& w = WithPhoto();
    OpenMonitor(w, [&](frmDisplAdjustment& m) {
        // With the eight sliders' values already at 0 a reset still redisplays once. The later
        // move to 100 and the second reset add one each, which makes three.
        m.btnReset->click();
        EXPECT_EQ(m.Redisplays, 1);
        m.Slider(2)->setValue(100);
        m.btnReset->click();
        EXPECT_EQ(m.Redisplays, 3);
        EXPECT_EQ(m.Slider(2)->value(), 0);
        EXPECT_EQ(gDisplayAdj, Values("0s0s0s0s0s0s0s0s120s"));
        EXPECT_EQ(Pixels(w.LeadDispl->Picture()), RedrawnDisplay(w));
        m.close();
    });
    // Closed by its close box the values stay in force without being stored.
    EXPECT_EQ(gDisplayAdj, Values("0s0s0s0s0s0s0s0s120s"));
    // OK is what writes the key. Leaving by the close box keeps the values in gDisplayAdj for the
    // running program and leaves the store without an entry.
    EXPECT_EQ(Stored("PaintAdjString"), QStringLiteral("<missing>"));
}

TEST_F(LiveTest, AMonitorValueBeyondItsSliderWorksAtTheEndAndCancelKeepsIt)
{
    // -800 and 700 lie outside the sliders' reach of -500 to 500. Opening the window clips what
    // the sliders show but leaves gDisplayAdj alone until a redisplay.
    gDisplayAdj = Values("0s0s0s-800s700s0s0s0s0s");
    TrimAndRotate& w = WithPhoto();
    OpenMonitor(w, [&](frmDisplAdjustment& m) {
        EXPECT_EQ(m.Slider(3)->value(), -500);
        EXPECT_EQ(m.Slider(4)->value(), 500);
        EXPECT_EQ(m.Label(3)->text(), QStringLiteral("Резкость: -50"));
        // The next redisplay works with what the sliders show.
        m.Slider(0)->setValue(10);
        // A redisplay takes all values from the sliders, not just the moved one, so a change to
        // slider 0 also brings -500 and 500 into force.
        EXPECT_EQ(gDisplayAdj, Values("10s0s0s-500s500s0s0s0s0s"));
        m.CancelButton->click();
    });
    // Cancel goes back to the values held on opening, before any clipping, so -800 and 700 return.
    EXPECT_EQ(gDisplayAdj, Values("0s0s0s-800s700s0s0s0s0s"));
    // OK without a single move stores the slider positions, so the clipped -500 and 500 replace
    // the wider values for good.
    OpenMonitor(w, [&](frmDisplAdjustment& m) { m.OKButton->click(); });
    EXPECT_EQ(Stored("PaintAdjString"), QStringLiteral("0s0s0s-500s500s0s0s0s0s"));
}

TEST_F(LiveTest, PrintedPagesAndRenderedBlocksNeverCarryTheMonitorValues)
{
    TrimAndRotate& w = WithShapedPhoto(true, 3);
    const auto print = [&] {
        // Both print runs start from the same flag state, which leaves the monitor values as the
        // difference the test makes between them.
        w.BlockPrinted = false;
        w.PrintBtn_Click();
        const auto& jobs = printers->Jobs();
        EXPECT_FALSE(jobs.empty());
        std::vector<QImage> drawn;
        // An ASSERT cannot be used in a lambda that returns a value, so the check above records
        // the failure and this line avoids calling back() on an empty list.
        if (jobs.empty()) return drawn;
        // The last job is the one just printed. Its images are gathered page by page in drawing
        // order, so comparing two vectors also compares the number and order of draws.
        for (const auto& page : jobs.back().pages)
            for (const auto& d : page.draws) drawn.push_back(d.image.convertToFormat(QImage::Format_RGB32));
        return drawn;
    };
    const auto block = [&] {
        w.ApplyAllSettings2Image(w.LeadSource, w.LeadDst);
        return Pixels(w.LeadDst->Picture());
    };
    // The plain page, block and display are taken before the window changes anything. They are the
    // reference for the checks at the end.
    const std::vector<QImage> plainPage = print();
    const QImage plainBlock = block();
    const QImage plainDisplay = Pixels(w.LeadDispl->Picture());
    ASSERT_FALSE(plainPage.empty());

    OpenMonitor(w, [&](frmDisplAdjustment& m) {
        m.Slider(0)->setValue(-200);
        m.Slider(5)->setValue(100);
        m.OKButton->click();
    });
    // Shows that the new values do reach the display. Without this, equal pages and blocks could
    // just mean that the values had no effect anywhere.
    ASSERT_NE(Pixels(w.LeadDispl->Picture()), plainDisplay);
    EXPECT_EQ(print(), plainPage);
    EXPECT_EQ(block(), plainBlock);
}

TEST_F(LiveTest, BatchBlocksOnThePaperPreviewGetTheMonitorValues)
{
    // One block in the batch register, its picture a single colour.
    QDir().mkpath(programDir + QStringLiteral("/Photos"));
    // FileName has no extension and has to match the BLOCK001.stp saved below. The size keeps the
    // proportions of the stored picture: 1701 / 2268 and 60 / 80 are both 0.75.
    vt::print::BatchPrintRecord r;
    r.FileName = QStringLiteral("BLOCK001");
    r.Width = 1701;
    r.Height = 2268;
    r.Qty = 1;
    r.IsColor = -1;
    const std::string bytes = vt::print::EncodeBatchRecord(r);
    QFile reg(programDir + QStringLiteral("/Photos/Pictreg.str"));
    ASSERT_TRUE(reg.open(QIODevice::WriteOnly));
    reg.write(bytes.data(), qint64(bytes.size()));
    reg.close();
    QImage stored(60, 80, QImage::Format_RGB32);
    stored.fill(qRgb(100, 120, 140));
    // The format is named because Qt cannot derive one from the .stp extension.
    ASSERT_TRUE(stored.save(programDir + QStringLiteral("/Photos/BLOCK001.stp"), "BMP"));

    // The register and its picture are on disk before the workspace loads. The rest of the test
    // relies on batch mode, so it stops here if that is off.
    TrimAndRotate& w = Load();
    ASSERT_TRUE(w.BatchMode);
    const auto shownBlock = [&] {
        w.DisplayWithZoom(w.PreviewZoom, w.CurrentSheet, false);
        EXPECT_TRUE(w.PhLead.Exists(1));
        // Returns a colour that matches neither expectation instead of reaching for a block that
        // is not there.
        if (!w.PhLead.Exists(1)) return QRgb(0);
        const QImage img = Pixels(w.PhLead(1)->Picture());
        // The middle pixel is far from any edge, and with a single-colour picture scaling does not
        // change it.
        return img.pixel(img.width() / 2, img.height() / 2);
    };
    EXPECT_EQ(shownBlock(), qRgb(100, 120, 140));

    gDisplayAdj = Values("100s0s0s0s0s-50s0s0s0s");
    imaging::Picture expected{stored};
    // The expected colour comes from the same adjustment function the program uses, run once on
    // the stored picture. A copy of the values is passed, so gDisplayAdj itself is not handed
    // over.
    AdjustmentValues monitor = gDisplayAdj;
    vt::correction::AdjustmentForce none{};
    vt::correction::ApplyImageAdjustment(expected, monitor, none, false);
    const QRgb adjusted = Pixels(expected).pixel(0, 0);
    // If the adjustment left the colour alone, the two checks below could not tell one application
    // from none or from two.
    ASSERT_NE(adjusted, qRgb(100, 120, 140));
    EXPECT_EQ(shownBlock(), adjusted);
    // Drawn again: the values go on the kept copy of the picture once, not once per drawing.
    EXPECT_EQ(shownBlock(), adjusted);
}

}  // namespace
