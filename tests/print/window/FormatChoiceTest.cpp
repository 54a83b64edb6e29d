// Choosing a photo format: the format's quantity, colour mode and frame shape are taken
// over, then the photo is framed anew and laid out once; also at start-up for the stored
// format.

#include "PrintWindowFixture.h"

#include <QAbstractItemView>
#include <QChildEvent>
#include <QTest>

namespace {

// Counts the item controls loaded onto the paper: a drawing that loads its controls anew
// adds one per item of the sheet shown.
class LoadedControls : public QObject {
public:
    // Counting starts here: controls already on the paper are not counted, so build this after the
    // photo has been put in and before the action under test. Qt drops the filter when this object
    // is destroyed.
    explicit LoadedControls(QWidget* paper) { paper->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        // Returning false lets the event go on to the paper, so watching does not alter the
        // drawing. Borders are children of their item control, not of the paper, and therefore do
        // not add to the count.
        if (e->type() == QEvent::ChildAdded) ++count;
        return false;
    }
};

// Starts from a copy of the first format so that fields not set here keep usable values;
// gPhotoFormats must not be empty. Size and proportions are fixed at 35 x 45, only quantity,
// colour and shape vary.
PhotoFormatRecord Format(const char* name, std::int16_t qty, std::int16_t colour, std::int16_t shape)
{
    PhotoFormatRecord f = gPhotoFormats.front();
    f.Name = QString::fromLatin1(name);
    f.Width = 35;
    f.Height = 45;
    f.Aspect = 35.f / 45.f;
    f.Qty = qty;
    f.Colour = colour;
    f.Shape = shape;
    return f;
}

// Gives the index of the checked shape button, or -1 when none is checked.
int CheckedShape(const TrimAndRotate& w)
{
    int checked = -1;
    w.optShapeType.ForEach([&](int i, QRadioButton* o) {
        if (o->isChecked()) checked = i;
    });
    return checked;
}

}  // namespace

TEST_F(PrintWindowTest, ChosenFormatSetsQuantityColourAndShapeAndLaysOutOnce)
{
    struct Case {
        std::int16_t qty, colour, shape;
        int quantity;  // what the quantity controls take
    };
    // The quantity is brought into 1 to 50: 4 stays, 120 and 1000 become 50, 0 becomes 1. Shape 9
    // has no button, so the earlier choice must stay. The colour also serves as an index into the
    // colour menu below, so it must name an existing entry.
    for (const Case c : {Case{4, 0, 3, 4}, {120, 1, 2, 50}, {0, 0, 1, 1}, {1000, 0, 9, 50}}) {
        SCOPED_TRACE(c.qty);
        // Drops the format added by the previous pass, so that index 1 is the format of this case.
        gPhotoFormats.resize(1);
        gPhotoFormats.push_back(Format("35x45", c.qty, c.colour, c.shape));
        TrimAndRotate& w = Load();
        PutTrimmedPhoto(w);
        // Read before the choice, because the case with shape 9 expects this same button
        // afterwards.
        const int shapeBefore = CheckedShape(w);
        LoadedControls loaded(w.pctPaper);
        w.PhSizeCmb->setCurrentIndex(1);

        EXPECT_EQ(w.FormatIndex, 1);
        EXPECT_EQ(w.PhQtySlider->value(), c.quantity);
        EXPECT_EQ(gPhotoQty, c.quantity);
        EXPECT_EQ(w.PhQtyText->text(), QString::number(c.quantity));
        EXPECT_EQ(gColorMode, c.colour != 0);
        EXPECT_EQ(w.mnuImageColBWType[std::size_t(c.colour)]->isChecked(), true);
        EXPECT_EQ(CheckedShape(w), c.shape <= 5 ? c.shape : shapeBefore);
        // One layout at the new width, drawn once.
        int photos = 0;
        // Sheets, blocks and items count from 1 and entry 0 holds no photo, hence the start at 1
        // and the - 1 for each sheet. All sheets are summed because the copies may not fit on one.
        for (std::size_t s = 1; s < w.Layout.SingleSheets.size(); ++s)
            photos += int(w.Layout.SingleSheets[s].Blocks[1].Items.size()) - 1;
        EXPECT_EQ(photos, c.quantity);
        // 35 mm x 1440 / 25.4 = 1984.25 twips, stored as 1984.
        EXPECT_EQ(w.Layout.SingleSheets[1].Blocks[1].Items[1].Width, 1984);  // 35 mm
        // One added control per item of the sheet shown. A second drawing during the same choice
        // would make the count exceed the highest control index.
        EXPECT_EQ(loaded.count, w.PhLead.UBound());
        EXPECT_FALSE(w.FormatChanging);
        EXPECT_FALSE(w.WorkspaceBusy);
        EXPECT_TRUE(prompts->Log().empty());
    }
}

