// Call sites of the editor's tools and navigator. Each does the least the window relies on
// until the tools, the navigator and the costume fitting are built.

#include "correction/editor/frmEditor.h"

void frmEditor::SetToolValue(int index)
{
    optTool.At(index)->setChecked(true);
    optTool_Click(index);
}

void frmEditor::optTool_Click(int index)
{
    CurrentTool = std::int16_t(index);
}

void frmEditor::LeadMain_MouseDown(int, int, double, double) {}
void frmEditor::LeadMain_MouseMove(int, int, double, double) {}
void frmEditor::LeadMain_MouseUp(int, int, double, double) {}
void frmEditor::LeadMain_KeyDown(int, int) {}
void frmEditor::LeadMain_Scroll() {}
void frmEditor::LayoutNavigator(int) {}
void frmEditor::RefreshNavigator() {}
void frmEditor::btnCancelSuit_Click() {}
void frmEditor::PlaceCostumeOutline() {}
