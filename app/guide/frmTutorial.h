#pragma once
// The guide prompt: offers the scripted demonstration; its check box decides whether the
// prompt comes at the next start.

#include <QDialog>

class QCheckBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class frmTutorial : public QDialog {
    Q_OBJECT
public:
    explicit frmTutorial(QWidget* parent = nullptr);

    void Form_Load();
    void chkHide_Click();
    void OKButton_Click();
    void CancelButton_Click();
    // True once "Показать" was pressed.
    bool ShowChosen() const { return showChosen_; }

    // Shows a new prompt modally over `owner`; true when the operator chose the demonstration.
    static bool Ask(QWidget* owner);

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QPlainTextEdit* Text1;
    QCheckBox* chkHide;
    QPushButton* OKButton;
    QPushButton* CancelButton;
    QFrame* Line1;

protected:
    // The close box is "Выход".
    void reject() override { CancelButton_Click(); }

private:
    bool showChosen_ = false;
};
