/*
 * Reads and writes sections of numbered key/value pairs in the INI dialect of QSettings. A section
 * is stored as an array: entries\1\key, entries\1\value and so on, closed by entries\size. Parse
 * first gathers raw entries per section, then checks them and builds the result; bad input sets
 * the damaged flag and is skipped or read as far as possible, without stopping the parse. Section
 * names go through EscapeKey and UnescapeKey, while the stored keys and values are both texts in
 * the EscapeValue form. WriteEscapedSection expects its entries already escaped that way.
 */
#include "settings/IniFile.h"

#include <QHash>
#include <algorithm>
#include <QSet>
#include <climits>
#include <map>
#include <optional>

namespace settings::ini {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }

bool IsHexDigit(char16_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The caller must have checked the character with IsHexDigit; anything else gives a meaningless
// number.
int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// A whole number written as QSettings writes array positions and counts: decimal digits
// without a leading zero (0 itself for a count), within the range of an int.
std::optional<int> Count(QByteArrayView text)
{
    // Ten digits are enough for INT_MAX (2147483647) and cannot overflow the long long below.
    // Refusing leading zeros keeps "01" from naming the same entry as "1".
    if (text.isEmpty() || text.size() > 10 || (text.size() > 1 && text.front() == '0')) return std::nullopt;
    long long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    if (v > INT_MAX) return std::nullopt;
    return int(v);
}

// An unset half means its line was not seen, which differs from a half that is present but empty.
struct RawEntry {
    std::optional<QString> key;
    std::optional<QString> value;
};

// Entries are kept by their index in the file, so the lines may come in any order and gaps can be
// detected. The count stays as text until every line has been read.
struct RawSection {
    QString name;
    std::map<int, RawEntry> entries;
    std::optional<QByteArray> count;
};

// The line up to an unquoted ';' (the rest is a comment) and the position of its first '='
// before that; a backslash takes the character after it along.
std::pair<QByteArrayView, qsizetype> SplitLine(QByteArrayView line)
{
    bool quoted = false;
    qsizetype equals = -1;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // Skipping the next character keeps an escaped quote from switching the quoted state, so a
        // ';' later in the same quoted text is still not taken for a comment.
        if (c == '\\') {
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == '=') {
            if (equals < 0) equals = i;
        } else if (c == ';' && !quoted) {
            // The '=' was found before this point, so its position is also valid in the shortened
            // view.
            return {line.first(i), equals};
        }
    }
    return {line, equals};
}

}  // namespace

// Letters, digits, '_', '-' and '.' stay as they are and '/' becomes a backslash. Other characters
// up to 0xFF become two hex digits, the rest four after "%U": a space gives %20 and U+042F gives
// %U042F. A real backslash gives %5C, so it is not confused with a separator, and the result is
// pure ASCII.
QByteArray EscapeKey(const QString& key)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(key.size() * 3 / 2);
    for (QChar qc : key) {
        const char16_t ch = qc.unicode();
        if (ch == '/') {
            out += '\\';
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' ||
                   ch == '-' || ch == '.') {
            out += char(ch);
        } else if (ch <= 0xFF) {
            out += '%';
            out += hex[ch / 16];
            out += hex[ch % 16];
        } else {
            out += "%U";
            out += hex[(ch >> 12) & 15];
            out += hex[(ch >> 8) & 15];
            out += hex[(ch >> 4) & 15];
            out += hex[ch & 15];
        }
    }
    return out;
}

QString UnescapeKey(QByteArrayView key)
{
    const QString decoded = QString::fromUtf8(key);
    QString out;
    out.reserve(decoded.size());
    for (qsizetype i = 0; i < decoded.size();) {
        const QChar ch = decoded.at(i);
        if (ch == u'\\') {
            out += u'/';
            ++i;
            continue;
        }
        // A '%' at the very end has nothing to decode and is kept as text.
        if (ch != u'%' || i == decoded.size() - 1) {
            out += ch;
            ++i;
            continue;
        }
        qsizetype first = i + 1;
        int digits = 2;
        if (decoded.at(i + 1) == u'U') {
            ++first;
            digits = 4;
        }
        // Two digits are read after '%' or four after "%U". If too few characters remain or they
        // are not hex, ok stays false and only the '%' is output; the characters after it are then
        // read as ordinary text.
        bool ok = false;
        const ushort code = first + digits <= decoded.size()
                                ? QStringView(decoded).sliced(first, digits).toUShort(&ok, 16)
                                : ushort(0);
        if (!ok) {
            out += u'%';
            ++i;
            continue;
        }
        out += QChar(code);
        i = first + digits;
    }
    return out;
}

