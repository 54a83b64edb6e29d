#pragma once
// How the start-up and the main window reach the workspace window TrimAndRotate: create
// and load it as a child of the main window, load a photo into it, print from it.
// MakeDefaultWorkspaceHost builds the program's workspace; tests install their own host.

#include <QString>
#include <memory>

class QWidget;
class frmMain;

class WorkspaceHost {
public:
    virtual ~WorkspaceHost() = default;
    // Creates and loads the workspace window as a child window of `main` (not shown yet).
    virtual QWidget* Create(frmMain& main) = 0;
    // GetPhoto(source, quarter turns, reset tilt, file name).
    virtual void GetPhoto(QWidget* workspace, int source, int fixRotate, bool resetTilt, const QString& fileName) = 0;
    // The workspace's print button.
    virtual void PrintBtn_Click(QWidget* workspace) = 0;
};

WorkspaceHost& CurrentWorkspaceHost();
std::unique_ptr<WorkspaceHost> InstallWorkspaceHost(std::unique_ptr<WorkspaceHost> host);
std::unique_ptr<WorkspaceHost> MakeDefaultWorkspaceHost();
