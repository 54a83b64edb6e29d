// The parameter boxes of the tool bar and their slider panel: diameter, intensity and hardness
// of the current tool, and the zoom. A box is checked when the focus leaves it and committed
// once it has left; the slider commits when it is released and shows the value while dragged.

#include "correction/editor/frmEditor.h"

#include "workspace/IntErrors.h"

#include "core/Numbers.h"
#include "ui/Events.h"
#include "ui/Validate.h"

#include <QFocusEvent>
#include <QKeyEvent>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr int kBlur = 4;
constexpr long kBelowToolBar = 60;  // twips between the tool bar and the panel
constexpr long kLeftMargin = 100;   // twips: a panel that would start left of the window

using vt::editor::Whole;

// The box's leading number as a whole number within [low, high]: letters read as 0, numbers
// beyond any integer type end at the nearer limit.
long Clamped(const QLineEdit* box, long low, long high)
{
    const double n = vt::LeadingNumber(box->text().toStdString());
    if (std::isnan(n)) return low;
    return Whole(std::clamp(n, double(low), double(high)));
}

// Zoom of slider position s: s² / 6.25, and the way back.
long ZoomOfPosition(int s)
{
    return Whole(double(s) * double(s) / 6.25);
}

int PositionOfZoom(double z)
{
    return int(Whole(std::sqrt(std::max(0.0, z * 6.25))));
}

bool TakesDiameter(int t)
{
    return !(t == 0 || t == 1 || t == 8 || t == 9 || t == 11 || t == 12);
}

bool TakesIntensity(int t)
{
    return t >= 2 && t <= 7;
}

bool TakesHardness(int t)
{
    return t == 2 || (t >= 5 && t <= 7);
}

// The current tool's value stored, and the tool chosen again so that its brush follows.
void StoreForCurrentTool(frmEditor& e, std::array<std::int16_t, 14>& values, long v)
{
    const int t = e.CurrentTool;
    values[std::size_t(t)] = std::int16_t(v);
    e.optTool_Click(t);
}

// The zoom kind of the slider: the zoom of position v in the box, applied at once.
void ShowZoomOfPosition(frmEditor& e, int v)
{
    e.txtZoom->setText(QString::number(ZoomOfPosition(v)) + QLatin1Char('%'));
    e.LeadMain->hide();
    e.ApplyZoom(int(ZoomOfPosition(v)));
}

// The key and focus events of a box that its window handles: Enter, and the focus gone.
class BoxEvents final : public QObject {
public:
    BoxEvents(QLineEdit* box, std::function<void(int)> keyDown, std::function<void()> lostFocus)
        : QObject(box), keyDown_(std::move(keyDown)), lostFocus_(std::move(lostFocus))
    {
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
            keyDown_(13);
            return true;
        }
        if (e->type() == QEvent::FocusOut) {
            // Another window or a popup taking the focus is not the box being left.
            const Qt::FocusReason why = static_cast<QFocusEvent*>(e)->reason();
            if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason) lostFocus_();
        }
        return false;
    }

private:
    std::function<void(int)> keyDown_;
    std::function<void()> lostFocus_;
};

}  // namespace

