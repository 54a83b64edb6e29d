/*
 * Turns slider positions into the global gDisplayAdj and redraws the photo after each settled
 * change. The constructor builds and wires the controls; Form_Load must follow, since it fills the
 * workspace references and the saved copy that the handlers rely on. A drag goes through
 * Slider_Scroll and touches a label only, while a settled value goes through Slider_Change into
 * gDisplayAdj and on to Redisplay. Updating holds back that last step while code moves several
 * sliders. OK, Cancel and the close box all end in closeEvent, which drops the references.
 */
#include "correction/frmDisplAdjustment.h"

#include "correction/AdjustmentIcons.h"
#include "correction/ImageAdjustment.h"
#include "correction/ImageAdjustmentWindow.h"

#include "workspace/AppGlobals.h"
#include "workspace/IntErrors.h"
#include "workspace/SettingsLoader.h"
#include "workspace/TrimAndRotate.h"
#include "workspace/frmMain.h"

#include "settings/Settings.h"
#include "ui/Events.h"
#include "ui/Units.h"
#include "ui/Windows.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

using namespace vt::correction;

namespace {

// Hands the pointer back with its own type, so a control can be made, named and assigned in one
// expression.
template <class T>
T* Named(T* w, const QString& name)
{
    w->setObjectName(name);
    return w;
}

// A small filled circle that marks a colour end of an axis.
class ColourMark : public QWidget {
public:
    ColourMark(QWidget* parent, QColor colour) : QWidget(parent), colour_(colour) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(colour_);
        // Insetting by half a pixel keeps the one-pixel outline inside the widget: at 17 pixels
        // wide the ellipse runs from 0.5 to 16.5 and its pen covers 0 to 17.
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }

private:
    QColor colour_;
};

}  // namespace

