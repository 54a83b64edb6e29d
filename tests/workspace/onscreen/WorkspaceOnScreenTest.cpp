// The workspace as the program starts it: in the main window that maximises itself, on a real
// X server. A window manager frames and maximises the main window after the workspace was laid
// out; the workspace follows the client area it really gets, and every control of it stays
// inside the visible part of that area.

#include "XServer.h"

#include "WorkspaceFixture.h"

#include "workspace/WorkspaceHost.h"
#include "workspace/frmMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QScreen>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

bool WaitFor(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Where `w` lies on the screen, and whether every ancestor up to `top` shows all of it.
struct Placement {
    QRect global;
    bool wholeInParents = true;
};

Placement PlacementOf(QWidget* w, QWidget* top)
{
    Placement p{QRect(w->mapToGlobal(QPoint(0, 0)), w->size())};
    for (QWidget* parent = w->parentWidget(); parent != nullptr; parent = parent->parentWidget()) {
        const QRect inParent(w->mapTo(parent, QPoint(0, 0)), w->size());
        if (!parent->rect().contains(inParent)) p.wholeInParents = false;
        if (parent == top) break;
    }
    return p;
}

}  // namespace

class WorkspaceOnScreen : public WorkspaceTest {
protected:
    void SetUp() override
    {
        WorkspaceTest::SetUp();
        // The screen's own pixel size, as the program takes it.
        ui::InjectTwipsPerPixel(std::nullopt);
        // An A4 sheet at full size is larger than the preview area at every screen size here.
        gPrvZoom = QStringLiteral("100%");
    }
    void TearDown() override
    {
        // Closing ends the program's run without the question.
        FileFromCommandLine = true;
        if (workspace) workspace->EndProgram = [] {};
        gFrmMain = nullptr;
        main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WorkspaceTest::TearDown();
    }

    // The start-up's order: the main window maximises itself and shows, the workspace is
    // loaded into it at once, while a window manager may still be framing the main window.
    void Start()
    {
        main = std::make_unique<frmMain>();
        gFrmMain = main.get();
        main->MDIForm_Load();
        main->show();
        QApplication::processEvents();
        workspace = qobject_cast<TrimAndRotate*>(CurrentWorkspaceHost().Create(*main));
        ASSERT_NE(workspace, nullptr);
        workspace->show();
        main->ActivateChild(workspace);
        const QRect screen = main->screen()->availableGeometry();
        const bool framed = vt::test::PrivateXServer().windowManager;
        // Settled: the main window (in the window manager's frame, when there is one) covers
        // the screen, and the workspace its client area.
        ASSERT_TRUE(WaitFor([&] {
            return main->isMaximized() && main->frameGeometry() == screen &&
                   (!framed || main->frameGeometry().height() > main->geometry().height()) &&
                   workspace->size() == main->Area()->viewport()->size();
        })) << "frame " << main->frameGeometry().width() << "x" << main->frameGeometry().height() << ", workspace "
            << workspace->width() << "x" << workspace->height() << ", client area "
            << main->Area()->viewport()->width() << "x" << main->Area()->viewport()->height();
    }

    // The part of the main window's client area that the screen shows.
    QRect VisibleClientArea() const
    {
        QWidget* area = main->Area()->viewport();
        return QRect(area->mapToGlobal(QPoint(0, 0)), area->size()) & main->screen()->geometry();
    }

    std::unique_ptr<frmMain> main;
    TrimAndRotate* workspace = nullptr;
};

TEST_F(WorkspaceOnScreen, EveryControlAndThePapersScrollBarsLieInTheVisibleClientArea)
{
    VT_REQUIRE_X();
    Start();
    const auto& x = vt::test::PrivateXServer();
    if (x.windowManager) {
        // The window manager's frame takes its part of the screen: the client area is smaller.
        EXPECT_LT(main->geometry().height(), x.height);
    }
    const QRect visible = VisibleClientArea();
    ASSERT_FALSE(visible.isEmpty());

    // The paper at full size needs both scroll bars.
    ASSERT_EQ(workspace->cmbZoomPrv->currentText(), QStringLiteral("100%"));
    std::vector<QWidget*> controls{workspace->HScroll, workspace->VScroll};
    for (QWidget* c : {workspace->HScroll, workspace->VScroll})
        EXPECT_TRUE(c->isVisible()) << c->objectName().toStdString();
    for (QWidget* c : workspace->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(c) || qobject_cast<QComboBox*>(c) ||
                             qobject_cast<QScrollBar*>(c) || qobject_cast<QLineEdit*>(c);
        if (control && c->isVisible() && !c->objectName().isEmpty()) controls.push_back(c);
    }
    ASSERT_GE(controls.size(), 30u);
    for (QWidget* c : controls) {
        const Placement p = PlacementOf(c, workspace);
        EXPECT_TRUE(visible.contains(p.global))
            << c->objectName().toStdString() << " at " << p.global.x() << "," << p.global.y() << " " << p.global.width()
            << "x" << p.global.height() << " outside " << visible.x() << "," << visible.y() << " " << visible.width()
            << "x" << visible.height();
        EXPECT_TRUE(p.wholeInParents) << c->objectName().toStdString() << " is cut off by its frame";
    }

    // The horizontal scroll bar takes the paper to its right edge.
    QScrollBar* h = workspace->HScroll;
    h->setValue(h->maximum());
    const QRect paper(workspace->pctPaper->mapToGlobal(QPoint(0, 0)), workspace->pctPaper->size());
    const QRect back(workspace->frPrvBack->mapToGlobal(QPoint(0, 0)), workspace->frPrvBack->size());
    EXPECT_LE(paper.right(), back.right());
    EXPECT_TRUE(visible.contains(back));
}

TEST_F(WorkspaceOnScreen, ASmallerMainWindowKeepsTheWorkspaceInItsClientArea)
{
    VT_REQUIRE_X();
    Start();
    const QSize before = workspace->size();
    main->showNormal();
    main->resize(main->width() - 200, main->height() - 150);
    ASSERT_TRUE(WaitFor([&] {
        return workspace->size() == main->Area()->viewport()->size() && workspace->size() != before;
    }));
    const QRect area(QPoint(0, 0), main->Area()->viewport()->size());
    for (QWidget* c : {static_cast<QWidget*>(workspace->HScroll), static_cast<QWidget*>(workspace->VScroll),
                       static_cast<QWidget*>(workspace->PrintBtn), static_cast<QWidget*>(workspace->chkPhBorder)}) {
        if (!c->isVisible()) continue;
        const QRect r(c->mapTo(main->Area()->viewport(), QPoint(0, 0)), c->size());
        EXPECT_TRUE(area.contains(r)) << c->objectName().toStdString();
    }
}
