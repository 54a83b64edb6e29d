#include "core/RecordFile.h"

#include "core/Cp1251.h"
#include "core/NumberedError.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace vt::rec {

static_assert(std::endian::native == std::endian::little, "record files are little-endian");

namespace {

[[noreturn]] void RaiseErrno(int e, FileAction action, const std::filesystem::path& path)
{
    RaiseFileError(e, action, path.string());
}

void WriteAll(int fd, std::string_view bytes, const std::filesystem::path& path)
{
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t w = ::write(fd, p, left);
        if (w < 0) {
            if (errno == EINTR) continue;
            const int e = errno;
            ::close(fd);
            RaiseErrno(e, FileAction::Write, path);
        }
        p += w;
        left -= static_cast<std::size_t>(w);
    }
}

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
    std::string t = Utf8ToCp1251(utf8);
    t.resize(width, ' ');
    data_ += t;
    return *this;
}

std::string_view Reader::Take(std::size_t n)
{
    if (n > data_.size() - pos_) RaiseError(err::InputPastEnd);
    std::string_view v = data_.substr(pos_, n);
    pos_ += n;
    return v;
}

template <typename T>
static T GetLE(std::string_view b)
{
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
    std::string_view raw = Take(width);
    while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\0')) raw.remove_suffix(1);
    return Cp1251ToUtf8(raw);
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        RaiseErrno(errno, FileAction::Read, path);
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
    const std::size_t count = data->size() / recordSize;
    records.reserve(count);
    for (std::size_t i = 0; i < count; ++i) records.push_back(data->substr(i * recordSize, recordSize));
    return records;
}

void AppendRecord(const std::filesystem::path& path, std::string_view record, std::size_t recordSize)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) RaiseErrno(errno, FileAction::Write, path);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        RaiseErrno(e, FileAction::Write, path);
    }
    const off_t whole = recordSize ? static_cast<off_t>(st.st_size / static_cast<off_t>(recordSize) * static_cast<off_t>(recordSize)) : st.st_size;
    if (::lseek(fd, whole, SEEK_SET) < 0) {
        const int e = errno;
        ::close(fd);
        RaiseErrno(e, FileAction::Write, path);
    }
    WriteAll(fd, record, path);
    // A partial tail beyond the new record would read as garbage later.
    const off_t end = whole + static_cast<off_t>(record.size());
    if (st.st_size > end && ::ftruncate(fd, end) != 0) {
        const int e = errno;
        ::close(fd);
        RaiseErrno(e, FileAction::Write, path);
    }
    if (::fsync(fd) != 0) {
        const int e = errno;
        ::close(fd);
        RaiseErrno(e, FileAction::Write, path);
    }
    if (::close(fd) != 0) RaiseErrno(errno, FileAction::Write, path);
}

void RewriteFile(const std::filesystem::path& path, std::string_view contents)
{
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    std::filesystem::path temp = path;
    temp += ".tmp" + std::to_string(rng() % 1000000000ULL);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) RaiseErrno(errno, FileAction::Write, path);
    try {
        WriteAll(fd, contents, path);
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
    int e = ::fsync(fd) != 0 ? errno : 0;
    if (::close(fd) != 0 && e == 0) e = errno;
    if (e != 0) {
        ::unlink(temp.c_str());
        RaiseErrno(e, FileAction::Write, path);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int e = errno;
        ::unlink(temp.c_str());
        RaiseErrno(e, FileAction::Write, path);
    }
    // Make the rename itself durable.
    const int dfd = ::open(path.parent_path().empty() ? "." : path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

void RemoveFileIfPresent(const std::filesystem::path& path)
{
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) RaiseErrno(errno, FileAction::Remove, path);
}

}  // namespace vt::rec