frmDisplAdjustment::frmDisplAdjustment(TrimAndRotate* workspace) : QWidget(nullptr), workspace_(workspace)
{
    setObjectName(QStringLiteral("frmDisplAdjustment"));
    setWindowTitle(QStringLiteral("Подстройка изображения на экране монитора"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // An accepted close deletes the object, so no pointer to the window may be used after it has
    // closed.
    setAttribute(Qt::WA_DeleteOnClose);
    CreateControls();
    ConnectHandlers();
}

frmDisplAdjustment::~frmDisplAdjustment() = default;

void frmDisplAdjustment::CreateControls()
{
    ui::FixSize(this, QSize(ui::PixelsX(6276), ui::PixelsY(3192)));
    Label1 = Named(new QLabel(QStringLiteral("Данные корректировки позволяют подстроить изображение на экране монитора "
                                             "под реально получаемое при печати. Они влияют только на изображение на "
                                             "экране монитора и не сказываются при печати."),
                              this),
                   QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    ws::Place(Label1, 120, 0, 6015, 615);
    FitFontToLabel(Label1);

    static const char* const kCaptions[8] = {"Яркость: 0", "Контраст: 0", "Гамма: 0", "Резкость: 0",
                                             "Насыщеность: 0", "0", "0", "0"};
    constexpr long kRows[4] = {960, 1560, 2160, 2760};
    // Sliders 0 to 3 fill the left column and 4 to 7 the right one, both using the same rows:
    // slider 5 lands at x 2640, y 1560.
    for (int i = 0; i < 8; ++i) {
        const long x = i < 4 ? 240 : 2640;
        const long y = kRows[i % 4];
        auto* slider = Slider.Load(i, new QScrollBar(Qt::Horizontal, this));
        ws::Place(slider, x, y, 1815, 255);
        // LabelText shows a tenth of the value, so the first three sliders read -100 to 100 and
        // the others -50 to 50. A single step of 10 is then one displayed unit.
        slider->setRange(i < 3 ? -1000 : -500, i < 3 ? 1000 : 500);
        slider->setSingleStep(10);
        slider->setPageStep(50);
        slider->setFocusPolicy(Qt::StrongFocus);
        slider->setInvertedControls(false);  // Right raises the value, Left lowers it
        // The thumb moves the label only; the photo follows when it is let go.
        slider->setTracking(false);
        auto* label = Label.Load(i, new QLabel(QString::fromUtf8(kCaptions[i]), this));
        ws::Place(label, x, y - 210, 1815, 285);
        if (i >= 5) label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    }
    const QColor marks[6] = {Qt::red, Qt::green, Qt::blue, Qt::cyan, Qt::magenta, Qt::yellow};
    // The marks skip the first row, because the colour axes are sliders 5 to 7 on rows 1 to 3.
    // Mark 4 gives row 1 + 4 % 3 = 2, so magenta stands at the left of slider 6, opposite green.
    for (int k = 0; k < 6; ++k) {
        auto* circle = Circle.Load(k, new ColourMark(this, marks[k]));
        ws::Place(circle, k < 3 ? 4440 : 2400, kRows[1 + k % 3], 255, 255);
    }

    btnReset = Named(new QPushButton(this), QStringLiteral("btnReset"));
    btnReset->setToolTip(QStringLiteral("Обнулить все корректировки"));
    btnReset->setIcon(QIcon(ResetAllPicture()));
    btnReset->setIconSize(QSize(64, 20));
    ws::Place(btnReset, 4920, 960, 1095, 375);
    OKButton = Named(new QPushButton(QStringLiteral("OK"), this), QStringLiteral("OKButton"));
    ws::Place(OKButton, 4920, 2040, 1095, 375);
    CancelButton = Named(new QPushButton(QStringLiteral("Отмена"), this), QStringLiteral("CancelButton"));
    ws::Place(CancelButton, 4920, 2640, 1095, 375);
}

void frmDisplAdjustment::ConnectHandlers()
{
    // With tracking off, sliderMoved reports the drag and valueChanged comes on release or when
    // code sets a new value. The index is captured by value because it has to outlive this loop.
    Slider.ForEach([this](int i, QScrollBar* s) {
        connect(s, &QAbstractSlider::sliderMoved, this, [this, i] { Slider_Scroll(i); });
        connect(s, &QAbstractSlider::valueChanged, this, [this, i] { Slider_Change(i); });
    });
    connect(btnReset, &QPushButton::clicked, this, [this] { btnReset_Click(); });
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButton_Click(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButton_Click(); });
}

QString frmDisplAdjustment::LabelText(int index, int value) const
{
    // A tenth of the value, cut toward zero.
    return LabelPrefixes.value(index) + QString::number(value / 10);
}

// ---- Opening ----

void frmDisplAdjustment::Form_Load()
{
    ShowErrors([&] {
        const QRect main = gFrmMain ? gFrmMain->frameGeometry()
                                    : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                                        : QRect());
        move(main.topLeft());
        LeadTempRef = workspace_->LeadTemp;
        LeadDisplRef = workspace_->LeadDispl;
        // Must be filled before the loop below, which already builds labels with LabelText.
        LabelPrefixes = {QStringLiteral("Яркость: "), QStringLiteral("Контраст: "), QStringLiteral("Гамма: "),
                         QStringLiteral("Резкость: "), QStringLiteral("Насыщеность: "), QString(), QString(), QString()};
        // Each setValue that moves a slider runs Slider_Change at once; the flag keeps these up to
        // eight calls from redrawing the photo.
        const RaisedFlag quiet(Updating);
        for (int i = 0; i < 8; ++i) {
            // Saved before the slider is set, because Slider_Change overwrites gDisplayAdj with
            // the limited value. A stored 700 at index 4 is kept here as 700 while the slider and
            // the value in force become 500, and Cancel brings back 700.
            SavedValues[std::size_t(i)] = gDisplayAdj[std::size_t(i)];
            Slider(i)->setValue(gDisplayAdj[std::size_t(i)]);
            // A value beyond the slider's range opens at its end: that is the value in force now.
            Label(i)->setText(LabelText(i, Slider(i)->value()));
            gDisplayAdj[std::size_t(i)] = std::int16_t(Slider(i)->value());
        }
        // This value has no slider, but Cancel copies the whole array back and would otherwise put
        // a zero here.
        SavedValues[kBlackThreshold] = gDisplayAdj[kBlackThreshold];
    });
}

// ---- Values ----

void frmDisplAdjustment::Slider_Scroll(int index)
{
    // During a drag value() still holds the old setting; sliderPosition() is where the thumb is
    // now.
    Label(index)->setText(LabelText(index, Slider(index)->sliderPosition()));
}

void frmDisplAdjustment::Redisplay()
{
    ShowErrors([&] {
        // The photo is drawn without a shape when the workspace is marked NotFramed, otherwise
        // with the current gShapeType.
        workspace_->ShowAdjustedCorrectedShapedImage(LeadTempRef, LeadDisplRef, 0,
                                                     workspace_->NotFramed ? std::int16_t(0) : gShapeType);
        ++Redisplays;
    });
    // The redisplay hides the display while it works; it comes back also after a failure.
    if (LeadDisplRef && LeadDisplRef->Bitmap() != 0) LeadDisplRef->show();
}

void frmDisplAdjustment::Slider_Change(int index)
{
    // Label and value are updated even while Updating is set, so loading and resetting can rely on
    // this handler for both.
    ShowErrors([&] {
        Label(index)->setText(LabelText(index, Slider(index)->value()));
        gDisplayAdj[std::size_t(index)] = std::int16_t(Slider(index)->value());
        gDisplayAdjForce[std::size_t(index)] = true;
    });
    if (Updating) return;
    const ui::BusyPointer busy;
    Redisplay();
}

void frmDisplAdjustment::btnReset_Click()
{
    const ui::BusyPointer busy;
    ShowErrors([&] {
        const RaisedFlag quiet(Updating);
        for (int i = 0; i < 8; ++i) {
            // A slider that was not at 0 also gets its label refreshed through Slider_Change. One
            // already at 0 emits nothing, which is why the value is written separately below.
            Slider(i)->setValue(0);
            gDisplayAdj[std::size_t(i)] = 0;
        }
    });
    // One redraw serves all eight sliders, after the flag has been lowered again.
    Redisplay();
}

// ---- Endings ----

void frmDisplAdjustment::OKButton_Click()
{
    // The values are already in force, so only storing remains. The window closes even if the
    // store fails.
    ShowErrors([&] {
        settings::SaveSetting(gAppName, QStringLiteral("PARAMS"), QStringLiteral("PaintAdjString"),
                              QString::fromStdString(WriteAdjustmentString(gDisplayAdj)));
    });
    Unload();
}

void frmDisplAdjustment::CancelButton_Click()
{
    {
        const ui::BusyPointer busy;
        {
            const RaisedFlag quiet(Updating);
            // The sliders are left where they are, since the window is about to close.
            gDisplayAdj = SavedValues;
        }
        // Has to come before Unload, because unloading clears the two references the redraw works
        // with.
        Redisplay();
    }
    Unload();
}

void frmDisplAdjustment::Unload()
{
    if (!unloaded_) close();
}

void frmDisplAdjustment::closeEvent(QCloseEvent* event)
{
    if (!unloaded_) {
        // Set before the cleanup so that it runs once, even if a close is requested again.
        unloaded_ = true;
        Form_Unload();
    }
    event->accept();
}

void frmDisplAdjustment::Form_Unload()
{
    // The controls belong to the workspace; they are let go here, not deleted.
    LeadTempRef = nullptr;
    LeadDisplRef = nullptr;
}
