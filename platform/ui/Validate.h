#pragma once
// Checking a box's input before the focus leaves it.
//
// A box (a QLineEdit, or any other widget that takes the focus, in any window) can be given
// a validate handler. The handler runs while the box still holds the focus and the focus is
// about to leave it by one of the operator's ways:
//   - Tab or Shift+Tab pressed in the box (without Ctrl or Alt);
//   - a mouse press (or the wheel) on another widget that takes the focus: another box, a
//     list, a check box, a button of the window such as OK or Cancel;
//   - MoveFocusOn(box), for a window that moves the focus on itself (Enter in a cell);
//   - ValidateFocus(), for code that is about to act as if the focus had left the box.
// The handler returns true to let the focus go and false to refuse. A refusal keeps the
// focus in the box and swallows what asked for the move: the key, or the mouse press with
// its release, so a refused click on a button does not click it.
//
// The focus leaving in other ways runs no handler: another window activated, a popup or a
// message box opened (the handler's own message included), the box hidden or deleted, or
// setFocus called by code. While a handler runs, no other handler is started.
// The handler is dropped when the box is destroyed.

#include <functional>

class QWidget;

namespace ui {

using ValidateHandler = std::function<bool()>;

// Gives `box` its handler; an empty handler removes it.
void SetValidateHandler(QWidget* box, ValidateHandler handler);
bool HasValidateHandler(const QWidget* box);

// Runs the handler of the box that holds the focus (the focus widget or a widget inside a
// box with a handler). True when no such box holds the focus or its handler accepts.
bool ValidateFocus();

// Runs the handler of `box` (when it has one) and, when it accepts, moves the focus to the
// next (or previous) widget of the window's tab order that takes the focus by Tab.
// Returns false when the handler refused (the focus stays in `box`).
bool MoveFocusOn(QWidget* box, bool forward = true);

}  // namespace ui
