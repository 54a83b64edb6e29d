/*
 * Maps Qt keys and modifiers to the classic key codes and shift bits by two independent, stateless
 * conversions. Main and keypad Enter share one code, as do Tab and Backtab.
 */
#include "ui/Keys.h"

namespace ui {

int KeyCodeOf(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Backspace: return key::Back;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return key::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return key::Return;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Escape: return key::Escape;
    case Qt::Key_Space: return key::Space;
    case Qt::Key_PageUp: return key::PageUp;
    case Qt::Key_PageDown: return key::PageDown;
    case Qt::Key_End: return key::End;
    case Qt::Key_Home: return key::Home;
    case Qt::Key_Left: return key::Left;
    case Qt::Key_Up: return key::Up;
    case Qt::Key_Right: return key::Right;
    case Qt::Key_Down: return key::Down;
    case Qt::Key_Insert: return key::Insert;
    case Qt::Key_Delete: return key::Delete;
    default:
        // Qt's values for letters and digits equal their character codes, so they pass unchanged:
        // A is 65. Function keys are offset from F1, so F5 gives 112 + 4 = 116; F13 and above give
        // 0.
        if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return qtKey;
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return qtKey;
        if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return key::F1 + (qtKey - Qt::Key_F1);
        return 0;
    }
}

// Shift with Alt gives 1 | 4 = 5; other modifiers, such as Meta or the keypad flag, are left out.
int ShiftBitsOf(Qt::KeyboardModifiers m)
{
    int bits = 0;
    if (m & Qt::ShiftModifier) bits |= kShiftBit;
    if (m & Qt::ControlModifier) bits |= kCtrlBit;
    if (m & Qt::AltModifier) bits |= kAltBit;
    return bits;
}

}  // namespace ui
