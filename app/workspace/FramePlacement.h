#pragma once
// Where the aiming frame goes over a freshly shown photo: the frame's rectangle from the
// chosen format's proportion and the display's size, and the head guides from the format's
// A, B and C values. Geometry only; the workspace window applies the result.

#include <cstdint>

namespace vt {

// Frame rectangle in twips, in the display's own coordinates.
struct FrameRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const FrameRect&, const FrameRect&) = default;
};

struct FramePlacementInput {
    FrameRect current;          // the frame as it stands (kept when it still fits)
    bool keepLastFrame = false; // "keep the last frame" is switched on
    float fitAspect = 1;        // width / height of the picture the display was fitted to
    float formatAspect = 1;     // width / height of the chosen photo format
    double innerWidth = 0;      // the display's inner size (where the picture is drawn)
    double innerHeight = 0;
    double outerWidth = 0;      // the display control's outer size
    double outerHeight = 0;
};

// The frame to show. With keepLastFrame the current frame keeps its place and width and
// takes the format's proportion, as long as it then still fits in the display; otherwise a
// new frame of 60 % of the display is centred in it: 60 % of the height when the picture
// is at least as wide for its height as the format, else 60 % of the width. Values are
// rounded to whole twips, halves to even. A zero format aspect that must be divided by
// raises error 11.
FrameRect ComputeFramePlacement(const FramePlacementInput& in);

// Head guides of a format as fractions of its height: the oval's top (A), its height (B)
// and the eye line above the oval's bottom (C). A zero height raises error 11.
struct HeadFactors {
    float ovalTop = 0;
    float ovalHeight = 0;
    float eyeLine = 0;
};
HeadFactors FormatHeadFactors(float formatHeight, std::int16_t a, std::int16_t b, std::int16_t c);

}  // namespace vt
