#include "correction/frmAdjust.h"

#include "correction/AdjustmentIcons.h"
#include "correction/AdjustmentProfiles.h"
#include "correction/ImageAdjustment.h"
#include "correction/ImageAdjustmentWindow.h"

#include "workspace/AppGlobals.h"
#include "workspace/IntErrors.h"
#include "workspace/SettingsLoader.h"
#include "workspace/TrimAndRotate.h"
#include "workspace/frmMain.h"

#include "core/Numbers.h"
#include "settings/Settings.h"
#include "ui/Events.h"
#include "ui/Units.h"
#include "ui/Windows.h"

#include <QCloseEvent>
#include <QShowEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

#include <cmath>
#include <limits>

using namespace vt::correction;

namespace vt::correction {

WindowPlace AdjustWindowPlace(std::optional<long> storedLeft, std::optional<long> storedTop, WindowPlace maximum,
                              const std::function<bool(long left, long top)>& titleBarOnScreen)
{
    WindowPlace place{std::min(storedLeft.value_or(maximum.left), maximum.left),
                      std::min(storedTop.value_or(maximum.top), maximum.top)};
    // A place from which the window could not be moved back is not kept.
    if (titleBarOnScreen && !titleBarOnScreen(place.left, place.top)) place = maximum;
    return place;
}

}  // namespace vt::correction

namespace {

const QString kParams = QStringLiteral("PARAMS");
const QString kLeftKey = QStringLiteral("frmAdjustLeft");
const QString kTopKey = QStringLiteral("frmAdjustTop");

QPointer<frmAdjust>& OpenWindow()
{
    static QPointer<frmAdjust> window;
    return window;
}

template <class T>
T* Named(T* w, const QString& name)
{
    w->setObjectName(name);
    return w;
}

struct SliderRow {
    long x, y, width;
    int minimum, maximum;
};

// Sliders 0..7 (twips).
constexpr SliderRow kSliders[8] = {
    {840, 120, 1695, -500, 500},    {840, 480, 1695, -1000, 1000},  {840, 840, 1695, -1000, 1000},
    {840, 1200, 1695, -1000, 1000}, {3480, 120, 1815, -1000, 1000}, {3480, 480, 1815, -500, 500},
    {3480, 840, 1815, -500, 500},   {3480, 1200, 1815, -500, 500},
};

constexpr const char* kResetTips[8] = {"Обнулить яркость", "Обнулить контраст", "Обнулить гамму",
                                       "Обнулить резкость", "Обнулить насыщеность", "Обнулить",
                                       "Обнулить", "Обнулить"};

// A whole number of twips from a stored text; nothing when the text is not a number.
std::optional<long> StoredTwips(const QString& key)
{
    const QString text = settings::GetSetting(gAppName, kParams, key, QString());
    const std::optional<double> v = settings::ReadNumber(text);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    const double limit = double(std::numeric_limits<int>::max());
    return long(vt::RoundHalfEven(std::clamp(*v, -limit, limit)));
}

// The rectangle (pixels) the stored position is measured against: the main window, else the
// primary screen's working area.
QRect MainArea()
{
    if (gFrmMain) return gFrmMain->frameGeometry();
    if (QScreen* s = QGuiApplication::primaryScreen()) return s->availableGeometry();
    return {};
}

}  // namespace

