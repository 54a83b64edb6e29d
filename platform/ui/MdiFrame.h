#pragma once
// The frame window that holds the program's child windows. It has one menu bar: the
// frame's own menus, replaced by a child's menus while that child is the active one.
// Closing the frame closes its children first; a child that refuses to close keeps the
// frame open.

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>

class QMdiArea;
class QMdiSubWindow;
class QMenu;

namespace ui {

class MdiFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit MdiFrame(QWidget* parent = nullptr);
    ~MdiFrame() override;

    QMdiArea* Area() const { return area_; }

    // Adds the frame's own menus, in order, to its menu bar.
    void SetFrameMenus(const QList<QMenu*>& menus);
    // The menus shown while `child` is active (an empty list: the frame's menus).
    void SetChildMenus(QWidget* child, const QList<QMenu*>& menus);

    // Puts `child` into the frame as a child window (not shown yet).
    QMdiSubWindow* AddChild(QWidget* child);
    // The widget of the active child window, or null.
    QWidget* ActiveChild() const;
    // Makes `child` the active child window.
    void ActivateChild(QWidget* child);
    // Closes the active child window; false when it refused.
    bool CloseActiveChild();

    // The menus on the menu bar now.
    QList<QMenu*> ShownMenus() const;

public slots:
    void UpdateMenuBar();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QMdiArea* area_;
    QList<QMenu*> frameMenus_;
    QHash<QWidget*, QList<QPointer<QMenu>>> childMenus_;
    QList<QPointer<QMenu>> shown_;
    QHash<QWidget*, QMetaObject::Connection> watches_;
};

}  // namespace ui
