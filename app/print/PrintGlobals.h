#pragma once
// Process-wide values of the sheet layout and printing that the workspace window and the
// print windows share.

#include "print/PageParameters.h"

#include <QString>
#include <cstdint>

// The page geometry of the current target; written only by TrimAndRotate::GetPageParameters.
inline vt::print::PageParams gPageParams;
// Copies of the current photo in one block (the quantity controls keep it).
inline std::int16_t gPhotoQty = 1;
// File name of the current photo without its extension (the file-name signature).
inline QString gPhotoFileTitle;
// A printer (or the print-to-file canvas) gave page parameters.
inline bool gPrinterAvailable = false;
