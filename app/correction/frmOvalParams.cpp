/*
 * Edits the global gOvalShape and gOvalBlur through two scroll bars, with the result visible on
 * the workspace after each step. Form_Load must run after construction; it keeps the opening
 * values and sets the bars with Updating raised. From then on a bar's change handler writes its
 * global, refreshes the number beside it and calls ReapplyOval, which passes only the shape index,
 * so the new value travels through the global. Closing by the close box neither stores nor
 * restores, so the last values stay in force.
 */
#include "correction/frmOvalParams.h"

#include "correction/ImageAdjustmentWindow.h"

#include "workspace/AppGlobals.h"
#include "workspace/FrameShapes.h"
#include "workspace/IntErrors.h"
#include "workspace/SettingsLoader.h"
#include "workspace/TrimAndRotate.h"

#include "settings/Settings.h"
#include "ui/Units.h"
#include "ui/Windows.h"

#include <QCloseEvent>

namespace {

template <class T>
T* Named(T* w, const QString& name)
{
    w->setObjectName(name);
    return w;
}

// Makes a bar that serves as a pair of step buttons: the page step is 1 as well, so a click beside
// the thumb moves it no further than an arrow does.
QScrollBar* SpinBar(QWidget* parent, const QString& name, int minimum, int maximum)
{
    auto* bar = Named(new QScrollBar(Qt::Horizontal, parent), name);
    // For the blur bar, whose range starts at 1, this already moves the value from 0 to 1. No
    // handler is connected at that point, so gOvalBlur is not touched.
    bar->setRange(minimum, maximum);
    bar->setSingleStep(1);
    bar->setPageStep(1);
    bar->setFocusPolicy(Qt::StrongFocus);
    bar->setInvertedControls(false);  // Right raises the value, Left lowers it
    return bar;
}

}  // namespace

