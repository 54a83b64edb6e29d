// The paper preview's controls: page buttons, the zoom list, size labels and borders, the
// single/batch switch with each mode's own sheet, and the scroll bars.

#include "PrintWindowFixture.h"

#include <QLineEdit>
#include <QTest>

using vt::print::LastIndex;

namespace {

// A 60 mm format lays nine photos of 300 x 400 pixels on an A4 sheet: 20 copies take three.
void UseSixtyMillimetreFormat()
{
    // Changes the first format in place, so it has to run before Load for the window to start with
    // it.
    PhotoFormatRecord& f = gPhotoFormats.front();
    f.Name = QStringLiteral("6x8");
    f.Width = 60;
    f.Height = 80;
}

// Returns the control pointers themselves. Comparing two such lists tells whether the controls
// were kept or replaced by a new drawing.
std::vector<imaging::LeadControl*> ItemControls(const TrimAndRotate& w)
{
    std::vector<imaging::LeadControl*> v;
    for (int i = 1; i <= w.PhLead.UBound(); ++i) v.push_back(w.PhLead(i));
    return v;
}

QColor HeadColour(QLabel* head)
{
    // Applies any pending style before the label is rendered; the pixel is taken near the corner
    // to stay clear of the text.
    head->ensurePolished();
    return head->grab().toImage().pixelColor(2, 2);
}

}  // namespace

TEST_F(PrintWindowTest, PageButtonsWalkThroughTheSheets)
{
    UseSixtyMillimetreFormat();
    struct Step {
        const char* press;  // "" for the state after the layout
        const char* label;
        bool next;
        bool previous;
    };
    struct Case {
        int quantity;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {6, {{"", "Лист 1 из 1", false, false}}},
        {20,
         {{"", "Лист 3 из 3", false, true},
          {"previous", "Лист 2 из 3", true, true},
          {"previous", "Лист 1 из 3", true, false},
          {"next", "Лист 2 из 3", true, true},
          {"next", "Лист 3 из 3", false, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quantity);
        TrimAndRotate& w = Load();
        PutTrimmedPhoto(w);
        // The new quantity lays the photos out again and shows the last sheet, which is why the
        // steps for 20 copies begin at sheet 3 of 3.
        w.PhQtySlider->setValue(c.quantity);
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.label);
            // An empty press matches neither button, so that step checks the state left by the
            // layout. The others click first and then check, going down to sheet 1 and back up to
            // reach both ends.
            if (QByteArray(s.press) == "next") QTest::mouseClick(w.btnNext, Qt::LeftButton);
            if (QByteArray(s.press) == "previous") QTest::mouseClick(w.btnPrevious, Qt::LeftButton);
            EXPECT_EQ(w.lblPageNo->text(), QString::fromUtf8(s.label));
            EXPECT_EQ(w.btnNext->isEnabled(), s.next);
            EXPECT_EQ(w.btnPrevious->isEnabled(), s.previous);
        }
        // The sheet shown is drawn: its photos have controls (the third sheet holds two).
        EXPECT_EQ(w.PhLead.UBound(), c.quantity == 6 ? 6 : 2);
        EXPECT_EQ(ui::MousePointer(), ui::Pointer::Default);
    }
}

TEST_F(PrintWindowTest, ZoomMovesAndResizesTheSameControls)
{
    TrimAndRotate& w = Load();
    PutTrimmedPhoto(w);
    ASSERT_EQ(w.cmbZoomPrv->currentText(), QStringLiteral("40%"));
    const std::vector<imaging::LeadControl*> before = ItemControls(w);
    ASSERT_EQ(before.size(), 6u);
    // Measured at 40 %; going to 100 % multiplies by 2.5. The comparison below allows 2 twips
    // because the small values were already rounded.
    const long left2 = ws::Left(w.PhLead(2)), width2 = ws::Width(w.PhLead(2));

    w.cmbZoomPrv->setCurrentIndex(w.cmbZoomPrv->findText(QStringLiteral("100%")));
    EXPECT_EQ(w.PreviewZoom, 100);
    EXPECT_EQ(gPrvZoom, QStringLiteral("100%"));
    // Equal pointers mean that zooming moved and resized the existing controls and did not load
    // new ones.
    EXPECT_EQ(ItemControls(w), before);
    EXPECT_NEAR(ws::Left(w.PhLead(2)), left2 * 2.5, 2);
    EXPECT_NEAR(ws::Width(w.PhLead(2)), width2 * 2.5, 2);
    EXPECT_EQ(ws::Width(w.pctPaper), 11906);
    EXPECT_EQ(w.PhLead(2)->Picture().Width(), 113);  // 1701 twips at 15 per pixel

    // Borders show and hide on the loaded controls; nothing is drawn anew.
    w.chkPhBorder->setChecked(true);
    for (int k = 1; k <= 6; ++k) EXPECT_FALSE(w.shpPhBorder(k)->isHidden()) << k;
    w.chkPhBorder->setChecked(false);
    for (int k = 1; k <= 6; ++k) EXPECT_TRUE(w.shpPhBorder(k)->isHidden()) << k;
    EXPECT_EQ(ItemControls(w), before);

    // Size labels draw the sheet again, with and then without the label.
    gAimingFrameColor = QStringLiteral("65280");  // green
    w.chkPhSize->setChecked(true);
    EXPECT_TRUE(HasGreen(w.PhLead(4)->Picture().Image().convertToFormat(QImage::Format_RGB32)));
    w.chkPhSize->setChecked(false);
    EXPECT_FALSE(HasGreen(w.PhLead(4)->Picture().Image().convertToFormat(QImage::Format_RGB32)));
    // Drawing the sheet again for the labels must replace the controls; a leftover set would raise
    // the upper index above 6.
    EXPECT_EQ(w.PhLead.UBound(), 6);
    EXPECT_TRUE(prompts->Log().empty());
}

