#pragma once
// TIFF pictures (classic and BigTIFF), read with libtiff from the bytes in memory; only the
// first picture of the file. Grey and RGB pictures of 8 or 16 bits per sample, with or
// without alpha, in strips or tiles, their samples interleaved or in separate planes, are
// read here: grey loads as 8-bit grey, colour as 24 bits, with alpha as 32 bits; 16-bit
// samples are rounded to 8 bits, signed 16-bit samples too, their negative values black.
// Bits stored lowest first (fill order 2) are read the right way round. Bilevel pictures load as 1 bit, palette pictures of 2 to 8
// bits as 8 bits with their palette, 2- and 4-bit grey as 8-bit grey; other kinds that
// libtiff can turn into colour (YCbCr, CMYK, CIE Lab, ...) load as 24 (or 32) bits. The
// orientation tag is not applied: rows and columns load in the order they are stored.
//
// Failures raise the kit's numbers: 20007 for damaged or truncated data, 20012 for kinds
// not read (floating-point samples, signed samples other than 16-bit grey or RGB, 12- or
// 32-bit samples, 16-bit palettes, more than 56 samples per pixel, compression schemes
// libtiff lacks), 20011 and 20001 for sizes the picture cannot have (the announced size,
// with the buffer a strip or tile needs). All of these, and uncompressed strips or tiles
// that run past the end of the file (20007), are found before the picture is allocated.

#include "imaging/Picture.h"

#include <QByteArray>

namespace imaging {

bool IsTiff(const QByteArray& data);

Picture DecodeTiff(const QByteArray& data);

}  // namespace imaging
