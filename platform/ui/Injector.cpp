/*
 * Turns cursor moves, button actions and send-keys strings into Qt events posted to the program's
 * own widgets. The injector keeps the virtual position, whether the left button is held, and the
 * widget that took the press; each mouse call reads this state to choose its receiver and to fill
 * in the event. Because everything is posted, the state here changes at once while the widgets
 * react only when the event loop next runs. Key strokes are parsed in full first and then posted
 * as press and release pairs.
 */
#include "ui/Injector.h"

#include "core/NumberedError.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPolygon>
#include <QRegion>
#include <QWidget>

namespace ui {

namespace {

// The arrow that shows where the virtual cursor is: a tool-tip window shaped like the arrow,
// transparent for input and never activated.
class CursorArrow final : public QWidget {
public:
    // The window flags and attributes together keep the arrow from taking focus or clicks away
    // from the widgets being driven. The fixed size just holds the outline, whose largest
    // coordinates are x 12 and y 20, hence 13 by 21; the mask cuts away the rest of the rectangle.
    CursorArrow()
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus)
    {
        setObjectName(QStringLiteral("GuideCursor"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(13, 21);
        setMask(QRegion(Outline()));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setBrush(Qt::white);
        p.setPen(Qt::black);
        p.drawPolygon(Outline());
    }

private:
    static QPolygon Outline()
    {
        return QPolygon({{0, 0}, {0, 17}, {4, 13}, {7, 20}, {9, 19}, {6, 12}, {12, 12}});
    }
};

// The same global point is given relative to the target and to its top-level window. The event is
// on the heap because postEvent takes ownership of it.
QMouseEvent* MakeMouseEvent(QEvent::Type type, QWidget* target, QPoint global, Qt::MouseButton button,
                            Qt::MouseButtons buttons)
{
    const QPointF local = target->mapFromGlobal(QPointF(global));
    const QPointF scene = target->window()->mapFromGlobal(QPointF(global));
    return new QMouseEvent(type, local, scene, QPointF(global), button, buttons, QApplication::keyboardModifiers());
}

// An explicit window wins, even when it is not active. Otherwise an open popup comes before the
// ordinary focus widget, because a popup takes the keyboard while it is shown.
QWidget* KeyTarget(QWidget* window)
{
    if (window != nullptr) return window->focusWidget() ? window->focusWidget() : window;
    if (QWidget* popup = QApplication::activePopupWidget()) return popup->focusWidget() ? popup->focusWidget() : popup;
    if (QWidget* focus = QApplication::focusWidget()) return focus;
    return QApplication::activeWindow();
}

class EventInjector final : public InputInjector {
public:
    EventInjector() : pos_(QCursor::pos()) {}
    ~EventInjector() override { delete arrow_.data(); }

    QPoint CursorPos() const override { return pos_; }

    void SetCursorPos(QPoint global) override
    {
        pos_ = global;
        ShowArrow();
        // If the pressed widget was destroyed during a drag, the pointer is null: the cursor and
        // arrow still move, but no widget gets the move.
        QWidget* target = held_ ? pressed_.data() : InputTargetAt(global);
        if (target == nullptr) return;
        const Qt::MouseButtons buttons = held_ ? Qt::MouseButtons(Qt::LeftButton) : Qt::MouseButtons(Qt::NoButton);
        QCoreApplication::postEvent(target, MakeMouseEvent(QEvent::MouseMove, target, global, Qt::NoButton, buttons));
    }

    void LeftDown() override
    {
        // A new target is looked up only for a fresh press or when the earlier one has died. The
        // button counts as held even when nothing lies under the cursor.
        if (!held_ || pressed_.isNull()) pressed_ = InputTargetAt(pos_);
        held_ = true;
        Post(QEvent::MouseButtonPress, pressed_, Qt::LeftButton);
    }

    void LeftUp() override
    {
        // Unlike a move, a release whose pressed widget has gone falls back to whatever is under
        // the cursor. The target must be taken before the two lines below clear the state.
        QWidget* target = held_ && pressed_ ? pressed_.data() : InputTargetAt(pos_);
        held_ = false;
        pressed_.clear();
        Post(QEvent::MouseButtonRelease, target, Qt::NoButton);
    }

    bool LeftHeld() const override { return held_; }

    void DoubleClick() override
    {
        // One target serves all four events, so they stay together even if handling the first
        // click changes what lies under the cursor. Any earlier hold ends here.
        QWidget* target = InputTargetAt(pos_);
        Post(QEvent::MouseButtonPress, target, Qt::LeftButton);
        Post(QEvent::MouseButtonRelease, target, Qt::NoButton);
        Post(QEvent::MouseButtonDblClick, target, Qt::LeftButton);
        Post(QEvent::MouseButtonRelease, target, Qt::NoButton);
        held_ = false;
        pressed_.clear();
    }

    void SendKeys(const QString& keys, QWidget* window) override
    {
        // The whole string is parsed before the first post, so a bad key name raises an error with
        // nothing sent. Targets are also chosen before any stroke is handled: a focus change
        // caused by one stroke does not redirect the later ones.
        for (const KeyStroke& k : ParseSendKeys(keys)) {
            QWidget* target = KeyTarget(window);
            if (target == nullptr) return;
            QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, k.key, Qt::NoModifier, k.text));
            QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, k.key, Qt::NoModifier, k.text));
        }
    }

    void HideCursor() override
    {
        if (arrow_) arrow_->hide();
    }

