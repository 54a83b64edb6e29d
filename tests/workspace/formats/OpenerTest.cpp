// Options > "Форматы фотографий": the editor over the workspace, and the format list
// refilled and re-chosen after OK.

#include "FormatsFixture.h"

#include <functional>

namespace {

// Runs the editor modally from the workspace menu, so each test body splits in two: what the
// operator does inside the lambda given to Edit, and what the workspace shows once Edit has
// returned.
class OpenerTest : public FormatsTest {
protected:
    // Opens the editor through the menu; `act` works the shown window.
    void Edit(TrimAndRotate& w, const std::function<void(frmPhotoFormats&)>& act)
    {
        // An ASSERT inside the lambda only leaves the lambda. This flag is what makes the test
        // fail afterwards if no editor came up and `act` never ran.
        bool shown = false;
        // The driver has to be in place before the click, because the editor is worked and closed
        // while the click handler is still running.
        ui::ModalDriverScope driver([&](QWidget* window) {
            auto* e = qobject_cast<frmPhotoFormats*>(window);
            ASSERT_NE(e, nullptr);
            shown = true;
            EXPECT_TRUE(e->isModal());
            QApplication::setActiveWindow(e);
            act(*e);
        });
        w.mnuOptionsPhotoSizes_Click();
        EXPECT_TRUE(shown);
        EXPECT_FALSE(w.WorkspaceBusy);
    }

    static QStringList Items(const QComboBox* list)
    {
        QStringList items;
        for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
        return items;
    }

    // Loads a 600 x 400 photo into the workspace.
    void LoadPhoto(TrimAndRotate& w)
    {
        QImage img(600, 400, QImage::Format_RGB32);
        img.fill(qRgb(120, 120, 120));
        const QString path = programDir + QStringLiteral("/photo.png");
        ASSERT_TRUE(img.save(path));
        std::int16_t turns = 0;
        w.GetPhoto(1, turns, true, path);
        ASSERT_TRUE(w.NotFramed);
    }
};

TEST_F(OpenerTest, AnAddedFormatIsSelectedAndFramesThePhoto)
{
    WriteNumbered(3);
    TrimAndRotate& w = Load();
    LoadPhoto(w);
    // Starts from a trimmed photo under another format, so the later NotFramed check proves that
    // the trim was undone.
    w.PhSizeCmb->setCurrentIndex(1);
    w.btnCut_Click();
    ASSERT_FALSE(w.NotFramed);

    Edit(w, [](frmPhotoFormats& e) {
        // Row 0 is the entry row, and its button adds a format; on rows from 1 up the same button
        // erases. The leading blanks must be gone from the list.
        e.txtName(0)->setText(QStringLiteral("  35x45"));
        e.txtWidth(0)->setText(QStringLiteral("35"));
        e.txtHeight(0)->setText(QStringLiteral("45"));
        e.btnLoadErase_Click(0);
        e.btnOK_Click();
    });
    EXPECT_EQ(Items(w.PhSizeCmb), (QStringList{"F1", "F2", "F3", "35x45"}));
    EXPECT_EQ(w.PhSizeCmb->currentIndex(), 3);
    EXPECT_EQ(w.FormatIndex, 3);
    // The trim is undone and the frame takes the new format's proportions.
    EXPECT_TRUE(w.NotFramed);
    // 35/45 is 0.778 and the old 30/40 is 0.75. The gap of 0.028 exceeds the tolerance, so a frame
    // left at the old proportion fails.
    EXPECT_NEAR(double(w.FrameWidth) / w.FrameHeight, 35.0 / 45.0, 0.02);
}

TEST_F(OpenerTest, AfterADeletionTheFirstFormatIsSelected)
{
    WriteNumbered(3);
    TrimAndRotate& w = Load();
    w.PhSizeCmb->setCurrentIndex(2);
    // The answer is queued before the editor opens, since erasing asks for confirmation by name.
    // Editor rows count from 1 and list places from 0, so row 3 is the format chosen at place 2.
    prompts->ExpectMessage(ui::MsgResult::Yes, QStringLiteral("\"F3\""));
    Edit(w, [](frmPhotoFormats& e) {
        e.btnLoadErase_Click(3);
        e.btnOK_Click();
    });
    EXPECT_EQ(Items(w.PhSizeCmb), (QStringList{"F1", "F2"}));
    EXPECT_EQ(w.PhSizeCmb->currentIndex(), 0);
    EXPECT_EQ(w.FormatIndex, 0);
}

TEST_F(OpenerTest, WithAsManyFormatsTheSamePlaceStaysChosen)
{
    WriteNumbered(3);
    TrimAndRotate& w = Load();
    // The last place is chosen because falling back to the first format, as after a deletion,
    // would then show.
    w.PhSizeCmb->setCurrentIndex(2);
    Edit(w, [](frmPhotoFormats& e) {
        e.txtName(1)->setText(QStringLiteral("Первый"));
        e.btnOK_Click();
    });
    EXPECT_EQ(Items(w.PhSizeCmb), (QStringList{"Первый", "F2", "F3"}));
    EXPECT_EQ(w.PhSizeCmb->currentIndex(), 2);
}

TEST_F(OpenerTest, CancelLeavesTheListAsItWas)
{
    WriteNumbered(3);
    TrimAndRotate& w = Load();
    w.PhSizeCmb->setCurrentIndex(1);
    prompts->ExpectMessage(ui::MsgResult::Yes, QStringLiteral("\"F1\""));
    Edit(w, [](frmPhotoFormats& e) {
        // The erasure is confirmed but stays within the editor: without OK, neither the list nor
        // gPhotoFormats loses F1.
        e.btnLoadErase_Click(1);
        e.btnCancel_Click();
    });
    EXPECT_EQ(Items(w.PhSizeCmb), (QStringList{"F1", "F2", "F3"}));
    EXPECT_EQ(w.PhSizeCmb->currentIndex(), 1);
    EXPECT_EQ(gPhotoFormats.size(), 3u);
}

}  // namespace
