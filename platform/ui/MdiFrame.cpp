/*
 * Hosts child windows in an MDI area and chooses which menus the single menu bar shows.
 * Activation, closing, destruction of a child and changes to the menu lists all lead to
 * UpdateMenuBar, which works out the wanted list afresh from the active child. Menus are only
 * referenced, so their owners may delete a child's menus at any time.
 */
#include "ui/MdiFrame.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>

namespace ui {

MdiFrame::MdiFrame(QWidget* parent) : QMainWindow(parent), area_(new QMdiArea(this))
{
    area_->setObjectName(QStringLiteral("MdiArea"));
    setCentralWidget(area_);
    connect(area_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow*) { UpdateMenuBar(); });
}

MdiFrame::~MdiFrame()
{
    // The children die after this object's members: stop listening to them first.
    for (const auto& c : std::as_const(watches_)) disconnect(c);
    disconnect(area_, nullptr, this, nullptr);
}

void MdiFrame::SetFrameMenus(const QList<QMenu*>& menus)
{
    frameMenus_ = menus;
    UpdateMenuBar();
}

void MdiFrame::SetChildMenus(QWidget* child, const QList<QMenu*>& menus)
{
    QList<QPointer<QMenu>> list;
    for (QMenu* m : menus) list << m;
    if (menus.isEmpty()) {
        childMenus_.remove(child);
        if (watches_.contains(child)) disconnect(watches_.take(child));
    } else {
        if (!watches_.contains(child)) {
            // One watch per child, however often its menus are replaced. By the time it fires the
            // child is partly destroyed, so the pointer serves only as a key for removal.
            watches_.insert(child, connect(child, &QObject::destroyed, this, [this, child] {
                childMenus_.remove(child);
                watches_.remove(child);
                UpdateMenuBar();
            }));
        }
        childMenus_.insert(child, list);
    }
    UpdateMenuBar();
}

QMdiSubWindow* MdiFrame::AddChild(QWidget* child)
{
    QMdiSubWindow* sub = area_->addSubWindow(child);
    // Closing then only hides the child window, so it can be shown again; it also stays in the
    // area's list, which is why other methods test visibility.
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    return sub;
}

QWidget* MdiFrame::ActiveChild() const
{
    QMdiSubWindow* sub = area_->activeSubWindow();
    // While the frame itself is not active, Qt may report no active child; the current one still
    // tells which child would be.
    if (sub == nullptr) sub = area_->currentSubWindow();
    return sub != nullptr && sub->isVisible() ? sub->widget() : nullptr;
}

void MdiFrame::ActivateChild(QWidget* child)
{
    for (QMdiSubWindow* sub : area_->subWindowList()) {
        if (sub->widget() == child) {
            area_->setActiveSubWindow(sub);
            break;
        }
    }
    UpdateMenuBar();
}

bool MdiFrame::CloseActiveChild()
{
    QMdiSubWindow* sub = area_->activeSubWindow();
    if (sub == nullptr) sub = area_->currentSubWindow();
    if (sub == nullptr) return true;
    const bool closed = sub->close();
    UpdateMenuBar();
    return closed;
}

QList<QMenu*> MdiFrame::ShownMenus() const
{
    QList<QMenu*> out;
    for (const auto& m : shown_)
        if (m) out << m;
    return out;
}

void MdiFrame::UpdateMenuBar()
{
    QList<QMenu*> wanted = frameMenus_;
    if (QWidget* child = ActiveChild()) {
        const auto it = childMenus_.constFind(child);
        if (it != childMenus_.constEnd()) {
            QList<QMenu*> menus;
            for (const auto& m : *it)
                if (m) menus << m;
            // A child whose menus have all been deleted falls back to the frame's menus.
            if (!menus.isEmpty()) wanted = menus;
        }
    }
    // Leaves the bar alone when nothing changes, avoiding a needless rebuild.
    if (wanted == ShownMenus()) return;
    QMenuBar* bar = menuBar();
    // Clearing takes the menus off the bar without deleting them, so they can be put back later.
    bar->clear();
    shown_.clear();
    for (QMenu* m : wanted) {
        bar->addMenu(m);
        shown_ << m;
    }
}

void MdiFrame::closeEvent(QCloseEvent* event)
{
    area_->closeAllSubWindows();
    // A child still visible after the request has refused to close, and the frame stays open;
    // children that agreed are already hidden by then.
    for (QMdiSubWindow* sub : area_->subWindowList()) {
        if (sub->isVisible()) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

}  // namespace ui
