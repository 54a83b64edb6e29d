#pragma once
// The per-user settings store: text values addressed by application, section and key.
//  - Keys (and sections) match without regard to case; a key keeps the spelling it was
//    first written with.
//  - GetAllSettings lists a section in the order its keys were first written.
//  - Numbers are written locale-free ("1.5"); ReadNumber accepts "." or "," as the
//    decimal separator.
// One INI file per application, kept through QSettings (written to a temporary file and
// renamed into place). The folder is the user's configuration folder unless a test or
// the program chooses another one with SetStoreFolder.

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace settings {

using Pair = std::pair<QString, QString>;

// Stored value, or `defaultValue` when the key is missing.
QString GetSetting(const QString& app, const QString& section, const QString& key,
                   const QString& defaultValue = {});
// Writes a value; a write that cannot be stored raises vt::NumberedError 75.
void SaveSetting(const QString& app, const QString& section, const QString& key, const QString& value);
// Every key / value pair of a section, in stored order (empty when the section is missing).
std::vector<Pair> GetAllSettings(const QString& app, const QString& section);
// Removes one key (nothing happens when it is missing).
void DeleteSetting(const QString& app, const QString& section, const QString& key);
// Removes a whole section.
void DeleteSection(const QString& app, const QString& section);

// Locale-free text of a number: whole numbers without a point, others with "." and at
// most `significantDigits` digits (7 suits 32-bit floats).
QString NumberText(double value, int significantDigits = 15);
QString IntegerText(long long value);
// The number a stored text holds: blanks around it, an optional sign, digits with "." or
// "," as the decimal point, an optional exponent. std::nullopt for anything else.
std::optional<double> ReadNumber(const QString& text);

// Folder of the store's files; by default <user configuration folder>/Vantorel.
void SetStoreFolder(const QString& folder);
QString StoreFolder();
// The file that holds one application's settings.
QString StoreFile(const QString& app);

}  // namespace settings
