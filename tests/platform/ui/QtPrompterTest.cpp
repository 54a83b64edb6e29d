// The Qt message box as the operator sees it: Russian button captions, and the answer
// that matches the button pressed; the file, folder and colour dialogs in Russian with the
// captions asked for; where a save dialog opens.

#include "ui/Prompter.h"
#include "ui/Translations.h"

#include "TestEnvironment.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

// Filled by the timer callback while the box is open, so it has to outlive the call that shows the
// box.
struct Seen {
    QStringList captions;
};

// Presses the button captioned `press` in the message box once it is up, noting all captions.
void PressWhenShown(Seen& seen, const QString& press)
{
    // The zero timer fires only when an event loop runs, and that is the loop the modal box starts
    // inside Message. The call therefore has to come before Message, which blocks until the box is
    // closed. The caption is captured by value because this function has returned by then.
    QTimer::singleShot(0, [&seen, press] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        QAbstractButton* target = nullptr;
        for (QAbstractButton* b : box->buttons()) {
            seen.captions << b->text();
            if (b->text() == press) target = b;
        }
        // Rejecting the box when no button matches ends its loop, so a wrong caption shows up as a
        // failed comparison and not as a test that hangs.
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
    // Each set of buttons appears with one button to press, and OKCancel twice, so that both its
    // answers are told apart. The captions are what the box must show in full; a missing or
    // additional button fails the comparison as well.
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
        // Both lists are sorted because the order of the buttons in the box is not what is tested,
        // only which captions there are.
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
        // Queued before SaveFile for the same reason as in PressWhenShown. The caption is read
        // while the dialog still exists, and the rejection makes SaveFile return without a file.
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
        r.labels.accept = caption;
        EXPECT_FALSE(prompter->SaveFile(r).has_value());
        // Without a caption of its own the dialog keeps its standard one.
        if (caption.isEmpty())
            EXPECT_FALSE(seen.isEmpty());
        else
            EXPECT_EQ(seen, caption);
    }
}

// ---- Russian dialogs ----

namespace {

// The texts a dialog shows the operator in its own captions: title, labels, buttons and
// group boxes (lists of files and typed-in fields are the operator's own data).
QStringList CaptionsOf(QWidget* dialog)
{
    QStringList texts{dialog->windowTitle()};
    // isVisibleTo asks whether the widget would show if the dialog did, so parts the dialog keeps
    // hidden are left out whatever the state of the dialog itself.
    for (QLabel* l : dialog->findChildren<QLabel*>())
        if (l->isVisibleTo(dialog) && !l->text().isEmpty()) texts << l->text();
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
        if (b->isVisibleTo(dialog) && !b->text().isEmpty()) texts << b->text();
    for (QGroupBox* g : dialog->findChildren<QGroupBox*>())
        if (g->isVisibleTo(dialog) && !g->title().isEmpty()) texts << g->title();
    // The file dialog's side bar names the computer in words of its own (the other places
    // are folder names).
    if (auto* side = dialog->findChild<QAbstractItemView*>(QStringLiteral("sidebar"))) {
        for (int row = 0; row < side->model()->rowCount(); ++row) {
            const QString text = side->model()->index(row, 0).data().toString();
            // Both spellings are collected: an untranslated "Computer" then gets caught by
            // EnglishAmong, while the Russian word passes it.
            if (text.contains(QStringLiteral("Computer")) || text.contains(QStringLiteral("Компьютер"))) texts << text;
        }
    }
    return texts;
}

// Captions holding a Latin word ("OK", which Russian dialogs say too, and "HTML", the name of
// a colour notation, aside).
QStringList EnglishAmong(const QStringList& texts)
{
    // Two Latin letters in a row are needed for a match, so single letters used as field names do
    // not count as English.
    static const QRegularExpression latinWord(QStringLiteral("[A-Za-z]{2,}"));
    static const QRegularExpression allowed(QStringLiteral("\\b(OK|HTML)\\b"));
    QStringList english;
    for (QString t : texts) {
        // The mnemonic mark goes first because it can split a word: "O&K" becomes "OK", which the
        // next line removes, while with the mark left in, the word boundaries would not match. The
        // loop works on copies, so the texts of the caller stay as they were.
        t.remove(QLatin1Char('&'));
        t.remove(allowed);
        if (latinWord.match(t).hasMatch()) english << t;
    }
    return english;
}

// Runs `look` on the modal dialog once it is up, then cancels it.
template <class Dialog>
void LookAtDialog(const std::function<void(Dialog*)>& look)
{
    // The callback is copied into the timer because this function returns before the dialog opens.
    // Whatever the callback itself captures by reference must live until the call that shows the
    // dialog has returned.
    QTimer::singleShot(0, [look] {
        // The cast yields null when the active modal window is of another kind, so the template
        // argument also checks which dialog came up; QDialog accepts any of them.
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        look(dialog);
        // Cancelling lets the blocked prompter call return, which is why the callers expect an
        // empty answer.
        dialog->reject();
    });
}

class RussianDialogs : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so a missing translation is
    // reported once here and not as a series of English captions.
    void SetUp() override { ASSERT_TRUE(ui::InstallQtTranslations()) << "Qt's Russian translation is missing"; }
    std::unique_ptr<ui::Prompter> prompter = ui::MakeQtPrompter();
};

}  // namespace