// Produces text that UnescapeValue can read back after SplitLine has cut the line. Texts without
// special characters take the short way; an empty text takes the long one and comes out empty,
// without quotes.
QByteArray EscapeValue(const QString& value)
{
    // Most texts need no escape at all.
    const bool plain = !value.isEmpty() && value.front() != u'@' && value.front() != u' ' && value.back() != u' ' &&
                       std::none_of(value.begin(), value.end(), [](QChar c) {
                           const char16_t u = c.unicode();
                           return u < 0x20 || u == '"' || u == '\\' || u == ';' || u == ',' || u == '=' ||
                                  c.isSurrogate();
                       });
    if (plain) return value.toUtf8();
    // A text that begins with "@" gets a second one, as QSettings writes it, so that it is
    // never read as one of its typed values.
    const QString s = value.startsWith(u'@') ? u'@' + value : value;
    QByteArray out;
    out.reserve(s.size() + 8);
    bool needsQuotes = false;
    bool escapeNextIfDigit = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t ch = s.at(i).unicode();
        // These three need quotes around the whole text; a bare ';' would otherwise start a
        // comment in SplitLine.
        if (ch == ';' || ch == ',' || ch == '=') needsQuotes = true;
        // A digit after a numeric escape would be read as part of it.
        if (escapeNextIfDigit && IsHexDigit(ch)) {
            out += "\\x" + QByteArray::number(ch, 16);
            // The flag stays set, because the escape just written is numeric too. U+0001 followed
            // by "AB" becomes \x1\x41\x42, and the first character that is not a hex digit ends
            // the run.
            continue;
        }
        escapeNextIfDigit = false;
        switch (ch) {
        case 0: out += "\\0"; escapeNextIfDigit = true; break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        case '"':
        case '\\':
            out += '\\';
            out += char(ch);
            break;
        default:
            if (ch <= 0x1F) {
                out += "\\x" + QByteArray::number(ch, 16);
                escapeNextIfDigit = true;
            } else if (ch < 0x80) {
                out += char(ch);
            } else if (QChar::isHighSurrogate(ch) && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
                // Both halves of a surrogate pair must be converted together to give one UTF-8
                // sequence; the extra step skips the second half.
                out += QStringView(s).sliced(i, 2).toUtf8();
                ++i;
            } else {
                out += QStringView(s).sliced(i, 1).toUtf8();
            }
        }
    }
    // UnescapeValue strips unquoted spaces at both ends, so a text that begins or ends with one
    // keeps it only inside quotes.
    if (needsQuotes || (!out.isEmpty() && (out.front() == ' ' || out.back() == ' '))) {
        out.prepend('"');
        out.append('"');
    }
    return out;
}

