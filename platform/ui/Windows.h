#pragma once
// Showing windows: modal with an owner (the call returns when the window is hidden or
// closed) and modeless with an owner. Tests install a modal driver that acts on the
// window instead of running an event loop, so no test waits on a modal window.

#include <functional>

class QWidget;

namespace ui {

// Shows `window` application-modal on top of `owner` (may be null) and returns once the
// window has been hidden, closed or destroyed. A QDialog runs its own exec().
void ShowModal(QWidget* window, QWidget* owner);
// Shows `window` as a top-level window kept on top of `owner` (may be null).
void ShowModeless(QWidget* window, QWidget* owner);
// Centres `window` over `owner` (over the screen when there is no owner).
void CentreOver(QWidget* window, QWidget* owner);

// A modal driver gets the shown window in place of the modal event loop; when it returns
// and the window is still visible, the window is hidden. Returns the previous driver.
using ModalDriver = std::function<void(QWidget* window)>;
ModalDriver InstallModalDriver(ModalDriver driver);

// Installs a driver for a scope and puts the previous one back at its end.
class ModalDriverScope {
public:
    explicit ModalDriverScope(ModalDriver driver) : previous_(InstallModalDriver(std::move(driver))) {}
    ~ModalDriverScope() { InstallModalDriver(std::move(previous_)); }
    ModalDriverScope(const ModalDriverScope&) = delete;
    ModalDriverScope& operator=(const ModalDriverScope&) = delete;

private:
    ModalDriver previous_;
};

}  // namespace ui