void frmEditor::ConnectParameterHandlers()
{
    connect(btnGetDiameter, &QPushButton::clicked, this, [this] { btnGetDiameter_Click(); });
    connect(btnOpacity, &QPushButton::clicked, this, [this] { btnOpacity_Click(); });
    connect(btnHardness, &QPushButton::clicked, this, [this] { btnHardness_Click(); });
    connect(btnZoom, &QPushButton::clicked, this, [this] { btnZoom_Click(); });
    connect(btnCloseParameter, &QPushButton::clicked, this, [this] { btnCloseParameter_Click(); });
    // The change comes when the thumb is released (or the value set otherwise), the scroll
    // while it is dragged.
    scrParameter->setTracking(false);
    connect(scrParameter, &QScrollBar::valueChanged, this, [this] { scrParameter_Change(); });
    connect(scrParameter, &QScrollBar::sliderMoved, this, [this] { scrParameter_Scroll(); });
    struct Box {
        QLineEdit* box;
        void (frmEditor::*keyDown)(int);
        void (frmEditor::*validate)();
        void (frmEditor::*lostFocus)();
    };
    for (const Box& b : {Box{txtDiametr, &frmEditor::txtDiametr_KeyDown, &frmEditor::txtDiametr_Validate,
                             &frmEditor::txtDiametr_LostFocus},
                         Box{txtOpacity, &frmEditor::txtOpacity_KeyDown, &frmEditor::txtOpacity_Validate,
                             &frmEditor::txtOpacity_LostFocus},
                         Box{txtHardness, &frmEditor::txtHardness_KeyDown, &frmEditor::txtHardness_Validate,
                             &frmEditor::txtHardness_LostFocus},
                         Box{txtZoom, &frmEditor::txtZoom_KeyDown, &frmEditor::txtZoom_Validate,
                             &frmEditor::txtZoom_LostFocus}}) {
        // The check never keeps the focus in the box.
        ui::SetValidateHandler(b.box, [this, v = b.validate] {
            (this->*v)();
            return true;
        });
        new BoxEvents(
            b.box, [this, k = b.keyDown](int key) { (this->*k)(key); }, [this, l = b.lostFocus] { (this->*l)(); });
    }
}

// ---- Openers ----

namespace {

struct Opener {
    int kind, maximum, minimum;
    const char* caption;
};
const Opener kOpeners[4] = {
    {0, 200, 2, "Диаметр"},
    {1, 100, 1, "Интенсивность"},
    {2, 100, 1, "Плотность"},
    {3, 100, 2, "Масштаб"},
};

}  // namespace

void frmEditor::btnGetDiameter_Click()
{
    OpenParameterPanel(0, txtDiametr, btnGetDiameter);
}

void frmEditor::btnOpacity_Click()
{
    OpenParameterPanel(1, txtOpacity, btnOpacity);
}

void frmEditor::btnHardness_Click()
{
    OpenParameterPanel(2, txtHardness, btnHardness);
}

void frmEditor::btnZoom_Click()
{
    OpenParameterPanel(3, txtZoom, btnZoom);
}

void frmEditor::OpenParameterPanel(int kind, QLineEdit* box, QPushButton* button)
{
    const Opener& o = kOpeners[kind];
    try {
        ParameterKind = std::int16_t(kind);
        ParameterLoading = true;
        // The maximum first, then the minimum, then the value.
        scrParameter->setMaximum(o.maximum);
        scrParameter->setMinimum(o.minimum);
        const double n = vt::LeadingNumber(box->text().toStdString());
        if (kind == 3) {
            scrParameter->setPageStep(5);
            scrParameter->setValue(PositionOfZoom(n));
        } else {
            scrParameter->setValue(int(std::clamp(Whole(n), long(o.minimum), long(o.maximum))));
        }
        lblParameter->setText(QString::fromUtf8(o.caption));
        ParameterLoading = false;
        long left = ws::Left(button) - ws::Width(frParameter) / 2;
        if (left < 0) left = kLeftMargin;
        ws::SetLeft(frParameter, left);
        ws::SetTop(frParameter, ws::Top(frToolBar) + ws::Height(frToolBar) + kBelowToolBar);
        frParameter->show();
        frParameter->raise();
    } catch (...) {
        ParameterLoading = false;
        const vt::ErrorInfo info = TakeCurrentException();
        IntErrorMsg(info.number, QString::fromStdString(info.description));
    }
}

// ---- The slider ----

void frmEditor::scrParameter_Change()
{
    if (LeadMain->Bitmap() == 0 || ParameterLoading) return;
    ShowErrors([&] {
        ui::SetMousePointer(ui::Pointer::Hourglass);
        const int v = scrParameter->value();
        switch (ParameterKind) {
        case 0:
            txtDiametr->setText(QString::number(v) + QStringLiteral(" px"));
            txtDiametr_LostFocus();
            // The new brush size in the middle of the picture.
            shpAim->hide();
            ws::SetLeft(shpAim, Whole((LeadMain->Width() - double(ws::Width(shpAim))) / 2));
            ws::SetTop(shpAim, Whole((LeadMain->Height() - double(ws::Height(shpAim))) / 2));
            shpAim->setVisible(ShowBrushOutline);
            break;
        case 1:
            txtOpacity->setText(QString::number(v) + QLatin1Char('%'));
            txtOpacity_LostFocus();
            break;
        case 2:
            txtHardness->setText(QString::number(v) + QLatin1Char('%'));
            txtHardness_LostFocus();
            break;
        case 3: ShowZoomOfPosition(*this, v); break;
        default: break;
        }
    });
    ui::SetMousePointer(ui::Pointer::Default);
    LeadMain->show();
}

