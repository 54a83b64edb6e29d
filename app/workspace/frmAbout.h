#pragma once
// The about window: version and title of the program.

#include <QDialog>

class QLabel;
class QPushButton;

class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);
    void Form_Load();
    void cmdOK_Click();

    // Shows the window modally over `owner`.
    static void ShowAbout(QWidget* owner);

    QLabel* lblVersion;
    QLabel* lblTitle;
    QPushButton* cmdOK;
};
