// Call sites of the editor's remaining tools (clone, blur, red-eye, eyedropper, fill, the
// costume), its navigator and the costume fitting. Each does the least the window relies on
// until they are built. The painting engine (frmEditorPaint.cpp) calls them with the mouse
// position already taken: MousePixX/Y, PointX/Y (clamped while moving), BrushLeft/Top,
// OutlineLeftPix/TopPix, DabDistance; a dab ends with ShowDab(), which redraws the brush's screen
// rectangle and keeps its picture rectangle for the commit at the mouse-up.

#include "correction/editor/frmEditor.h"

void frmEditor::LeadMain_Scroll() {}
void frmEditor::LayoutNavigator(int) {}
// Run after every action, undo and redo. LeadPW must not be left sharing LeadMain's pixels
// (give it pixels of its own, or a reduced picture): the next dab would copy the whole picture.
void frmEditor::RefreshNavigator() {}
void frmEditor::btnCancelSuit_Click() {}
void frmEditor::PlaceCostumeOutline() {}
void frmEditor::StartCostumeFitting() {}
void frmEditor::ApplyCostume() {}
void frmEditor::CloneMouseDown(int) {}
void frmEditor::CloneMouseMove(int, int) {}
void frmEditor::PatchMouseDown() {}
void frmEditor::PatchMouseMove() {}
void frmEditor::EyedropperMouseDown() {}
void frmEditor::FillMouseDown() {}
void frmEditor::CostumeMouseDown() {}
void frmEditor::CostumeMouseMove(int) {}
void frmEditor::CostumeHover() {}
