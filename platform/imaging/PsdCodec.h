#pragma once
// Photoshop files: the flattened composite picture that every PSD file carries after its
// layers. Greyscale files load as 8-bit grey, RGB and CMYK files as 24-bit colour (CMYK
// turned into RGB); 16-bit channels are brought to 8 bits; extra (alpha) channels are
// left out. The resolution of the file's resolution resource is kept.
//
// Failures raise the kit's numbers: 20009 for a header that is not a valid PSD header,
// 20012 for a valid file of a kind this reader does not take (large-document PSB files,
// bitmap, indexed, multichannel, duotone and Lab modes, 32-bit channels, ZIP-compressed
// composites), 20011 and 20001 for sizes the picture cannot have (checked from the header,
// before anything is decoded), 20007 for damaged or truncated data.

#include "imaging/Picture.h"

#include <QByteArray>

namespace imaging {

// True when the bytes start with the Photoshop signature "8BPS".
bool IsPsd(const QByteArray& data);

Picture DecodePsd(const QByteArray& data);

}  // namespace imaging