frmAdjust::frmAdjust(TrimAndRotate* workspace, QWidget* owner) : QWidget(owner), workspace_(workspace)
{
    setObjectName(QStringLiteral("frmAdjust"));
    setWindowTitle(QStringLiteral("Корректировки"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setAttribute(Qt::WA_DeleteOnClose);
    CreateControls();
    ConnectHandlers();
    OpenWindow() = this;
}

frmAdjust::~frmAdjust() = default;

frmAdjust* frmAdjust::Current()
{
    return OpenWindow().data();
}

void frmAdjust::CreateControls()
{
    ui::FixSize(this, QSize(ui::PixelsX(5772), ui::PixelsY(2196)));
    for (int i = 0; i < 8; ++i) {
        const SliderRow& row = kSliders[i];
        auto* slider = Slider.Load(i, new QScrollBar(Qt::Horizontal, this));
        ws::Place(slider, row.x, row.y, row.width, 255);
        slider->setRange(row.minimum, row.maximum);
        slider->setSingleStep(10);
        slider->setPageStep(50);
        // Left and Right move the slider that has the focus.
        slider->setFocusPolicy(Qt::StrongFocus);
        slider->setInvertedControls(false);  // Right raises the value, Left lowers it

        auto* reset = btnRst.Load(i, new QPushButton(this));
        reset->setToolTip(QString::fromUtf8(kResetTips[i]));
        if (i < 5) {
            reset->setIcon(QIcon(ResetValuePicture(i)));
            reset->setIconSize(QSize(16, 16));
        } else {
            reset->setText(QStringLiteral("0"));
        }
        const long resetX = i < 4 ? 120 : 2760;
        ws::Place(reset, resetX, row.y, 300, 300);

        auto* value = lblDispl.Load(i, new QLabel(QStringLiteral("0"), this));
        value->setAlignment(Qt::AlignCenter);
        if (i < 4)
            ws::Place(value, 480, row.y, 345, 255);
        else if (i == 4)
            ws::Place(value, 3120, row.y, 345, 255);
        else
            ws::Place(value, 5280, row.y, 435, 255);
        if (i >= 5) {
            auto* opposite = lblDispl.Load(i + 4, new QLabel(QStringLiteral("0"), this));
            opposite->setAlignment(Qt::AlignCenter);
            ws::Place(opposite, 3120, row.y, 345, 255);
        }
    }
    // The colour ends of the three axes: red, green, blue on the right, their opposites left.
    const std::pair<int, const char*> colours[] = {
        {5, "background-color: #ff0000; color: black;"}, {6, "background-color: #00ff00; color: black;"},
        {7, "background-color: #0000ff; color: white;"}, {9, "background-color: #00ffff; color: black;"},
        {10, "background-color: #ff00ff; color: black;"}, {11, "background-color: #ffff00; color: black;"},
    };
    for (const auto& [index, style] : colours) lblDispl(index)->setStyleSheet(QString::fromLatin1(style));

    btnResetAll = Named(new QPushButton(QStringLiteral("->0<-"), this), QStringLiteral("btnResetAll"));
    ws::Place(btnResetAll, 1320, 1680, 1095, 375);
    btnOK = Named(new QPushButton(QStringLiteral("OK"), this), QStringLiteral("btnOK"));
    ws::Place(btnOK, 3360, 1680, 975, 375);
    btnCancel = Named(new QPushButton(QStringLiteral("Отмена"), this), QStringLiteral("btnCancel"));
    ws::Place(btnCancel, 4440, 1680, 975, 375);
}

void frmAdjust::ConnectHandlers()
{
    Slider.ForEach([this](int i, QScrollBar* s) {
        // Every value step, whether a drag, a key, a click or code made it, is one change;
        // a drag step arrives here too, so the thumb's own signal is not taken as well.
        connect(s, &QAbstractSlider::valueChanged, this, [this, i] { Slider_Change(i); });
    });
    btnRst.ForEach([this](int i, QPushButton* b) {
        connect(b, &QPushButton::clicked, this, [this, i] { btnRst_Click(i); });
    });
    connect(btnResetAll, &QPushButton::clicked, this, [this] { btnResetAll_Click(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOK_Click(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancel_Click(); });
}

// ---- Opening ----

void frmAdjust::PlaceWindow()
{
    const QRect main = MainArea();
    const QRect frame = frameGeometry();
    const auto twipsX = [](double px) { return long(vt::RoundHalfEven(ui::TwipsX(px))); };
    const auto twipsY = [](double px) { return long(vt::RoundHalfEven(ui::TwipsY(px))); };
    const WindowPlace maximum{twipsX(main.x() + main.width() - frame.width()) - 180,
                              twipsY(main.y() + main.height() - frame.height()) - 180};
    const int titleHeight = std::max(1, std::max(geometry().y() - frame.y(), style()->pixelMetric(QStyle::PM_TitleBarHeight)));
    const auto titleBarOnScreen = [&](long left, long top) {
        const QRect bar(ui::PixelsX(double(left)), ui::PixelsY(double(top)), frame.width(), titleHeight);
        for (const QScreen* s : QGuiApplication::screens())
            if (bar.intersects(s->geometry())) return true;
        return false;
    };
    const WindowPlace place = AdjustWindowPlace(StoredTwips(kLeftKey), StoredTwips(kTopKey), maximum, titleBarOnScreen);
    move(ui::PixelsX(double(place.left)), ui::PixelsY(double(place.top)));
}

void frmAdjust::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (shown_) return;
    shown_ = true;
    // Once shown the window's frame counts in its size: placed again with it.
    IgnoreErrors([&] { PlaceWindow(); });
}

void frmAdjust::Form_Load()
{
    IgnoreErrors([&] { PlaceWindow(); });
    const vt::correction::RaisedFlag quiet(Updating);
    if (!gColorMode) {
        Slider(kSaturation)->setEnabled(false);
        btnRst(kSaturation)->setEnabled(false);
        lblDispl(kSaturation)->setEnabled(false);
        for (int i = kSeparationRed; i <= kSeparationBlue; ++i) {
            Slider(i)->setRange(-100, 100);
            Slider(i)->setSingleStep(1);
        }
    }
    SliderValues = {};
    for (int i = 0; i < 8; ++i) {
        Slider(i)->setValue(gImageAdj[std::size_t(i)]);
        // A value beyond the slider's range opens at its end; the window works with what the
        // slider shows.
        SliderValues[std::size_t(i)] = std::int16_t(Slider(i)->value());
        ShowValueLabels(i);
    }
    LiveRedraws = 0;
}

// ---- Values ----

void frmAdjust::ShowValueLabels(int index)
{
    const bool fraction = !gColorMode && index >= kSeparationRed && index <= kSeparationBlue;
    lblDispl(index)->setText(SliderLabelText(Slider(index)->value(), fraction));
    if (index >= kSeparationRed && index <= kSeparationBlue)
        lblDispl(index + 4)->setText(OppositeLabelText(lblDispl(index)->text()));
}

void frmAdjust::DrawLive()
{
    if (!workspace_) return;
    const imaging::Picture& working = workspace_->LeadTemp->Picture();
    if (working.IsEmpty()) return;
    // The live pictures take turns in two buffers: the one the display does not show is
    // written over by the first pass of the adjustments, which reads the working copy (and
    // takes its grey levels in black-and-white work): no copy of its own, no grey pass.
    imaging::Picture& live = livePictures_[std::size_t(LiveRedraws % 2)];
    CopyAdjusted(working, live, !gColorMode,
                 {AdjustmentSet{&SliderValues, &gImageAdjForce, !gColorMode},
                  AdjustmentSet{&gDisplayAdj, &gDisplayAdjForce, false}});
    workspace_->LeadDispl->SetBitmap(live);
    workspace_->LeadDispl->Repaint();
    ++LiveRedraws;
}

void frmAdjust::Slider_Change(int index)
{
    ShowErrors([&] {
        SliderValues[std::size_t(index)] = std::int16_t(Slider(index)->value());
        ShowValueLabels(index);
        if (Updating) return;
        const ui::BusyPointer busy;
        gImageAdjForce[std::size_t(index)] = true;
        DrawLive();
    });
}

void frmAdjust::Slider_Scroll(int index)
{
    Slider_Change(index);
}

void frmAdjust::btnRst_Click(int index)
{
    Slider(index)->setValue(0);
}

void frmAdjust::btnResetAll_Click()
{
    ShowErrors([&] {
        const vt::correction::RaisedFlag quiet(Updating);
        for (int i = 0; i < 8; ++i) {
            Slider(i)->setValue(0);
            lblDispl(i)->setText(QStringLiteral("0"));
        }
        for (int i = 9; i <= 11; ++i) lblDispl(i)->setText(QStringLiteral("0"));
        const ui::BusyPointer busy;
        DrawLive();
    });
    Updating = false;
    ui::SetMousePointer(ui::Pointer::Default);
}

// ---- Endings ----

void frmAdjust::RedrawFromValuesInForce()
{
    if (!workspace_) return;
    ShowErrors([&] {
        workspace_->ShowAdjustedCorrectedShapedImage(workspace_->LeadTemp, workspace_->LeadDispl, 0,
                                                     workspace_->NotFramed ? std::int16_t(0) : gShapeType);
    });
    if (workspace_->LeadDispl->Bitmap() != 0) workspace_->LeadDispl->show();
}

void frmAdjust::btnOK_Click()
{
    ui::SetMousePointer(ui::Pointer::Hourglass);
    ended_ = true;
    ShowErrors([&] {
        for (int i = 0; i < 8; ++i) gImageAdj[std::size_t(i)] = std::int16_t(Slider(i)->value());
        QString& current = gColorMode ? gSelectedImParamName : gSelectedImParamNameBW;
        current = gColorMode ? kCurrentProfile : kCurrentProfileBW;
        // The black threshold is not this window's: it is stored as 0.
        AdjustmentValues stored = gImageAdj;
        stored[kBlackThreshold] = 0;
        StoreProfile(current, stored);
        if (!workspace_) return;
        // Selecting runs the list's click also when the name is selected already: it reads
        // the profile back and redisplays the photo with its shape and the paper preview.
        SelectProfileInList(*workspace_->AdjustNameList, current, gColorMode,
                            [this] { workspace_->AdjustNameList_Click(); });
    });
    ui::SetMousePointer(ui::Pointer::Default);
    Unload();
}

void frmAdjust::btnCancel_Click()
{
    ended_ = true;
    RedrawFromValuesInForce();
    Unload();
}

void frmAdjust::Unload()
{
    if (!unloaded_) close();
}

void frmAdjust::closeEvent(QCloseEvent* event)
{
    if (!unloaded_) {
        unloaded_ = true;
        // Closed by its close box, the window leaves the display as the values in force show
        // it, as Cancel does: what the screen shows is what will be printed.
        if (!ended_) RedrawFromValuesInForce();
        Form_Unload();
        // The window it stayed on top of becomes the active one again, whether or not the
        // desktop hands activation back by itself.
        if (isActiveWindow() && parentWidget() != nullptr) parentWidget()->window()->activateWindow();
    }
    event->accept();
}

void frmAdjust::Form_Unload()
{
    IgnoreErrors([&] {
        settings::SaveSetting(gAppName, kParams, kLeftKey,
                              QString::number(vt::RoundHalfEven(ui::TwipsX(double(frameGeometry().x())))));
        settings::SaveSetting(gAppName, kParams, kTopKey,
                              QString::number(vt::RoundHalfEven(ui::TwipsY(double(frameGeometry().y())))));
    });
}
