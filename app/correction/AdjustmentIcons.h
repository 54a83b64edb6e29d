#pragma once
// Pictures of the adjustment window's buttons, drawn by the program: save, delete, the
// eyedropper and the pencil, and the pointers made of the last two (their tips are the
// pointers' hot spots), and the signs of the reset buttons.

#include <QCursor>
#include <QPixmap>

namespace vt::correction {

QPixmap SavePicture();
QPixmap DeletePicture();
QPixmap EyeDropperPicture();
QPixmap PencilPicture();
QCursor EyeDropperCursor();
QCursor PencilCursor();

// The reset buttons of the correction window: a sign of the value they put back to 0
// (0 brightness, 1 contrast, 2 gamma, 3 sharpness, 4 saturation; 16 x 16 pixels), and the
// "all values to 0" picture of the monitor adjustment window (64 x 20 pixels).
QPixmap ResetValuePicture(int index);
QPixmap ResetAllPicture();

}  // namespace vt::correction
