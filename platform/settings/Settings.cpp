#include "settings/Settings.h"

#include "settings/IniFile.h"

#include "core/NumberedError.h"
#include "core/RecordFile.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>

namespace settings {

namespace {

struct Section {
    QString name;                     // the spelling first written
    std::vector<Pair> entries;        // in stored order
    QHash<QString, std::size_t> at;   // folded key -> position in entries
    // Each entry's key and value as the file writes them, made when first written and again
    // only when the entry changes; `escapedOk[i]` false: to be made.
    std::vector<std::pair<QByteArray, QByteArray>> escaped;
    std::vector<char> escapedOk;
    std::string text;                 // the section as the file holds it, when textOk
    bool textOk = false;
};

// One application's file as this process knows it.
struct Store {
    vt::rec::FileStamp stamp;         // of the contents below
    bool loaded = false;
    bool damaged = false;             // the file holds lines the store left out
    bool unreadable = false;          // the file exists but could not be read
    std::vector<Section> sections;    // in file order
};

struct State {
    std::mutex lock;
    QString folder;
    QHash<QString, Store> stores;     // by file path
    bool damageSeen = false;
    std::optional<QString> damageNotice;
    std::string fileText;             // the file's text as last written
};

State& Global()
{
    static State state;
    return state;
}

QString FolderLocked(const State& s)
{
    if (!s.folder.isEmpty()) return s.folder;
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty()) base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return base + QStringLiteral("/Vantorel");
}

QString FileLocked(const State& s, const QString& app) { return FolderLocked(s) + QLatin1Char('/') + app + QStringLiteral(".ini"); }

// Makes the escaped form of every entry that has none yet.
void Escaped(Section& section)
{
    section.escaped.resize(section.entries.size());
    section.escapedOk.resize(section.entries.size(), 0);
    for (std::size_t i = 0; i < section.entries.size(); ++i) {
        if (section.escapedOk[i]) continue;
        section.escaped[i] = {ini::EscapeValue(section.entries[i].first), ini::EscapeValue(section.entries[i].second)};
        section.escapedOk[i] = 1;
    }
}

void Index(Section& section)
{
    section.at.clear();
    section.at.reserve(qsizetype(section.entries.size()));
    for (std::size_t i = 0; i < section.entries.size(); ++i) section.at.insert(section.entries[i].first.toCaseFolded(), i);
}

void NoteDamage(State& s, const QString& path)
{
    if (s.damageSeen) return;
    s.damageSeen = true;
    s.damageNotice = path;
}

// Makes `store` hold what the file holds now: read again only when it was replaced or changed.
void Refresh(State& s, const QString& path, Store& store)
{
    const std::filesystem::path file(path.toStdString());
    if (store.loaded && vt::rec::StampOf(file) == store.stamp) return;
    store = Store{};
    store.loaded = true;
    std::optional<std::string> bytes;
    try {
        bytes = vt::rec::ReadWholeFile(file, &store.stamp);
    } catch (const vt::NumberedError&) {
        store.unreadable = true;
        store.damaged = true;
        store.stamp = vt::rec::StampOf(file);
        NoteDamage(s, path);
        return;
    }
    if (!bytes) return;
    ini::Contents contents = ini::Parse(QByteArrayView(bytes->data(), qsizetype(bytes->size())));
    store.damaged = contents.damaged;
    if (store.damaged) NoteDamage(s, path);
    store.sections.reserve(contents.sections.size());
    for (ini::Section& c : contents.sections) {
        Section section{std::move(c.name), std::move(c.entries), {}, {}, {}, {}};
        Index(section);
        store.sections.push_back(std::move(section));
    }
}

Store& Current(State& s, const QString& app)
{
    const QString path = FileLocked(s, app);
    Store& store = s.stores[path];
    Refresh(s, path, store);
    return store;
}

Section* Find(Store& store, const QString& section)
{
    for (Section& sec : store.sections)
        if (sec.name.compare(section, Qt::CaseInsensitive) == 0) return &sec;
    return nullptr;
}

const Pair* Find(const Section& section, const QString& key)
{
    const auto it = section.at.constFind(key.toCaseFolded());
    return it == section.at.constEnd() ? nullptr : &section.entries[it.value()];
}

[[noreturn]] void RaiseNotStored(const QString& path, const std::string& why)
{
    vt::RaiseError(vt::err::PathFileAccess, "Settings could not be written: " + path.toStdString() + why);
}

// Keeps other processes of the program from writing the folder's stores meanwhile.
class FolderLock {
public:
    explicit FolderLock(const QString& folder)
        : fd_(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~FolderLock()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_;
};

// A change of one application's store: the file as it is now, changed by `change`, written
// whole through a temporary file. `change` returns false when it changes nothing; a damaged
// file is written all the same, so that it is well-formed again.
template <class Change>
void Write(const QString& app, Change&& change)
{
    State& s = Global();
    std::lock_guard guard(s.lock);
    const QString folder = FolderLocked(s);
    const QString path = FileLocked(s, app);
    if (!QDir().mkpath(folder)) RaiseNotStored(path, "");
    const FolderLock others(folder);
    Store& store = s.stores[path];
    Refresh(s, path, store);
    // What could not be read would be lost by writing over it.
    if (store.unreadable) RaiseNotStored(path, " (the file cannot be read)");
    if (!change(store) && !store.damaged) return;
    // The buffers keep their memory from one write to the next: a large store is not
    // written into freshly mapped pages every time.
    std::string& bytes = s.fileText;
    bytes.clear();
    for (Section& sec : store.sections) {
        if (!sec.textOk) {
            Escaped(sec);
            sec.text.clear();
            ini::WriteEscapedSection(sec.text, sec.name, sec.escaped);
            sec.textOk = true;
        }
        if (!bytes.empty()) bytes += '\n';
        bytes += sec.text;
    }
    try {
        vt::rec::FileStamp written;
        vt::rec::RewriteFile(path.toStdString(), bytes, &written);
        store.stamp = written;
        store.damaged = false;
    } catch (const vt::NumberedError& e) {
        // The memory keeps what the file holds: it is read again at the next access.
        store.loaded = false;
        RaiseNotStored(path, ": " + e.Description());
    }
}

}  // namespace

void SetStoreFolder(const QString& folder)
{
    State& s = Global();
    std::lock_guard guard(s.lock);
    s.folder = folder;
    s.stores.clear();
    s.damageSeen = false;
    s.damageNotice.reset();
}

QString StoreFolder()
{
    State& s = Global();
    std::lock_guard guard(s.lock);
    return FolderLocked(s);
}

QString StoreFile(const QString& app)
{
    State& s = Global();
    std::lock_guard guard(s.lock);
    return FileLocked(s, app);
}

QString GetSetting(const QString& app, const QString& section, const QString& key, const QString& defaultValue)
{
    State& s = Global();
    std::lock_guard guard(s.lock);
    Store& store = Current(s, app);
    const Section* sec = Find(store, section);
    const Pair* p = sec ? Find(*sec, key) : nullptr;
    return p ? p->second : defaultValue;
}

std::vector<Pair> GetAllSettings(const QString& app, const QString& section)
{
    State& s = Global();
    std::lock_guard guard(s.lock);
    Store& store = Current(s, app);
    const Section* sec = Find(store, section);
    return sec ? sec->entries : std::vector<Pair>{};
}

void SaveSettings(const QString& app, const QString& section, const std::vector<Pair>& values)
{
    Write(app, [&](Store& store) {
        Section* sec = Find(store, section);
        if (!sec) {
            if (std::none_of(values.begin(), values.end(), [](const Pair& p) { return !p.first.isEmpty(); })) return false;
            store.sections.push_back(Section{section, {}, {}, {}, {}, {}});
            sec = &store.sections.back();
        }
        bool changed = false;
        for (const auto& [key, value] : values) {
            // An entry without a key could not be read back.
            if (key.isEmpty()) continue;
            const QString folded = key.toCaseFolded();
            const auto it = sec->at.constFind(folded);
            if (it == sec->at.constEnd()) {
                sec->at.insert(folded, sec->entries.size());
                sec->entries.emplace_back(key, value);
            } else {
                QString& stored = sec->entries[it.value()].second;
                if (stored == value) continue;
                stored = value;
                if (it.value() < sec->escapedOk.size()) sec->escapedOk[it.value()] = 0;
            }
            changed = true;
        }
        if (changed) sec->textOk = false;
        return changed;
    });
}

void SaveSetting(const QString& app, const QString& section, const QString& key, const QString& value)
{
    SaveSettings(app, section, {Pair{key, value}});
}

void DeleteSetting(const QString& app, const QString& section, const QString& key)
{
    Write(app, [&](Store& store) {
        Section* sec = Find(store, section);
        if (!sec) return false;
        const auto it = sec->at.constFind(key.toCaseFolded());
        if (it == sec->at.constEnd()) return false;
        const std::size_t gone = it.value();
        sec->entries.erase(sec->entries.begin() + std::ptrdiff_t(gone));
        if (gone < sec->escaped.size()) {
            sec->escaped.erase(sec->escaped.begin() + std::ptrdiff_t(gone));
            sec->escapedOk.erase(sec->escapedOk.begin() + std::ptrdiff_t(gone));
        }
        if (sec->entries.empty()) {
            store.sections.erase(store.sections.begin() + (sec - store.sections.data()));
        } else {
            Index(*sec);
            sec->textOk = false;
        }
        return true;
    });
}

void DeleteSection(const QString& app, const QString& section)
{
    Write(app, [&](Store& store) {
        Section* sec = Find(store, section);
        if (!sec) return false;
        store.sections.erase(store.sections.begin() + (sec - store.sections.data()));
        return true;
    });
}

std::optional<QString> TakeDamageNotice()
{
    State& s = Global();
    std::lock_guard guard(s.lock);
    std::optional<QString> notice;
    notice.swap(s.damageNotice);
    return notice;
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
