#pragma once
// Record files of the program folder: little-endian packed fixed-length records with
// Windows-1251 text fields padded with blanks; and files written whole or not at all
// (AtomicFile), which every file the program writes goes through.
//  - Reads take whole records only; a trailing partial record is ignored, never trusted.
//  - Appends go to the next whole-record position and are flushed to disk.
//  - Rewrites go to a temporary file in the same folder that is flushed and renamed into
//    place, so a failure never leaves a half-written file behind.
//  - A rewrite's temporary file is the file's name followed by ".tmp" and nine digits; the
//    rewrite holds a lock on it until it is renamed, so leftovers of an interrupted rewrite
//    can be told from one in progress.
// Failures raise NumberedError with the runtime's numbers (53, 61, 70, 75, 76).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt::rec {

// Builds one record.
class Writer {
public:
    Writer& U8(std::uint8_t v);
    Writer& I16(std::int16_t v);
    Writer& I32(std::int32_t v);
    Writer& F32(float v);
    Writer& F64(double v);
    // UTF-8 text stored as Windows-1251 in exactly `width` bytes: cut or padded with blanks.
    Writer& Text(std::string_view utf8, std::size_t width);
    Writer& Bytes(std::string_view raw);
    const std::string& Data() const { return data_; }
    std::size_t Size() const { return data_.size(); }

private:
    std::string data_;
};

// Reads the fields of one record in order; reading past its end raises error 62.
class Reader {
public:
    explicit Reader(std::string_view record) : data_(record) {}
    std::uint8_t U8();
    std::int16_t I16();
    std::int32_t I32();
    float F32();
    double F64();
    // A fixed-width text field as UTF-8, padding kept (callers trim when they need to).
    std::string Text(std::size_t width);
    // The same with trailing blanks and NULs removed.
    std::string TrimmedText(std::size_t width);
    std::string_view Bytes(std::size_t n);
    std::size_t Position() const { return pos_; }
    void Skip(std::size_t n);

private:
    std::string_view Take(std::size_t n);
    std::string_view data_;
    std::size_t pos_ = 0;
};

// What the file system shows of a file's contents: a rewrite (a new file renamed into place),
// a change of size or of the modification time gives another stamp.
struct FileStamp {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};
// The stamp of the file as it is now (exists false when there is none).
FileStamp StampOf(const std::filesystem::path& path);

// The whole file; std::nullopt when it does not exist. `stamp` receives the stamp of exactly
// the contents read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, FileStamp* stamp = nullptr);

// Every whole record of the file (an empty list for a missing file).
std::vector<std::string> ReadRecords(const std::filesystem::path& path, std::size_t recordSize);

// Writes `record` after the last whole record (a partial tail is overwritten) and flushes. A
// write that fails leaves the file as it was.
void AppendRecord(const std::filesystem::path& path, std::string_view record, std::size_t recordSize);

// A file written whole or not at all. The bytes go to a new temporary file beside it (see
// IsTemporaryName), every write is checked (the writes are unbuffered, so none is left to fail
// later), and only Commit, once the bytes are synced to the disk, renames it over the file.
// Until then whatever stood under the name stays as it was; a failure, or an AtomicFile
// destroyed without Commit, removes the temporary file. A file under the name passes its
// permissions on, and one the user may not write is refused; a link under the name is
// replaced, never written through. Failures raise the runtime's number
// for the errno with the file's name (RaiseFileError, FileAction::Write).
class AtomicFile {
public:
    explicit AtomicFile(std::filesystem::path path);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void Write(std::string_view bytes);
    // `written` receives the stamp of the new contents.
    void Commit(FileStamp* written = nullptr);

private:
    [[noreturn]] void Fail(int errnoValue);
    std::filesystem::path path_;
    std::filesystem::path temp_;
    int fd_ = -1;
};

// Replaces the file's contents with `contents` through an AtomicFile. `written` receives the
// stamp of the new contents.
void RewriteFile(const std::filesystem::path& path, std::string_view contents, FileStamp* written = nullptr);

// Whether `name` is the name of a temporary file of a rewrite of `target` (the target's own
// name, ".tmp", then one to nine digits).
bool IsTemporaryName(const std::string& name, const std::filesystem::path& target);
// Removes what interrupted rewrites of `targets` left beside them: their temporary files that
// no rewrite holds any more. Anything else in those folders is left alone. Returns how many
// files went; never raises.
std::size_t RemoveLeftoverTemporaries(const std::vector<std::filesystem::path>& targets);

// Removes a file; a file that is already gone counts as removed.
void RemoveFileIfPresent(const std::filesystem::path& path);

}  // namespace vt::rec
