#include "settings/Settings.h"

#include "core/NumberedError.h"

#include <QDir>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <cmath>
#include <mutex>

namespace settings {

namespace {

// Each section is an INI group holding an array of key / value entries, so that the
// stored order and the first spelling of every key survive.
constexpr auto kEntries = "entries";
constexpr auto kKey = "key";
constexpr auto kValue = "value";

QString& FolderOverride()
{
    static QString folder;
    return folder;
}

std::recursive_mutex& StoreLock()
{
    static std::recursive_mutex lock;
    return lock;
}

// The group name under which `section` is stored (an existing spelling wins).
QString GroupOf(QSettings& s, const QString& section)
{
    const QStringList groups = s.childGroups();
    for (const QString& g : groups) {
        if (g.compare(section, Qt::CaseInsensitive) == 0) return g;
    }
    return section;
}

std::vector<Pair> ReadSection(QSettings& s, const QString& group)
{
    std::vector<Pair> out;
    s.beginGroup(group);
    const int n = s.beginReadArray(kEntries);
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        s.setArrayIndex(i);
        out.emplace_back(s.value(kKey).toString(), s.value(kValue).toString());
    }
    s.endArray();
    s.endGroup();
    return out;
}

void WriteSection(QSettings& s, const QString& group, const std::vector<Pair>& entries)
{
    s.remove(group);
    if (entries.empty()) return;
    s.beginGroup(group);
    s.beginWriteArray(kEntries, static_cast<int>(entries.size()));
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        s.setArrayIndex(i);
        s.setValue(kKey, entries[static_cast<std::size_t>(i)].first);
        s.setValue(kValue, entries[static_cast<std::size_t>(i)].second);
    }
    s.endArray();
    s.endGroup();
}

void Commit(QSettings& s)
{
    s.sync();
    if (s.status() != QSettings::NoError) {
        vt::RaiseError(vt::err::PathFileAccess, "Settings could not be written: " + s.fileName().toStdString());
    }
}

std::vector<Pair>::iterator Find(std::vector<Pair>& entries, const QString& key)
{
    return std::find_if(entries.begin(), entries.end(),
                        [&](const Pair& p) { return p.first.compare(key, Qt::CaseInsensitive) == 0; });
}

}  // namespace

void SetStoreFolder(const QString& folder)
{
    std::lock_guard guard(StoreLock());
    FolderOverride() = folder;
}

QString StoreFolder()
{
    std::lock_guard guard(StoreLock());
    if (!FolderOverride().isEmpty()) return FolderOverride();
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty()) base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return base + QStringLiteral("/Vantorel");
}

QString StoreFile(const QString& app)
{
    return StoreFolder() + QLatin1Char('/') + app + QStringLiteral(".ini");
}

QString GetSetting(const QString& app, const QString& section, const QString& key, const QString& defaultValue)
{
    std::lock_guard guard(StoreLock());
    QSettings s(StoreFile(app), QSettings::IniFormat);
    auto entries = ReadSection(s, GroupOf(s, section));
    const auto it = Find(entries, key);
    return it == entries.end() ? defaultValue : it->second;
}

void SaveSetting(const QString& app, const QString& section, const QString& key, const QString& value)
{
    std::lock_guard guard(StoreLock());
    QDir().mkpath(StoreFolder());
    QSettings s(StoreFile(app), QSettings::IniFormat);
    const QString group = GroupOf(s, section);
    auto entries = ReadSection(s, group);
    const auto it = Find(entries, key);
    if (it == entries.end()) {
        entries.emplace_back(key, value);
    } else {
        if (it->second == value) return;
        it->second = value;
    }
    WriteSection(s, group, entries);
    Commit(s);
}

std::vector<Pair> GetAllSettings(const QString& app, const QString& section)
{
    std::lock_guard guard(StoreLock());
    QSettings s(StoreFile(app), QSettings::IniFormat);
    return ReadSection(s, GroupOf(s, section));
}

void DeleteSetting(const QString& app, const QString& section, const QString& key)
{
    std::lock_guard guard(StoreLock());
    QSettings s(StoreFile(app), QSettings::IniFormat);
    const QString group = GroupOf(s, section);
    auto entries = ReadSection(s, group);
    const auto it = Find(entries, key);
    if (it == entries.end()) return;
    entries.erase(it);
    WriteSection(s, group, entries);
    Commit(s);
}

void DeleteSection(const QString& app, const QString& section)
{
    std::lock_guard guard(StoreLock());
    QSettings s(StoreFile(app), QSettings::IniFormat);
    const QString group = GroupOf(s, section);
    if (!s.childGroups().contains(group)) return;
    s.remove(group);
    Commit(s);
}

QString NumberText(double value, int significantDigits)
{
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15) {
        return QString::number(static_cast<long long>(value));
    }
    return QString::number(value, 'g', significantDigits);
}

QString IntegerText(long long value) { return QString::number(value); }

std::optional<double> ReadNumber(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)([eE][+-]?\\d+)?$"));
    QString t = text.trimmed();
    if (!pattern.match(t).hasMatch()) return std::nullopt;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace settings
