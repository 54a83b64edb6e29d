// The floating tool and navigator panels: dragged by their captions and dropped where the
// button is released, onto the control under the pointer; checked against the view at load.

#include "correction/editor/frmEditor.h"

#include "workspace/IntErrors.h"

#include "core/Numbers.h"

#include <QMouseEvent>
#include <QRubberBand>

using vt::editor::DropTarget;
using vt::editor::PanelPosition;

namespace {

using vt::editor::Whole;

// Packs the buttons into one number by adding a bit for each: left 1, right 2, middle 4, so left
// and right together give 3.
int ButtonBits(Qt::MouseButtons b)
{
    int v = 0;
    if (b & Qt::LeftButton) v |= 1;
    if (b & Qt::RightButton) v |= 2;
    if (b & Qt::MiddleButton) v |= 4;
    return v;
}

}  // namespace

// Keeps the grab point in twips relative to the caption and marks the tool panel as the dragged
// one. PanelCaptionMouse reads draggedPanel_ right after this call, so it has to be set here.
void frmEditor::lblToolsCap_MouseDown(int, int, double x, double y)
{
    PanelGrabX = Whole(x);
    PanelGrabY = Whole(y);
    draggedPanel_ = frTools;
}

void frmEditor::lblPanWinCaps_MouseDown(int, int, double x, double y)
{
    PanelGrabX = Whole(x);
    PanelGrabY = Whole(y);
    draggedPanel_ = frPanWin;
}

// Runs a caption's drag from press to release and returns true for the events it has used up. A
// caption other than lblToolsCap is taken as the navigator's. The panel itself stays put during
// the drag; only the outline moves.
bool frmEditor::PanelCaptionMouse(QWidget* caption, QMouseEvent* e)
{
    const QPointF at = e->position();
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        // Shift counts 1, Ctrl 2 and Alt 4, so Ctrl with Alt gives 6.
        const int shift = (e->modifiers() & Qt::ShiftModifier ? 1 : 0) | (e->modifiers() & Qt::ControlModifier ? 2 : 0) |
                          (e->modifiers() & Qt::AltModifier ? 4 : 0);
        const double x = at.x() * TwipsPerPixelX, y = at.y() * TwipsPerPixelY;
        if (caption == lblToolsCap)
            lblToolsCap_MouseDown(ButtonBits(e->button()), shift, x, y);
        else
            lblPanWinCaps_MouseDown(ButtonBits(e->button()), shift, x, y);
        // Moves and releases are matched against this caption, so those arriving from the other
        // one have no effect.
        draggingCaption_ = caption;
        // The panel's outline follows the pointer until the button is released.
        dragOutline_->setGeometry(draggedPanel_->geometry());
        dragOutline_->show();
        dragOutline_->raise();
        return true;
    }
    case QEvent::MouseMove:
        if (draggingCaption_ == caption && draggedPanel_) {
            // The outline is placed in window coordinates, while the event's own position is
            // relative to the caption, hence the way through the global position.
            const QPoint inWindow = mapFromGlobal(e->globalPosition().toPoint());
            const QPoint grab(int(PanelGrabX / TwipsPerPixelX), int(PanelGrabY / TwipsPerPixelY));
            const QPoint captionInPanel = caption->pos();
            // Taking off the grab point and the caption's offset keeps the grabbed spot under the
            // pointer: pointer (300, 200), grab (10, 5) and caption at (2, 3) put the outline at
            // (288, 192).
            dragOutline_->move(inWindow - grab - captionInPanel);
        }
        return true;
    case QEvent::MouseButtonRelease:
        if (draggingCaption_ == caption) DropPanelAt(e->globalPosition().toPoint());
        return true;
    default:
        return false;
    }
}

// Finds the control that receives a drop: null outside the window, and the window itself where no
// child lies under the point.
QWidget* frmEditor::DropTargetAt(const QPoint& globalPos) const
{
    const QPoint local = mapFromGlobal(globalPos);
    if (!rect().contains(local)) return nullptr;
    QWidget* w = childAt(local);
    if (w == nullptr) return const_cast<frmEditor*>(this);
    // Shapes and lines have no window of their own: a drop on them lands on what lies under
    // them; the picture's scroll bars belong to the picture.
    while (w && w != this &&
           (qobject_cast<ws::ShapeControl*>(w) || qobject_cast<ws::LineControl*>(w) ||
            (qobject_cast<imaging::LeadControl*>(w->parentWidget()) && w->inherits("QScrollBar"))))
        w = w->parentWidget();
    return w;
}