TEST_F(RussianDialogs, TheColourChooserSpeaksRussian)
{
    QStringList captions;
    LookAtDialog<QColorDialog>([&](QColorDialog* d) { captions = CaptionsOf(d); });
    // Blocks until the queued callback has collected the captions and cancelled the dialog.
    EXPECT_FALSE(prompter->Colour(255, nullptr).has_value());
    // An empty list would pass the check for English words without proving anything, so this first
    // makes sure that the callback ran.
    ASSERT_FALSE(captions.isEmpty());
    EXPECT_EQ(EnglishAmong(captions), QStringList{}) << captions.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(captions.contains(QStringLiteral("Отмена"))) << captions.join(QStringLiteral(" | ")).toStdString();
}

TEST_F(RussianDialogs, FileAndFolderDialogsShowTheCaptionsAskedForAndRussianOtherwise)
{
    // A case pairs the call that opens a dialog with the labels it was given. Empty labels mean
    // that nothing was asked for, and then only the language of the captions is checked.
    struct Case {
        const char* what;
        std::function<void()> show;
        ui::DialogLabels labels;
    };
    const QString folder = QString::fromStdString(vt::test::MakeTempDir("dialogs").string());
    ui::FileRequest open;
    open.title = QStringLiteral("Открыть");
    open.filters = {{QStringLiteral("JPEG"), QStringLiteral("*.jpg")}};
    open.initialFolder = folder;
    ui::FolderRequest chooseFolder;
    chooseFolder.title = QStringLiteral("Выбор папки для файла выгрузки");
    chooseFolder.initialFolder = folder;
    // The last label, for the cancel button, is left empty on purpose of the comparison below: it
    // is skipped there, and the button only has to be free of English.
    const ui::DialogLabels folderLabels{QStringLiteral("Папка:"), QStringLiteral("Выбрано:"), QStringLiteral("Тип файлов"),
                                        QStringLiteral("Выбрать"), {}};
    // These labels carry mnemonic marks, and labelText is expected to return them with the marks
    // in place.
    const ui::DialogLabels openLabels{QStringLiteral("&Папка"), QStringLiteral("&Имя файла"),
                                      QStringLiteral("&Тип файлов"), QStringLiteral("&Открыть"),
                                      QStringLiteral("Отме&на")};
    const Case cases[] = {
        {"open, Qt's own captions", [&] { EXPECT_FALSE(prompter->OpenFile(open)); }, {}},
        {"open, captions given",
         [&] {
             ui::FileRequest r = open;
             r.labels = openLabels;
             EXPECT_FALSE(prompter->OpenFile(r));
         },
         openLabels},
        {"folder, Qt's own captions", [&] { EXPECT_FALSE(prompter->Folder(chooseFolder)); }, {}},
        {"folder, captions given",
         [&] {
             ui::FolderRequest r = chooseFolder;
             r.labels = folderLabels;
             EXPECT_FALSE(prompter->Folder(r));
         },
         folderLabels},
    };
    for (const Case& c : cases) {
        // Declared anew for each case, so captions left over from the previous dialog cannot hide
        // one that never opened.
        QStringList captions;
        std::map<QFileDialog::DialogLabel, QString> shown;
        QStringList literalAmpersands;
        // Everything is copied out while the dialog is alive; after show returns only these copies
        // are looked at.
        LookAtDialog<QFileDialog>([&](QFileDialog* d) {
            captions = CaptionsOf(d);
            for (auto label : {QFileDialog::LookIn, QFileDialog::FileName, QFileDialog::FileType, QFileDialog::Accept,
                               QFileDialog::Reject})
                shown[label] = d->labelText(label);
            // A caption's mnemonic works only with a field to go to; without one the '&' shows.
            for (QLabel* l : d->findChildren<QLabel*>())
                if (l->isVisibleTo(d) && l->text().contains(QLatin1Char('&')) && l->buddy() == nullptr)
                    literalAmpersands << l->text();
        });
        // Runs the modal dialog to its end, so the three collections are filled from the next line
        // on.
        c.show();
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(captions.isEmpty());
        EXPECT_EQ(EnglishAmong(captions), QStringList{}) << captions.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(literalAmpersands, QStringList{});
        // Ties each dialog label to the text requested for it. An empty text stands for no request
        // and is passed over in the loop.
        const std::pair<QFileDialog::DialogLabel, QString> asked[] = {
            {QFileDialog::LookIn, c.labels.lookIn},     {QFileDialog::FileName, c.labels.fileName},
            {QFileDialog::FileType, c.labels.fileType}, {QFileDialog::Accept, c.labels.accept},
            {QFileDialog::Reject, c.labels.reject}};
        for (const auto& [label, text] : asked)
            if (!text.isEmpty()) EXPECT_EQ(shown[label], text) << int(label);
    }
}

