#pragma once
// The camera window as photo loading uses it: its start-up (sets `failed`, and has shown
// and reported its own failure), its modal display over the owner, and its result (a
// picture was put into the workspace's LeadSource). The calls go to frmCamera; tests of
// photo loading put others in their place.

#include <functional>

class QWidget;
class TrimAndRotate;

struct CameraWindowCalls {
    // `workspace` is the window that receives the picture.
    std::function<void(TrimAndRotate& workspace, bool& failed)> FormSturtUp;
    std::function<void(QWidget* owner)> ShowModal;
    std::function<bool()> PhotoReceived;
};
CameraWindowCalls& CameraWindow();