private:
    // The button's state is that of the event: pressed for a press and a double click.
    void Post(QEvent::Type type, QWidget* target, Qt::MouseButtons buttons)
    {
        if (target == nullptr) return;
        QCoreApplication::postEvent(target, MakeMouseEvent(type, target, pos_, Qt::LeftButton, buttons));
    }

    void ShowArrow()
    {
        if (!arrow_) arrow_ = new CursorArrow;
        // The arrow's tip is at 0,0 of its window, so moving the window to the cursor puts the tip
        // on the point.
        arrow_->move(pos_);
        if (!arrow_->isVisible()) {
            arrow_->show();
            arrow_->raise();
        }
    }

    QPoint pos_;
    bool held_ = false;
    QPointer<QWidget> pressed_;
    QPointer<CursorArrow> arrow_;
};

// Matches without regard to case and does not return for an unknown name, including the empty one
// from "{}".
int NamedKey(const QString& name)
{
    static const std::pair<const char*, int> keys[] = {
        {"LEFT", Qt::Key_Left},     {"RIGHT", Qt::Key_Right},   {"UP", Qt::Key_Up},
        {"DOWN", Qt::Key_Down},     {"ENTER", Qt::Key_Return},  {"TAB", Qt::Key_Tab},
        {"ESC", Qt::Key_Escape},    {"END", Qt::Key_End},       {"HOME", Qt::Key_Home},
        {"DELETE", Qt::Key_Delete}, {"BACKSPACE", Qt::Key_Backspace}, {"SPACE", Qt::Key_Space},
        {"F1", Qt::Key_F1}};
    for (const auto& [n, key] : keys)
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0) return key;
    vt::RaiseError(vt::err::InvalidCall, "Unknown key name: " + name.toStdString());
}

// Named keys that type nothing, such as the arrows and F1, give an empty text.
QString TextOfKey(int key)
{
    switch (key) {
    case Qt::Key_Return: return QStringLiteral("\r");
    case Qt::Key_Tab: return QStringLiteral("\t");
    case Qt::Key_Space: return QStringLiteral(" ");
    case Qt::Key_Backspace: return QStringLiteral("\b");
    case Qt::Key_Escape: return QString(QChar(27));
    default: return {};
    }
}

}  // namespace

QWidget* InputTargetAt(QPoint global)
{
    // The first window found wins even if the point lies outside it; no child is then hit and the
    // window itself is returned. The lookup by position is used only when the program has no
    // active window.
    QWidget* top = QApplication::activePopupWidget();
    if (top == nullptr) top = QApplication::activeModalWidget();
    if (top == nullptr) top = QApplication::activeWindow();
    if (top == nullptr) top = QApplication::topLevelAt(global);
    if (top == nullptr) return nullptr;
    QWidget* child = top->childAt(top->mapFromGlobal(global));
    return child != nullptr ? child : top;
}

std::vector<KeyStroke> ParseSendKeys(const QString& keys)
{
    std::vector<KeyStroke> out;
    // For "{LEFT}a~" the brace at 0 closes at 5, the name is the 4 characters from 1, and the loop
    // goes on at 6; "a" gives key 65 with text "a", and "~" gives Return with "\r". A lone "}" is
    // an ordinary character.
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QChar c = keys[i];
        if (c == QLatin1Char('{')) {
            const qsizetype close = keys.indexOf(QLatin1Char('}'), i + 1);
            if (close < 0) vt::RaiseError(vt::err::InvalidCall, "Unclosed key name");
            const int key = NamedKey(keys.mid(i + 1, close - i - 1));
            out.push_back({key, TextOfKey(key)});
            i = close;
        } else if (c == QLatin1Char('~')) {
            out.push_back({Qt::Key_Return, TextOfKey(Qt::Key_Return)});
        } else {
            // Printable keys carry the code of their upper-case character.
            out.push_back({int(c.toUpper().unicode()), QString(c)});
        }
    }
    return out;
}

std::unique_ptr<InputInjector> MakeEventInjector() { return std::make_unique<EventInjector>(); }

}  // namespace ui
