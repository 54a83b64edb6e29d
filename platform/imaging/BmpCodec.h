#pragma once
// Windows and OS/2 bitmaps (BMP): every header version (OS/2 1.x and 2.x, Windows 3.x and
// its V2 to V5 successors), 1, 2, 4 and 8 bits with a palette (uncompressed or RLE), 16 and
// 32 bits with or without bit fields, 24 bits. Palette pictures load at their own depth
// (1 bit, or 8 bits with the file's palette), the others as 24-bit colour, or 32 bits when
// the file has an alpha mask. Channels narrower than 8 bits are spread over 0..255 (white
// stays white). OS/2 1.x palettes have 3-byte entries. A header that gives the palette's
// length is believed; without one (OS/2 1.x and the short OS/2 2.x headers) the palette may
// be shorter than the depth allows, and ends where the pixels start. A pixel offset that
// points into the headers or into a palette of known length is not believed: the pixels
// follow the palette. Run-length rows are read in the order the height gives (top-down
// files too); pixels a run puts past the right edge are dropped.
//
// Failures raise the kit's numbers: 20007 for a file that ends before its pixels do (run-
// length data are followed to their end before the picture is allocated), 20009
// for a header no bitmap has, 20012 for bitmaps of a kind not read (JPEG or PNG inside,
// OS/2 Huffman and RLE24 compression, 64 bits), 20011 and 20001 for sizes the picture cannot
// have (checked from the header, before anything is decoded).

#include "imaging/Picture.h"

#include <QByteArray>

namespace imaging {

bool IsBmp(const QByteArray& data);

Picture DecodeBmp(const QByteArray& data);

}  // namespace imaging
