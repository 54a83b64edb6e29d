/*
 * Asks for the stored password before it lets the user delete the print counter or choose a new
 * password. Form_Load reads the setting and SetUnlocked turns one half of the window on and the
 * other off: an empty setting opens the window unlocked, otherwise btnOK_Click must first accept
 * the typed text. The constructor only builds and connects the controls, so Form_Load has to be
 * called before the window is used. A successful reset or password change closes the window; a
 * refused one leaves it open for another try.
 */
#include "print/frmCounterReset.h"

#include "print/CounterPassword.h"
#include "print/PrintCounter.h"

#include "settings/Settings.h"
#include "ui/Prompter.h"
#include "ui/Windows.h"
#include "workspace/AppGlobals.h"
#include "workspace/IntErrors.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("PARAMS");
// Form_Load, btnOK_Click and btnSaveNewPassword_Click must use the same section and key: a value
// saved under another key would be read back as empty, which means no password.
const QString kPasswordKey = QStringLiteral("CNTPASS");

// Hands back the widget it was given, with its own type, so a control can be created, named and
// assigned in one expression.
template <class T>
T* Named(T* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QLineEdit* PasswordBox(QWidget* parent, const char* name)
{
    auto* box = Named(new QLineEdit(parent), name);
    // The same limit holds for the entry box and both new-password boxes, so a password set here
    // fits when it is asked for later.
    box->setMaxLength(10);
    box->setEchoMode(QLineEdit::Password);
    box->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));  // "*"
    return box;
}

// Leading and trailing blanks off; other characters are part of the password.
QString TrimBlanks(const QString& text)
{
    // The kept text is [first, last). For "  ab c " the loops stop at first = 2 and last = 6, and
    // mid(2, 4) gives "ab c". A text of blanks alone ends with first equal to last and gives an
    // empty string. Tabs stay, unlike with QString::trimmed.
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == QLatin1Char(' ')) ++first;
    while (last > first && text.at(last - 1) == QLatin1Char(' ')) --last;
    return text.mid(first, last - first);
}

}  // namespace

frmCounterReset::frmCounterReset(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCounterReset"));
    setWindowTitle(QStringLiteral("Сброс счетчика печати"));

    frEnterPassword = Named(new QGroupBox(QStringLiteral("Ввод пароля"), this), "frEnterPassword");
    lblEnterPassword = Named(new QLabel(QStringLiteral("Введите пароль"), frEnterPassword), "lblEnterPassword");
    txtPassword = PasswordBox(frEnterPassword, "txtPassword");
    btnOK = Named(new QPushButton(QStringLiteral("OK"), frEnterPassword), "btnOK");
    auto* enter = new QHBoxLayout(frEnterPassword);
    enter->addWidget(lblEnterPassword);
    enter->addWidget(txtPassword);
    enter->addWidget(btnOK);

    frNewPassword = Named(new QGroupBox(QStringLiteral("Изменение пароля"), this), "frNewPassword");
    lblNewPassword = Named(new QLabel(QStringLiteral("Новый пароль"), frNewPassword), "lblNewPassword");
    txtNewPassword = PasswordBox(frNewPassword, "txtNewPassword");
    lblConfirmNewPassword = Named(new QLabel(QStringLiteral("Подтвердите"), frNewPassword), "lblConfirmNewPassword");
    txtConfirmNewPassword = PasswordBox(frNewPassword, "txtConfirmNewPassword");
    btnSaveNewPassword = Named(new QPushButton(QStringLiteral("Изменить"), frNewPassword), "btnSaveNewPassword");
    auto* change = new QGridLayout(frNewPassword);
    change->addWidget(lblNewPassword, 0, 0);
    change->addWidget(txtNewPassword, 0, 1);
    change->addWidget(lblConfirmNewPassword, 1, 0);
    change->addWidget(txtConfirmNewPassword, 1, 1);
    change->addWidget(btnSaveNewPassword, 1, 2);

    btnClearCounter = Named(new QPushButton(QStringLiteral("Обнулить счетчик"), this), "btnClearCounter");
    btnCancel = Named(new QPushButton(QStringLiteral("Отмена"), this), "btnCancel");
    // Created without a parent; addLayout below hands it to the dialog's main layout, which then
    // owns it.
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnClearCounter);
    buttons->addStretch(1);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frEnterPassword);
    layout->addWidget(frNewPassword);
    layout->addLayout(buttons);
    // A fixed dialog: as large as its contents and its title, neither resized nor maximised.
    ui::FixToLayout(this);

    // No handler lets a failure out of the window: it is shown and the window stays open.
    auto guarded = [this](void (frmCounterReset::*handler)()) {
        return [this, handler] { ShowErrors([&] { (this->*handler)(); }); };
    };
    connect(btnOK, &QPushButton::clicked, this, guarded(&frmCounterReset::btnOK_Click));
    connect(btnClearCounter, &QPushButton::clicked, this, guarded(&frmCounterReset::btnClearCounter_Click));
    connect(btnSaveNewPassword, &QPushButton::clicked, this, guarded(&frmCounterReset::btnSaveNewPassword_Click));
    connect(btnCancel, &QPushButton::clicked, this, guarded(&frmCounterReset::btnCancel_Click));
    // editingFinished comes on Enter as well as on leaving the box. txtPassword has no such
    // handler, so its text reaches the check as typed.
    connect(txtNewPassword, &QLineEdit::editingFinished, this, guarded(&frmCounterReset::txtNewPassword_Validate));
    connect(txtConfirmNewPassword, &QLineEdit::editingFinished, this,
            guarded(&frmCounterReset::txtConfirmNewPassword_Validate));
}

