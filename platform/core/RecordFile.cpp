/*
 * Packs and unpacks records in memory, and reads, extends and replaces files through POSIX
 * descriptors, turning a failed call's errno into a numbered error. An append works in place and
 * cuts the file back on failure. A rewrite runs from the AtomicFile constructor through Write to
 * Commit, which syncs, renames and then syncs the folder. The lock on the temporary file ties the
 * two ends together: RemoveLeftoverTemporaries deletes a file after it has won that lock itself.
 */
#include "core/RecordFile.h"

#include "core/Cp1251.h"
#include "core/NumberedError.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <cstdio>
#include <dirent.h>
#include <random>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vt::rec {

// PutLE and GetLE copy values in the machine's own byte order, so a big-endian build would produce
// different files.
static_assert(std::endian::native == std::endian::little, "record files are little-endian");

namespace {
[[noreturn]] void RaiseErrno(int e, FileAction action, const std::filesystem::path& path)
{
    RaiseFileError(e, action, path.string());
}

// Writes every byte; 0, or the errno of the write that failed.
int WriteAll(int fd, std::string_view bytes)
{
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    // write may take fewer bytes than asked, so the loop goes on from where it stopped. EINTR
    // means nothing was written, and the same bytes are tried again.
    while (left > 0) {
        const ssize_t w = ::write(fd, p, left);
        if (w < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        p += w;
        left -= static_cast<std::size_t>(w);
    }
    return 0;
}

FileStamp StampOfStat(const struct stat& st)
{
    FileStamp s;
    s.exists = true;
    s.device = static_cast<std::uint64_t>(st.st_dev);
    s.inode = static_cast<std::uint64_t>(st.st_ino);
    s.size = static_cast<std::int64_t>(st.st_size);
    // Seconds and nanoseconds make one number, so two changes within one second can still be told
    // apart: 2 s and 5 ns give 2000000005.
    s.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return s;
}

constexpr std::string_view kTemporaryMark = ".tmp";
// Must agree with the "%09llu" format in the AtomicFile constructor.
constexpr std::size_t kTemporaryDigits = 9;

template <typename T>
void PutLE(std::string& out, T v)
{
    char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    out.append(b, sizeof(T));
}
}  // namespace

Writer& Writer::U8(std::uint8_t v) { data_.push_back(static_cast<char>(v)); return *this; }
Writer& Writer::I16(std::int16_t v) { PutLE(data_, v); return *this; }
Writer& Writer::I32(std::int32_t v) { PutLE(data_, v); return *this; }
Writer& Writer::F32(float v) { PutLE(data_, v); return *this; }
Writer& Writer::F64(double v) { PutLE(data_, v); return *this; }
Writer& Writer::Bytes(std::string_view raw) { data_.append(raw); return *this; }

Writer& Writer::Text(std::string_view utf8, std::size_t width)
{
    // The width counts Windows-1251 bytes, one per character, so the text is converted before it
    // is cut; cutting the UTF-8 could split a letter. "Привет" is 12 bytes in UTF-8 but 6 here,
    // and a field of 10 gets 4 blanks.
    std::string t = Utf8ToCp1251(utf8);
    t.resize(width, ' ');
    data_ += t;
    return *this;
}

std::string_view Reader::Take(std::size_t n)
{
    // Compared with what is left, because pos_ + n could wrap for a huge n. A refused read leaves
    // the position where it was.
    if (n > data_.size() - pos_) RaiseError(err::InputPastEnd);
    // The view points into the caller's record, which must outlive it.
    std::string_view v = data_.substr(pos_, n);
    pos_ += n;
    return v;
}

template <typename T>
static T GetLE(std::string_view b)
{
    // A field may start at any offset; memcpy needs no alignment, unlike a pointer cast.
    T v;
    std::memcpy(&v, b.data(), sizeof(T));
    return v;
}

std::uint8_t Reader::U8() { return static_cast<std::uint8_t>(Take(1)[0]); }
std::int16_t Reader::I16() { return GetLE<std::int16_t>(Take(2)); }
std::int32_t Reader::I32() { return GetLE<std::int32_t>(Take(4)); }
float Reader::F32() { return GetLE<float>(Take(4)); }
double Reader::F64() { return GetLE<double>(Take(8)); }
std::string_view Reader::Bytes(std::size_t n) { return Take(n); }
void Reader::Skip(std::size_t n) { Take(n); }
std::string Reader::Text(std::size_t width) { return Cp1251ToUtf8(Take(width)); }

std::string Reader::TrimmedText(std::size_t width)
{
    // The position moves by the full width whatever is trimmed, so the next field is read from its
    // proper place.
    std::string_view raw = Take(width);
    while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\0')) raw.remove_suffix(1);
    return Cp1251ToUtf8(raw);
}

FileStamp StampOf(const std::filesystem::path& path)
{
    struct stat st {};
    // Any failure of stat, not just a missing file, gives the empty stamp.
    if (::stat(path.c_str(), &st) != 0) return {};
    return StampOfStat(st);
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, FileStamp* stamp)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            if (stamp) *stamp = FileStamp{};
            return std::nullopt;
        }
        RaiseErrno(errno, FileAction::Read, path);
    }
    if (stamp) {
        // The contents read are the ones of this open file, whatever replaces it meanwhile.
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            // Saved first, because close may change errno.
            const int e = errno;
            ::close(fd);
            RaiseErrno(e, FileAction::Read, path);
        }
        *stamp = StampOfStat(st);
    }
    std::string out;
    char buf[65536];
    for (;;) {
        const ssize_t r = ::read(fd, buf, sizeof buf);
        if (r < 0) {
            if (errno == EINTR) continue;
            const int e = errno;
            ::close(fd);
            RaiseErrno(e, FileAction::Read, path);
        }
        // The end is found by a read of zero bytes, not from the size, so a file that grows
        // meanwhile is read to its current end.
        if (r == 0) break;
        out.append(buf, static_cast<std::size_t>(r));
    }
    ::close(fd);
    return out;
}

