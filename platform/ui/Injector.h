#pragma once
// Synthetic mouse and key input for the program's own widgets. The cursor is a virtual one
// in global pixels, drawn by a small arrow window that takes no input and never becomes
// active; the system's own pointer is never moved. Events are posted, so they are handled
// when the caller next yields to pending events.
//
// Where a point lands: the active popup, else the active modal widget, else the active
// window, and inside it the deepest child under the point. While the left button is held,
// the widget it went down on gets the moves and the release, as with a real mouse.

#include <QPoint>
#include <QString>

#include <memory>
#include <vector>

class QWidget;

namespace ui {

class InputInjector {
public:
    virtual ~InputInjector() = default;
    virtual QPoint CursorPos() const = 0;
    // Moves the virtual cursor; with the left button held the press's widget is dragged.
    virtual void SetCursorPos(QPoint global) = 0;
    // Left button down and up at the cursor. A second down while held goes to the same widget.
    virtual void LeftDown() = 0;
    virtual void LeftUp() = 0;
    virtual bool LeftHeld() const = 0;
    // Press, release, double click, release.
    virtual void DoubleClick() = 0;
    // Key strokes in send-keys notation ("{LEFT}", "{ENTER}", plain characters) to the focus
    // widget of `window`, or to the program's focus widget when `window` is null.
    virtual void SendKeys(const QString& keys, QWidget* window = nullptr) = 0;
    // Hides the cursor's arrow until the cursor moves again.
    virtual void HideCursor() = 0;
};

// The injector that posts Qt events to the program's widgets.
std::unique_ptr<InputInjector> MakeEventInjector();

// One key stroke: the Qt key and the text it types.
struct KeyStroke {
    int key = 0;
    QString text;
    bool operator==(const KeyStroke&) const = default;
};
// "{NAME}" is a named key (LEFT, RIGHT, UP, DOWN, ENTER, TAB, ESC, END, HOME, DELETE,
// BACKSPACE, SPACE, F1); "~" is Enter; every other character types itself. An unknown name
// raises numbered error 5.
std::vector<KeyStroke> ParseSendKeys(const QString& keys);

// The widget a point lands on, as described above (null when no window is there).
QWidget* InputTargetAt(QPoint global);

}  // namespace ui
