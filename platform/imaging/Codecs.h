#pragma once
// Loading and saving pictures: LoadImageFile, loading from memory (camera downloads) and
// SaveImageFile.
//
// Loads BMP, JPEG, TIFF, Photoshop (PSD) and Photo CD (PCD) pictures as BmpCodec.h,
// JpegCodec.h, TiffCodec.h, PsdCodec.h and PcdCodec.h say, GIF and PNG at the file's own
// depth (GIF's screen checked against what the file holds before Qt's reader allocates it,
// see Codecs.cpp); the file's signature decides, never its name. A file is read whole into memory
// before it is decoded (a file cut short meanwhile gives 20007). No orientation tag of any
// format is applied. Failures raise the kit's numbers: 20008 empty file name, 20010 missing
// file, 20014 a file that cannot be opened, 20009 an unknown or unsupported format (the
// kit's own CMP included), 20012 a known format of a kind not read, 20007 corrupt or
// truncated data, 20001 a picture too large to hold, 20005 a write failure.

#include "imaging/Picture.h"

#include <QByteArray>
#include <QString>

namespace imaging {

enum class FileType { BMP, JPEG, TIFF };

// Largest picture the layer agrees to decode or create, in bytes of 32-bit pixels.
inline constexpr qint64 kMaxPictureBytes = qint64(1) << 30;
// Raises 20001 when a picture of this size would exceed the cap, 20011 for a size below 1.
void CheckPictureSize(qint64 width, qint64 height);

Picture LoadPicture(const QString& path);
// A JPEG of `reuse`'s size and kind is decoded into reuse's pixels (taken from it) when
// nothing else holds them; any other picture leaves `reuse` as it is.
Picture LoadPictureFromMemory(const QByteArray& data, QImage* reuse = nullptr);

// bits: BMP 24, 8 or 1 (and 32 written as 24); JPEG and TIFF keep grey pictures grey and
// write colour as 24 bits. quality: JPEG quality 1..100 (0 = the default, 75).
// The file is written to a temporary file and renamed into place.
void SavePicture(const Picture& pic, const QString& path, FileType type, int bits = 24, int quality = 0);

}  // namespace imaging
