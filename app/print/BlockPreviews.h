#pragma once
// Smaller copies of batch block pictures for the paper preview. A block picture is the
// full-resolution photo; the preview shows it a few hundred pixels large and draws its
// sheet anew on every page turn, so a copy at most kPreviewSide pixels long is kept per
// file for as long as the file stays the same (size and modification time).

#include <QImage>
#include <QString>

namespace vt::print {

inline constexpr int kPreviewSide = 1024;

// The picture of a block for the preview; a file not seen before or changed since is
// loaded (raising as LoadBlockPicture does).
QImage PreviewBlockPicture(const QString& path);
// Keeps the copy of a picture just written to `path` (no reading it back).
void RememberBlockPreview(const QString& path, const QImage& full);

}  // namespace vt::print
