#pragma once
// The main window: the frame that holds the program's child windows, with its own small
// menu (close, print, exit, help, about). A child window with menus of its own shows them
// in place of these while it is active.

#include "ui/MdiFrame.h"

class QAction;
class QMenu;

class frmMain : public ui::MdiFrame {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);

    // Maximises the window and reads the system's build number.
    void MDIForm_Load();
    // The window cannot be made smaller than to a client area of `pixels`.
    void SetMinimumClientSize(QSize pixels);
    bool IsLoaded() const { return loaded_; }

    // Prints what the active child window shows; failures are ignored.
    void SubFilePrint();

    void mnuFileClose_Click();
    void mnuFilePrint_Click();
    void mnuFileExit_Click();
    void mnuHelpContents_Click();
    void mnuHelpAbout_Click();

    QMenu* mnuFile;
    QAction* mnuFileClose;
    QAction* mnuFilePrint;
    QAction* mnuFileExit;
    QMenu* mnuHelp;
    QAction* mnuHelpContents;
    QAction* mnuHelpAbout;

private:
    // The window's place when it is not maximised.
    void PlaceNormal();

    bool loaded_ = false;
};
