#pragma once
// The pictures of the editor's buttons, drawn by the program.

#include <QCursor>
#include <QIcon>

namespace vt::editor {

// The picture of tool button `index` (0..13).
QIcon ToolIcon(int index);

enum class ButtonPicture { Undo, Redo, SwapColours, CancelCostume, Opener };
QIcon ButtonIcon(ButtonPicture which);

// The mouse pointer of the eyedropper: its picture, the hot spot at the pipette's tip.
QCursor EyedropperPointer();

}  // namespace vt::editor