// Decodes one value in a single pass over escapes, quotes and plain runs. Quotes may open and
// close anywhere and are not part of the result.
QString UnescapeValue(QByteArrayView str)
{
    static const char escapes[][2] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'}, {'r', '\r'}, {'t', '\t'},
                                      {'v', '\v'}, {'"', '"'},  {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    QString out;
    out.reserve(str.size());
    bool inQuotes = false;
    bool quoted = false;
    qsizetype i = 0;
    // Length of the output that the final trimming must leave alone. It moves forward past each
    // escape, so a trailing tab written as \t survives while plain blanks after it are removed.
    qsizetype chopLimit = 0;
    auto skipSpaces = [&] {
        while (i < str.size() && (str[i] == ' ' || str[i] == '\t')) ++i;
    };
    skipSpaces();
    chopLimit = out.size();
    while (i < str.size()) {
        const char c = str[i];
        if (c == '\\') {
            ++i;
            // A lone backslash at the end of the value is dropped.
            if (i >= str.size()) break;
            const char e = str[i++];
            bool simple = false;
            for (const auto& pair : escapes) {
                if (e == pair[0]) {
                    out += QLatin1Char(pair[1]);
                    simple = true;
                    break;
                }
            }
            if (!simple) {
                // Takes as many hex digits as follow, not a fixed number, which is why EscapeValue
                // also escapes a hex digit that comes after a numeric escape. \x41 gives "A".
                if (e == 'x' && i < str.size() && IsHexDigit(char16_t(uchar(str[i])))) {
                    char16_t v = 0;
                    while (i < str.size() && IsHexDigit(char16_t(uchar(str[i])))) v = char16_t(v * 16 + HexValue(str[i++]));
                    out += QChar(v);
                } else if (e >= '0' && e <= '7') {
                    char16_t v = char16_t(e - '0');
                    while (i < str.size() && str[i] >= '0' && str[i] <= '7') v = char16_t(v * 8 + (str[i++] - '0'));
                    out += QChar(v);
                }
                // Any other escaped character is dropped.
            }
            chopLimit = out.size();
        } else if (c == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) {
                // Blanks between a closing quote and whatever follows are not part of the text.
                skipSpaces();
                chopLimit = out.size();
            }
        } else {
            // The run stops only at a backslash or a quote. Both are ASCII, so a multi-byte UTF-8
            // sequence is not split between two conversions.
            qsizetype j = i + 1;
            while (j < str.size() && str[j] != '\\' && str[j] != '"') ++j;
            out += QString::fromUtf8(str.sliced(i, j - i));
            i = j;
        }
    }
    // One quote anywhere in the value turns trimming off, so blanks inside quotes are kept.
    if (!quoted) {
        qsizetype n = out.size();
        while (n > chopLimit && (out.at(n - 1) == u' ' || out.at(n - 1) == u'\t')) --n;
        out.truncate(n);
    }
    // The typed forms QSettings may have written for a text.
    if (out.startsWith(u'@')) {
        // Undoes the doubling done by EscapeValue: "@@home" gives "@home". The wrapped forms below
        // lose their prefix and the closing bracket, so "@String(abc)" gives "abc".
        if (out.startsWith(QLatin1String("@@"))) return out.sliced(1);
        if (out.endsWith(u')')) {
            if (out.startsWith(QLatin1String("@String("))) return out.sliced(8).chopped(1);
            if (out.startsWith(QLatin1String("@ByteArray("))) return out.sliced(11).chopped(1);
            if (out == QLatin1String("@Invalid()")) return QString();
        }
    }
    return out;
}

