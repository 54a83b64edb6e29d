// A box's validate handler runs before the focus leaves it by Tab, by a click elsewhere or
// by the window's own move; a refusal keeps the focus and swallows the click.

#include "ui/Validate.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A window with a checked box, a second box, a label and a button, in that tab order.
struct Form {
    Form()
    {
        window = std::make_unique<QDialog>();
        auto* layout = new QVBoxLayout(window.get());
        checked = new QLineEdit(window.get());
        other = new QLineEdit(window.get());
        label = new QLabel(QStringLiteral("label"), window.get());
        button = new QPushButton(QStringLiteral("OK"), window.get());
        button->setAutoDefault(false);
        for (QWidget* w : {static_cast<QWidget*>(checked), static_cast<QWidget*>(other),
                           static_cast<QWidget*>(label), static_cast<QWidget*>(button)})
            layout->addWidget(w);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        ui::SetValidateHandler(checked, [this] {
            ++runs;
            return accept;
        });
        window->show();
        QApplication::setActiveWindow(window.get());
        checked->setFocus();
    }

    std::unique_ptr<QDialog> window;
    QLineEdit* checked;
    QLineEdit* other;
    QLabel* label;
    QPushButton* button;
    bool accept = true;
    int runs = 0;
    int clicks = 0;
};

}  // namespace

TEST(Validate, EveryWayOutOfTheBoxAsksTheHandlerFirst)
{
    struct Case {
        const char* name;
        std::function<void(Form&)> leave;
        std::function<QWidget*(Form&)> focusAfter;  // where the focus goes when accepted
        int clicksWhenAccepted;
    };
    const Case cases[] = {
        {"Tab", [](Form& f) { QTest::keyClick(f.checked, Qt::Key_Tab); }, [](Form& f) -> QWidget* { return f.other; }, 0},
        {"Shift+Tab", [](Form& f) { QTest::keyClick(f.checked, Qt::Key_Backtab, Qt::ShiftModifier); },
         [](Form& f) -> QWidget* { return f.button; }, 0},
        {"click on a box", [](Form& f) { QTest::mouseClick(f.other, Qt::LeftButton); },
         [](Form& f) -> QWidget* { return f.other; }, 0},
        {"click on the button", [](Form& f) { QTest::mouseClick(f.button, Qt::LeftButton); },
         [](Form& f) -> QWidget* { return f.button; }, 1},
        {"move on", [](Form& f) { ui::MoveFocusOn(f.checked); }, [](Form& f) -> QWidget* { return f.other; }, 0},
        {"move back", [](Form& f) { ui::MoveFocusOn(f.checked, false); },
         [](Form& f) -> QWidget* { return f.button; }, 0},
    };
    for (const Case& c : cases) {
        for (const bool accept : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (accept ? " accepted" : " refused"));
            Form f;
            ASSERT_EQ(QApplication::focusWidget(), f.checked);
            f.accept = accept;
            c.leave(f);
            EXPECT_EQ(f.runs, 1);
            EXPECT_EQ(QApplication::focusWidget(), accept ? c.focusAfter(f) : f.checked);
            EXPECT_EQ(f.clicks, accept ? c.clicksWhenAccepted : 0);
            // The next click on the button is a whole click again.
            f.accept = true;
            QTest::mouseClick(f.button, Qt::LeftButton);
            EXPECT_EQ(f.clicks, (accept ? c.clicksWhenAccepted : 0) + 1);
        }
    }
}

TEST(Validate, FocusThatDoesNotLeaveTheBoxAsksNothing)
{
    Form f;
    f.accept = false;
    // A click on a label takes no focus; a click inside the box and typing stay in it.
    QTest::mouseClick(f.label, Qt::LeftButton);
    QTest::mouseClick(f.checked, Qt::LeftButton);
    QTest::keyClicks(f.checked, QStringLiteral("abc"));
    // Ctrl+Tab is no move of the focus.
    QTest::keyClick(f.checked, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(f.runs, 0);
    EXPECT_EQ(QApplication::focusWidget(), f.checked);
    // From another box, nothing of this box's handler runs either.
    f.other->setFocus();
    QTest::keyClick(f.other, Qt::Key_Tab);
    QTest::mouseClick(f.button, Qt::LeftButton);
    EXPECT_EQ(f.runs, 0);
    EXPECT_EQ(f.clicks, 1);
}

TEST(Validate, ValidateFocusRunsTheFocusedBoxesHandler)
{
    Form f;
    f.accept = false;
    EXPECT_FALSE(ui::ValidateFocus());
    f.accept = true;
    EXPECT_TRUE(ui::ValidateFocus());
    EXPECT_EQ(f.runs, 2);
    f.other->setFocus();
    EXPECT_TRUE(ui::ValidateFocus());
    EXPECT_EQ(f.runs, 2);
}

TEST(Validate, AHandlerThatMovesTheFocusItselfIsNotAskedAgain)
{
    // A handler that shows a message moves the focus away and back while it runs.
    Form f;
    QLineEdit* elsewhere = f.other;
    ui::SetValidateHandler(f.checked, [&] {
        ++f.runs;
        elsewhere->setFocus();
        QTest::keyClick(elsewhere, Qt::Key_Tab);
        f.checked->setFocus();
        return false;
    });
    QTest::keyClick(f.checked, Qt::Key_Tab);
    EXPECT_EQ(f.runs, 1);
    EXPECT_EQ(QApplication::focusWidget(), f.checked);
}

TEST(Validate, ABoxWithAnInnerEditorAndTheHandlersLifetime)
{
    Form f;
    auto* combo = new QComboBox(f.window.get());
    combo->setEditable(true);
    f.window->layout()->addWidget(combo);
    combo->show();
    int comboRuns = 0;
    ui::SetValidateHandler(combo, [&] {
        ++comboRuns;
        return false;
    });
    combo->setFocus();
    QTest::mouseClick(f.button, Qt::LeftButton);
    EXPECT_EQ(comboRuns, 1);
    EXPECT_EQ(f.clicks, 0);
    EXPECT_TRUE(combo->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == combo);

    // A removed handler and a destroyed box ask nothing.
    ui::SetValidateHandler(combo, {});
    EXPECT_FALSE(ui::HasValidateHandler(combo));
    QTest::mouseClick(f.button, Qt::LeftButton);
    EXPECT_EQ(f.clicks, 1);
    EXPECT_TRUE(ui::HasValidateHandler(f.checked));
    const QWidget* gone = f.checked;
    delete f.checked;
    EXPECT_FALSE(ui::HasValidateHandler(gone));
    EXPECT_EQ(f.runs, 0);
}
