#pragma once
// The two system adjustment profiles that the demonstration overrides wait in section
// "GuideBackup" of the settings store while it runs. If the program ends during a
// demonstration, the next start-up writes them back.

#include <QString>

namespace vt::guide {

inline const QString kGuideBackupSection = QStringLiteral("GuideBackup");

// Keeps the profiles' stored texts (a failed write raises 75).
void WriteGuideBackup(const QString& colourProfile, const QString& blackAndWhiteProfile);
// Forgets them.
void DeleteGuideBackup();

}  // namespace vt::guide

// Start-up: writes the two kept profiles back into "ImAdjustment" (a kept text that is no
// profile of nine values as the zero profile) and removes the section.
void RestoreGuideBackup();
