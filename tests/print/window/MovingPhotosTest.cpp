// Moving photos on the paper: a press marks and grabs a photo, the release drops it on the
// photo or the paper under the release point, and the new place is what prints.

#include "PrintWindowFixture.h"

#include <QTest>

using vt::print::ItemPlacement;

namespace {

// Sheet and item count from 1. The result refers into the layout itself, so a test that compares
// values across a move or a new layout has to copy it.
const ItemPlacement& SingleItem(const TrimAndRotate& w, int sheet, int item)
{
    return w.Layout.SingleSheets[std::size_t(sheet)].Blocks[1].Items[std::size_t(item)];
}

// Presses the item control at `grab` (its pixels; not 0, 0, which QTest takes for the
// control's centre) and releases the mouse at `paperPoint`
// (pixels on the paper); the pressed control keeps the mouse, as the platform delivers it.
void Drag(TrimAndRotate& w, int index, QPoint grab, QPoint paperPoint, Qt::MouseButton button = Qt::LeftButton)
{
    imaging::LeadControl* c = w.PhLead(index);
    QTest::mousePress(c, button, {}, grab);
    // The release is sent to the pressed control, so the paper point goes through global
    // coordinates into that control's own pixels. It may well lie outside the control or be
    // negative.
    const QPoint release = c->mapFromGlobal(w.pctPaper->mapToGlobal(paperPoint));
    QTest::mouseMove(c, release);
    QTest::mouseRelease(c, button, {}, release);
}

// A widget's geometry is relative to its parent, so for an item control this is its corner in
// paper pixels.
QPoint PixelsOnPaper(const QWidget* c) { return c->geometry().topLeft(); }

}  // namespace

TEST_F(PrintWindowTest, DropOnThePaperStoresTheInverseOfThePreviewPlacement)
{
    TrimAndRotate& w = Load();
    PutTrimmedPhoto(w);
    // At 50 % a preview distance is doubled to get the distance on paper, and the offsets of 100
    // are then taken off. The round figures make the stored values easy to follow.
    w.cmbZoomPrv->setCurrentIndex(w.cmbZoomPrv->findText(QStringLiteral("50%")));
    gPageParams.OffsetX = 100;
    gPageParams.OffsetY = 100;
    // Grabbed 10 pixels (150 twips) in; released where the control's left is 600 twips.
    Drag(w, 2, QPoint(10, 12), QPoint(50, 300));
    // (50 - 10) pixels x 15 twips = 600: the grab point, not the control's corner, lands under the
    // mouse.
    EXPECT_EQ(ws::Left(w.PhLead(2)), 600);
    EXPECT_EQ(ws::Top(w.PhLead(2)), 4320);  // (300 - 12) pixels
    const ItemPlacement& item = SingleItem(w, 1, 2);
    EXPECT_EQ(item.Left, 1100);                 // 600 x 100 / 50 - 100
    EXPECT_EQ(item.Top, 4320 * 2 - 100);
    // Only the dropped photo moves.
    EXPECT_EQ(SingleItem(w, 1, 1).Left, 327);
    EXPECT_EQ(SingleItem(w, 1, 3).Left, 327 + 2 * 1814);
    EXPECT_EQ(ui::MousePointer(), ui::Pointer::Default);
    EXPECT_EQ(w.PhLead(2)->PointerShape(), 0);

    // Outside the printable area the place is stored as dropped.
    Drag(w, 2, QPoint(10, 12), QPoint(1, 1));
    // Gives -370 here and -430 for the top. Negative places are kept and not pulled back into the
    // printable area.
    EXPECT_EQ(SingleItem(w, 1, 2).Left, (1 - 10) * 15 * 2 - 100);
    EXPECT_EQ(SingleItem(w, 1, 2).Top, (1 - 12) * 15 * 2 - 100);
}

