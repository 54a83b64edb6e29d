#pragma once
// Pictures of the adjustment window's buttons, drawn by the program: save, delete, the
// eyedropper and the pencil, and the pointers made of the last two (their tips are the
// pointers' hot spots).

#include <QCursor>
#include <QPixmap>

namespace vt::correction {

QPixmap SavePicture();
QPixmap DeletePicture();
QPixmap EyeDropperPicture();
QPixmap PencilPicture();
QCursor EyeDropperCursor();
QCursor PencilCursor();

}  // namespace vt::correction
