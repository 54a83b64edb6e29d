/*
 * Keeps a registry-like store of keys and values in one text file per hive. A read parses the
 * whole file into a fresh HiveData, looks up the key and hands back copies, so nothing is cached
 * between calls. A change goes through Modify, which reads, alters and rewrites the file under a
 * process mutex and a file lock, and writes only when the change reports Ok. Keys form a flat list
 * whose hierarchy lies solely in their backslash-separated paths, and names compare without regard
 * to ASCII case.
 */
#include "registry/Registry.h"

#include "core/NumberedError.h"
#include "core/RecordFile.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>

namespace vt::reg {

namespace fs = std::filesystem;

namespace {

std::mutex gMutex;        // serialises the changes of this process
std::mutex gFolderMutex;  // guards gMachineFolder
// While this is unset, the machine hive lies in the folder of the executable.
std::optional<fs::path> gMachineFolder;

constexpr const char* kHiveFileName = "registry.reg";

// Folds ASCII letters only, independent of the locale. Other bytes stay as they are, so the length
// never changes, which SubKeys relies on, and accented letters still compare by case.
std::string Fold(std::string_view s)
{
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Drops empty parts, so leading, trailing and doubled backslashes do not matter: "\A\\B\" gives A
// and B. An empty key, or one of backslashes alone, gives no parts.
std::vector<std::string> SplitKey(std::string_view key)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= key.size()) {
        std::size_t end = key.find('\\', start);
        if (end == std::string_view::npos)
            end = key.size();
        if (end > start)
            parts.emplace_back(key.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// A count beyond the number of parts is cut to it, so SIZE_MAX joins them all.
std::string JoinKey(const std::vector<std::string>& parts, std::size_t count)
{
    std::string out;
    for (std::size_t i = 0; i < count && i < parts.size(); ++i) {
        if (i)
            out += '\\';
        out += parts[i];
    }
    return out;
}

struct NamedValue {
    std::string name;
    Value value;
};

// Values keep the order in which they were added, and the file is written in that order.
struct Key {
    std::string path; // as first written
    std::vector<NamedValue> values;

    NamedValue* Find(std::string_view name)
    {
        const std::string folded = Fold(name);
        for (auto& v : values) {
            if (Fold(v.name) == folded)
                return &v;
        }
        return nullptr;
    }
};

// The pointers and references handed out point into the vector, so adding or erasing keys can
// invalidate them.
struct HiveData {
    std::vector<Key> keys;

    // Splitting and joining the path first brings it to the form Create stores, so "a\\B\" finds a
    // key written as "A\b".
    Key* Find(std::string_view path)
    {
        const std::string folded = Fold(JoinKey(SplitKey(path), SIZE_MAX));
        for (auto& k : keys) {
            if (Fold(k.path) == folded)
                return &k;
        }
        return nullptr;
    }

    // Adds each missing level in turn: "A\B\C" makes A, then A\B, then A\B\C, so a key made here
    // has its parents in the list. Existing levels keep their first spelling. The path must have
    // at least one part, or there is no key to return; callers check that with SplitKey.
    Key& Create(std::string_view path)
    {
        const auto parts = SplitKey(path);
        Key* key = nullptr;
        for (std::size_t n = 1; n <= parts.size(); ++n) {
            const std::string partial = JoinKey(parts, n);
            key = Find(partial);
            if (!key) {
                keys.push_back(Key{partial, {}});
                key = &keys.back();
            }
        }
        return *key;
    }
};

// Line breaks are escaped because Parse splits the file at each newline before it looks at quotes.
// The closing bracket is escaped because it ends a key line.
std::string Escape(std::string_view s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case ']': out += "\\]"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\0': out += "\\0"; break;
        default: out += c;
        }
    }
    return out;
}

// Reads an escaped text that ends at `terminator` (not escaped); advances pos past it.
std::optional<std::string> Unescape(std::string_view line, std::size_t& pos, char terminator)
{
    std::string out;
    while (pos < line.size()) {
        char c = line[pos++];
        if (c == terminator)
            return out;
        // A backslash before a character without a meaning of its own yields that character, which
        // covers the escaped backslash, quote and bracket. Running out of text before the
        // terminator gives nullopt.
        if (c == '\\' && pos < line.size()) {
            char e = line[pos++];
            switch (e) {
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case '0': out += '\0'; break;
            default: out += e;
            }
        } else {
            out += c;
        }
    }
    return std::nullopt;
}

// Lines that do not fit the format are skipped one by one, so a damaged value does not cost the
// others. A key line met twice continues the same key.
HiveData Parse(const std::string& text)
{
    HiveData hive;
    Key* current = nullptr;
    std::size_t lineStart = 0;
    while (lineStart < text.size()) {
        std::size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = text.size();
        std::string_view line(text.data() + lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        if (line.empty() || line[0] == ';')
            continue;
        // Skips the opening bracket or quote, since Unescape expects to start just after it.
        std::size_t pos = 1;
        if (line[0] == '[') {
            // A damaged key line (unterminated, or naming no key at all) is skipped with
            // the values under it.
            auto path = Unescape(line, pos, ']');
            current = path && !SplitKey(*path).empty() ? &hive.Create(*path) : nullptr;
            continue;
        }
        if (!current)
            continue;
        std::string name;
        // The at sign stands for the unnamed value, so the name stays empty.
        if (line[0] == '@') {
            pos = 1;
        } else if (line[0] == '"') {
            auto n = Unescape(line, pos, '"');
            if (!n)
                continue;
            name = *n;
        } else {
            continue;
        }
        if (pos >= line.size() || line[pos] != '=')
            continue;
        ++pos;
        NamedValue nv{name, {}};
        // substr accepts a position equal to the line's length, so a line ending in the equals
        // sign yields an empty piece and is skipped below.
        if (line.substr(pos, 1) == "\"") {
            ++pos;
            auto t = Unescape(line, pos, '"');
            if (!t)
                continue;
            nv.value.type = ValueType::String;
            nv.value.text = *t;
        } else if (line.substr(pos, 6) == "dword:") {
            nv.value.type = ValueType::Dword;
            // strtoul needs a terminated string, hence the copy. "dword:0000001f" gives 31; text
            // without hex digits gives 0.
            nv.value.number = static_cast<std::uint32_t>(std::strtoul(std::string(line.substr(pos + 6)).c_str(), nullptr, 16));
        } else {
            continue;
        }
        // Of two values with the same name under a key, the later line wins.
        if (NamedValue* existing = current->Find(name))
            *existing = nv;
        else
            current->values.push_back(nv);
    }
    return hive;
}

// Writes only keys and values, so comment lines in a file edited by hand are lost at the next
// change. A key without values still gets its line and so survives.
std::string Serialise(const HiveData& hive)
{
    std::string out = "; registry hive\n";
    for (const auto& k : hive.keys) {
        out += "\n[" + Escape(k.path) + "]\n";
        for (const auto& v : k.values) {
            out += v.name.empty() ? std::string("@") : "\"" + Escape(v.name) + "\"";
            out += '=';
            if (v.value.type == ValueType::Dword) {
                // "dword:" and eight hex digits take 14 characters, 15 with the terminator.
                char buf[16];
                std::snprintf(buf, sizeof buf, "dword:%08x", v.value.number);
                out += buf;
            } else {
                out += "\"" + Escape(v.value.text) + "\"";
            }
            out += '\n';
        }
    }
    return out;
}

// Takes neither the mutex nor the file lock. A failed read gives an empty hive here, so readers
// see missing keys rather than an error.
HiveData Load(Hive hive)
{
    try {
        auto text = rec::ReadWholeFile(HiveFile(hive));
        return text ? Parse(*text) : HiveData{};
    } catch (...) {
        return HiveData{};
    }
}

// Holds an advisory lock beside the hive file while it is read, changed and written.
class HiveLock {
public:
    explicit HiveLock(const fs::path& file)
    {
        std::error_code ec;
        fs::create_directories(file.parent_path(), ec);
        // The folder must exist by now, as open creates only the file. Close-on-exec keeps a
        // program started meanwhile from inheriting the descriptor and with it the lock. flock
        // waits until another holder lets go.
        fd_ = ::open((file.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ >= 0)
            ::flock(fd_, LOCK_EX);
    }
    ~HiveLock()
    {
        if (fd_ >= 0) {
            ::flock(fd_, LOCK_UN);
            ::close(fd_);
        }
    }
    HiveLock(const HiveLock&) = delete;
    HiveLock& operator=(const HiveLock&) = delete;

private:
    int fd_ = -1;
};

// The lock spans reading and writing, so a change made by another process in between is not
// overwritten. The change must not call Modify itself, directly or through SetValue and the like:
// gMutex is not recursive and would deadlock.
template <class Change>
Status Modify(Hive hive, Change change)
{
    std::lock_guard guard(gMutex);
    const fs::path file = HiveFile(hive);
    HiveLock lock(file);
    HiveData data;
    try {
        auto text = rec::ReadWholeFile(file);
        if (text)
            data = Parse(*text);
    } catch (...) {
        // Unlike in Load, a failed read ends the change; going on with an empty hive would replace
        // the stored keys.
        return Status::AccessDenied;
    }
    // Any status but Ok leaves the file as it was.
    const Status st = change(data);
    if (st != Status::Ok)
        return st;
    try {
        std::error_code ec;
        fs::create_directories(file.parent_path(), ec);
        rec::RewriteFile(file, Serialise(data));
    } catch (const NumberedError& e) {
        return e.Number() == err::PermissionDenied ? Status::AccessDenied : Status::Failed;
    } catch (...) {
        return Status::Failed;
    }
    return Status::Ok;
}

fs::path ExecutableFolder()
{
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path(ec) : exe.parent_path();
}

}  // namespace

void SetMachineFolder(const fs::path& folder)
{
    std::lock_guard guard(gFolderMutex);
    gMachineFolder = folder;
}

fs::path HiveFile(Hive hive)
{
    if (hive == Hive::LocalMachine) {
        std::optional<fs::path> folder;
        {
            std::lock_guard guard(gFolderMutex);
            // Copied under the mutex, so that the path is built after it is released.
            folder = gMachineFolder;
        }
        return (folder ? *folder : ExecutableFolder()) / kHiveFileName;
    }
    fs::path base;
    // A relative XDG_CONFIG_HOME is ignored: it would make the hive depend on the working folder.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = fs::path(home) / ".config";
    else
        base = fs::temp_directory_path();
    return base / "Vantorel" / kHiveFileName;
}

bool KeyExists(Hive hive, std::string_view key)
{
    return Load(hive).Find(key) != nullptr;
}

bool HiveWritable(Hive hive)
{
    const fs::path file = HiveFile(hive);
    std::error_code ec;
    if (fs::exists(file, ec))
        return ::access(file.c_str(), W_OK) == 0 && ::access(file.parent_path().c_str(), W_OK) == 0;
    // Modify creates missing folders, so the nearest existing ancestor decides. The root is its
    // own parent, which ends the walk.
    fs::path folder = file.parent_path();
    while (!folder.empty() && !fs::exists(folder, ec) && folder != folder.parent_path())
        folder = folder.parent_path();
    return ::access(folder.c_str(), W_OK) == 0;
}

Status CreateKey(Hive hive, std::string_view key)
{
    if (SplitKey(key).empty())
        return Status::Failed;
    // An existing key needs no lock and no write, so this succeeds on a read-only hive too.
    if (KeyExists(hive, key))
        return Status::Ok;
    return Modify(hive, [&](HiveData& d) {
        d.Create(key);
        return Status::Ok;
    });
}

Status DeleteKey(Hive hive, std::string_view key)
{
    return Modify(hive, [&](HiveData& d) {
        Key* k = d.Find(key);
        if (!k)
            return Status::NotFound;
        // The backslash keeps siblings apart: deleting "A\B" takes "A\B\C" along but leaves
        // "A\BC". Both strings are built before erasing, because k points into the list being
        // changed.
        const std::string prefix = Fold(k->path) + "\\";
        const std::string self = Fold(k->path);
        std::erase_if(d.keys, [&](const Key& other) {
            const std::string f = Fold(other.path);
            return f == self || f.starts_with(prefix);
        });
        return Status::Ok;
    });
}

std::vector<std::string> SubKeys(Hive hive, std::string_view key)
{
    HiveData d = Load(hive);
    std::vector<std::string> out;
    Key* k = d.Find(key);
    if (!k)
        return out;
    const std::string prefix = Fold(k->path) + "\\";
    for (const auto& other : d.keys) {
        const std::string f = Fold(other.path);
        // Direct children only: for "A", "A\B" gives "B", while "A\B\C" has a further backslash
        // after the prefix. Names come back in their stored case.
        if (f.starts_with(prefix) && f.find('\\', prefix.size()) == std::string::npos)
            out.push_back(other.path.substr(prefix.size()));
    }
    return out;
}

std::optional<Value> GetValue(Hive hive, std::string_view key, std::string_view name)
{
    HiveData d = Load(hive);
    Key* k = d.Find(key);
    if (!k)
        return std::nullopt;
    NamedValue* v = k->Find(name);
    if (!v)
        return std::nullopt;
    return v->value;
}

// A number is not converted to text; it gives nullopt just as a missing value does.
std::optional<std::string> GetString(Hive hive, std::string_view key, std::string_view name)
{
    auto v = GetValue(hive, key, name);
    if (!v || v->type != ValueType::String)
        return std::nullopt;
    return v->text;
}

// Creates the key and its missing parents. An existing value takes the new type and content but
// keeps the spelling of its name; an empty name sets the unnamed value.
Status SetValue(Hive hive, std::string_view key, std::string_view name, const Value& value)
{
    if (SplitKey(key).empty())
        return Status::Failed;
    return Modify(hive, [&](HiveData& d) {
        Key& k = d.Create(key);
        if (NamedValue* v = k.Find(name))
            v->value = value;
        else
            k.values.push_back(NamedValue{std::string(name), value});
        return Status::Ok;
    });
}

Status SetString(Hive hive, std::string_view key, std::string_view name, std::string_view text)
{
    return SetValue(hive, key, name, Value{ValueType::String, std::string(text), 0});
}

Status SetDword(Hive hive, std::string_view key, std::string_view name, std::uint32_t number)
{
    return SetValue(hive, key, name, Value{ValueType::Dword, {}, number});
}

Status DeleteValue(Hive hive, std::string_view key, std::string_view name)
{
    return Modify(hive, [&](HiveData& d) {
        Key* k = d.Find(key);
        if (!k)
            return Status::NotFound;
        const std::string folded = Fold(name);
        const auto before = k->values.size();
        std::erase_if(k->values, [&](const NamedValue& v) { return Fold(v.name) == folded; });
        // An unchanged count means nothing matched, and NotFound then spares the rewrite. The key
        // itself stays, even without values.
        return before == k->values.size() ? Status::NotFound : Status::Ok;
    });
}

}  // namespace vt::reg
