#pragma once
// Turns the frames a scanner delivered into one picture. Kept apart from the device
// session so that odd frame layouts (1 and 16 bits, one frame per colour, padded lines,
// short data) can be checked without a device.

#include <QImage>

#include <cstdint>
#include <vector>

namespace imaging {

enum class ScanFrameKind { Gray, Rgb, Red, Green, Blue };

struct ScanFrame {
    ScanFrameKind kind = ScanFrameKind::Gray;
    int depth = 8;            // bits per sample: 1, 8 or 16 (16-bit samples in host order)
    int pixelsPerLine = 0;
    int bytesPerLine = 0;     // may be larger than the pixels need (padding at line ends)
    std::vector<std::uint8_t> data;  // whole lines as delivered; a partial last line is dropped
};

// The picture of one scan: a single grey frame gives an 8-bit grey picture (1-bit line art
// a two-colour picture, black and white), an RGB frame or three single-colour frames give
// a 24-bit colour picture. 16-bit samples keep their high byte. Lines are as many as the
// data holds (the shortest frame decides for separate colour frames). A null picture when
// there is no whole line of data; raises error 7 when memory runs out.
QImage PictureFromFrames(const std::vector<ScanFrame>& frames);

}  // namespace imaging