TEST_F(PrintWindowTest, StoredFormatIsTakenOverAtStartUp)
{
    gPhotoFormats.push_back(Format("35x45", 4, 0, 2));
    // Both the format and its stored index must be in place before Load, which reads them while
    // starting up.
    settings::SaveSetting(gAppName, QStringLiteral("PARAMS"), QStringLiteral("FormatInd"), QStringLiteral("1"));
    TrimAndRotate& w = Load();
    EXPECT_EQ(w.FormatIndex, 1);
    EXPECT_EQ(w.PhSizeCmb->currentIndex(), 1);
    EXPECT_EQ(w.PhQtySlider->value(), 4);
    EXPECT_EQ(gPhotoQty, 4);
    EXPECT_EQ(w.PhQtyText->text(), QStringLiteral("4"));
    EXPECT_FALSE(gColorMode);
    EXPECT_EQ(CheckedShape(w), 2);
    EXPECT_FALSE(w.FormatChanging);
    EXPECT_TRUE(prompts->Log().empty());
}

TEST_F(PrintWindowTest, ChoosingAFormatUndoesTheTrim)
{
    gPhotoFormats.push_back(Format("35x45", 2, 1, 0));
    TrimAndRotate& w = Load();
    QImage img(900, 1200, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    w.LeadSource->SetBitmap(imaging::Picture(img));
    w.Image_Transfer();
    // The double click carries out the trim, so the selection frame is gone until the format
    // choice below brings it back with the new proportions.
    w.LeadDispl_dblClick();
    ASSERT_FALSE(w.SelRectExist);

    w.PhSizeCmb->setCurrentIndex(1);
    EXPECT_TRUE(w.SelRectExist);
    EXPECT_NEAR(double(w.FrameWidth) / w.FrameHeight, 35.0 / 45.0, 0.002);
    EXPECT_EQ(w.Layout.SingleSheets[1].Blocks[1].Items.size(), 3u);  // two photos
    EXPECT_TRUE(prompts->Log().empty());
}

TEST_F(PrintWindowTest, ChoiceInTheListFramesAnewOnceWhenTheListIsLeft)
{
    gPhotoFormats.push_back(Format("35x45", 3, 1, 0));
    TrimAndRotate& w = Load();
    PutTrimmedPhoto(w);
    w.show();
    // Focus is given only inside the active window; without this the hasFocus check below would
    // fail.
    QApplication::setActiveWindow(&w);
    w.PhSizeCmb->setFocus();
    ASSERT_TRUE(w.PhSizeCmb->hasFocus());
    LoadedControls loaded(w.pctPaper);

    // Opening the list takes the focus into its popup: nothing is framed.
    w.PhSizeCmb->showPopup();
    QAbstractItemView* view = w.PhSizeCmb->view();
    ASSERT_TRUE(view->isVisible());
    QCoreApplication::processEvents();
    EXPECT_EQ(loaded.count, 0);

    const QPoint second = view->visualRect(view->model()->index(1, 0)).center();
    QTest::mouseMove(view->viewport(), second);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second);
    EXPECT_EQ(w.FormatIndex, 1);
    EXPECT_EQ(w.PhQtySlider->value(), 3);
    // The choice itself sets index and quantity at once, but the framing waits until the list
    // loses the focus.
    EXPECT_EQ(loaded.count, 0);  // the Tab comes after the choice

    // Delivers the queued Tab, which moves the focus away and so triggers the framing: three
    // copies, three controls.
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.PhSizeCmb->hasFocus());
    EXPECT_EQ(loaded.count, 3);
    EXPECT_NEAR(double(w.FrameWidth) / w.FrameHeight, 35.0 / 45.0, 0.002);
    // A second round of events would reveal another drawing still waiting in the queue; the count
    // has to stay at 3 instead of reaching 6.
    QCoreApplication::processEvents();
    EXPECT_EQ(loaded.count, 3);
    EXPECT_TRUE(prompts->Log().empty());
}
