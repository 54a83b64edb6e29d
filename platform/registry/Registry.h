#pragma once
// The registry: named values under key paths such as "Software\Korvell\Qev\SupportedCamera",
// kept in two hives:
//  - CurrentUser: a file under $XDG_CONFIG_HOME (or ~/.config) for this user only;
//  - LocalMachine: a file in the program folder, shared by every user of the installation.
// Key paths and value names match without regard to case; the spelling of the first write
// is kept. The empty value name is the key's default value. Every change rewrites the hive
// file whole through a temporary file and a rename, so a failure never leaves a damaged
// hive. Hives are read from disk on every call: two processes (or two modules of one
// process) always see each other's writes.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt::reg {

enum class Hive { CurrentUser, LocalMachine };

enum class ValueType { String, Dword };

struct Value {
    ValueType type = ValueType::String;
    std::string text;         // String values (UTF-8)
    std::uint32_t number = 0; // Dword values
};

// Status of a call, named after the system errors the callers expect.
enum class Status { Ok = 0, NotFound = 2, AccessDenied = 5, Failed = 1 };

// The machine-wide hive lives in this folder (the program folder). Until it is set, the
// folder of the running executable is used.
void SetMachineFolder(const std::filesystem::path& folder);
std::filesystem::path HiveFile(Hive hive);

// Key paths: parts separated by "\"; empty parts (leading, trailing, doubled separators)
// are ignored.
bool KeyExists(Hive hive, std::string_view key);
// Whether the hive can be changed by this process (the file, or its folder when the file
// does not exist yet, is writable).
bool HiveWritable(Hive hive);
// Creates the key and its missing parents.
Status CreateKey(Hive hive, std::string_view key);
// Removes the key with its values and every sub-key.
Status DeleteKey(Hive hive, std::string_view key);
std::vector<std::string> SubKeys(Hive hive, std::string_view key);

std::optional<Value> GetValue(Hive hive, std::string_view key, std::string_view name);
// A String value; nullopt when the key or value is missing or holds another type.
std::optional<std::string> GetString(Hive hive, std::string_view key, std::string_view name);
// Sets a value, creating the key and its parents.
Status SetValue(Hive hive, std::string_view key, std::string_view name, const Value& value);
Status SetString(Hive hive, std::string_view key, std::string_view name, std::string_view text);
Status SetDword(Hive hive, std::string_view key, std::string_view name, std::uint32_t number);
Status DeleteValue(Hive hive, std::string_view key, std::string_view name);

}  // namespace vt::reg
