#pragma once
// Showing windows: modal with an owner (the call returns when the window is hidden or
// closed) and modeless with an owner. Tests install a modal driver that acts on the
// window instead of running an event loop, so no test waits on a modal window.

#include <QSize>
#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace ui {

// Shows `window` application-modal on top of `owner` (may be null) and returns once the
// window has been hidden, closed or destroyed. A QDialog runs its own exec(). The window
// that was active before it (else the owner's window) is the active one again afterwards,
// also on a desktop that hands activation back to no window by itself.
void ShowModal(QWidget* window, QWidget* owner);
// Shows `window` as a top-level window kept on top of `owner` (may be null).
void ShowModeless(QWidget* window, QWidget* owner);
// Centres `window` over `owner` (over the screen when there is no owner).
void CentreOver(QWidget* window, QWidget* owner);
// Shows `dialog` application-modal on top of every window and makes it the active one, then
// runs its modal loop and returns its result. A window shown again keeps its old place in the
// stacking order where no window manager raises it: a dialog shown a second time would lie
// under the window it was opened from.
int ExecDialog(QDialog& dialog);

// The width a window manager's title bar needs for the title of `window` beside the bar's
// icon and buttons.
int TitleBarWidth(const QWidget* window);
// Sizes `window` (a top-level window laid out by its layout, not shown yet) to its layout's
// size, widened where its title would not fit on a window manager's title bar beside the
// bar's buttons.
void WidenForTitle(QWidget* window);
// Makes the layout of `window` (a vertical box or a grid) never narrower than its title bar
// needs; false for a window without such a layout.
bool WidenLayoutForTitle(QWidget* window);
// Makes `window` (a top-level window whose title is set) a fixed dialog, neither resized nor
// maximised, never narrower than its title bar needs. FixToLayout: as large as its layout
// (a vertical box or a grid) asks, also when its contents change later; a dialog that builds
// its layout on demand, as Qt's input box does, has it built now; with another layout the
// window stays at the size it asks for now. FixSize: at `size`.
void FixToLayout(QWidget* window);
void FixSize(QWidget* window, QSize size);

// Whether a window manager manages the screen: one that frames, places, maximises and raises
// the program's top-level windows. Without one (an X server on its own) the program does all
// of that itself.
bool WindowManagerRunning();

// The program's active window follows the window system's reports of the window it focused;
// a report that came while a popup was open, or while the window that had the focus was
// going, is missed. This makes the active window the one the window system reported last;
// when no report says where the focus went while the X server has given it to a window of
// ours, the server is made to report it again a moment later.
void FollowWindowSystemFocus();
// Whether another application has the keyboard: the X server has given the focus to a window
// that is not one of the program's, nor the screen's root or a window manager's own.
bool FocusInAnotherApplication();
// Where the keyboard is, for a log line when a window or control did not get it: the program's
// active window and focused control, and the window the X server has given the focus.
QString FocusReport();
// Raises the top-level window of `widget` and asks the window system to make it the active
// window. With or without a window manager, activation on X11 arrives later, as an event.
void BringToFront(QWidget* widget);
// Gives `control` the keyboard focus as a click on it would: its window is brought to the
// front first when it is not the active one.
void GiveFocus(QWidget* control);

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
