/*
 * Turns scanner frames into a QImage. The first frame chooses the path: grey, interleaved RGB, or
 * one frame per colour merged into a 32-bit image. LinesOf checks a frame's layout before its
 * pixels are read, and the copying loops rely on that check to stay inside the data. SampleAt
 * brings samples of each depth down to one byte.
 */
#include "imaging/scan/ScanRaster.h"

#include "core/NumberedError.h"

#include <algorithm>
#include <cstring>

namespace imaging {
namespace {

int SamplesPerPixel(const ScanFrame& f)
{
    return f.kind == ScanFrameKind::Rgb ? 3 : 1;
}

// Whole lines the frame holds, 0 when its layout cannot be read.
int LinesOf(const ScanFrame& f)
{
    if (f.pixelsPerLine <= 0 || f.bytesPerLine <= 0) return 0;
    if (f.depth != 1 && f.depth != 8 && f.depth != 16) return 0;
    const long long bitsNeeded = static_cast<long long>(f.pixelsPerLine) * SamplesPerPixel(f) * f.depth;
    // A line too short for its pixels is refused: 2550 RGB pixels of 8 bits need 61200 bits, so at
    // least 7650 bytes. The product is taken in 64 bits so that a wide line cannot overflow it.
    if (static_cast<long long>(f.bytesPerLine) * 8 < bitsNeeded) return 0;
    return static_cast<int>(f.data.size() / static_cast<std::size_t>(f.bytesPerLine));
}

// Sample `index` of a line as 0..255. For 1-bit samples the bit is an intensity except in
// grey line art, where a set bit is black ink on white paper.
std::uint8_t SampleAt(const ScanFrame& f, const std::uint8_t* line, int index)
{
    switch (f.depth) {
    case 1: {
        // The leftmost pixel is the top bit: index 10 reads byte 1, shifted right by 5.
        const bool set = (line[index >> 3] >> (7 - (index & 7))) & 1;
        if (f.kind == ScanFrameKind::Gray) return set ? 0 : 255;
        return set ? 255 : 0;
    }
    case 16: {
        std::uint16_t v;
        // Copied rather than cast, since the line may start at an odd address. 0xABCD becomes
        // 0xAB.
        std::memcpy(&v, line + 2 * index, 2);
        return static_cast<std::uint8_t>(v >> 8);
    }
    default:
        return line[index];
    }
}

QImage Allocate(int width, int height, QImage::Format format)
{
    QImage img(width, height, format);
    if (img.isNull()) vt::RaiseError(vt::err::OutOfMemory);
    return img;
}

QImage GrayPicture(const ScanFrame& f, int lines)
{
    if (f.depth == 1) {
        // Line art stays two-coloured: index 0 white, 1 black, bits as delivered.
        QImage img = Allocate(f.pixelsPerLine, lines, QImage::Format_Mono);
        img.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        // Only the bytes that carry pixels are copied (10 pixels take 2), because the padding of
        // the frame's lines and of the image's lines may differ.
        const int bytes = (f.pixelsPerLine + 7) / 8;
        for (int y = 0; y < lines; ++y) {
            std::memcpy(img.scanLine(y), f.data.data() + std::size_t(y) * f.bytesPerLine, bytes);
        }
        return img;
    }
    QImage img = Allocate(f.pixelsPerLine, lines, QImage::Format_Grayscale8);
    for (int y = 0; y < lines; ++y) {
        const std::uint8_t* src = f.data.data() + std::size_t(y) * f.bytesPerLine;
        std::uint8_t* dst = img.scanLine(y);
        for (int x = 0; x < f.pixelsPerLine; ++x) dst[x] = SampleAt(f, src, x);
    }
    return img;
}

QImage RgbPicture(const ScanFrame& f, int lines)
{
    QImage img = Allocate(f.pixelsPerLine, lines, QImage::Format_RGB32);
    for (int y = 0; y < lines; ++y) {
        const std::uint8_t* src = f.data.data() + std::size_t(y) * f.bytesPerLine;
        auto* dst = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < f.pixelsPerLine; ++x)
            dst[x] = qRgb(SampleAt(f, src, 3 * x), SampleAt(f, src, 3 * x + 1), SampleAt(f, src, 3 * x + 2));
    }
    return img;
}

// One frame per colour, in any order; each fills its own channel.
QImage SeparatePicture(const std::vector<ScanFrame>& frames)
{
    const ScanFrame* byChannel[3] = {nullptr, nullptr, nullptr};
    for (const ScanFrame& f : frames) {
        const int ch = f.kind == ScanFrameKind::Red ? 0 : f.kind == ScanFrameKind::Green ? 1 : f.kind == ScanFrameKind::Blue ? 2 : -1;
        // A repeated colour replaces the earlier frame; a grey or RGB frame here is ignored.
        if (ch >= 0) byChannel[ch] = &f;
    }
    int width = 0;
    // -1 means no frame seen yet. A plane with an unreadable layout counts 0 lines, which then
    // stays the minimum and gives a null picture.
    int lines = -1;
    for (const ScanFrame* f : byChannel) {
        if (!f) continue;
        width = std::max(width, f->pixelsPerLine);
        const int n = LinesOf(*f);
        lines = lines < 0 ? n : std::min(lines, n);
    }
    if (width <= 0 || lines <= 0) return {};
    QImage img = Allocate(width, lines, QImage::Format_RGB32);
    // A missing colour, or the part of a line beyond a narrower plane, keeps the 0 set here.
    img.fill(Qt::black);
    // Channel shifts within a QRgb: red 16, green 8, blue 0.
    const int shift[3] = {16, 8, 0};
    for (int ch = 0; ch < 3; ++ch) {
        const ScanFrame* f = byChannel[ch];
        if (!f) continue;
        for (int y = 0; y < lines; ++y) {
            const std::uint8_t* src = f->data.data() + std::size_t(y) * f->bytesPerLine;
            auto* dst = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < f->pixelsPerLine; ++x)
                dst[x] = (dst[x] & ~(QRgb(0xff) << shift[ch])) | (QRgb(SampleAt(*f, src, x)) << shift[ch]);
        }
    }
    return img;
}

}  // namespace

QImage PictureFromFrames(const std::vector<ScanFrame>& frames)
{
    if (frames.empty()) return {};
    const ScanFrame& first = frames.front();
    // A grey or RGB first frame is the whole picture; frames after it are not looked at.
    if (first.kind == ScanFrameKind::Gray || first.kind == ScanFrameKind::Rgb) {
        const int lines = LinesOf(first);
        if (lines <= 0) return {};
        return first.kind == ScanFrameKind::Gray ? GrayPicture(first, lines) : RgbPicture(first, lines);
    }
    return SeparatePicture(frames);
}

}  // namespace imaging