TEST_F(PrintWindowTest, DropOnAnotherPhotoIsTheSamePointOnThePaper)
{
    TrimAndRotate& w = Load();
    PutTrimmedPhoto(w);
    // Copied, so that it can be compared with the same item after the drag.
    const ItemPlacement third = SingleItem(w, 1, 3);
    // A point inside photo 3, and the same drop made on the bare paper below the row.
    const QPoint overThird = PixelsOnPaper(w.PhLead(3)) + QPoint(20, 25);
    // Makes sure the release point really hits photo 3; otherwise the test would only repeat a
    // drop on bare paper.
    ASSERT_EQ(w.pctPaper->childAt(overThird), w.PhLead(3));
    Drag(w, 1, QPoint(4, 6), overThird);
    const ItemPlacement onPhoto = SingleItem(w, 1, 1);
    EXPECT_EQ(SingleItem(w, 1, 3), third);
    // 40 %: the control's left is (20 - 4) pixels right of photo 3's control.
    EXPECT_EQ(onPhoto.Left, vt::ToInt32((w.PhLead(3)->x() + 16) * 15 / 0.4 - 240));

    // The window is loaded afresh so that photo 1 starts from its original place. The values
    // needed from the first round are copies and do not depend on that window.
    TrimAndRotate& again = Load();
    PutTrimmedPhoto(again);
    const QPoint bare = overThird + QPoint(0, 200);
    ASSERT_EQ(again.pctPaper->childAt(bare), nullptr);
    Drag(again, 1, QPoint(4, 6), bare);
    const ItemPlacement onPaper = SingleItem(again, 1, 1);
    EXPECT_EQ(onPhoto.Left, onPaper.Left);
    // The bare point lies 200 pixels lower: 200 x 15 / 0.4 = 7500 twips on paper. With that added,
    // both drops must agree exactly.
    EXPECT_EQ(onPhoto.Top + vt::ToInt32(200 * 15 / 0.4), onPaper.Top);
}

TEST_F(PrintWindowTest, ReleaseOverNoDropTargetMovesNothing)
{
    TrimAndRotate& w = Load();
    PutTrimmedPhoto(w);
    const std::vector<ItemPlacement> before = w.Layout.SingleSheets[1].Blocks[1].Items;
    const long left = ws::Left(w.PhLead(1));
    imaging::LeadControl* c = w.PhLead(1);
    // The preview heading and the frame around the display take no drops. Releasing over them must
    // leave layout and control alone, yet still end the drag, or DraggedItem would carry over to
    // the next release.
    for (QWidget* target : {static_cast<QWidget*>(w.lblPrvHead), static_cast<QWidget*>(w.frDisplBack)}) {
        SCOPED_TRACE(target->objectName().toStdString());
        QTest::mousePress(c, Qt::LeftButton, {}, QPoint(5, 5));
        const QPoint release = c->mapFromGlobal(target->mapToGlobal(QPoint(5, 5)));
        QTest::mouseRelease(c, Qt::LeftButton, {}, release);
        EXPECT_EQ(w.Layout.SingleSheets[1].Blocks[1].Items, before);
        EXPECT_EQ(ws::Left(c), left);
        EXPECT_EQ(w.DraggedItem, nullptr);
    }
}

