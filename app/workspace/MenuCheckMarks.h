#pragma once
// Menu items of the workspace are all able to carry a check mark, but only a checked item
// shows one: an unchecked item looks like a plain item, without an empty box.

class QMenu;

namespace vt::workspace {

// Draws `menu` (not its submenus) so that unchecked items show no check box.
void ShowCheckMarksOnlyWhenChecked(QMenu* menu);

}  // namespace vt::workspace
