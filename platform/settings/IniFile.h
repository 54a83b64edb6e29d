#pragma once
// The text of a settings file: INI sections, each an array of key / value entries written as
//   [PARAMS]
//   entries\1\key=FIXROTATE
//   entries\1\value=2
//   entries\size=1
// with the escapes QSettings uses (section names as escaped keys, values as escaped strings in
// UTF-8), so files written by either read the same in the other.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <string>
#include <utility>
#include <vector>

namespace settings::ini {

struct Section {
    QString name;
    std::vector<std::pair<QString, QString>> entries;  // in stored order
};

struct Contents {
    std::vector<Section> sections;  // in file order; names and keys unique regardless of case
    // Lines were left out: a line of no known form, an entry without key or value, an empty
    // or repeated key, an entry count that does not match the entries.
    bool damaged = false;
};

// Every entry of every section that the text holds whole; the count line is only checked,
// never trusted.
Contents Parse(QByteArrayView text);
// Appends one section to `out`: header, entries and count, each line ended by "\n", from its
// entries' keys and values as EscapeValue gives them.
void WriteEscapedSection(std::string& out, const QString& name,
                         const std::vector<std::pair<QByteArray, QByteArray>>& entries);

QByteArray EscapeKey(const QString& key);
QString UnescapeKey(QByteArrayView key);
QByteArray EscapeValue(const QString& value);
QString UnescapeValue(QByteArrayView value);

}  // namespace settings::ini
