// The Qt message box as the operator sees it: Russian button captions, and the answer
// that matches the button pressed; the save dialog's accept caption.

#include "ui/Prompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct Seen {
    QStringList captions;
};

// Presses the button captioned `press` in the message box once it is up, noting all captions.
void PressWhenShown(Seen& seen, const QString& press)
{
    QTimer::singleShot(0, [&seen, press] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        QAbstractButton* target = nullptr;
        for (QAbstractButton* b : box->buttons()) {
            seen.captions << b->text();
            if (b->text() == press) target = b;
        }
        if (target != nullptr)
            target->click();
        else
            box->reject();
    });
}

}  // namespace

TEST(QtPrompter, ButtonsCarryRussianCaptionsAndAnswerByButton)
{
    struct Case {
        ui::MsgButtons buttons;
        QStringList captions;
        QString press;
        ui::MsgResult answer;
    };
    const Case cases[] = {
        {ui::MsgButtons::OKCancel, {"OK", "Отмена"}, "Отмена", ui::MsgResult::Cancel},
        {ui::MsgButtons::OKCancel, {"OK", "Отмена"}, "OK", ui::MsgResult::OK},
        {ui::MsgButtons::YesNo, {"Да", "Нет"}, "Нет", ui::MsgResult::No},
        {ui::MsgButtons::YesNoCancel, {"Да", "Нет", "Отмена"}, "Да", ui::MsgResult::Yes},
        {ui::MsgButtons::AbortRetryIgnore, {"Прервать", "Повторить", "Пропустить"}, "Пропустить",
         ui::MsgResult::Ignore},
        {ui::MsgButtons::RetryCancel, {"Повторить", "Отмена"}, "Повторить", ui::MsgResult::Retry},
    };
    auto prompter = ui::MakeQtPrompter();
    for (const Case& c : cases) {
        Seen seen;
        PressWhenShown(seen, c.press);
        ui::MessageRequest r;
        r.title = QStringLiteral("Vantorel");
        r.text = QStringLiteral("Завершить работу?");
        r.buttons = c.buttons;
        const ui::MsgResult got = prompter->Message(r);
        QStringList sorted = seen.captions, expected = c.captions;
        sorted.sort();
        expected.sort();
        EXPECT_EQ(sorted, expected) << c.press.toStdString();
        EXPECT_EQ(got, c.answer) << c.press.toStdString();
    }
}

TEST(QtPrompter, SaveDialogShowsTheGivenAcceptCaption)
{
    auto prompter = ui::MakeQtPrompter();
    for (const QString& caption : {QStringLiteral("Сохранить"), QString()}) {
        QString seen;
        QTimer::singleShot(0, [&seen] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            seen = dialog->labelText(QFileDialog::Accept);
            dialog->reject();
        });
        ui::FileRequest r;
        r.title = QStringLiteral("Сохранить как ...");
        r.filters = {{QStringLiteral("BMP 24 bit"), QStringLiteral("*.bmp")}};
        r.mustExist = false;
        r.acceptLabel = caption;
        EXPECT_FALSE(prompter->SaveFile(r).has_value());
        // Without a caption of its own the dialog keeps its standard one.
        if (caption.isEmpty())
            EXPECT_FALSE(seen.isEmpty());
        else
            EXPECT_EQ(seen, caption);
    }
}
