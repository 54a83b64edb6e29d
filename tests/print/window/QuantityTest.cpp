// The quantity box and its scroll bar: the scroll bar's value is the quantity, the box
// mirrors it, and every accepted change lays the current photo out again in single mode.

#include "PrintWindowFixture.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using vt::print::LastIndex;

namespace {

// Counts the photos over all sheets and blocks of the single layout, leaving signatures out, so
// the result can be compared directly with the quantity.
int PhotosLaidOut(TrimAndRotate& w)
{
    int n = 0;
    // Entry 0 of each array is skipped. Comparing with size() rather than a last index makes an
    // empty array count as no photos.
    for (std::size_t s = 1; s < w.Layout.SingleSheets.size(); ++s)
        for (std::size_t b = 1; b < w.Layout.SingleSheets[s].Blocks.size(); ++b)
            for (std::size_t i = 1; i < w.Layout.SingleSheets[s].Blocks[b].Items.size(); ++i)
                if (!w.Layout.SingleSheets[s].Blocks[b].Items[i].IsSignature) ++n;
    return n;
}

}  // namespace

TEST_F(PrintWindowTest, ScrollBarSetsTheQuantityTheBoxAndTheLayout)
{
    TrimAndRotate& w = Load();
    PutTrimmedPhoto(w);
    // The values fall, reach both limits of 1 and 50 and come back, so the layout has to shrink as
    // well as grow.
    for (int qty : {4, 1, 50, 9}) {
        SCOPED_TRACE(qty);
        w.PhQtySlider->setValue(qty);
        EXPECT_EQ(gPhotoQty, qty);
        EXPECT_EQ(w.PhQtyText->text(), QString::number(qty));
        EXPECT_EQ(PhotosLaidOut(w), qty);
    }
    // The upper arrow raises the quantity.
    w.PhQtySlider->triggerAction(QAbstractSlider::SliderSingleStepSub);
    // The step named Sub takes 9 up to 10: the bar works upside down, with larger quantities
    // towards its upper end.
    EXPECT_EQ(gPhotoQty, 10);
    EXPECT_EQ(PhotosLaidOut(w), 10);
    EXPECT_TRUE(prompts->Log().empty());
}

TEST_F(PrintWindowTest, TypedQuantityCountsWhenTheBoxIsLeft)
{
    TrimAndRotate& w = Load();
    PutTrimmedPhoto(w);
    w.PhQtySlider->setValue(5);
    ASSERT_EQ(PhotosLaidOut(w), 5);

    // The selection lets the 7 replace the old text; joined to the 5 it would give 57 or 75, both
    // out of range and refused.
    w.PhQtyText->selectAll();
    QTest::keyClicks(w.PhQtyText, QStringLiteral("7"));
    // Typing alone changes nothing yet.
    EXPECT_EQ(w.PhQtySlider->value(), 5);
    EXPECT_EQ(PhotosLaidOut(w), 5);

    // Return commits the text in the same way as leaving the box does: the scroll bar takes the
    // value and the layout follows.
    QTest::keyClick(w.PhQtyText, Qt::Key_Return);
    EXPECT_EQ(w.PhQtySlider->value(), 7);
    EXPECT_EQ(gPhotoQty, 7);
    EXPECT_EQ(PhotosLaidOut(w), 7);
}

TEST_F(PrintWindowTest, QuantityOutsideOneToFiftyIsRefusedAtOnce)
{
    // 0 and 51 lie just outside the range; 51 passes through a valid 5, so the refusal comes with
    // the second digit. The others are text without a number, a number in exponent form, and an
    // emptied box.
    for (const char* typed : {"0", "51", "-", "1e3", ""}) {
        SCOPED_TRACE(typed);
        TrimAndRotate& w = Load();
        PutTrimmedPhoto(w);
        w.PhQtySlider->setValue(3);
        // The prompt log runs on through the loop, so each round is measured against the count it
        // started with.
        const auto shownBefore = prompts->MessageTexts().size();
        prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Допускается ввод значений от 1 до 50"));
        w.PhQtyText->selectAll();
        // Typing an empty string would send no key at all, so the empty case deletes the selected
        // text instead.
        if (*typed)
            QTest::keyClicks(w.PhQtyText, QString::fromLatin1(typed));
        else
            QTest::keyClick(w.PhQtyText, Qt::Key_Backspace);
        EXPECT_EQ(w.PhQtyText->text(), QStringLiteral("3"));
        EXPECT_EQ(w.PhQtySlider->value(), 3);
        EXPECT_EQ(PhotosLaidOut(w), 3);
        EXPECT_EQ(prompts->MessageTexts().size(), shownBefore + 1);
        EXPECT_EQ(prompts->Pending(), 0u);
    }
}

