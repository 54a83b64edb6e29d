#pragma once
// Keys as the classic key handlers know them: the key code of a Qt key and the Shift / Ctrl /
// Alt state as bits (Shift 1, Ctrl 2, Alt 4).

#include <Qt>

namespace ui {

namespace key {
inline constexpr int Back = 8;
inline constexpr int Tab = 9;
inline constexpr int Return = 13;
inline constexpr int Escape = 27;
inline constexpr int Space = 32;
inline constexpr int PageUp = 33;
inline constexpr int PageDown = 34;
inline constexpr int End = 35;
inline constexpr int Home = 36;
inline constexpr int Left = 37;
inline constexpr int Up = 38;
inline constexpr int Right = 39;
inline constexpr int Down = 40;
inline constexpr int Insert = 45;
inline constexpr int Delete = 46;
inline constexpr int F1 = 112;
}  // namespace key

inline constexpr int kShiftBit = 1;
inline constexpr int kCtrlBit = 2;
inline constexpr int kAltBit = 4;

// The key code of a Qt key (letters and digits keep their upper-case character code); 0 for
// a key without one.
int KeyCodeOf(int qtKey);
// The Shift / Ctrl / Alt state of Qt modifiers.
int ShiftBitsOf(Qt::KeyboardModifiers modifiers);

}  // namespace ui
