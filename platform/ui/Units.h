#pragma once
// Lengths on screen and on paper are twips: 1440 per inch. Twips per pixel come from the
// screen (15 at 96 dpi); tests inject fixed values.

#include <optional>

namespace ui {

inline constexpr double kTwipsPerInch = 1440.0;
inline constexpr double kMmPerInch = 25.4;

struct TwipsPerPixel {
    double x = 15.0;
    double y = 15.0;
};

// The screen's twips per pixel (1440 / logical dpi), or the injected values.
double TwipsPerPixelX();
double TwipsPerPixelY();
// Replaces the screen's values (std::nullopt goes back to the screen).
void InjectTwipsPerPixel(std::optional<TwipsPerPixel> value);

// Twips to whole pixels, halves to the even neighbour.
int PixelsX(double twips);
int PixelsY(double twips);
// Pixels to twips.
double TwipsX(double pixels);
double TwipsY(double pixels);

// Millimetres to twips (mm * 1440 / 25.4) and back.
inline constexpr double MmToTwips(double mm) { return mm * kTwipsPerInch / kMmPerInch; }
inline constexpr double TwipsToMm(double twips) { return twips * kMmPerInch / kTwipsPerInch; }

}  // namespace ui
