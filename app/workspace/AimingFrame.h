#pragma once
// The aiming frame of the "frame with sight" type: the crop rectangle, the face oval inside
// it and two short cross lines at eye level, drawn over the photo display. The class keeps
// the geometry (twips, in the container's coordinates) and the three head-position factors
// of the current photo format, and lays its four elements out again whenever one changes.

#include "core/Numbers.h"

#include <QLineF>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <cstdint>

namespace vt {

// One drawn element of the frame: a rectangle, an oval or a line, placed in twips over its
// container. It takes no mouse input: the display under it keeps receiving the drags.
class AimingElement : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Rectangle, Oval, Line };
    AimingElement(Kind kind, const QString& name, QWidget* container);

    Kind ElementKind() const { return kind_; }
    // Rectangle and oval: left, top, width, height in twips.
    void SetBox(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height);
    QRect BoxTwips() const { return box_; }
    // Line: its two ends in twips.
    void SetLine(const QLineF& line);
    QLineF LineTwips() const { return line_; }

    void SetBorderColor(Colour colour);
    void SetBorderStyle(std::int16_t style);
    void SetDrawMode(std::int16_t mode);
    Colour BorderColor() const { return colour_; }
    std::int16_t BorderStyle() const { return style_; }
    std::int16_t DrawMode() const { return mode_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind kind_;
    QRect box_;
    QLineF line_;
    Colour colour_ = 0;
    std::int16_t style_ = 1;
    std::int16_t mode_ = 13;
};

class AimingFrame {
public:
    // Where the four elements go for a frame and its factors (twips).
    struct Layout {
        QRect rect;   // AimingRect
        QRect oval;   // AimingOval
        QLineF line1; // AimingLine1, the horizontal eye line
        QLineF line2; // AimingLine2, the vertical centre line through it
    };
    static Layout ComputeLayout(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                                float ovalTop, float ovalHeight, float eyeLine);

    AimingFrame() = default;

    // Line colour (blue * 65536 + green * 256 + red) of the four elements.
    void BorderColor(double colour);
    double BorderColor() const { return mBorderColor; }
    // Line style of the four elements: 0 none, 1 solid, 2 dash, 3 dot, 4 dash-dot,
    // 5 dash-dot-dot, 6 solid inside.
    void BorderStyle(std::int16_t style);
    std::int16_t BorderStyle() const { return mBorderStyle; }
    // Raster mix mode of the four elements (1 black ... 7 XOR pen ... 13 copy pen ... 16 white).
    void DrawMode(std::int16_t mode);
    std::int16_t DrawMode() const { return mDrawMode; }
    // Shows or hides the four elements without laying them out again.
    void Visible(bool visible);
    bool Visible() const { return mVisible; }

    // Oval top and oval height below the frame top, and the eye line above the oval's
    // bottom, each as a fraction of the frame height.
    void AimFactors(float vFctOvTop, float vFctOvHeight, float vFctCrestTop);

    void Left(std::int32_t v);
    std::int32_t Left() const { return mLeft; }
    void Top(std::int32_t v);
    std::int32_t Top() const { return mTop; }
    void Height(std::int32_t v);
    std::int32_t Height() const { return mHeight; }
    void Width(std::int32_t v);
    std::int32_t Width() const { return mWidth; }

    // Creates the four elements in `container` (hidden until the first layout or restyle).
    // A missing container or element is skipped; elements already there are reused.
    void CreateFrame(QWidget* container);
    void SetFrame(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height);
    void MoveFrame(std::int32_t left, std::int32_t top);

    // The window that holds the elements (the container's window); null before CreateFrame.
    QWidget* Parent() const { return mParent; }

private:
    void RedrawFrame();
    // The four elements in the order rect, oval, line 1, line 2; raises error 91 when the
    // frame was never created on a container.
    struct Elements {
        AimingElement* rect;
        AimingElement* oval;
        AimingElement* line1;
        AimingElement* line2;
    };
    Elements Require() const;

    QPointer<QWidget> mParent;
    QPointer<QWidget> mContainer;
    std::int32_t mTop = 0;
    std::int32_t mLeft = 0;
    std::int32_t mWidth = 1440;
    std::int32_t mHeight = 1440;
    bool mVisible = true;
    std::int16_t mBorderStyle = 1;
    std::int16_t mDrawMode = 1;
    double mBorderColor = 255;
    float mOvalTop = 0.162f;
    float mOvalHeight = 0.5f;
    float mEyeLine = 0.25f;
};

}  // namespace vt
