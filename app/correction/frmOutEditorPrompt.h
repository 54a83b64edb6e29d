#pragma once
// The tip shown before the photo goes to the outside editor: what is handed over and how it
// must come back. Ticking "Больше не напоминать" switches it off for good.

#include "workspace/WorkspaceControls.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

class frmOutEditorPrompt : public QDialog {
    Q_OBJECT
public:
    explicit frmOutEditorPrompt(QWidget* parent = nullptr);

    void btnOK_Click();
    // A tick stores "0" under "OutEditorPrompt" at once; taking it off again changes nothing.
    void chkDontShowAgain_Click();

    ws::ControlArray<QLabel> lblPrompt{"lblPrompt"};
    QCheckBox* chkDontShowAgain = nullptr;
    QPushButton* btnOK = nullptr;
};
