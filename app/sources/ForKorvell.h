#pragma once
// The list of supported camera models that the camera library reads from the registry,
// and the two small registry procedures that write and read it.

#include <QString>

namespace sources {

// Predefined hive numbers.
inline constexpr long kHiveCurrentUser = 0x80000001L;
inline constexpr long kHiveLocalMachine = 0x80000002L;

inline constexpr const char* kSupportedCameraKey = "SOFTWARE\\Korvell\\Qev\\SupportedCamera";
inline constexpr const char* kSupportedCameraValue = "Type_S";

// The model identifiers of the supported cameras, joined by ",".
QString SupportedCameraList();

// Writes the built-in list into the machine-wide hive when the stored text differs.
void SetSupportedCameras();

// A text value; `defaultText` when the key cannot be opened for writing or the value is
// missing or not a text.
QString GetSettingsMy(long hive, const QString& keyPath, const QString& valueName, const QString& defaultText);
// Creates the key when needed and sets the text value; shows "Ошибка PutSettingsMy" when
// the key cannot be created or opened for writing, raises an error when the write fails.
void PutSettingsMy(long hive, const QString& keyPath, const QString& valueName, const QString& text);

}  // namespace sources
