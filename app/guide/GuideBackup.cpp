#include "guide/GuideBackup.h"

#include "correction/AdjustmentProfiles.h"
#include "settings/Settings.h"
#include "workspace/AppGlobals.h"
#include "workspace/SettingsLoader.h"

#include <QRegularExpression>
#include <algorithm>

namespace vt::guide {

void WriteGuideBackup(const QString& colourProfile, const QString& blackAndWhiteProfile)
{
    settings::SaveSetting(gAppName, kGuideBackupSection, kCurrentProfile, colourProfile);
    settings::SaveSetting(gAppName, kGuideBackupSection, kCurrentProfileBW, blackAndWhiteProfile);
}

void DeleteGuideBackup() { settings::DeleteSection(gAppName, kGuideBackupSection); }

}  // namespace vt::guide

namespace {

// A stored profile: nine whole numbers of 16 bits, each followed by "s".
bool IsProfileText(const QString& text)
{
    static const QRegularExpression nine(QStringLiteral("^(-?\\d{1,5}s){9}$"));
    if (!nine.match(text).hasMatch()) return false;
    const QStringList values = text.split(QLatin1Char('s'), Qt::SkipEmptyParts);
    return std::all_of(values.begin(), values.end(), [](const QString& v) {
        const int n = v.toInt();
        return n >= -32768 && n <= 32767;
    });
}

}  // namespace

void RestoreGuideBackup()
{
    // Only the two profiles the demonstration keeps are taken back, each as kept when it is a
    // profile at all, else as the zero profile; anything else in the section is no backup.
    const auto kept = settings::GetAllSettings(gAppName, vt::guide::kGuideBackupSection);
    std::vector<settings::Pair> restored;
    for (const QString& profile : {kCurrentProfile, kCurrentProfileBW}) {
        const auto it = std::find_if(kept.begin(), kept.end(), [&](const settings::Pair& p) {
            return p.first.compare(profile, Qt::CaseInsensitive) == 0;
        });
        if (it != kept.end()) restored.emplace_back(profile, IsProfileText(it->second) ? it->second : kZeroAdjustment);
    }
    settings::SaveSettings(gAppName, vt::correction::kAdjustmentSection, restored);
    // Only when every profile is back does the section go.
    vt::guide::DeleteGuideBackup();
}
