// The undo store of the editor: the last ten finished actions of an edit, each kept as its
// region and the values of the region's pixels before and after the action; undo and redo, the
// keys, and the emptying of the store with the work pictures.

#include "correction/editor/frmEditor.h"

#include "workspace/IntErrors.h"

#include "ui/Events.h"
#include "ui/Keys.h"

namespace {

constexpr int kLastSlot = 10;  // used only while an eleventh step is recorded

// The values of the step's region on `source`, whose own region is replaced for the reading.
imaging::RegionValues SaveStepPixels(imaging::LeadControl* source, long region)
{
    source->FreeRegion();
    source->SetRegionFromHandle(region, 0, 0, 1);
    imaging::RegionValues values = source->TakeRegionValues();
    source->FreeRegion();
    return values;
}

void RestoreStepPixels(imaging::LeadControl* target, long region, const imaging::RegionValues& values)
{
    target->SetRegionFromHandle(region, 0, 0, 1);
    target->PutRegionValues(values);
}

}  // namespace

void frmEditor::RecordUndoStep()
{
    if (!LeadMain->HasRegion()) return;
    // The new step is made whole before the store changes: a failure leaves the store as it
    // was, without the step and without its region handle.
    const long region = LeadMain->RegionHandle();
    imaging::RegionValues after, before;
    try {
        after = SaveStepPixels(LeadMain, region);
        before = SaveStepPixels(leadSrc, region);
        const int k = UndoPosition < UndoCount ? UndoPosition : UndoCount;
        // 3. The elements of the slot, created when first needed.
        if (!LeadUndo.Exists(k)) {
            LeadUndo.Load(k, new StepPixels(this));
            LeadRedo.Load(k, new StepPixels(this));
        }
    } catch (...) {
        imaging::LeadControl::DeleteRegionHandle(region);
        throw;
    }
    // 1. The steps that could have been redone go.
    if (UndoPosition < UndoCount) {
        btnRedo->setEnabled(false);
        for (int k = UndoPosition; k < UndoCount; ++k) {
            imaging::LeadControl::DeleteRegionHandle(UndoRegions[std::size_t(k)]);
            UndoRegions[std::size_t(k)] = 0;
            LeadUndo(k)->Values = {};
            LeadRedo(k)->Values = {};
            if (k > UndoPosition) {
                LeadUndo.Unload(k);
                LeadRedo.Unload(k);
            }
        }
        if (LeadUndo.Exists(kLastSlot)) {
            LeadUndo.Unload(kLastSlot);
            LeadRedo.Unload(kLastSlot);
        }
        UndoCount = UndoPosition;
    }
    // 2, 4.
    const int k = UndoCount;
    UndoRegions[std::size_t(k)] = region;
    LeadRedo(k)->Values = std::move(after);
    LeadUndo(k)->Values = std::move(before);
    // 5. An eleventh step: the oldest goes.
    if (k > 9) {
        imaging::LeadControl::DeleteRegionHandle(UndoRegions[0]);
        for (int j = 0; j < kLastSlot; ++j) {
            UndoRegions[std::size_t(j)] = UndoRegions[std::size_t(j + 1)];
            LeadUndo(j)->Values = std::move(LeadUndo(j + 1)->Values);
            LeadRedo(j)->Values = std::move(LeadRedo(j + 1)->Values);
        }
        LeadUndo(kLastSlot)->Values = {};
        LeadRedo(kLastSlot)->Values = {};
        UndoRegions[kLastSlot] = 0;
        UndoCount = 9;
    }
    // 6.
    ++UndoCount;
    UndoPosition = UndoCount;
    btnUndo->setEnabled(true);
}

void frmEditor::RestoreStep(int k, const imaging::RegionValues& values, const imaging::RegionValues& held)
{
    const long region = UndoRegions[std::size_t(k)];
    RestoreStepPixels(leadSrc, region, values);
    try {
        RestoreStepPixels(LeadMain, region, values);
    } catch (...) {
        IgnoreErrors([&] { RestoreStepPixels(leadSrc, region, held); });
        throw;
    }
}

void frmEditor::btnUndo_Click()
{
    ui::SetMousePointer(ui::Pointer::Hourglass);
    ShowErrors([&] {
        // 1.
        if (UndoPosition <= 0) {
            btnUndo->setEnabled(false);
            return;
        }
        // 2, 3. The position moves once both pictures took the step's values (the restore
        // repaints the step's box of LeadMain).
        const int k = UndoPosition - 1;
        RestoreStep(k, LeadUndo.At(k)->Values, LeadRedo.At(k)->Values);
        UndoPosition = std::int16_t(k);
        // 4.
        btnRedo->setEnabled(true);
        RefreshNavigator();
    });
    // 5.
    leadSrc->FreeRegion();
    LeadMain->FreeRegion();
    if (UndoPosition < 1) btnUndo->setEnabled(false);
    ui::SetMousePointer(ui::Pointer::Default);
}

void frmEditor::btnRedo_Click()
{
    ui::SetMousePointer(ui::Pointer::Hourglass);
    ShowErrors([&] {
        // 1.
        if (UndoPosition >= UndoCount) {
            btnRedo->setEnabled(false);
            return;
        }
        // 2, 3.
        const int k = UndoPosition;
        RestoreStep(k, LeadRedo.At(k)->Values, LeadUndo.At(k)->Values);
        UndoPosition = std::int16_t(k + 1);
        btnUndo->setEnabled(true);
        RefreshNavigator();
    });
    // 4.
    leadSrc->FreeRegion();
    LeadMain->FreeRegion();
    if (UndoPosition >= UndoCount) btnRedo->setEnabled(false);
    ui::SetMousePointer(ui::Pointer::Default);
}

void frmEditor::LeadMain_KeyDown(int keyCode, int shift)
{
    ShowErrors([&] {
        const bool shiftKey = (shift & ui::kShiftBit) != 0;
        const bool ctrl = (shift & ui::kCtrlBit) != 0;
        const bool alt = (shift & ui::kAltBit) != 0;
        if (keyCode != 'Z' || !ctrl || alt) return;
        if (!shiftKey) {
            if (btnUndo->isEnabled()) btnUndo_Click();
        } else if (btnRedo->isEnabled()) {
            btnRedo_Click();
        }
    });
}

void frmEditor::ClearEditorImages()
{
    // 1. The store's elements: emptied, their regions released, all but the first destroyed.
    for (int k = LeadUndo.UBound(); k >= 0; --k) {
        if (StepPixels* u = LeadUndo(k)) u->Values = {};
        if (StepPixels* r = LeadRedo(k)) r->Values = {};
        if (UndoRegions[std::size_t(k)] != 0) {
            imaging::LeadControl::DeleteRegionHandle(UndoRegions[std::size_t(k)]);
            UndoRegions[std::size_t(k)] = 0;
        }
        if (k > 0) {
            LeadUndo.Unload(k);
            LeadRedo.Unload(k);
        }
    }
    // 2.
    UndoCount = 0;
    UndoPosition = 0;
    strokeRect_ = QRect();
    // 3.
    if (LeadMain->Bitmap() != 0) {
        LeadMain->hide();
        LeadMain->FreeRegion();
        LeadMain->SetRegionFrame(0);
        LeadMain->FreeBitmap();
    }
    // 4.
    for (imaging::LeadControl* c : {leadSrc, LeadLight, LeadDark, LeadBrush, LeadBrushXOR, LeadBrushTemp, LeadBrushXORTemp}) {
        if (c->Bitmap() == 0) continue;
        c->FreeRegion();
        c->FreeBitmap();
    }
    // 5.
    LeadPW->FreeBitmap();
}
