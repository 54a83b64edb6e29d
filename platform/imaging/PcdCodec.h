#pragma once
// Kodak Photo CD image packs: the base picture (768 x 512, or 512 x 768 when the pack
// says it is turned), as 24-bit colour, decoded by GraphicsMagick. Only bytes that carry
// the Photo CD header reach the library.
//
// Failures raise the kit's numbers: 20007 for a truncated or damaged pack, 20009 for what
// the library refuses as a format, 20001 when it runs out of its memory limits.

#include "imaging/Picture.h"

#include <QByteArray>

namespace imaging {

// True when the bytes carry the header of a Photo CD image pack at its place.
bool IsPhotoCd(const QByteArray& data);

Picture DecodePhotoCd(const QByteArray& data);

}  // namespace imaging