// Works in two passes: the lines fill the raw sections, then each raw section is checked and
// turned into a result. Sections keep the order of their first appearance.
Contents Parse(QByteArrayView text)
{
    Contents result;
    std::vector<RawSection> raw;
    // Holds indexes rather than pointers, since raw may move its elements when it grows.
    QHash<QString, std::size_t> sectionOf;  // folded name -> raw index
    constexpr std::size_t kNone = std::size_t(-1);
    std::size_t current = kNone;            // none: before the first section, or the root
    bool& damaged = result.damaged;

    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype end = pos;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
        QByteArrayView line = text.sliced(pos, end - pos);
        // Either line-end character ends a line; a CR LF pair just yields an empty line between
        // them, which is skipped.
        pos = end + 1;
        qsizetype start = 0;
        while (start < line.size() && IsSpace(line[start])) ++start;
        line = line.sliced(start);
        if (line.isEmpty() || line.front() == ';') continue;

        if (line.front() == '[') {
            const qsizetype close = line.indexOf(']');
            // A header without its closing bracket is flagged, but the rest of the line still
            // serves as the name, so the entries below it are not lost.
            if (close < 0) damaged = true;
            const QByteArrayView inner = (close < 0 ? line.sliced(1) : line.sliced(1, close - 1)).trimmed();
            QString name;
            if (inner.isEmpty() || QByteArray(inner.data(), inner.size()).compare("general", Qt::CaseInsensitive) == 0) {
                // The root of a QSettings file: nothing of this store lives there.
                current = kNone;
                continue;
            }
            // The '%' marks a section really called "general", as opposed to the root. UnescapeKey
            // would keep it, as "ge" is not a hex number, so it is cut off here.
            if (QByteArray(inner.data(), inner.size()).compare("%general", Qt::CaseInsensitive) == 0)
                name = QString::fromLatin1(inner.sliced(1));
            else
                name = UnescapeKey(inner);
            const QString folded = name.toCaseFolded();
            auto it = sectionOf.find(folded);
            // Headers differing only in case share one section: after [Abc], a later [ABC] adds to
            // it and the first spelling stays.
            if (it == sectionOf.end()) {
                it = sectionOf.insert(folded, raw.size());
                raw.push_back(RawSection{name, {}, {}});
            }
            current = it.value();
            continue;
        }

        const auto [content, equals] = SplitLine(line);
        // Lines before the first header or under the root also count as damage, even when they are
        // well formed.
        if (equals < 0 || current == kNone) {
            damaged = true;
            continue;
        }
        RawSection& section = raw[current];
        // UnescapeKey turns the backslashes into '/', so entries\3\value arrives as
        // "entries/3/value" and splits into three parts.
        const QString key = UnescapeKey(content.first(equals).trimmed());
        const QByteArrayView value = content.sliced(equals + 1);
        if (key == QLatin1String("entries/size")) {
            if (section.count)
                damaged = true;
            else
                section.count = QByteArray(value.data(), value.size()).trimmed();
            continue;
        }
        const QStringList parts = key.split(u'/');
        const std::optional<int> index =
            parts.size() == 3 && parts[0] == QLatin1String("entries") ? Count(parts[1].toLatin1()) : std::nullopt;
        const bool isKey = parts.size() == 3 && parts[2] == QLatin1String("key");
        const bool isValue = parts.size() == 3 && parts[2] == QLatin1String("value");
        if (!index || *index < 1 || (!isKey && !isValue)) {
            damaged = true;
            continue;
        }
        // The first line for a half wins; a repeated one is only flagged.
        std::optional<QString>& slot = isKey ? section.entries[*index].key : section.entries[*index].value;
        if (slot)
            damaged = true;
        else
            slot = UnescapeValue(value);
    }

    for (RawSection& r : raw) {
        Section s{r.name, {}};
        QSet<QString> seen;
        for (auto& [index, e] : r.entries) {
            // An entry needs both halves and a key that is not empty; an empty value is allowed.
            if (!e.key || !e.value || e.key->isEmpty()) {
                damaged = true;
                continue;
            }
            const QString folded = e.key->toCaseFolded();
            // Keys are unique without regard to case. The map runs in index order, so the entry
            // with the lowest number is kept.
            if (seen.contains(folded)) {
                damaged = true;
                continue;
            }
            seen.insert(folded);
            s.entries.emplace_back(std::move(*e.key), std::move(*e.value));
        }
        // The count is checked, never trusted: the entries present are what the section holds.
        const std::optional<int> count = r.count ? Count(*r.count) : std::optional<int>(0);
        // Indexes are distinct and start at 1, so they run without gaps exactly when the last
        // equals their number. Entries 1, 2 and 4 make 3 present with last index 4, which is
        // damage. Entries dropped above still count here, and a missing size counts as 0.
        const int present = int(r.entries.size());
        if (!count || *count != present || (present > 0 && r.entries.rbegin()->first != present)) damaged = true;
        // A section left without a usable entry does not appear in the result.
        if (!s.entries.empty()) result.sections.push_back(std::move(s));
    }
    return result;
}

// Appends one section to out and leaves what is already there. Keys as well as values must come
// escaped by EscapeValue, because Parse decodes both with UnescapeValue.
void WriteEscapedSection(std::string& out, const QString& name,
                         const std::vector<std::pair<QByteArray, QByteArray>>& entries)
{
    QByteArray header = EscapeKey(name);
    // Without the mark, Parse would take the section for the root and reject its entries.
    if (header.compare("general", Qt::CaseInsensitive) == 0) header.prepend('%');
    std::size_t size = out.size() + std::size_t(header.size()) + 32;
    // The fixed text of an entry takes 30 bytes; the other 18 leave room for its number, written
    // twice.
    for (const auto& [key, value] : entries) size += std::size_t(key.size() + value.size()) + 48;
    out.reserve(size);
    const auto put = [&out](const QByteArray& b) { out.append(b.constData(), std::size_t(b.size())); };
    out += '[';
    put(header);
    out += "]\n";
    std::size_t i = 0;
    for (const auto& [key, value] : entries) {
        // Numbering starts at 1, as Parse refuses index 0, and the last number is also the size
        // written at the end. With no entries the size is 0.
        const std::string n = std::to_string(++i);
        out += "entries\\";
        out += n;
        out += "\\key=";
        put(key);
        out += "\nentries\\";
        out += n;
        out += "\\value=";
        put(value);
        out += '\n';
    }
    out += "entries\\size=";
    out += std::to_string(i);
    out += '\n';
}

}  // namespace settings::ini
