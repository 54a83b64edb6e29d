/*
 * Works out the editor's zoom, layout and panel figures from its arguments alone, holding no state
 * between calls and touching no control. A zoom comes first, from FitZoom, WheelZoom or a slider
 * position; PlaceZoomedPicture then takes the pixel size the picture has at that zoom. Lengths are
 * in twips unless a twips-per-pixel factor is passed along to convert pixels. The Stored functions
 * turn saved text into a value of limited range and fall back to the caller's default.
 */
#include "correction/editor/EditorGeometry.h"

#include "core/Numbers.h"
#include "settings/Settings.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vt::editor {

long Whole(double v)
{
    return long(vt::RoundHalfEven(v));
}

int ZoomOfPosition(double s)
{
    return int(vt::RoundHalfEven(s * s / 6.25));
}

int WheelZoom(double z, bool zoomIn)
{
    // The inverse of ZoomOfPosition. From 100 % the position is √625 = 25, so a notch in gives 26²
    // / 6.25 = 108 and a notch out gives 24² / 6.25 = 92.
    double s = std::sqrt(std::max(0.0, z) * 6.25);
    if (zoomIn) {
        s += 1;
        if (s > 100) s = 100;
    } else {
        s -= 1;
        // Position 2 gives 0.64, which rounds to 1, so the lower stop agrees with kMinZoom as
        // position 100 agrees with kMaxZoom.
        if (s < 2) s = 2;
    }
    return ZoomOfPosition(s);
}

int FitZoom(long pictureWidth, long pictureHeight, const TwipsRect& view, float tppX)
{
    // A picture or view without height, or without a screen scale, has nothing to fit.
    if (pictureWidth <= 0 || pictureHeight <= 0 || view.Height <= 0 || !(tppX > 0)) return kMinZoom;
    const float pictureAspect = float(pictureWidth) / float(pictureHeight);
    const float viewAspect = float(view.Width) / float(view.Height);
    // The tighter side decides. An 800 x 600 picture in a 9000 x 6000 view is limited by height:
    // 6000 × 100 / 600 = 1000, and at 15 twips per pixel 66.67, floored to 66.
    double f = viewAspect <= pictureAspect ? double(view.Width) * 100 / double(pictureWidth)
                                           : double(view.Height) * 100 / double(pictureHeight);
    f /= tppX;
    const double zoom = std::floor(f);
    if (zoom > kMaxZoom) return kMaxZoom;
    if (zoom < kMinZoom) return kMinZoom;  // the imaging control shows nothing at 0 %
    return int(zoom);
}

ZoomPlacement PlaceZoomedPicture(int displayedWidth, int displayedHeight, const TwipsRect& view, float tppX,
                                 float tppY)
{
    ZoomPlacement p;
    const double w = double(displayedWidth) * tppX;
    const double h = double(displayedHeight) * tppY;
    // Only a picture strictly smaller than the view fits.
    if (w < double(view.Width)) {
        p.Width = Whole(w);
    } else {
        p.Width = view.Width;
        p.ExceedsWidth = true;
    }
    if (h < double(view.Height)) {
        p.Height = Whole(h);
    } else {
        p.Height = view.Height;
        p.ExceedsHeight = true;
    }
    // A side that exceeds the view was cut to the view's size, so its margin is 0.
    p.Left = Whole((view.Width - p.Width) / 2.0);
    p.Top = Whole((view.Height - p.Height) / 2.0 + view.Top);
    return p;
}

OkCancelPlacement PlaceOkCancel(long windowWidth, long chkLeft, long chkWidth, long okWidth, long cancelWidth)
{
    OkCancelPlacement p;
    // The 600 is the 500 twips OkLeft keeps at the right plus 100 between the box and OK. With a
    // 15360 window, the box at 11880 and 1560 wide and both buttons 1000, spare is -680, so the
    // status bar is used.
    const long spare = windowWidth - chkLeft - chkWidth - okWidth - cancelWidth - 600;
    p.InStatusBar = spare < 0;
    p.Top = p.InStatusBar ? 45 : 30;
    p.CancelLeft = windowWidth - cancelWidth - 300;
    p.OkLeft = windowWidth - okWidth - cancelWidth - 500;
    return p;
}

std::optional<PanelPosition> DropPosition(DropTarget target, Panel panel, const DropContext& c, double x, double y,
                                          long grabX, long grabY)
{
    const bool tools = panel == Panel::Tools;
    // Adds the receiving control's origin to the drop point, then takes off the grab offset, so
    // the panel stays under the mouse as it was gripped.
    auto at = [&](double left, double top) { return PanelPosition{left + x - grabX, top + y - grabY}; };
    switch (target) {
    case DropTarget::Window: return at(0, 0);
    case DropTarget::Picture: return at(c.Target.Left, c.Target.Top);
    case DropTarget::ToolPanel:
        if (!tools) return std::nullopt;
        return at(c.Target.Left, c.Target.Top);
    case DropTarget::ToolButton:
        if (!tools) return std::nullopt;
        return at(c.Container.Left + c.Target.Left, c.Container.Top + c.Target.Top);
    case DropTarget::ToolsCaption:
        if (!tools) return std::nullopt;
        // The caption moves with the dragged panel, so the origin is that panel's own position:
        // dropping at the grab point leaves it in place.
        return at(c.DroppedPanel.Left, c.DroppedPanel.Top);
    case DropTarget::NavigatorCaption:
        if (tools) return std::nullopt;
        return at(c.DroppedPanel.Left, c.DroppedPanel.Top);
    case DropTarget::NavigatorPicture:
        if (tools) return std::nullopt;
        return at(c.Container.Left + c.Target.Left, c.Container.Top + c.Target.Top);
    }
    return std::nullopt;
}

PanelPosition CheckToolPanel(PanelPosition p, double width, double height, const TwipsRect& view)
{
    // Beyond the far side or before the near one, the panel comes back 120 twips inside.
    if (p.Top + height > view.Height || p.Top < view.Top) p.Top = view.Top + 120;
    if (p.Left + width > view.Width || p.Left < 0) p.Left = view.Left + 120;
    return p;
}

PanelPosition CheckNavigatorPanel(PanelPosition p, double width, double height, const TwipsRect& view)
{
    // At a view width of 15360 a panel 2250 wide returns to 11670.
    if (p.Left + width > view.Width || p.Left < 0) p.Left = view.Width - width - 1440;
    if (p.Top + height > view.Height || p.Top < view.Top) p.Top = view.Top;
    return p;
}

std::int16_t StoredInteger(const QString& text, std::int16_t def, long lo, long hi)
{
    const auto v = settings::ReadNumber(text);
    if (!v) return def;
    const double r = std::nearbyint(*v);
    // Checked after rounding and before the cast, which is undefined outside the type's range:
    // 32767.5 rounds to 32768 and gives the default.
    if (r < std::numeric_limits<std::int16_t>::min() || r > std::numeric_limits<std::int16_t>::max()) return def;
    const auto n = static_cast<std::int16_t>(r);
    return n < lo || n > hi ? def : n;
}

long StoredLong(const QString& text, long def)
{
    const auto v = settings::ReadNumber(text);
    if (!v) return def;
    const double r = std::nearbyint(*v);
    if (r < std::numeric_limits<std::int32_t>::min() || r > std::numeric_limits<std::int32_t>::max()) return def;
    return long(r);
}

double StoredSingle(const QString& text, double def)
{
    const auto v = settings::ReadNumber(text);
    if (!v || std::fabs(*v) > double(std::numeric_limits<float>::max())) return def;
    // Passing through float keeps single precision in the returned double.
    return double(float(*v));
}

}  // namespace vt::editor
