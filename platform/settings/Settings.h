#pragma once
// The per-user settings store: text values addressed by application, section and key.
//  - Keys (and sections) match without regard to case; a key keeps the spelling it was
//    first written with.
//  - GetAllSettings lists a section in the order its keys were first written.
//  - Numbers are written locale-free ("1.5"); ReadNumber accepts "." or "," as the
//    decimal separator.
// One INI file per application, in the layout QSettings gives an array of key / value entries
// per section ("[PARAMS]", "entries\1\key=...", "entries\1\value=...", "entries\size=1").
// The store keeps the file's contents in memory: a read is a look-up, a write changes the
// memory and rewrites the file once (a temporary file renamed into place). A change made by
// another process (the file replaced, or its size or time changed) is read again at the
// next access.
// A damaged file never stops the store: lines it cannot take (a section's entry count that
// does not match its entries, an entry without key or value, a line of no known form) are
// left out, their keys read as missing, and the next write leaves a well-formed file.
// The folder is the user's configuration folder unless a test or the program chooses another
// one with SetStoreFolder.

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace settings {

using Pair = std::pair<QString, QString>;

// Stored value, or `defaultValue` when the key is missing.
QString GetSetting(const QString& app, const QString& section, const QString& key,
                   const QString& defaultValue = {});
// Writes a value; a write that cannot be stored raises vt::NumberedError 75 and leaves the
// store as the file holds it. A value under an empty key is not stored.
void SaveSetting(const QString& app, const QString& section, const QString& key, const QString& value);
// Writes several values of one section with one rewrite of the file.
void SaveSettings(const QString& app, const QString& section, const std::vector<Pair>& values);
// Every key / value pair of a section, in stored order (empty when the section is missing).
std::vector<Pair> GetAllSettings(const QString& app, const QString& section);
// Removes one key (nothing happens when it is missing).
void DeleteSetting(const QString& app, const QString& section, const QString& key);
// Removes a whole section.
void DeleteSection(const QString& app, const QString& section);

// The file of the first store found damaged (or unreadable) in this process, once; nothing on
// every later call, so that a start shows at most one message about it.
std::optional<QString> TakeDamageNotice();

// Locale-free text of a number: whole numbers without a point, others with "." and at
// most `significantDigits` digits (7 suits 32-bit floats).
QString NumberText(double value, int significantDigits = 15);
QString IntegerText(long long value);
// The number a stored text holds: blanks around it, an optional sign, digits with "." or
// "," as the decimal point, an optional exponent. std::nullopt for anything else.
std::optional<double> ReadNumber(const QString& text);

// Folder of the store's files; by default <user configuration folder>/Vantorel. Choosing a
// folder forgets what the store held in memory and the damage notice.
void SetStoreFolder(const QString& folder);
QString StoreFolder();
// The file that holds one application's settings.
QString StoreFile(const QString& app);

}  // namespace settings
