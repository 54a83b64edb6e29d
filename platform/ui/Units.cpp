/*
 * Converts between twips and pixels through one lookup, which prefers the injected pair, then the
 * primary screen's logical dpi, then the default of 15. Nothing is cached, so a changed screen or
 * injection counts from the next call.
 */
#include "ui/Units.h"

#include "core/Numbers.h"

#include <QGuiApplication>
#include <QScreen>

namespace ui {

namespace {
std::optional<TwipsPerPixel> g_injected;

TwipsPerPixel FromScreen()
{
    TwipsPerPixel t;
    if (g_injected) return *g_injected;
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (QScreen* s = app->primaryScreen()) {
            // At 120 dpi this gives 1440 / 120 = 12; a dpi of zero keeps the default instead of
            // dividing by it.
            if (s->logicalDotsPerInchX() > 0) t.x = kTwipsPerInch / s->logicalDotsPerInchX();
            if (s->logicalDotsPerInchY() > 0) t.y = kTwipsPerInch / s->logicalDotsPerInchY();
        }
    }
    return t;
}
}  // namespace

double TwipsPerPixelX() { return FromScreen().x; }
double TwipsPerPixelY() { return FromScreen().y; }
void InjectTwipsPerPixel(std::optional<TwipsPerPixel> value) { g_injected = value; }

// At 15 twips per pixel, 37.5 twips are 2.5 pixels and give 2, while 52.5 are 3.5 and give 4.
int PixelsX(double twips) { return static_cast<int>(vt::RoundHalfEven(twips / TwipsPerPixelX())); }
int PixelsY(double twips) { return static_cast<int>(vt::RoundHalfEven(twips / TwipsPerPixelY())); }
double TwipsX(double pixels) { return pixels * TwipsPerPixelX(); }
double TwipsY(double pixels) { return pixels * TwipsPerPixelY(); }

}  // namespace ui
