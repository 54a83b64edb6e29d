#include "workspace/SubsystemCalls.h"

#include "print/BatchRegister.h"
#include "print/CounterReports.h"
#include "print/PrinterModeStore.h"
#include "registry/Registry.h"
#include "sources/ForKorvell.h"
#include "workspace/AppGlobals.h"
#include "workspace/PhotoFormats.h"

#include "core/RecordFile.h"
#include "settings/Settings.h"

#include <QDir>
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

void RemoveLeftoverTemporaryFiles()
{
    namespace fs = std::filesystem;
    const fs::path program(gAppPath.toStdString());
    // The camera window's download file, wherever the operator put it.
    const QString download = settings::GetSetting(gAppName, QStringLiteral("CamPar"), QStringLiteral("DwnldFileName"),
                                                  gAppPath + QStringLiteral("/Photos/VantorelTmp.jpg"));
    std::vector<fs::path> targets{
        PhotoFormatsPath().toStdString(),
        program / vt::print::kPrinterModeFile,
        program / vt::print::kDetailReportFile,
        vt::print::BatchRegisterPath(program),
        settings::StoreFile(gAppName).toStdString(),
        vt::reg::HiveFile(vt::reg::Hive::CurrentUser),
        vt::reg::HiveFile(vt::reg::Hive::LocalMachine),
    };
    if (QDir::isAbsolutePath(download)) targets.emplace_back(download.toStdString());
    vt::rec::RemoveLeftoverTemporaries(targets);
}
