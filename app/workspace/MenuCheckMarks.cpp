/*
 * Hides the empty check box of unchecked menu items: the entry point puts one shared proxy style
 * on a menu, and that style draws a checkable but unchecked item as a plain one.
 */
#include "workspace/MenuCheckMarks.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

namespace vt::workspace {

namespace {

class CheckedMarksOnlyStyle final : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_MenuItem) {
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
                item != nullptr && item->checkType != QStyleOptionMenuItem::NotCheckable && !item->checked) {
                // The option is const and belongs to the caller, so the change goes into a copy;
                // the menu item itself stays checkable.
                QStyleOptionMenuItem plain(*item);
                plain.checkType = QStyleOptionMenuItem::NotCheckable;
                QProxyStyle::drawControl(element, &plain, painter, widget);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

QStyle* SharedStyle()
{
    static QPointer<QStyle> style;
    // The pointer turns null when qApp deletes its child style, so a deleted style is not handed
    // out.
    if (style.isNull()) {
        style = new CheckedMarksOnlyStyle;
        style->setParent(qApp);
    }
    return style;
}

}  // namespace

void ShowCheckMarksOnlyWhenChecked(QMenu* menu)
{
    // setStyle takes no ownership, so several menus can share the style.
    if (menu != nullptr) menu->setStyle(SharedStyle());
}

}  // namespace vt::workspace
