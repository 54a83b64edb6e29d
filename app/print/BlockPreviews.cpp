#include "print/BlockPreviews.h"

#include "print/BatchRegister.h"

#include <sys/stat.h>

#include <deque>
#include <optional>
#include <tuple>

namespace vt::print {

namespace {

// What tells one file from another at a path: a rewrite through a temporary file gets a new
// file, an edit in place a new size or time.
using Identity = std::tuple<ino_t, off_t, long long, long>;

std::optional<Identity> IdentityOf(const QString& path)
{
    struct stat st {};
    if (path.isEmpty() || ::stat(path.toLocal8Bit().constData(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return Identity{st.st_ino, st.st_size, (long long)st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

struct Entry {
    QString path;
    Identity identity;
    QImage picture;
};

// The most recent copies; a sheet of the preview holds far fewer blocks.
constexpr std::size_t kKept = 24;
std::deque<Entry>& Entries()
{
    static std::deque<Entry> entries;
    return entries;
}

const QImage& Keep(const QString& path, const Identity& identity, const QImage& full)
{
    std::deque<Entry>& entries = Entries();
    std::erase_if(entries, [&](const Entry& e) { return e.path == path; });
    const bool small = full.width() <= kPreviewSide && full.height() <= kPreviewSide;
    entries.push_back(Entry{path, identity,
                            small ? full
                                  : full.scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio,
                                                Qt::SmoothTransformation)});
    if (entries.size() > kKept) entries.pop_front();
    return entries.back().picture;
}

}  // namespace

QImage PreviewBlockPicture(const QString& path)
{
    const std::optional<Identity> identity = IdentityOf(path);
    if (identity) {
        for (const Entry& e : Entries())
            if (e.path == path && e.identity == *identity) return e.picture;
    }
    const QImage full = LoadBlockPicture(path).Image();
    return identity ? Keep(path, *identity, full) : full;
}

void RememberBlockPreview(const QString& path, const QImage& full)
{
    if (const std::optional<Identity> identity = IdentityOf(path)) Keep(path, *identity, full);
}

}  // namespace vt::print
