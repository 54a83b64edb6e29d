#pragma once
// The adjustment profiles of section "ImAdjustment": one entry per profile, the key its name
// and the value its nine-value text. The workspace shows the profiles of the colour mode in
// force in its list; choosing one makes its values the ones in force (gImageAdj).

#include "correction/AdjustmentString.h"

#include <QComboBox>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace vt::correction {

inline const QString kAdjustmentSection = QStringLiteral("ImAdjustment");

// Every stored profile as (name, text), in stored order.
std::vector<std::pair<QString, QString>> StoredProfiles();
// The values of the first stored profile whose name equals `name` exactly, read by the
// tolerant reader (always nine values); nothing when no profile has that name.
std::optional<AdjustmentValues> ReadStoredProfile(const QString& name);
// Stores a profile's values under its name.
void StoreProfile(const QString& name, const AdjustmentValues& values);

// Empties the list and fills it with the names of one kind of profile, in stored order.
void FillProfileList(QComboBox& list, bool isColour);

// Sets the list's index and runs its click handler once, also when the index was already
// selected (signals of the list are held back meanwhile, so the handler does not run twice).
void SelectListIndex(QComboBox& list, int index, const std::function<void()>& click);

// Selects `name`, else the current profile of the kind ("ТЕКУЩИЕ" or "ТЕКУЩИЕ-ЧБ"), and
// runs the click handler. Raises numbered error 20605 when neither is listed.
void SelectProfileInList(QComboBox& list, QString name, bool isColour, const std::function<void()>& click);

// The work of the list's click before the redisplay: the profile named by the list's text
// gives gImageAdj all nine of its values (a text naming no profile leaves gImageAdj as it
// is), and the text becomes the current name of the colour mode in force. Returns whether a
// stored profile was found.
bool MakeChosenProfileCurrent(const QString& listText);

// When the list shows no text, its first entry is selected (which runs the click handler).
void ProfileListLostFocus(QComboBox& list, const std::function<void()>& click);

// The list is refilled and the current name of the mode selected.
void RefreshProfileList(QComboBox& list, const std::function<void()>& click);

}  // namespace vt::correction
