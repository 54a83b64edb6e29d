#pragma once
// JPEG pictures, decoded with libjpeg: grey files load as 8-bit grey, colour and CMYK files
// as 24-bit colour (CMYK turned into RGB). No orientation tag is applied.
//
// What libjpeg decodes to its last row with only a warning about corrupt data loads (stray
// bytes between segments or before a restart marker, a restart marker out of turn). Scan
// data that end before the picture is complete (the file ends early, or a marker comes
// inside the scan) are 20007; a file whose decoding would need more memory than the loader allows
// (the picture plus, for progressive and multi-scan files, libjpeg's coefficient buffers) is
// 20001, found from the header before anything large is allocated; JPEG kinds libjpeg does
// not decode (12-bit samples, lossless or hierarchical processes) are 20012.

#include "imaging/Picture.h"

#include <QByteArray>

namespace imaging {

bool IsJpeg(const QByteArray& data);

// `reuse`: a picture of the same size and kind whose pixels may be decoded into when nothing
// else holds them (camera previews arrive one after another at one size).
Picture DecodeJpeg(const QByteArray& data, QImage* reuse = nullptr);

}  // namespace imaging