TEST_F(RussianDialogs, TheInputBoxSpeaksRussian)
{
    QStringList captions;
    // The test does not depend on the class of the input box, so any modal dialog will do.
    LookAtDialog<QDialog>([&](QDialog* d) { captions = CaptionsOf(d); });
    EXPECT_FALSE(prompter->Input({QStringLiteral("Vantorel"), QStringLiteral("Введите название для нового профиля"), {}, nullptr}));
    EXPECT_TRUE(captions.contains(QStringLiteral("Отмена"))) << captions.join(QStringLiteral(" | ")).toStdString();
    // The window title was passed in by this test and is a Latin word, so it is taken out before
    // the search for English. Only entries equal to it as a whole are removed.
    captions.removeAll(QStringLiteral("Vantorel"));
    EXPECT_EQ(EnglishAmong(captions), QStringList{}) << captions.join(QStringLiteral(" | ")).toStdString();
}

// ---- Where a save dialog opens ----

TEST(QtPrompter, ASaveDialogWithoutAFolderOpensInThePicturesFolderElseHome)
{
    auto prompter = ui::MakeQtPrompter();
    const QString home = QDir::homePath();
    const QString elsewhere = QString::fromStdString(vt::test::MakeTempDir("costumes").string());
    // Opens a save or an open dialog and returns the folder it showed, read just before the dialog
    // is cancelled. An empty folder argument means that the request names none.
    auto openedIn = [&](bool save, const QString& folder) {
        QString seen;
        LookAtDialog<QFileDialog>([&](QFileDialog* d) { seen = d->directory().absolutePath(); });
        ui::FileRequest r;
        r.title = QStringLiteral("Сохранение листа 1 из 1");
        r.filters = {{QStringLiteral("BMP 24 bit"), QStringLiteral("*.bmp")}};
        r.initialFolder = folder;
        r.mustExist = false;
        if (save)
            EXPECT_FALSE(prompter->SaveFile(r));
        else
            EXPECT_FALSE(prompter->OpenFile(r));
        return seen;
    };
    // Another dialog has just shown another folder: a save dialog without a folder of its own
    // does not open there.
    EXPECT_EQ(openedIn(false, elsewhere), elsewhere);
    EXPECT_EQ(openedIn(true, {}), home) << "no pictures folder yet";
    // writableLocation gives the path whether or not the folder exists, so the folder has to be
    // created before a dialog can open in it.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    ASSERT_TRUE(QDir().mkpath(pictures));
    // Repeated so that the folder shown last is once more a different one from the folder expected
    // next.
    EXPECT_EQ(openedIn(false, elsewhere), elsewhere);
    EXPECT_EQ(openedIn(true, {}), QDir(pictures).absolutePath());
    // A folder of its own wins.
    EXPECT_EQ(openedIn(true, elsewhere), elsewhere);
    // If the folder stayed, a second run in the same home would no longer meet the case without a
    // pictures folder.
    QDir(pictures).removeRecursively();
}
