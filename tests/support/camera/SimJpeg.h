#pragma once
// Pictures of the simulated camera as JPEG file images. The simulator stands below the
// camera library and uses no image library, so it encodes its own: baseline JPEG, three
// components at full resolution, the standard tables.

#include <cstdint>
#include <functional>
#include <vector>

namespace vt::test {

using JpegBytes = std::vector<std::uint8_t>;

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
};

// A width x height picture whose pixels come from `pixel(x, y)`; quality 1..100.
JpegBytes EncodeJpeg(int width, int height, const std::function<Rgb(int x, int y)>& pixel, int quality = 85);

// The pixel of the simulator's scene (a head and shoulders before a graded backdrop) at
// (x, y) of a width x height picture; `shift` moves the sitter sideways by that share of
// the width and `variant` changes the backdrop.
Rgb SimScene(int x, int y, int width, int height, double shift, int variant);

// What the simulated camera shows and takes unless a test gives it others, made once per
// process when first asked for: the preview frames (640 x 480, the sitter moving) and the
// shots (a larger picture, then a smaller one).
const std::vector<JpegBytes>& BuiltInPreviewFrames();
const std::vector<JpegBytes>& BuiltInShots();
// The index pictures of the built-in shots, one for each in the same order: 160 x 120.
const std::vector<JpegBytes>& BuiltInShotThumbnails();

}  // namespace vt::test
