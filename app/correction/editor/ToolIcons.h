#pragma once
// The pictures of the editor's buttons, drawn by the program.

#include <QIcon>

namespace vt::editor {

// The picture of tool button `index` (0..13).
QIcon ToolIcon(int index);

enum class ButtonPicture { Undo, Redo, SwapColours, CancelCostume, Opener };
QIcon ButtonIcon(ButtonPicture which);

}  // namespace vt::editor