frmOvalParams::frmOvalParams(TrimAndRotate* workspace) : QWidget(nullptr), workspace_(workspace)
{
    setObjectName(QStringLiteral("frmOvalParams"));
    setWindowTitle(QStringLiteral("Параметры растушевки"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setAttribute(Qt::WA_DeleteOnClose);
    // The call goes through a replaceable member, so the handlers here do not depend on the
    // workspace directly for re-applying the shape.
    ShapeClick = [this](std::int16_t index) {
        if (workspace_) workspace_->optShapeType_Click(index);
    };
    // Controls come first: ConnectHandlers needs the finished bars and buttons, and the range
    // set-up must stay unheard.
    CreateControls();
    ConnectHandlers();
}

frmOvalParams::~frmOvalParams() = default;

void frmOvalParams::CreateControls()
{
    ui::FixSize(this, QSize(ui::PixelsX(2652), ui::PixelsY(1836)));
    Frame1 = Named(new QFrame(this), QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::Box);
    Frame1->setFrameShadow(QFrame::Sunken);
    ws::Place(Frame1, 240, 120, 2055, 975);
    // One row a value: its caption, the value and the bar that steps it.
    const auto row = [this](const char* name, const char* caption, long captionWidth, long y, int minimum, int maximum,
                            QLabel*& label, QLabel*& value, QScrollBar*& bar) {
        const QString base = QString::fromLatin1(name);
        label = Named(new QLabel(QString::fromUtf8(caption), Frame1), QStringLiteral("lbl") + base);
        ws::Place(label, 240, y, captionWidth, 255);
        vt::correction::FitFontToLabel(label);
        value = Named(new QLabel(QStringLiteral("0"), Frame1), QStringLiteral("lbl") + base + QStringLiteral("Value"));
        ws::Place(value, 1320, y, 255, 255);
        bar = SpinBar(Frame1, QStringLiteral("scr") + base, minimum, maximum);
        ws::Place(bar, 1560, y, 300, 255);
    };
    // The label, value and bar are passed as references to the members, so each call fills three
    // of them. The name gives the object names, here lblOvalShape, lblOvalShapeValue and
    // scrOvalShape.
    row("OvalShape", "Элипсность", 975, 240, 0, 10, lblOvalShape, lblOvalShapeValue, scrOvalShape);
    row("OvalBlur", "Уровень", 855, 600, 1, 10, lblOvalBlur, lblOvalBlurValue, scrOvalBlur);
    btnOK = Named(new QPushButton(QStringLiteral("OK"), this), QStringLiteral("btnOK"));
    ws::Place(btnOK, 360, 1320, 855, 375);
    btnCancel = Named(new QPushButton(QStringLiteral("Отмена"), this), QStringLiteral("btnCancel"));
    ws::Place(btnCancel, 1440, 1320, 855, 375);
}

void frmOvalParams::ConnectHandlers()
{
    connect(scrOvalShape, &QAbstractSlider::valueChanged, this, [this] { scrOvalShape_Change(); });
    connect(scrOvalBlur, &QAbstractSlider::valueChanged, this, [this] { scrOvalBlur_Change(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOK_Click(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancel_Click(); });
}

// ---- Opening ----

void frmOvalParams::Form_Load()
{
    // Each step that fails is passed over; the window still opens.
    IgnoreErrors([&] {
        // The workspace's screen origin is in pixels while the control measures are in twips, so
        // the sum is made in twips and converted back for move. The window opens at the right edge
        // of frDisplBack.
        const QPoint origin = workspace_->mapToGlobal(QPoint(0, 0));
        const long left = long(ui::TwipsX(origin.x())) + ws::Left(workspace_->frDisplBack) + ws::Width(workspace_->frDisplBack);
        const long top = long(ui::TwipsY(origin.y())) + ws::Height(workspace_->frToolsBar) + ws::Top(workspace_->frDisplBack);
        move(ui::PixelsX(double(left)), ui::PixelsY(double(top)));
    });
    IgnoreErrors([&] {
        // Taken before the bars are set, and without limiting, so Cancel returns exactly what was
        // in force.
        SavedShape = gOvalShape;
        SavedBlur = gOvalBlur;
        lblOvalShapeValue->setText(QString::number(gOvalShape));
        lblOvalBlurValue->setText(QString::number(gOvalBlur));
    });
    // Without the flag, setValue would run the change handlers, replace a stored value with the
    // bar's limited one and re-apply the oval just by opening. A stored shape of 14 thus stays 14
    // while its bar stands at 10.
    Updating = true;
    // A stored value beyond a bar's range puts the bar at its nearest end; the label keeps
    // showing the stored value, and nothing changes until the bar is moved.
    IgnoreErrors([&] { scrOvalShape->setValue(gOvalShape); });
    IgnoreErrors([&] { scrOvalBlur->setValue(gOvalBlur); });
    // Reached even if setting a bar fails, as those errors are ignored above; left raised, the
    // flag would make both bars dead.
    Updating = false;
}

// ---- Steps ----

void frmOvalParams::ReapplyOval()
{
    // The shape choice reports its own failures.
    if (ShapeClick) ShapeClick(std::int16_t(vt::workspace::kShapeOval));
}

void frmOvalParams::scrOvalShape_Change()
{
    if (Updating) return;
    // The global must be written before ReapplyOval, which has no other way to hand over the new
    // value. The cast loses nothing, as the bar stays within 0 to 10.
    gOvalShape = std::int16_t(scrOvalShape->value());
    lblOvalShapeValue->setText(QString::number(gOvalShape));
    ReapplyOval();
}

void frmOvalParams::scrOvalBlur_Change()
{
    if (Updating) return;
    gOvalBlur = std::int16_t(scrOvalBlur->value());
    lblOvalBlurValue->setText(QString::number(gOvalBlur));
    ReapplyOval();
}

// ---- Endings ----

void frmOvalParams::btnOK_Click()
{
    // Both writes share one error guard, so a failure in the first skips the second. The window
    // closes in either case.
    ShowErrors([&] {
        // The settings loader reads the blur as "mOvalblur": keys match without regard to case.
        settings::SaveSetting(gAppName, QStringLiteral("PARAMS"), QStringLiteral("mOvalShape"), QString::number(gOvalShape));
        settings::SaveSetting(gAppName, QStringLiteral("PARAMS"), QStringLiteral("mOvalBlur"), QString::number(gOvalBlur));
    });
    Unload();
}

void frmOvalParams::btnCancel_Click()
{
    // Both values go back before the single re-apply, so no mixed pair of old and new is drawn.
    gOvalShape = SavedShape;
    gOvalBlur = SavedBlur;
    ReapplyOval();
    Unload();
}

void frmOvalParams::Unload()
{
    // Once closeEvent has run, further calls do nothing.
    if (!unloaded_) close();
}

void frmOvalParams::closeEvent(QCloseEvent* event)
{
    unloaded_ = true;
    event->accept();
}