std::vector<std::string> ReadRecords(const std::filesystem::path& path, std::size_t recordSize)
{
    std::vector<std::string> records;
    const auto data = ReadWholeFile(path);
    if (!data || recordSize == 0) return records;
    // Rounds down: 25 bytes in records of 10 give 2 records, and the last 5 bytes are left out.
    const std::size_t count = data->size() / recordSize;
    records.reserve(count);
    for (std::size_t i = 0; i < count; ++i) records.push_back(data->substr(i * recordSize, recordSize));
    return records;
}

void AppendRecord(const std::filesystem::path& path, std::string_view record, std::size_t recordSize)
{
    // Opened without O_APPEND, because the record may have to start before the end of the file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) RaiseErrno(errno, FileAction::Write, path);
    // A keep of -1 means nothing has been written yet, so the length is not touched.
    auto fail = [&](int e, off_t keep) {
        // The records that were there stay, and nothing of the new one.
        if (keep >= 0) (void)::ftruncate(fd, keep);
        ::close(fd);
        RaiseErrno(e, FileAction::Write, path);
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0) fail(errno, -1);
    // The division drops a partial tail: 25 bytes in records of 10 give position 20. A record size
    // of 0 means the plain end of the file.
    const off_t whole = recordSize ? static_cast<off_t>(st.st_size / static_cast<off_t>(recordSize) * static_cast<off_t>(recordSize)) : st.st_size;
    if (::lseek(fd, whole, SEEK_SET) < 0) fail(errno, -1);
    if (const int e = WriteAll(fd, record)) fail(e, whole);
    // A partial tail beyond the new record would read as garbage later.
    const off_t end = whole + static_cast<off_t>(record.size());
    if (st.st_size > end && ::ftruncate(fd, end) != 0) fail(errno, whole);
    if (::fsync(fd) != 0) fail(errno, whole);
    // Does not go through fail, which would close the descriptor a second time.
    if (::close(fd) != 0) RaiseErrno(errno, FileAction::Write, path);
}

AtomicFile::AtomicFile(std::filesystem::path path) : path_(std::move(path))
{
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    // A file under the name: the new one takes its permissions, and one that may not be
    // written is not replaced. A link under the name is replaced, never written through.
    struct stat existing {};
    const bool file = ::lstat(path_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    // rename asks for rights on the folder, not on the file, so without this test a
    // write-protected file would be replaced.
    if (file && ::access(path_.c_str(), W_OK) != 0) RaiseErrno(errno, FileAction::Write, path_);
    // O_EXCL refuses a name that is already taken; another number is then drawn, up to nine tries
    // in all. Any other error is raised at once.
    for (int attempt = 0; fd_ < 0; ++attempt) {
        char digits[kTemporaryDigits + 1];
        std::snprintf(digits, sizeof digits, "%09llu", static_cast<unsigned long long>(rng() % 1000000000ULL));
        temp_ = path_;
        temp_ += std::string(kTemporaryMark) + digits;
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd_ < 0 && (errno != EEXIST || attempt == 8)) RaiseErrno(errno, FileAction::Write, path_);
    }
    // Held until the file is closed: start-up leaves a locked temporary file alone.
    ::flock(fd_, LOCK_EX | LOCK_NB);
    // The mode given to open is narrowed by the umask, so the permissions are set separately. Fail
    // cleans up here because no destructor runs when a constructor throws.
    if (file && ::fchmod(fd_, existing.st_mode & 07777) != 0) Fail(errno);
}

