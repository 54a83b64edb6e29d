#pragma once
// The print counter's reset window. When a password is stored ("CNTPASS", a salted hash)
// the reset and the password change stay disabled until the right password is typed; the
// window can also set a new password.

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmCounterReset : public QDialog {
    Q_OBJECT
public:
    explicit frmCounterReset(QWidget* parent = nullptr);

    // Reads the stored password and shows the locked or the unlocked state.
    void Form_Load();
    void btnOK_Click();
    void btnClearCounter_Click();
    void btnSaveNewPassword_Click();
    void btnCancel_Click();
    // The box loses its leading and trailing blanks when the focus leaves it.
    void txtNewPassword_Validate();
    void txtConfirmNewPassword_Validate();

    bool Unlocked() const { return unlocked_; }

    QGroupBox* frEnterPassword = nullptr;
    QLabel* lblEnterPassword = nullptr;
    QLineEdit* txtPassword = nullptr;
    QPushButton* btnOK = nullptr;
    QGroupBox* frNewPassword = nullptr;
    QLabel* lblNewPassword = nullptr;
    QLineEdit* txtNewPassword = nullptr;
    QLabel* lblConfirmNewPassword = nullptr;
    QLineEdit* txtConfirmNewPassword = nullptr;
    QPushButton* btnSaveNewPassword = nullptr;
    QPushButton* btnClearCounter = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void SetUnlocked(bool unlocked);
    bool unlocked_ = false;
};
