#include "guide/GuideBackup.h"

#include "correction/AdjustmentProfiles.h"
#include "settings/Settings.h"
#include "workspace/AppGlobals.h"
#include "workspace/SettingsLoader.h"

namespace vt::guide {

void WriteGuideBackup(const QString& colourProfile, const QString& blackAndWhiteProfile)
{
    settings::SaveSetting(gAppName, kGuideBackupSection, kCurrentProfile, colourProfile);
    settings::SaveSetting(gAppName, kGuideBackupSection, kCurrentProfileBW, blackAndWhiteProfile);
}

void DeleteGuideBackup() { settings::DeleteSection(gAppName, kGuideBackupSection); }

}  // namespace vt::guide

void RestoreGuideBackup()
{
    const auto kept = settings::GetAllSettings(gAppName, vt::guide::kGuideBackupSection);
    for (const auto& [name, text] : kept) settings::SaveSetting(gAppName, vt::correction::kAdjustmentSection, name, text);
    // Only when every profile is back does the section go.
    vt::guide::DeleteGuideBackup();
}