void frmEditor::DropPanelAt(const QPoint& globalPos)
{
    QWidget* panel = draggedPanel_;
    // The panel is copied to a local first because this clears draggedPanel_. Ending the drag here
    // resets the state on each early return below, and the outline is hidden before the target is
    // looked up.
    EndPanelDrag();
    if (!panel) return;
    ShowErrors([&] {
        QWidget* target = DropTargetAt(globalPos);
        if (!target) return;
        vt::editor::DropContext c;
        // The panel has not moved yet, so this is its place before the drag, in twips.
        c.DroppedPanel = PanelPosition{double(ws::Left(panel)), double(ws::Top(panel))};
        std::optional<DropTarget> kind;
        if (target == this) {
            kind = DropTarget::Window;
        } else if (target == frTools) {
            kind = DropTarget::ToolPanel;
            c.Target = PanelPosition{double(ws::Left(frTools)), double(ws::Top(frTools))};
        } else if (target == lblToolsCap) {
            kind = DropTarget::ToolsCaption;
        } else if (target == lblPanWinCaps) {
            kind = DropTarget::NavigatorCaption;
        } else if (target == LeadMain) {
            kind = DropTarget::Picture;
            c.Target = PanelPosition{LeadMain->Left(), LeadMain->Top()};
        } else if (target == LeadPW) {
            kind = DropTarget::NavigatorPicture;
            c.Target = PanelPosition{LeadPW->Left(), LeadPW->Top()};
            // LeadPW sits inside the navigator panel, so the panel's place goes along with the
            // picture's own.
            c.Container = PanelPosition{double(ws::Left(frPanWin)), double(ws::Top(frPanWin))};
        } else {
            // The return inside leaves only the callback for that button. With no match, kind
            // stays empty and the drop is given up below.
            optTool.ForEach([&](int, QToolButton* b) {
                if (b != target) return;
                kind = DropTarget::ToolButton;
                c.Target = PanelPosition{double(ws::Left(b)), double(ws::Top(b))};
                c.Container = PanelPosition{double(ws::Left(frTools)), double(ws::Top(frTools))};
            });
        }
        if (!kind) return;  // a control that takes no panel
        const QPoint local = target->mapFromGlobal(globalPos);
        const auto pos = vt::editor::DropPosition(
            *kind, panel == frTools ? vt::editor::Panel::Tools : vt::editor::Panel::Navigator, c,
            local.x() * double(TwipsPerPixelX), local.y() * double(TwipsPerPixelY), PanelGrabX, PanelGrabY);
        // Without a position from DropPosition the panel stays where it was.
        if (!pos) return;
        panel->hide();
        ws::Place(panel, Whole(pos->Left), Whole(pos->Top), ws::Width(panel), ws::Height(panel));
        panel->show();
        panel->raise();
    });
}

// Clears both drag fields, so a later move or release finds no drag to continue.
void frmEditor::EndPanelDrag()
{
    draggedPanel_ = nullptr;
    draggingCaption_ = nullptr;
    if (dragOutline_) dragOutline_->hide();
}

// Passes each panel's place and size with ViewArea to its check and writes back the resulting
// position; the sizes stay as they are.
void frmEditor::CheckPanelPlacement()
{
    const PanelPosition tools = vt::editor::CheckToolPanel(
        PanelPosition{double(ws::Left(frTools)), double(ws::Top(frTools))}, double(ws::Width(frTools)),
        double(ws::Height(frTools)), ViewArea);
    ws::Place(frTools, Whole(tools.Left), Whole(tools.Top), ws::Width(frTools), ws::Height(frTools));
    const PanelPosition nav = vt::editor::CheckNavigatorPanel(
        PanelPosition{double(ws::Left(frPanWin)), double(ws::Top(frPanWin))}, double(ws::Width(frPanWin)),
        double(ws::Height(frPanWin)), ViewArea);
    ws::Place(frPanWin, Whole(nav.Left), Whole(nav.Top), ws::Width(frPanWin), ws::Height(frPanWin));
}

void frmEditor::chkPanWin_Click()
{
    NavigatorWanted = chkPanWin->isChecked();
    // The wish is kept apart from the visibility: with the box checked and a picture that fits the
    // view, NavigatorWanted is true but NavigatorShown is false.
    NavigatorShown = NavigatorWanted && PictureExceedsView;
    frPanWin->setVisible(NavigatorShown);
}
