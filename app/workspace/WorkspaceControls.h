#pragma once
// Small pieces the workspace window is built from: positions kept in twips on every control,
// line controls with end points and a pixel width, indexed control arrays, and buttons and
// frames that report clicks the way the window's handlers expect them.

#include <QGroupBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

namespace ws {

// Twips per screen pixel, horizontally and vertically (15 at 96 dpi).
double PixelTwipsX();
double PixelTwipsY();

// Position and size in twips; the widget is placed on the matching pixels.
void Place(QWidget* w, long left, long top, long width, long height);
void SetLeft(QWidget* w, long left);
void SetTop(QWidget* w, long top);
void SetWidth(QWidget* w, long width);
void SetHeight(QWidget* w, long height);
long Left(const QWidget* w);
long Top(const QWidget* w);
long Width(const QWidget* w);
long Height(const QWidget* w);

// Widths for a row of parts designed `design` wide that must fit into `room` together: the
// designed widths where they fit; otherwise every part is narrowed by one common factor, but
// none below its `least` width (a part held at its least width leaves the factor to the
// others). A row whose least widths do not fit gets its least widths. Narrowed widths are
// rounded down, so that the row never exceeds the room by rounding.
std::vector<long> FitWidths(const std::vector<long>& design, const std::vector<long>& least, long room);

// A straight line inside its container, given by its end points in twips and a width in pixels.
class LineControl : public QWidget {
    Q_OBJECT
public:
    explicit LineControl(QWidget* parent, const QString& name);
    void SetEnds(long x1, long y1, long x2, long y2);
    void SetX2(long x2) { SetEnds(x1_, y1_, x2, y2_); }
    void SetY2(long y2) { SetEnds(x1_, y1_, x2_, y2); }
    void SetBorderWidth(int pixels);
    void SetBorderColor(QColor c);
    long X1() const { return x1_; }
    long Y1() const { return y1_; }
    long X2() const { return x2_; }
    long Y2() const { return y2_; }
    int BorderWidth() const { return borderWidth_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void Relocate();
    long x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
    int borderWidth_ = 1;
    QColor colour_ = Qt::black;
};

// A rectangle outline (or a filled area) with no behaviour of its own.
class ShapeControl : public QWidget {
    Q_OBJECT
public:
    explicit ShapeControl(QWidget* parent, const QString& name);
    void SetBorderColor(QColor c) { border_ = c; update(); }
    // An ellipse inside the control's rectangle instead of the rectangle (a brush outline).
    void SetOval(bool oval) { oval_ = oval; update(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor border_ = Qt::black;
    bool oval_ = false;
};

// A frame with a caption whose click (press and release of the left button inside it, not on
// a child control) is reported.
class StepFrame : public QGroupBox {
    Q_OBJECT
public:
    StepFrame(QWidget* parent, const QString& name, const QString& caption);
signals:
    void Clicked();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    bool pressed_ = false;
};

// A button that also reports which mouse button went down on it (1 left, 2 right, 4 middle).
class MouseButton : public QPushButton {
    Q_OBJECT
public:
    MouseButton(QWidget* parent, const QString& name);
signals:
    void MouseDown(int button, int shift, long x, long y);

protected:
    void mousePressEvent(QMouseEvent* e) override;
};

// Indexed controls of one name. Elements may be added and removed while the window lives;
// indices need not be contiguous. An element's objectName is "name(index)".
template <class T>
class ControlArray {
public:
    explicit ControlArray(QString name = {}) : name_(std::move(name)) {}
    const QString& Name() const { return name_; }
    void SetName(QString name) { name_ = std::move(name); }
    QString ElementName(int index) const { return name_ + QLatin1Char('(') + QString::number(index) + QLatin1Char(')'); }

    // Adds `control` as element `index` (an element already there is replaced and deleted).
    T* Load(int index, T* control) {
        Unload(index);
        control->setObjectName(ElementName(index));
        control->setProperty("Index", index);
        items_[index] = control;
        return control;
    }
    // Removes and deletes the element (no effect when there is none).
    void Unload(int index) {
        auto it = items_.find(index);
        if (it == items_.end()) return;
        if (it->second) delete it->second.data();
        items_.erase(it);
    }
    bool Exists(int index) const {
        auto it = items_.find(index);
        return it != items_.end() && it->second;
    }
    // The element, or nullptr when there is none.
    T* operator()(int index) const {
        auto it = items_.find(index);
        return it == items_.end() ? nullptr : it->second.data();
    }
    // The element; a missing one raises error 340 (element does not exist).
    T* At(int index) const;
    int LBound() const { return items_.empty() ? 0 : items_.begin()->first; }
    int UBound() const { return items_.empty() ? -1 : items_.rbegin()->first; }
    int Count() const { return int(items_.size()); }
    template <class F>
    void ForEach(F f) const {
        for (const auto& [i, c] : items_)
            if (c) f(i, c.data());
    }

private:
    QString name_;
    std::map<int, QPointer<T>> items_;
};

[[noreturn]] void RaiseMissingElement(const QString& name);

template <class T>
T* ControlArray<T>::At(int index) const {
    T* c = (*this)(index);
    if (!c) RaiseMissingElement(ElementName(index));
    return c;
}

}  // namespace ws
