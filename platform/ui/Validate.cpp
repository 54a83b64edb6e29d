#include "ui/Validate.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include <map>

namespace ui {

namespace {

// One application-wide filter watches the keys, the mouse and the focus of every window.
// Qt gives the focus to a clicked widget before the press reaches any filter, so a click
// is checked in two steps: the box's focus-out by the mouse marks it as being left, and
// the press that caused it runs the handler (and is swallowed on a refusal, the focus
// going back to the box).
class ValidateFilter final : public QObject {
public:
    explicit ValidateFilter(QObject* parent) : QObject(parent) {}

    std::map<const QWidget*, ValidateHandler> handlers;

    // The box with a handler that `w` is, or lies in (within its window).
    QWidget* BoxOf(QWidget* w) const
    {
        for (; w != nullptr; w = w->isWindow() ? nullptr : w->parentWidget())
            if (handlers.count(w) != 0) return w;
        return nullptr;
    }

    // Runs the handler of `box`; true when it has none or it lets the focus go.
    bool Run(QWidget* box)
    {
        if (box == nullptr || running_) return true;
        const auto it = handlers.find(box);
        if (it == handlers.end()) return true;
        const ValidateHandler handler = it->second;  // the handler may replace itself
        running_ = true;
        bool accepted = true;
        try {
            accepted = handler();
        } catch (...) {
            // A handler reports its own failures; one that throws lets the focus go.
            accepted = true;
        }
        running_ = false;
        return accepted;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (running_ || !watched->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(watched);
        switch (e->type()) {
        case QEvent::FocusOut: {
            // The new focus widget is already known while the old one hears of the loss.
            QWidget* box = BoxOf(w);
            if (box != nullptr && static_cast<QFocusEvent*>(e)->reason() == Qt::MouseFocusReason &&
                BoxOf(QApplication::focusWidget()) != box)
                leaving_ = box;
            return false;
        }
        case QEvent::FocusIn:
            if (leaving_ != nullptr && BoxOf(w) == leaving_) leaving_ = nullptr;
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel: {
            // A release whose press was swallowed may have gone to a message box meanwhile.
            if (e->type() != QEvent::Wheel) swallowRelease_ = false;
            if (leaving_ == nullptr) return false;
            const QPointer<QWidget> box = leaving_;
            leaving_ = nullptr;
            if (Run(box)) return false;
            if (box != nullptr) box->setFocus(Qt::OtherFocusReason);
            if (e->type() != QEvent::Wheel) swallowRelease_ = true;
            e->accept();
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (!swallowRelease_) return false;
            swallowRelease_ = false;
            e->accept();
            return true;
        case QEvent::KeyPress: {
            const auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() != Qt::Key_Tab && k->key() != Qt::Key_Backtab) return false;
            if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
            // Only the first delivery, to the focus widget itself.
            if (w != QApplication::focusWidget()) return false;
            if (Run(BoxOf(w))) return false;
            e->accept();
            return true;
        }
        default:
            return false;
        }
    }

private:
    bool running_ = false;
    bool swallowRelease_ = false;
    QPointer<QWidget> leaving_;
};

ValidateFilter* Filter(bool create)
{
    static QPointer<ValidateFilter> filter;
    if (filter == nullptr && create && QCoreApplication::instance() != nullptr) {
        filter = new ValidateFilter(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(filter);
    }
    return filter;
}

bool TakesTabFocus(const QWidget* w, const QWidget* window)
{
    return w->window() == window && w->isVisibleTo(window) && w->isEnabled() &&
           (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->focusProxy() == nullptr;
}

}  // namespace

void SetValidateHandler(QWidget* box, ValidateHandler handler)
{
    if (box == nullptr) return;
    ValidateFilter* f = Filter(bool(handler));
    if (f == nullptr) return;
    if (!handler) {
        f->handlers.erase(box);
        return;
    }
    if (f->handlers.count(box) == 0) {
        const QWidget* key = box;
        QObject::connect(box, &QObject::destroyed, f, [f, key] { f->handlers.erase(key); });
    }
    f->handlers[box] = std::move(handler);
}

bool HasValidateHandler(const QWidget* box)
{
    const ValidateFilter* f = Filter(false);
    return f != nullptr && f->handlers.count(box) != 0;
}

bool ValidateFocus()
{
    ValidateFilter* f = Filter(false);
    if (f == nullptr) return true;
    return f->Run(f->BoxOf(QApplication::focusWidget()));
}

bool MoveFocusOn(QWidget* box, bool forward)
{
    if (box == nullptr) return true;
    if (ValidateFilter* f = Filter(false); f != nullptr && !f->Run(box)) {
        box->setFocus(Qt::OtherFocusReason);
        return false;
    }
    const QWidget* window = box->window();
    QWidget* w = box;
    for (;;) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (w == nullptr || w == box) return true;
        if (box->isAncestorOf(w)) continue;
        if (TakesTabFocus(w, window)) {
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
}

}  // namespace ui
