// An unchecked menu item must look like a plain item; a checked one shows its mark.

#include "workspace/MenuCheckMarks.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <gtest/gtest.h>

namespace {

QImage ItemImage(QMenu& menu, QAction* a)
{
    menu.adjustSize();
    return menu.grab(menu.actionGeometry(a)).toImage();
}

// The look of `a` unchecked-but-checkable, then plain, then checked.
struct Looks {
    QImage unchecked, plain, checked;
};

Looks LooksOf(bool helper)
{
    QMenu menu;
    if (helper) vt::workspace::ShowCheckMarksOnlyWhenChecked(&menu);
    QAction* a = menu.addAction(QStringLiteral("Линейки"));
    // Another checkable item keeps the menu's check column whatever happens to `a`.
    menu.addAction(QStringLiteral("Как последняя"))->setCheckable(true);
    Looks l;
    a->setCheckable(true);
    l.unchecked = ItemImage(menu, a);
    a->setCheckable(false);
    l.plain = ItemImage(menu, a);
    a->setCheckable(true);
    a->setChecked(true);
    l.checked = ItemImage(menu, a);
    return l;
}

}  // namespace

TEST(MenuCheckMarks, UncheckedItemLooksPlainCheckedItemShowsItsMark)
{
    const Looks l = LooksOf(true);
    EXPECT_EQ(l.unchecked, l.plain);
    EXPECT_NE(l.checked, l.plain);
}

TEST(MenuCheckMarks, WithoutItTheStyleDrawsAnEmptyBox)
{
    // Guards the test above: the default style does mark an unchecked item.
    const Looks l = LooksOf(false);
    EXPECT_NE(l.unchecked, l.plain);
}
