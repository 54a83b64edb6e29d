// What the workspace window asks of the camera window at its end.

#include "workspace/TrimAndRotate.h"

#include "sources/frmCamera.h"

// The camera settings of this run reach the settings store when the camera window was
// opened. A window unloaded since (a later start-up failed) holds nothing of this run.
void TrimAndRotate::SaveCameraSettingsIfUsed() {
    if (!CameraUsed) return;
    if (frmCamera* camera = frmCamera::LoadedInstance()) camera->SetRegisterCamSet();
}
