#include "workspace/SubsystemCalls.h"

#include "print/PrinterModeStore.h"
#include "registry/Registry.h"
#include "sources/ForKorvell.h"
#include "workspace/AppGlobals.h"

#include <filesystem>

// The machine-wide registry hive lies in the program folder, which start-up has just
// taken (the camera library reads the list from there).
void SetSupportedCameras()
{
    if (!gAppPath.isEmpty()) vt::reg::SetMachineFolder(gAppPath.toStdString());
    sources::SetSupportedCameras();
}

void LoadPrinterSettings()
{
    vt::print::LoadPrinterSettings(vt::print::PrinterDevMode, std::filesystem::path(gAppPath.toStdString()));
}