AtomicFile::~AtomicFile()
{
    // Commit and Fail both leave fd_ at -1, so a finished file is not touched.
    if (fd_ < 0) return;
    ::unlink(temp_.c_str());
    ::close(fd_);
}

// The errno comes in by value, so unlink and close cannot change what is reported. Clearing fd_
// keeps the destructor from cleaning up again, and a later Write or Commit ends in EBADF.
void AtomicFile::Fail(int errnoValue)
{
    if (fd_ >= 0) {
        ::unlink(temp_.c_str());
        ::close(fd_);
        fd_ = -1;
    }
    RaiseErrno(errnoValue, FileAction::Write, path_);
}

void AtomicFile::Write(std::string_view bytes)
{
    if (fd_ < 0) Fail(EBADF);
    if (const int e = WriteAll(fd_, bytes)) Fail(e);
}

void AtomicFile::Commit(FileStamp* written)
{
    if (fd_ < 0) Fail(EBADF);
    // The bytes must be on the disk before the rename; otherwise a power loss could leave the name
    // on an incomplete file.
    if (::fsync(fd_) != 0) Fail(errno);
    struct stat st {};
    // Taken while the file is still open. The rename keeps inode, size and modification time, so
    // the stamp also fits the file under its final name.
    if (written && ::fstat(fd_, &st) != 0) Fail(errno);
    // The rename comes before the close, so the lock covers the file until it has its name.
    if (::rename(temp_.c_str(), path_.c_str()) != 0) Fail(errno);
    ::close(fd_);
    fd_ = -1;
    if (written) *written = StampOfStat(st);
    // Make the rename itself durable.
    const int dfd = ::open(path_.parent_path().empty() ? "." : path_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A failure here is not raised, since the new contents already stand under the name.
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

void RewriteFile(const std::filesystem::path& path, std::string_view contents, FileStamp* written)
{
    AtomicFile file(path);
    file.Write(contents);
    file.Commit(written);
}

void RemoveFileIfPresent(const std::filesystem::path& path)
{
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) RaiseErrno(errno, FileAction::Remove, path);
}

bool IsTemporaryName(const std::string& name, const std::filesystem::path& target)
{
    const std::string base = target.filename().string() + std::string(kTemporaryMark);
    // An empty file name matches nothing, and at least one character must follow the mark. For
    // "a.dat", "a.dat.tmp000000042" matches, but "a.dat.tmp" and "a.dat.tmp12x" do not.
    if (base.size() == kTemporaryMark.size() || name.size() <= base.size() || name.compare(0, base.size(), base) != 0)
        return false;
    const std::string_view digits = std::string_view(name).substr(base.size());
    if (digits.size() > kTemporaryDigits) return false;
    for (char c : digits)
        if (c < '0' || c > '9') return false;
    return true;
}

std::size_t RemoveLeftoverTemporaries(const std::vector<std::filesystem::path>& targets)
{
    std::set<std::filesystem::path> folders;
    // The set makes sure each folder is scanned once, however many targets lie in it.
    for (const auto& t : targets) folders.insert(t.parent_path().empty() ? std::filesystem::path(".") : t.parent_path());
    std::size_t removed = 0;
    for (const auto& folder : folders) {
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) continue;
        // Names are gathered first and removed after closedir, so the folder does not change under
        // readdir.
        std::vector<std::string> names;
        while (const dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            for (const auto& t : targets) {
                const auto parent = t.parent_path().empty() ? std::filesystem::path(".") : t.parent_path();
                if (parent == folder && IsTemporaryName(name, t)) {
                    names.push_back(name);
                    break;
                }
            }
        }
        ::closedir(dir);
        for (const std::string& name : names) {
            const std::filesystem::path file = folder / name;
            // O_NOFOLLOW makes the open fail on a link, and O_NONBLOCK keeps it from waiting on a
            // pipe.
            const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) continue;
            // The lock belongs to the open file but unlink goes by name, so device and inode are
            // compared to see that both are still the same file.
            struct stat opened {}, named {};
            // A rewrite in progress holds its lock; only a regular file still under that name goes.
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
                ::lstat(file.c_str(), &named) == 0 && named.st_ino == opened.st_ino && named.st_dev == opened.st_dev &&
                ::unlink(file.c_str()) == 0)
                ++removed;
            ::close(fd);
        }
    }
    return removed;
}

}  // namespace vt::rec