TEST_F(PrintWindowTest, ZoomTypedThatIsNoEntryChangesNothing)
{
    TrimAndRotate& w = Load();
    PutTrimmedPhoto(w);
    const long width = ws::Width(w.PhLead(1));
    w.show();
    QApplication::setActiveWindow(&w);
    w.cmbZoomPrv->setFocus();
    // Selecting the text makes the typed characters replace it; otherwise they would be added to
    // the current entry.
    w.cmbZoomPrv->lineEdit()->selectAll();
    QTest::keyClicks(w.cmbZoomPrv->lineEdit(), QStringLiteral("55%"));
    QTest::keyClick(w.cmbZoomPrv->lineEdit(), Qt::Key_Return);
    // 55% is in the right form but is not in the list, so the zoom, its stored text and the size
    // of the controls all have to stay as they were.
    EXPECT_EQ(w.PreviewZoom, 40);
    EXPECT_EQ(gPrvZoom, QStringLiteral("40%"));
    EXPECT_EQ(ws::Width(w.PhLead(1)), width);
    // An entry typed in full is chosen like a click on it.
    w.cmbZoomPrv->lineEdit()->selectAll();
    QTest::keyClicks(w.cmbZoomPrv->lineEdit(), QStringLiteral("80%"));
    QTest::keyClick(w.cmbZoomPrv->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(w.PreviewZoom, 80);
}

TEST_F(PrintWindowTest, StoredZoomThatIsNoEntryGivesFortyPerCent)
{
    for (const char* stored : {"55%", "", "0%"}) {
        SCOPED_TRACE(stored);
        gPrvZoom = QString::fromUtf8(stored);
        TrimAndRotate& w = Load();
        EXPECT_EQ(w.cmbZoomPrv->currentText(), QStringLiteral("40%"));
        EXPECT_EQ(w.PreviewZoom, 40);
        // The fallback is also written back to the global, which is why each pass has to set
        // gPrvZoom again before loading.
        EXPECT_EQ(gPrvZoom, QStringLiteral("40%"));
        // 11906 x 0.4 = 4762.4 twips, so the paper really is drawn at the fallback zoom.
        EXPECT_EQ(ws::Width(w.pctPaper), 4762);
    }
    gPrvZoom = QStringLiteral("70%");
    TrimAndRotate& w = Load();
    EXPECT_EQ(w.PreviewZoom, 70);
}

TEST_F(PrintWindowTest, ScrollBarsMoveThePaper)
{
    TrimAndRotate& w = Load();
    PutTrimmedPhoto(w);
    // At full size the paper is larger than its view, which gives both bars enough range for the
    // values set below.
    w.cmbZoomPrv->setCurrentIndex(w.cmbZoomPrv->findText(QStringLiteral("100%")));
    ASSERT_GT(w.HScroll->maximum(), 500);
    ASSERT_GT(w.VScroll->maximum(), 500);
    w.HScroll->setValue(500);
    // The paper rests 120 twips inside its view, and the bar's value is subtracted from that: 120
    // - 500 = -380.
    EXPECT_EQ(ws::Left(w.pctPaper), 120 - 500);
    w.VScroll->setValue(300);
    EXPECT_EQ(ws::Top(w.pctPaper), 120 - 300);
    // Dragging the thumb moves the paper along.
    w.VScroll->setSliderDown(true);
    w.VScroll->setSliderPosition(400);
    EXPECT_EQ(ws::Top(w.pctPaper), 120 - 400);
    w.VScroll->setSliderDown(false);
}

TEST_F(PrintWindowTest, SwitchShowsEachModeOnItsOwnSheetWithoutLayingOut)
{
    UseSixtyMillimetreFormat();
    AddBatchBlock(QStringLiteral("AAAAAAAA"), 3402, 4536, 12, -1);  // 9 on a sheet: two sheets
    TrimAndRotate& w = Load();
    ASSERT_TRUE(w.BatchMode);
    ASSERT_EQ(w.lblPageNo->text(), QStringLiteral("Лист 2 из 2"));
    // Leaves batch mode on a sheet other than the last. A switch that laid out again would come
    // back to sheet 2 and be noticed.
    w.btnPrevious->click();
    ASSERT_EQ(w.lblPageNo->text(), QStringLiteral("Лист 1 из 2"));

    w.chkMultiPrint->setChecked(false);
    EXPECT_FALSE(w.BatchMode);
    // No photo has been loaded yet, so single mode has no sheet to show.
    EXPECT_EQ(w.lblPageNo->text(), QStringLiteral("Лист 0 из 0"));
    PutTrimmedPhoto(w);
    w.PhQtySlider->setValue(20);
    w.btnPrevious->click();
    ASSERT_EQ(w.lblPageNo->text(), QStringLiteral("Лист 2 из 3"));
    // A photo moved on the single sheet.
    vt::print::ItemPlacement& moved = w.Layout.SingleSheets[2].Blocks[1].Items[3];
    moved.Left = 4000;
    moved.Top = 5000;

    struct Expect {
        bool batch;
        const char* label;
        const char* head;
        QColor colour;
        bool rotateEnabled;
    };
    const Expect single{false, "Лист 2 из 3", "Одиночная печать", QColor(0, 255, 0), true};
    const Expect batch{true, "Лист 1 из 2", "Пакетная печать", QColor(255, 0, 0), false};
    // Starts from single mode, so each step is a real change. Going through both modes twice shows
    // that each one remembers its own sheet: 2 of 3 and 1 of 2.
    for (const Expect& e : {batch, single, batch, single}) {
        SCOPED_TRACE(e.label);
        w.chkMultiPrint->setChecked(e.batch);
        EXPECT_EQ(w.BatchMode, e.batch);
        EXPECT_EQ(w.lblPageNo->text(), QString::fromUtf8(e.label));
        EXPECT_EQ(w.lblPrvHead->text(), QString::fromUtf8(e.head));
        EXPECT_EQ(HeadColour(w.lblPrvHead), e.colour);
        EXPECT_EQ(w.chkAllowPhRotate->isEnabled(), e.rotateEnabled);
        EXPECT_TRUE(w.chkAllowPhRotate->isChecked());  // turning is forbidden in these settings
    }
    EXPECT_EQ(w.Layout.SingleSheets[2].Blocks[1].Items[3].Left, 4000);
    EXPECT_EQ(w.Layout.SingleSheets[2].Blocks[1].Items[3].Top, 5000);
    // The check box is disabled in batch mode, and the switches must not write its state back into
    // the setting.
    EXPECT_FALSE(gOptimizePrint);
    EXPECT_TRUE(prompts->Log().empty());
}

TEST_F(PrintWindowTest, SwitchingToAnEmptyRegisterShowsSheetZero)
{
    // The check box is the reverse of this setting: with true it is unchecked, with false it is
    // checked.
    gOptimizePrint = true;
    TrimAndRotate& w = Load();
    PutTrimmedPhoto(w);
    w.chkMultiPrint->setChecked(true);
    EXPECT_EQ(w.lblPageNo->text(), QStringLiteral("Лист 0 из 0"));
    EXPECT_EQ(w.PhLead.UBound(), 0);
    EXPECT_FALSE(w.chkAllowPhRotate->isChecked());
    EXPECT_FALSE(w.chkAllowPhRotate->isEnabled());
    EXPECT_TRUE(gOptimizePrint);
    // Going back draws the six photos from the single layout, which the empty batch view has not
    // disturbed.
    w.chkMultiPrint->setChecked(false);
    EXPECT_EQ(w.lblPageNo->text(), QStringLiteral("Лист 1 из 1"));
    EXPECT_EQ(w.PhLead.UBound(), 6);
}

TEST_F(PrintWindowTest, StaleBatchLayoutIsLaidOutAgainOnTheSwitch)
{
    AddBatchBlock(QStringLiteral("AAAAAAAA"), 1701, 2268, 6, -1);
    AddBatchBlock(QStringLiteral("BBBBBBBB"), 1701, 2268, 4, -1);
    TrimAndRotate& w = Load();
    ASSERT_EQ(LastIndex(w.Layout.BatchSheets[1].Blocks), 2);
    w.chkMultiPrint->setChecked(false);

    // The register loses its second block while single mode is shown.
    QFile reg(programDir + QStringLiteral("/Photos/Pictreg.str"));
    // The first 50 bytes keep the first block only, as the stale pass below confirms by finding
    // one.
    ASSERT_TRUE(reg.resize(50));
    // The unflagged pass must come first. It still shows both blocks, 6 + 4 = 10 controls, from
    // the old layout; the stale pass reads the register again and ends with 6. The other way round
    // the second block would already be gone.
    for (bool stale : {false, true}) {
        SCOPED_TRACE(stale);
        w.Layout.BatchLayoutStale = stale;
        w.chkMultiPrint->setChecked(true);
        EXPECT_EQ(LastIndex(w.Layout.BatchSheets[1].Blocks), stale ? 1 : 2);
        EXPECT_EQ(w.PhLead.UBound(), stale ? 6 : 10);
        EXPECT_FALSE(w.Layout.BatchLayoutStale);
        // Returns to single mode so that the next pass switches again; checking a box that is
        // already checked signals nothing.
        w.chkMultiPrint->setChecked(false);
    }
}