// Empties the three boxes and works out the lock afresh from the setting, whatever state the
// window was in before.
void frmCounterReset::Form_Load()
{
    txtPassword->clear();
    txtNewPassword->clear();
    txtConfirmNewPassword->clear();
    const QString stored = settings::GetSetting(gAppName, kSection, kPasswordKey, QString());
    SetUnlocked(stored.isEmpty());
}

void frmCounterReset::SetUnlocked(bool unlocked)
{
    unlocked_ = unlocked;
    // Qt keeps a child disabled if it was disabled by its own call, even after its frame is
    // enabled again. Each control is therefore switched along with its frame. btnCancel is in
    // neither list and stays usable in both states.
    for (QWidget* w : {static_cast<QWidget*>(btnOK), static_cast<QWidget*>(txtPassword),
                       static_cast<QWidget*>(lblEnterPassword), static_cast<QWidget*>(frEnterPassword)})
        w->setEnabled(!unlocked);
    for (QWidget* w : {static_cast<QWidget*>(btnSaveNewPassword), static_cast<QWidget*>(frNewPassword),
                       static_cast<QWidget*>(lblConfirmNewPassword), static_cast<QWidget*>(lblNewPassword),
                       static_cast<QWidget*>(txtNewPassword), static_cast<QWidget*>(txtConfirmNewPassword),
                       static_cast<QWidget*>(btnClearCounter)})
        w->setEnabled(unlocked);
    // An empty style sheet brings back the normal look when the window is locked.
    btnClearCounter->setStyleSheet(unlocked ? QStringLiteral("background-color: rgb(0, 255, 0);") : QString());
}

void frmCounterReset::btnOK_Click()
{
    // Read again at each click, so the check uses the setting as it is now and not as it was in
    // Form_Load.
    const QString stored = settings::GetSetting(gAppName, kSection, kPasswordKey, QString());
    const vt::print::CounterPasswordCheck check = vt::print::CheckCounterPassword(txtPassword->text(), stored);
    if (!check.match) {
        ui::MsgBox(QStringLiteral("Пароль введен неверно, попробуйте еще раз!"));
        txtPassword->clear();
        txtPassword->setFocus();
        return;
    }
    // A password kept in clear text by an earlier installation is replaced by its hash.
    if (check.replacement) settings::SaveSetting(gAppName, kSection, kPasswordKey, *check.replacement);
    // Comes after the save: if storing the replacement fails with an exception, the window stays
    // locked.
    SetUnlocked(true);
}

// Anything but OK leaves the counter alone. When ClearCounter returns false the user is told and
// the window stays open, so the reset can be tried again.
void frmCounterReset::btnClearCounter_Click()
{
    if (ui::MsgBox(QStringLiteral("Вы действительно хотите обнулить счетчик печати"), ui::MsgButtons::OKCancel,
                   ui::MsgIcon::Question) != ui::MsgResult::OK)
        return;
    if (!vt::print::ClearCounter(std::filesystem::path(gAppPath.toStdString()))) {
        ui::MsgBox(QStringLiteral("Не удалось обнулить счетчик печати: файл счетчика не удален."), ui::MsgButtons::OK,
                   ui::MsgIcon::Critical);
        return;
    }
    close();
}

void frmCounterReset::btnSaveNewPassword_Click()
{
    // The click takes the focus from the boxes; their blanks go first.
    txtNewPassword_Validate();
    // After this a password of blanks alone is empty and is refused below. Since an empty setting
    // means no password, this window can replace a password but not remove it.
    txtConfirmNewPassword_Validate();
    if (txtNewPassword->text().isEmpty()) {
        IntErrorMsg(errnum::EmptyInput);
        return;
    }
    // An exact comparison, upper and lower case included; after a mismatch both boxes keep their
    // texts.
    if (txtNewPassword->text() != txtConfirmNewPassword->text()) {
        ui::MsgBox(QStringLiteral("Вы неправильно подтвердили новый пароль"), ui::MsgButtons::OK,
                   ui::MsgIcon::Critical);
        return;
    }
    settings::SaveSetting(gAppName, kSection, kPasswordKey, vt::print::HashCounterPassword(txtNewPassword->text()));
    close();
}

// close() on a visible QDialog ends in reject(), so the dialog's result code is the same after a
// cancel, a reset or a password change.
void frmCounterReset::btnCancel_Click() { close(); }

// setText does not emit editingFinished, so the handler does not call itself again.
void frmCounterReset::txtNewPassword_Validate() { txtNewPassword->setText(TrimBlanks(txtNewPassword->text())); }

void frmCounterReset::txtConfirmNewPassword_Validate()
{
    txtConfirmNewPassword->setText(TrimBlanks(txtConfirmNewPassword->text()));
}
