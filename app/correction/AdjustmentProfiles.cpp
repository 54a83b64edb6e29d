/*
 * Ties the named correction profiles kept in the settings to a combo box and to the global values
 * in force. Nothing is cached, so a search by name reads the settings section again. The list must
 * be filled before a profile is selected in it; selecting then runs the caller's click handler,
 * whose work on the globals is MakeChosenProfileCurrent. gColorMode decides which of the two
 * current names is read or written.
 */
#include "correction/AdjustmentProfiles.h"

#include "correction/ImageAdjustment.h"

#include "workspace/AppGlobals.h"
#include "workspace/IntErrors.h"
#include "workspace/SettingsLoader.h"

#include "settings/Settings.h"

#include "core/NumberedError.h"

#include <QSignalBlocker>

namespace vt::correction {

std::vector<std::pair<QString, QString>> StoredProfiles()
{
    std::vector<std::pair<QString, QString>> out;
    for (const auto& [name, value] : settings::GetAllSettings(gAppName, kAdjustmentSection))
        out.emplace_back(name, value);
    return out;
}

std::optional<AdjustmentValues> ReadStoredProfile(const QString& name)
{
    for (const auto& [key, value] : StoredProfiles())
        if (key == name) return ReadAdjustmentString(value.toStdString());
    return std::nullopt;
}

void StoreProfile(const QString& name, const AdjustmentValues& values)
{
    settings::SaveSetting(gAppName, kAdjustmentSection, name, QString::fromStdString(WriteAdjustmentString(values)));
}

void FillProfileList(QComboBox& list, bool isColour)
{
    const QSignalBlocker quiet(list);
    list.clear();
    // A name ending in "-ЧБ" gives true, which differs from isColour only when that is false, so
    // it is listed for black-and-white alone.
    for (const auto& [name, value] : StoredProfiles())
        if (IsBlackWhiteProfileName(name.toStdString()) != isColour) list.addItem(name);
}

void SelectListIndex(QComboBox& list, int index, const std::function<void()>& click)
{
    {
        // The inner block ends the hold on signals before click runs, so the handler finds the
        // list working normally.
        const QSignalBlocker quiet(list);
        list.setCurrentIndex(index);
    }
    if (click) click();
}

void SelectProfileInList(QComboBox& list, QString name, bool isColour, const std::function<void()>& click)
{
    const auto find = [&list](const QString& wanted) {
        for (int i = 0; i < list.count(); ++i)
            if (list.itemText(i) == wanted) return i;
        return -1;
    };
    int index = find(name);
    if (index < 0) {
        name = isColour ? kCurrentProfile : kCurrentProfileBW;
        index = find(name);
    }
    // Raised before the selection is touched.
    if (index < 0) vt::RaiseError(errnum::AdjustmentRegistry, CatalogueText(errnum::AdjustmentRegistry).toStdString());
    SelectListIndex(list, index, click);
}

bool MakeChosenProfileCurrent(const QString& listText)
{
    const std::optional<AdjustmentValues> values = ReadStoredProfile(listText);
    // gImageAdj changes only on a match, while the name below is recorded either way.
    if (values) gImageAdj = *values;
    (gColorMode ? gSelectedImParamName : gSelectedImParamNameBW) = listText;
    return values.has_value();
}

void ProfileListLostFocus(QComboBox& list, const std::function<void()>& click)
{
    if (list.currentText().isEmpty() && list.count() > 0) SelectListIndex(list, 0, click);
}

void RefreshProfileList(QComboBox& list, const std::function<void()>& click)
{
    FillProfileList(list, gColorMode);
    SelectProfileInList(list, gColorMode ? gSelectedImParamName : gSelectedImParamNameBW, gColorMode, click);
}

}  // namespace vt::correction