TEST_F(PrintWindowTest, RefusedQuantityLeavesThePreviousOneWhileAndAfterTheMessageShows)
{
    // The real message box: it takes the focus from the quantity box as it opens.
    auto scripted = ui::InstallPrompter(ui::MakeQtPrompter());
    // Puts the scripted prompter back however the test ends, even after a failed assertion. It
    // holds a reference, so `scripted` must be declared first in order to outlive it.
    struct Restore {
        std::unique_ptr<ui::Prompter>& p;
        ~Restore() { ui::InstallPrompter(std::move(p)); }
    } restore{scripted};

    TrimAndRotate& w = Load();
    PutTrimmedPhoto(w);
    // Focus is given only within an active window, so the window has to be shown and activated
    // before the focus checks mean anything.
    w.show();
    QApplication::setActiveWindow(&w);
    w.PhQtySlider->setValue(3);
    for (const char* typed : {"0", "51", "x", ""}) {
        SCOPED_TRACE(typed);
        w.PhQtyText->setFocus();
        w.PhQtyText->selectAll();
        // What the workspace shows while the message is up, then OK.
        struct Shown {
            QString text;
            // The defaults are chosen to fail: if the timer never finds the message box, the focus
            // flag stays true and the numbers stay 0 instead of 3.
            bool boxHadFocus = true;
            int slider = 0, quantity = 0, laidOut = 0;
        } shown;
        QTimer answer;
        answer.setSingleShot(true);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            // As the window system does once the message is up (offscreen may not have yet).
            QApplication::setActiveWindow(box);
            // The state is recorded before OK is clicked, while the message is still open.
            shown = {box->text(), w.PhQtyText->hasFocus(), w.PhQtySlider->value(), gPhotoQty, PhotosLaidOut(w)};
            box->button(QMessageBox::Ok)->click();
        });
        // The timer is started before the keys are sent, because the modal box blocks inside the
        // key event; the timeout then fires in the box's own event loop and closes it.
        answer.start(0);
        if (*typed)
            QTest::keyClicks(w.PhQtyText, QString::fromLatin1(typed));
        else
            QTest::keyClick(w.PhQtyText, Qt::Key_Backspace);

        EXPECT_TRUE(shown.text.endsWith(QStringLiteral("Допускается ввод значений от 1 до 50"))) << shown.text.toStdString();
        EXPECT_FALSE(shown.boxHadFocus);  // the box did lose the focus to the message
        EXPECT_EQ(shown.slider, 3);
        EXPECT_EQ(shown.quantity, 3);
        EXPECT_EQ(shown.laidOut, 3);
        EXPECT_EQ(w.PhQtyText->text(), QStringLiteral("3"));
        EXPECT_EQ(w.PhQtySlider->value(), 3);
        EXPECT_EQ(gPhotoQty, 3);
        EXPECT_EQ(PhotosLaidOut(w), 3);
        // Leaving the box now keeps the quantity.
        QTest::keyClick(w.PhQtyText, Qt::Key_Return);
        EXPECT_EQ(w.PhQtySlider->value(), 3);
        EXPECT_EQ(PhotosLaidOut(w), 3);
    }
}

TEST_F(PrintWindowTest, LeadingNumberOfATypedQuantityCountsWhenTheBoxIsLeft)
{
    TrimAndRotate& w = Load();
    PutTrimmedPhoto(w);
    w.PhQtySlider->setValue(5);
    w.PhQtyText->selectAll();
    QTest::keyClicks(w.PhQtyText, QStringLiteral("7abc"));
    EXPECT_EQ(w.PhQtySlider->value(), 5);
    QTest::keyClick(w.PhQtyText, Qt::Key_Return);
    // The leading 7 is taken and the letters are dropped, without a message; text with no leading
    // number, such as x, is refused while it is being typed.
    EXPECT_EQ(w.PhQtySlider->value(), 7);
    EXPECT_EQ(PhotosLaidOut(w), 7);
    EXPECT_TRUE(prompts->Log().empty());
}

TEST_F(PrintWindowTest, ChangingTheQuantityReturnsThePreviewToSingleMode)
{
    TrimAndRotate& w = Load();
    PutTrimmedPhoto(w);
    w.chkMultiPrint->setChecked(true);
    ASSERT_TRUE(w.BatchMode);
    // Changing the quantity concerns the current photo, so both the check box and the mode behind
    // it must leave batch printing.
    w.PhQtySlider->setValue(2);
    EXPECT_FALSE(w.chkMultiPrint->isChecked());
    EXPECT_FALSE(w.BatchMode);
    EXPECT_EQ(PhotosLaidOut(w), 2);
    EXPECT_EQ(w.lblPageNo->text(), QStringLiteral("Лист 1 из 1"));
}

TEST_F(PrintWindowTest, ClosingWithTheQuantityBoxFocusedLaysNothingOut)
{
    TrimAndRotate& w = Load();
    PutTrimmedPhoto(w);
    w.show();
    QApplication::setActiveWindow(&w);
    w.PhQtyText->setFocus();
    w.PhQtyText->selectAll();
    QTest::keyClicks(w.PhQtyText, QStringLiteral("7"));
    // The reference `w` is dangling from here on, so only the global can be checked; it must still
    // hold the fixture's 6 and not the uncommitted 7.
    window.reset();  // the focus leaves the box while the window is going away
    EXPECT_EQ(gPhotoQty, 6);
}

TEST_F(PrintWindowTest, AnotherFormatLaysThePhotosOutAtItsWidth)
{
    PhotoFormatRecord big = gPhotoFormats.front();
    big.Name = QStringLiteral("4x6");
    big.Width = 40;
    big.Height = 60;
    big.Aspect = 40.f / 60.f;
    // The second format is added before Load, so that index 1 can be chosen in the list.
    gPhotoFormats.push_back(big);
    TrimAndRotate& w = Load();
    PutTrimmedPhoto(w);
    // Reads the plan afresh on each call, since choosing a format lays everything out again.
    const auto firstWidth = [&] { return w.Layout.SingleSheets[1].Blocks[1].Items[1].Width; };
    // 30 * 1440 / 25.4 = 1700.8, rounded to 1701; 40 mm gives 2267.7, rounded to 2268.
    EXPECT_EQ(firstWidth(), 1701);  // 30 mm
    w.PhSizeCmb->setCurrentIndex(1);
    EXPECT_EQ(w.FormatIndex, 1);
    EXPECT_EQ(firstWidth(), 2268);  // 40 mm
    EXPECT_EQ(PhotosLaidOut(w), 6);
    EXPECT_FALSE(w.WorkspaceBusy);
}
