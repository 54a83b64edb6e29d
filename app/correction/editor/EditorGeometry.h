#pragma once
// The editor's arithmetic as plain functions: the zoom scale, the fitted zoom, where the
// zoomed picture control goes, where OK and Cancel go, the floating panels' drops and their
// check at load, and the reading of stored tool values.

#include <QString>

#include <cstdint>
#include <optional>

namespace vt::editor {

// A twips or pixel figure as a whole number, halves to even.
long Whole(double v);

// A rectangle in twips.
struct TwipsRect {
    long Left = 0, Top = 0, Width = 0, Height = 0;
};

// ---- Zoom ----
inline constexpr int kMinZoom = 1;
inline constexpr int kMaxZoom = 1600;

// The zoom of slider position s: s² / 6.25 rounded (halves to even).
int ZoomOfPosition(double s);
// One wheel notch from zoom z: the position √(z × 6.25) moves by one, toward 100 when
// zooming in, toward 2 when zooming out, and the zoom of that position is returned.
int WheelZoom(double z, bool zoomIn);
// The largest whole-percent zoom at which a picture of w x h pixels fits into `view` (twips;
// horizontal twips per pixel `tppX` for both sides), at most 1600. A fitted zoom below 1
// gives 1, and so does a view or picture without height.
int FitZoom(long pictureWidth, long pictureHeight, const TwipsRect& view, float tppX);

// Where the picture control goes for a picture shown w x h screen pixels at its zoom: as large
// as the picture, but no larger than the view, centred in it.
struct ZoomPlacement {
    long Left = 0, Top = 0, Width = 0, Height = 0;
    bool ExceedsWidth = false, ExceedsHeight = false;
};
ZoomPlacement PlaceZoomedPicture(int displayedWidth, int displayedHeight, const TwipsRect& view, float tppX,
                                 float tppY);

// ---- Layout at load ----
// OK and Cancel: in the tool bar (top 30) when there is room right of the navigator box, else
// in the status bar (top 45); their lefts from the window's right edge.
struct OkCancelPlacement {
    bool InStatusBar = false;
    long Top = 0;
    long OkLeft = 0, CancelLeft = 0;
};
OkCancelPlacement PlaceOkCancel(long windowWidth, long chkLeft, long chkWidth, long okWidth, long cancelWidth);

// ---- Floating panels ----
enum class Panel { Tools, Navigator };
// The controls that take a dropped panel.
enum class DropTarget { Window, ToolPanel, ToolButton, ToolsCaption, NavigatorCaption, Picture, NavigatorPicture };

struct PanelPosition {
    double Left = 0, Top = 0;
};

// What a drop needs to know: the dropped panel's own position, the receiving control's
// position in its container and, for a control inside a panel, that panel's position.
struct DropContext {
    PanelPosition DroppedPanel;  // the panel being dragged
    PanelPosition Target;        // the receiving control (within its container)
    PanelPosition Container;     // the panel holding the receiving control (tool button, navigator picture)
};

// The dragged panel's new position, or nothing when the control does not take that panel.
// X, Y: the drop point in the receiving control's own coordinates (twips).
std::optional<PanelPosition> DropPosition(DropTarget target, Panel panel, const DropContext& c, double x, double y,
                                          long grabX, long grabY);

// The check at load: a panel stored outside the view comes back inside it.
PanelPosition CheckToolPanel(PanelPosition p, double width, double height, const TwipsRect& view);
PanelPosition CheckNavigatorPanel(PanelPosition p, double width, double height, const TwipsRect& view);

// ---- Stored values ----
// A stored whole number: the text's number rounded (halves to even); the default when the
// text is not a number, lies outside 16 bits or outside [lo, hi].
std::int16_t StoredInteger(const QString& text, std::int16_t def, long lo, long hi);
// A stored 32-bit whole number (colours): the default when not a number or out of range.
long StoredLong(const QString& text, long def);
// A stored position with a fraction allowed: the default when not a number.
double StoredSingle(const QString& text, double def);

}  // namespace vt::editor