TEST_F(PrintWindowTest, PressMarksOnePhotoAndAClickOnThePaperClearsTheMarks)
{
    TrimAndRotate& w = Load();
    PutTrimmedPhoto(w);
    // Collects the paint intensity of the loaded controls in index order: 0 is unmarked, -250
    // marked. Comparing the whole list also shows that an earlier mark was removed.
    auto marks = [&] {
        std::vector<int> v;
        for (int i = 1; i <= w.PhLead.UBound(); ++i) v.push_back(w.PhLead(i)->PaintIntensity());
        return v;
    };
    QTest::mousePress(w.PhLead(2), Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseRelease(w.PhLead(2), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(marks(), (std::vector<int>{0, -250, 0, 0, 0, 0}));
    // Any button grabs and marks.
    QTest::mousePress(w.PhLead(5), Qt::RightButton, {}, QPoint(3, 3));
    QTest::mouseRelease(w.PhLead(5), Qt::RightButton, {}, QPoint(3, 3));
    EXPECT_EQ(marks(), (std::vector<int>{0, 0, 0, 0, -250, 0}));
    // The mark is shown darker; the photo itself is unchanged.
    EXPECT_EQ(w.PhLead(5)->Picture().Image().pixelColor(2, 2), QColor(Qt::red));
    // grab() renders the control as it appears on screen, where the mark darkens the red, while
    // Picture() above still returns the unmarked photo.
    const QImage shown = w.PhLead(5)->grab().toImage();
    EXPECT_LT(shown.pixelColor(2, 2).red(), 200);

    // A point close to the lower left corner, clear of the single row of photos at the top, so the
    // click reaches the paper itself.
    QTest::mouseClick(w.pctPaper, Qt::LeftButton, {}, QPoint(2, w.pctPaper->height() - 3));
    EXPECT_EQ(marks(), (std::vector<int>(6, 0)));
}

TEST_F(PrintWindowTest, MovedPhotoStaysAfterPagingAndGoesWithANewQuantity)
{
    gPhotoFormats.front().Qty = 40;  // two sheets
    TrimAndRotate& w = Load();
    PutTrimmedPhoto(w);
    ASSERT_EQ(w.lblPageNo->text(), QStringLiteral("Лист 2 из 2"));
    // A new layout shows its last sheet, so the first one has to be opened before its seventh
    // photo has a control to drag.
    w.btnPrevious->click();
    const ItemPlacement original = SingleItem(w, 1, 7);
    Drag(w, 7, QPoint(5, 5), QPoint(100, 150));
    const ItemPlacement moved = SingleItem(w, 1, 7);
    ASSERT_NE(moved.Left, original.Left);

    w.btnNext->click();
    w.btnPrevious->click();
    // Paging loads the controls anew from the layout. The place survives only because the drop
    // wrote it there and did not merely move the control.
    EXPECT_EQ(SingleItem(w, 1, 7).Left, moved.Left);
    EXPECT_EQ(SingleItem(w, 1, 7).Top, moved.Top);
    EXPECT_EQ(ws::Left(w.PhLead(7)), 1425);  // (100 - 5) pixels
    EXPECT_EQ(ws::Top(w.PhLead(7)), 2175);

    // A changed quantity lays everything out again, which discards places set by hand. With 39
    // copies the first sheet is still full, so item 7 exists and is back at its computed place.
    w.PhQtySlider->setValue(39);
    EXPECT_EQ(SingleItem(w, 1, 7).Left, original.Left);
    EXPECT_EQ(SingleItem(w, 1, 7).Top, original.Top);
}

TEST_F(PrintWindowTest, MovedPhotoIsPrintedWhereItWasDropped)
{
    TrimAndRotate& w = Load();
    PutTrimmedPhoto(w);
    Drag(w, 4, QPoint(2, 3), QPoint(60, 300));
    const ItemPlacement moved = SingleItem(w, 1, 4);
    // At 40 %: 58 pixels x 15 = 870 twips, / 0.4 = 2175, less the 240 twips of offset = 1935.
    EXPECT_EQ(moved.Left, vt::ToInt32((60 - 2) * 15 / 0.4 - 240));
    EXPECT_EQ(moved.Top, vt::ToInt32((300 - 3) * 15 / 0.4 - 240));
    w.PrintBtn_Click();
    ASSERT_EQ(fake->Jobs().size(), 1u);
    const auto& draws = fake->Jobs()[0].pages.at(0).draws;
    ASSERT_EQ(draws.size(), 6u);
    // The recorded draws count from 0 and the items from 1, so draws[3] is the moved item 4 and
    // draws[2] its untouched neighbour at 327 + 3628 = 3955.
    EXPECT_EQ(draws[3].twips, QRectF(moved.Left, moved.Top, 1701, 2268));
    EXPECT_EQ(draws[2].twips.topLeft(), QPointF(327 + 2 * 1814, 327));
}

TEST_F(PrintWindowTest, DropInBatchModeMovesTheBatchItem)
{
    AddBatchBlock(QStringLiteral("AAAAAAAA"), 1701, 2268, 3, -1);
    TrimAndRotate& w = Load();
    ASSERT_TRUE(w.BatchMode);
    // The drop has to go into the sheets of the mode shown. The left edge becomes 38 x 15 / 0.4 -
    // 240 = 1185.
    Drag(w, 3, QPoint(2, 3), QPoint(40, 300));
    const ItemPlacement& item = w.Layout.BatchSheets[1].Blocks[1].Items[3];
    EXPECT_EQ(item.Left, vt::ToInt32((40 - 2) * 15 / 0.4 - 240));
    EXPECT_EQ(item.Top, vt::ToInt32((300 - 3) * 15 / 0.4 - 240));
    // Only the unused entry 0 is there: the drop neither created nor touched a single-mode sheet.
    EXPECT_EQ(w.Layout.SingleSheets.size(), 1u);
}

TEST_F(PrintWindowTest, ReleaseReachingThePaperInsteadOfThePressedPhotoDropsThere)
{
    // The release may arrive at the pressed control or directly at the paper. Both ways must give
    // the same place, count the grab offset of (3, 4) and end the drag.
    for (const bool toPaper : {false, true}) {
        SCOPED_TRACE(toPaper);
        TrimAndRotate& w = Load();
        PutTrimmedPhoto(w);
        imaging::LeadControl* c = w.PhLead(2);
        QTest::mousePress(c, Qt::LeftButton, {}, QPoint(3, 4));
        const QPoint point(70, 320);
        if (toPaper)
            QTest::mouseRelease(w.pctPaper, Qt::LeftButton, {}, point);
        else
            QTest::mouseRelease(c, Qt::LeftButton, {}, c->mapFromGlobal(w.pctPaper->mapToGlobal(point)));
        EXPECT_EQ(SingleItem(w, 1, 2).Left, vt::ToInt32((70 - 3) * 15 / 0.4 - 240));
        // 316 pixels x 15 / 0.4 = 11850, less 240 = 11610 twips.
        EXPECT_EQ(SingleItem(w, 1, 2).Top, vt::ToInt32((320 - 4) * 15 / 0.4 - 240));
        EXPECT_EQ(w.DraggedItem, nullptr);
        EXPECT_EQ(c->PointerShape(), 0);
    }
}