void frmEditor::scrParameter_Scroll()
{
    if (LeadMain->Bitmap() == 0) return;
    ShowErrors([&] {
        const int v = scrParameter->sliderPosition();
        switch (ParameterKind) {
        case 0: {
            txtDiametr->setText(QString::number(v) + QStringLiteral(" px"));
            // The outline at the size the brush would get, nothing stored yet.
            shpAim->hide();
            const long w = Whole(v * double(TwipsPerPixelX) * double(ZoomX));
            const long h = Whole(v * double(TwipsPerPixelY) * double(ZoomX));
            ws::Place(shpAim, Whole((LeadMain->Width() - double(w)) / 2), Whole((LeadMain->Height() - double(h)) / 2), w, h);
            shpAim->setVisible(ShowBrushOutline);
            break;
        }
        case 1: txtOpacity->setText(QString::number(v) + QLatin1Char('%')); break;
        case 2: txtHardness->setText(QString::number(v) + QLatin1Char('%')); break;
        case 3: ShowZoomOfPosition(*this, v); break;
        default: break;
        }
    });
    LeadMain->show();
}

void frmEditor::btnCloseParameter_Click()
{
    frParameter->hide();
}

// ---- The boxes ----

void frmEditor::txtDiametr_KeyDown(int keyCode)
{
    if (keyCode == 13) ui::SendKey(Qt::Key_Tab, txtDiametr);
}

void frmEditor::txtOpacity_KeyDown(int keyCode)
{
    if (keyCode == 13) ui::SendKey(Qt::Key_Tab, txtOpacity);
}

void frmEditor::txtHardness_KeyDown(int keyCode)
{
    if (keyCode == 13) ui::SendKey(Qt::Key_Tab, txtHardness);
}

void frmEditor::txtZoom_KeyDown(int keyCode)
{
    if (keyCode == 13) ui::SendKey(Qt::Key_Tab, txtZoom);
}

void frmEditor::txtDiametr_Validate()
{
    txtDiametr->setText(QString::number(Clamped(txtDiametr, 2, 200)) + QStringLiteral(" px"));
}

void frmEditor::txtOpacity_Validate()
{
    txtOpacity->setText(QString::number(Clamped(txtOpacity, 1, 100)) + QLatin1Char('%'));
}

void frmEditor::txtHardness_Validate()
{
    txtHardness->setText(QString::number(Clamped(txtHardness, 1, 100)) + QLatin1Char('%'));
}

void frmEditor::txtZoom_Validate()
{
    txtZoom->setText(QString::number(Clamped(txtZoom, 2, 1600)) + QLatin1Char('%'));
}

// The commits take the box's number within the box's range as well: a box left for a control
// that does not check it still stores a value in range.

void frmEditor::txtDiametr_LostFocus()
{
    if (TakesDiameter(CurrentTool)) StoreForCurrentTool(*this, ToolDiameter, Clamped(txtDiametr, 2, 200));
}

void frmEditor::txtOpacity_LostFocus()
{
    if (!TakesIntensity(CurrentTool)) return;
    const long n = Clamped(txtOpacity, 1, 100);
    // The blur keeps -100 x √percent.
    StoreForCurrentTool(*this, ToolIntensity, CurrentTool == kBlur ? Whole(-100.0 * std::sqrt(double(n))) : n);
}

void frmEditor::txtHardness_LostFocus()
{
    if (TakesHardness(CurrentTool)) StoreForCurrentTool(*this, ToolHardness, Clamped(txtHardness, 1, 100));
}

void frmEditor::txtZoom_LostFocus()
{
    ShowErrors([&] { ApplyZoom(int(Clamped(txtZoom, 2, 1600))); });
}
