#pragma once
// The list of supported camera models that the camera library reads from the registry,
// and the two small registry procedures that write and read it.

#include <QString>
#include <QStringList>

#include <string_view>
#include <vector>

namespace sources {

// Predefined hive numbers.
inline constexpr long kHiveCurrentUser = 0x80000001L;
inline constexpr long kHiveLocalMachine = 0x80000002L;

inline constexpr const char* kSupportedCameraKey = "SOFTWARE\\Korvell\\Qev\\SupportedCamera";
inline constexpr const char* kSupportedCameraValue = "Type_S";

// The model identifiers of the supported cameras, joined by ",".
QString SupportedCameraList();

// The model groups of the camera window, 'A' to 'G': the identifiers of each group,
// compared whole with the model name a camera reports. Each identifier is matched by the
// supported list; some name several models in one text (joined by "," or "/").
struct CameraModelGroup {
    char group;
    QStringList ids;
};
const std::vector<CameraModelGroup>& CameraModelGroups();
// The first group, in the order A to G, one of whose identifiers equals `model` (letter
// case counts); 0 when none does.
char CameraModelGroupOf(const QString& model);
// The position of `model` among its group's identifiers (0 for the first); -1 when it has no group.
int CameraModelPosition(const QString& model);
// Whether `model` occurs, without regard to letter case, in the text of the identifiers of
// `groups` (e.g. "ABF") joined by ","; an empty model name occurs nowhere.
bool CameraModelAmong(const QString& model, std::string_view groups);

// Writes the built-in list into the machine-wide hive when the stored text differs.
void SetSupportedCameras();

// A text value; `defaultText` when the key cannot be opened for writing or the value is
// missing or not a text.
QString GetSettingsMy(long hive, const QString& keyPath, const QString& valueName, const QString& defaultText);
// Creates the key when needed and sets the text value; shows "Ошибка PutSettingsMy" when
// the key cannot be created or opened for writing, raises an error when the write fails.
void PutSettingsMy(long hive, const QString& keyPath, const QString& valueName, const QString& text);

}  // namespace sources
