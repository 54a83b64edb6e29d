#pragma once
// Yielding to pending events from a handler's own loop, and the busy (hourglass) pointer.

class QWidget;

namespace ui {

// Handles every pending event of the user-interface thread, then returns.
void DoEvents();
// Sleeps on the calling thread (start-up pause; never used by tests).
void SleepMs(int milliseconds);

// The mouse pointer of the whole program. Setting it is not stacked: Hourglass twice and
// Default once leaves the normal pointer, as the windows expect.
enum class Pointer { Default, Hourglass };
void SetMousePointer(Pointer pointer);
Pointer MousePointer();

// Hourglass for a scope; the end of the scope sets the normal pointer (not the previous one).
class BusyPointer {
public:
    BusyPointer() { SetMousePointer(Pointer::Hourglass); }
    ~BusyPointer() { SetMousePointer(Pointer::Default); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

// Sends one key stroke (press and release) to the program's active window, or to
// `fallback` when no window is active.
void SendKey(int qtKey, QWidget* fallback = nullptr);

}  // namespace ui
