/*
 * Builds the adjustment window, turns slider moves into a rendered preview, and stores, loads and
 * deletes named sets of values. Make_Active expects the photo to be in LeadMain already, fits it
 * to the pane and then chooses a profile, which puts the stored values on the sliders.
 * Slider_Change copies a slider into EditValues, and RenderResultPane rebuilds the result from the
 * unadjusted LeadMain. Two flags keep changes made by code from acting as the operator's edits:
 * RedrawOff stops Slider_Change after the labels, ListClickOff stops ParametersNameList_Click. The
 * window writes gImageAdj only on OK or Cancel, while the selected profile name in the globals
 * follows the list at once.
 */
#include "correction/ImageAdjustmentWindow.h"

#include "correction/AdjustmentIcons.h"
#include "correction/AdjustmentProfiles.h"
#include "correction/ImageAdjustment.h"

#include "workspace/AppGlobals.h"
#include "workspace/IntErrors.h"
#include "workspace/SettingsLoader.h"
#include "workspace/TrimAndRotate.h"

#include "imaging/Fitting.h"

#include "settings/Settings.h"
#include "ui/Events.h"
#include "ui/Prompter.h"
#include "ui/Windows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QSignalBlocker>

#include <cmath>

using namespace vt::correction;

namespace vt::correction {

// Slider values are in tenths of the number shown. Without a fraction the result is rounded down,
// not towards zero: 15 gives "1" and -15 gives "-2". With a fraction -15 keeps its tenth, written
// with the locale's decimal sign.
QString SliderLabelText(int value, bool withFraction)
{
    if (withFraction) return QLocale().toString(value / 10.0);
    return QString::number(int(std::floor(value / 10.0)));
}

// Works on the label's text, so the opposite equals what is displayed, not the exact slider value.
// The locale's number format is tried first because SliderLabelText writes fractions with it; text
// that neither format can read counts as 0.
QString OppositeLabelText(const QString& text)
{
    const QLocale locale;
    bool ok = false;
    double v = locale.toDouble(text, &ok);
    if (!ok) v = text.toDouble();
    v = -v;
    // Negating 0 gives a negative zero, which compares equal to 0; assigning plain 0 drops the
    // sign before formatting.
    if (v == 0) v = 0;  // no "-0"
    return locale.toString(v);
}

// Shrinks the font in half-point steps until the text fits or the size is no longer above 6
// points. The label needs its final geometry, text and wrap mode beforehand. A font sized in
// pixels reports a point size of -1, so the loop ends at once and the font stays as it is.
void FitFontToLabel(QLabel* label)
{
    QFont font = label->font();
    // Captures the font by reference, so each call measures the size reached so far. Wrapped text
    // is judged by its height, a single line by its width.
    const auto fits = [&] {
        const QFontMetrics m(font);
        if (label->wordWrap())
            return m.boundingRect(label->contentsRect(), Qt::TextWordWrap, label->text()).height() <=
                   label->contentsRect().height();
        return m.horizontalAdvance(label->text()) <= label->contentsRect().width();
    };
    while (!fits() && font.pointSizeF() > 6) font.setPointSizeF(font.pointSizeF() - 0.5);
    label->setFont(font);
}

}  // namespace vt::correction

namespace {

const QString kParams = QStringLiteral("PARAMS");

// Hands the widget back with its own type, so creating, naming and assigning fit in one
// expression.
template <class T>
T* Named(T* w, const QString& name)
{
    w->setObjectName(name);
    return w;
}

void SetColours(QLabel* label, QColor background, QColor text)
{
    // A label does not paint its Window colour by default; without this the background set below
    // would not show.
    label->setAutoFillBackground(true);
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, background);
    pal.setColor(QPalette::WindowText, text);
    label->setPalette(pal);
    label->setAlignment(Qt::AlignCenter);
}

// The index is shared by Slider, btnReset, lblDispl, the force flags and the value's place in
// AdjustmentValues, so a row cannot be renumbered here alone.
struct SliderRow {
    int index;
    int minimum, maximum;
    const char* resetTip;
};

// Sliders 0..8: range and the reset button's tooltip.
constexpr SliderRow kRows[] = {
    {0, -500, 500, "Обнулить яркость"},       {1, -1000, 1000, "Обнулить контраст"},
    {2, -1000, 1000, "Обнулить гамму"},       {3, -1000, 1000, "Обнулить резкость"},
    {4, -1000, 1000, "Обнулить насыщеность"}, {5, -500, 500, "Обнулить"},
    {6, -500, 500, "Обнулить"},               {7, -500, 500, "Обнулить"},
    {8, 0, 1000, "Обнулить порог черного"},
};

// Captions above the sliders, by the Label index they carry.
constexpr std::pair<int, const char*> kCaptions[] = {
    {0, "Яркость"}, {1, "Контраст"}, {2, "Гамма"}, {3, "Резкость"}, {4, "Насыщеность"},
    {5, "Цветоделение"}, {8, "Порог черного"},
};

// Pane geometry (pixels).
constexpr int kPaneWidth = 280;
constexpr int kPaneHeight = 350;
constexpr int kPaneTop = 28;
// Columns are the pane width plus a gap of 18: 12 + 280 + 18 = 310, and 310 + 280 + 18 = 608. The
// last pane ends at 888, leaving the same margin of 12 in a window 900 wide.
constexpr int kPaneLeft[3] = {12, 310, 608};

}  // namespace

ImageAdjustment::ImageAdjustment(TrimAndRotate* workspace) : QWidget(nullptr), workspace_(workspace)
{
    setObjectName(QStringLiteral("ImageAdjustment"));
    setWindowTitle(QStringLiteral("Корректировка изображения"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // Qt deletes the window after an accepted close, so it has to be created with new. The
    // deletion is deferred to the event loop, which lets a handler that calls Unload still run to
    // its end.
    setAttribute(Qt::WA_DeleteOnClose);
    // The controls come first because ConnectHandlers reaches them through the pointers and arrays
    // filled here.
    CreateControls();
    ConnectHandlers();
    // Key preview: the window sees every key before its controls.
    qApp->installEventFilter(this);
}

ImageAdjustment::~ImageAdjustment()
{
    // qApp is null once the application object is gone; there is no filter left to remove then.
    if (qApp) qApp->removeEventFilter(this);
}

void ImageAdjustment::CreateControls()
{
    ui::FixSize(this, QSize(900, 712));
    auto label = [this](int index, const char* caption, int x, int y, int w, int h) {
        auto* l = Label.Load(index, new QLabel(QString::fromUtf8(caption), this));
        l->setGeometry(x, y, w, h);
        return l;
    };
    // The three panes side by side with their captions.
    const char* paneCaptions[] = {"Исходное", "Преобразованное", "Образец"};
    // The captions take Label indices 12 to 14. Index 14, over the sample, is the one
    // Label_DblClick reacts to.
    for (int i = 0; i < 3; ++i) label(12 + i, paneCaptions[i], kPaneLeft[i], 8, kPaneWidth, 18)->setAlignment(Qt::AlignCenter);
    Label(14)->setToolTip(QStringLiteral("Двойной щелчок - выбрать другой образец"));
    auto pane = [this](const char* name, int column) {
        auto* lead = Named(new imaging::LeadControl(this), QString::fromLatin1(name));
        lead->setGeometry(kPaneLeft[column], kPaneTop, kPaneWidth, kPaneHeight);
        lead->SetBackColor(imaging::MakeColour(160, 160, 160));
        return lead;
    };
    leadSrc = pane("leadSrc", 0);
    LeadDst = pane("LeadDst", 1);
    LeadSample = pane("LeadSample", 2);

    // The probe buttons under the panes they work on, the swatch beside the eyedropper.
    chPencil = Named(new QPushButton(this), QStringLiteral("chPencil"));
    chPencil->setGeometry(kPaneLeft[0], 386, 30, 30);
    chPencil->setToolTip(QStringLiteral("Применить цветопробу к Исходному"));
    chPencil->setIcon(QIcon(vt::correction::PencilPicture()));
    chPencil->setIconSize(QSize(24, 24));
    chPencil->setCheckable(true);
    chEyeDrop = Named(new QPushButton(this), QStringLiteral("chEyeDrop"));
    chEyeDrop->setGeometry(kPaneLeft[2], 386, 30, 30);
    chEyeDrop->setToolTip(QStringLiteral("Взять цветопробу из Образца"));
    chEyeDrop->setIcon(QIcon(vt::correction::EyeDropperPicture()));
    chEyeDrop->setIconSize(QSize(24, 24));
    chEyeDrop->setCheckable(true);
    LeadTemp = Named(new imaging::LeadControl(this), QStringLiteral("LeadTemp"));
    LeadTemp->setGeometry(kPaneLeft[2] + 38, 388, 60, 26);
    LeadTemp->setToolTip(QStringLiteral("Проба цвета из Образца"));
    LeadTemp->SetBackColor(imaging::MakeColour(212, 208, 200));

    // Slider rows: brightness to saturation on the left, colour separation and the black
    // threshold on the right.
    for (const auto& [index, caption] : kCaptions) {
        const bool right = index >= 5;
        const int x = right ? 458 : 12;
        // Rows on the left are 46 apart, so index 3 has its caption at 424 + 138 = 562 and its
        // slider row 18 below, at 580. Index 5 heads all three separation sliders, which is why 6
        // and 7 have no caption.
        const int y = index < 5 ? 424 + index * 46 : index == 5 ? 424 : 530;
        label(index, caption, x, y, 300, 16);
    }
    for (const SliderRow& row : kRows) {
        const int i = row.index;
        auto* slider = Slider.Load(i, new QScrollBar(Qt::Horizontal, this));
        slider->setRange(row.minimum, row.maximum);
        slider->setSingleStep(10);
        slider->setPageStep(50);
        auto* reset = btnReset.Load(i, new QPushButton(QStringLiteral("0"), this));
        reset->setToolTip(QString::fromUtf8(row.resetTip));
        auto* value = lblDispl.Load(i, new QLabel(this));
        value->setFrameShape(QFrame::Panel);
        value->setFrameShadow(QFrame::Sunken);
        // Brightness to saturation and the black threshold have one value label. The separation
        // rows 5 to 7 have two, one at each end of the slider.
        if (i < 5 || i == 8) {
            const int x = i < 5 ? 12 : 458;
            const int y = (i < 5 ? 424 + i * 46 : 530) + 18;
            reset->setGeometry(x, y, 22, 22);
            value->setGeometry(x + 28, y, 44, 22);
            value->setAlignment(Qt::AlignCenter);
            slider->setGeometry(x + 78, y + 1, 352, 20);
        } else {
            // The rows lie at 442, 470 and 498; the last ends at 520, just above the black
            // threshold's caption at 530.
            const int y = 442 + (i - 5) * 28;
            reset->setGeometry(458, y, 22, 22);
            // The label for the opposite colour sits four indices higher, 9 to 11, which
            // UpdateValueLabels relies on. Red at 5 is thus paired with cyan at 9.
            auto* opposite = lblDispl.Load(i + 4, new QLabel(this));
            opposite->setGeometry(458 + 28, y, 50, 22);
            slider->setGeometry(458 + 82, y + 1, 288, 20);
            value->setGeometry(458 + 374, y, 50, 22);
        }
    }
    SetColours(lblDispl(5), QColor(255, 0, 0), Qt::black);
    SetColours(lblDispl(6), QColor(0, 255, 0), Qt::black);
    SetColours(lblDispl(7), QColor(0, 0, 255), Qt::white);
    SetColours(lblDispl(9), QColor(0, 255, 255), Qt::black);
    SetColours(lblDispl(10), QColor(255, 0, 255), Qt::black);
    SetColours(lblDispl(11), QColor(255, 255, 0), Qt::black);

    // The profile: its name, save and delete.
    lblProfileName = Named(new QLabel(QStringLiteral("Название профиля"), this), QStringLiteral("lblProfileName"));
    lblProfileName->setGeometry(458, 590, 300, 16);
    ParametersNameList = Named(new QComboBox(this), QStringLiteral("ParametersNameList"));
    ParametersNameList->setEditable(false);
    ParametersNameList->setToolTip(QStringLiteral("Выбор корректировки"));
    ParametersNameList->setGeometry(458, 610, 340, 26);
    SaveCurrentParametersBtn = Named(new QPushButton(this), QStringLiteral("SaveCurrentParametersBtn"));
    SaveCurrentParametersBtn->setToolTip(QStringLiteral("Сохранение корректировки с новым именем"));
    SaveCurrentParametersBtn->setIcon(QIcon(vt::correction::SavePicture()));
    SaveCurrentParametersBtn->setIconSize(QSize(20, 20));
    SaveCurrentParametersBtn->setGeometry(806, 608, 30, 30);
    DeleteCurrentParametersBtn = Named(new QPushButton(this), QStringLiteral("DeleteCurrentParametersBtn"));
    DeleteCurrentParametersBtn->setToolTip(QStringLiteral("Удаление выбранной корректировки"));
    DeleteCurrentParametersBtn->setIcon(QIcon(vt::correction::DeletePicture()));
    DeleteCurrentParametersBtn->setIconSize(QSize(20, 20));
    DeleteCurrentParametersBtn->setGeometry(844, 608, 30, 30);

    btnResetAdjustments = Named(new QPushButton(QStringLiteral("-> 0 <-"), this), QStringLiteral("btnResetAdjustments"));
    btnResetAdjustments->setToolTip(QStringLiteral("Обнулить все"));
    btnResetAdjustments->setGeometry(12, 668, 90, 30);
    ApplyButton = Named(new QPushButton(QStringLiteral("OK"), this), QStringLiteral("ApplyButton"));
    ApplyButton->setGeometry(690, 668, 96, 30);
    CancelButton = Named(new QPushButton(QStringLiteral("Отмена"), this), QStringLiteral("CancelButton"));
    CancelButton->setGeometry(792, 668, 96, 30);

    // Work controls.
    LeadMain = imaging::CreateLeadControl(this, QStringLiteral("LeadMain"));
    // Holds a picture just for the probe of the corrected pane: LeadDst_MouseDown renders the
    // values into it without the display adjustment and frees it again.
    LeadDstMain = imaging::CreateLeadControl(this, QStringLiteral("LeadDstMain"));
    LeadSampleMain = imaging::CreateLeadControl(this, QStringLiteral("LeadSampleMain"));
    LeadTemp1 = imaging::CreateLeadControl(this, QStringLiteral("LeadTemp1"));
}

void ImageAdjustment::ConnectHandlers()
{
    Slider.ForEach([this](int i, QScrollBar* s) {
        // Every value step, from a drag, a click, a key or code, is one change.
        connect(s, &QAbstractSlider::valueChanged, this, [this, i] { Slider_Change(i); });
    });
    // The reset buttons only move their slider; valueChanged above then carries the update, so
    // there is one path for every edit.
    btnReset.ForEach([this](int i, QPushButton* b) {
        connect(b, &QPushButton::clicked, this, [this, i] { btnReset_Click(i); });
    });
    // This signal also comes when code changes the index, which is why SelectCurrentProfile raises
    // ListClickOff around its own change.
    connect(ParametersNameList, &QComboBox::currentIndexChanged, this, [this] { ParametersNameList_Click(); });
    connect(SaveCurrentParametersBtn, &QPushButton::clicked, this, [this] { SaveCurrentParametersBtn_Click(); });
    connect(DeleteCurrentParametersBtn, &QPushButton::clicked, this, [this] { DeleteCurrentParametersBtn_Click(); });
    connect(btnResetAdjustments, &QPushButton::clicked, this, [this] { btnResetAdjustments_Click(); });
    connect(ApplyButton, &QPushButton::clicked, this, [this] { ApplyButton_Click(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButton_Click(); });
    // The probe buttons act on the press, while the checkable button still has its old state; Qt
    // flips that state on release.
    connect(chEyeDrop, &QPushButton::pressed, this, [this] { chEyeDrop_MouseDown(); });
    connect(chPencil, &QPushButton::pressed, this, [this] { chPencil_MouseDown(); });
    connect(LeadSample, &imaging::LeadControl::MouseMove, this,
            [this](int, int, double x, double y) { LeadSample_MouseMove(x, y); });
    connect(LeadSample, &imaging::LeadControl::MouseDown, this, [this] { LeadSample_MouseDown(); });
    connect(LeadSample, &imaging::LeadControl::DblClick, this, [this] { LeadSample_DblClick(); });
    connect(leadSrc, &imaging::LeadControl::MouseMove, this,
            [this](int, int, double x, double y) { leadSrc_MouseMove(x, y); });
    connect(leadSrc, &imaging::LeadControl::MouseDown, this, [this] { leadSrc_MouseDown(); });
    connect(LeadDst, &imaging::LeadControl::MouseDown, this,
            [this](int, int, double x, double y) { LeadDst_MouseDown(x, y); });
}

// The filter sits on the application and sees the events of other windows too, so anything that is
// not this window or a widget inside it is passed on untouched.
bool ImageAdjustment::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || (w != this && !isAncestorOf(w))) return false;
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Builds a bit mask of 1 for Shift, 2 for Ctrl and 4 for Alt, so Ctrl+End reaches
        // Form_KeyDown as 35 and 2.
        int shift = 0;
        if (key->modifiers() & Qt::ShiftModifier) shift |= 1;
        if (key->modifiers() & Qt::ControlModifier) shift |= 2;
        if (key->modifiers() & Qt::AltModifier) shift |= 4;
        if (key->key() == Qt::Key_End) {
            Form_KeyDown(35, shift);
            // Once the key has closed the window it is swallowed, so no control handles it after
            // the pictures are freed. Otherwise End goes on to the focused control and can move a
            // slider.
            return unloaded_;
        }
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        int index = -1;
        Label.ForEach([&](int i, QLabel* l) {
            if (l == w) index = i;
        });
        if (index >= 0) Label_DblClick(index);
    }
    return false;
}

// Returns a reference to the global of the current mode, so assigning to the result changes the
// selected profile for the whole program, not just for this window.
QString& ImageAdjustment::CurrentName() const
{
    return gColorMode ? gSelectedImParamName : gSelectedImParamNameBW;
}

const QString& ImageAdjustment::SystemName() const
{
    return gColorMode ? kCurrentProfile : kCurrentProfileBW;
}

void ImageAdjustment::ClickList()
{
    ParametersNameList_Click();
}

// ---- Loading, preparing and unloading ----

void ImageAdjustment::Form_Load()
{
    // Both buttons wait for a profile: ParametersNameList_Click enables Save for the system
    // profile and Delete for the others.
    ShowErrors([&] {
        SaveCurrentParametersBtn->setEnabled(false);
        DeleteCurrentParametersBtn->setEnabled(false);
    });
    ShowErrors([&] { SampleProbe = {}; });
    if (!gColorMode) {
        ShowErrors([&] {
            for (int i = kSeparationRed; i <= kSeparationBlue; ++i) {
                // In black-and-white work the separation runs from -10.0 to 10.0 in tenths. This
                // belongs before a profile is loaded: narrowing the range later would clamp a
                // value such as -300 to -100 and count as an edit.
                Slider(i)->setRange(-100, 100);
                Slider(i)->setSingleStep(1);
            }
        });
    }
}

// Returns true without preparing anything when LeadMain holds no picture. OpenProfileName then
// stays empty, which CancelButton_Click takes as a sign that there is nothing to restore. False
// means that preparing failed and the error was shown.
bool ImageAdjustment::Make_Active()
{
    if (LeadMain->Bitmap() == 0) return true;
    ui::SetMousePointer(ui::Pointer::Hourglass);
    try {
        ListClickOff = false;
        RedrawOff = false;
        // The sizes are set before ResizeToFit reads LeadMain's inner size. Equal sizes also
        // matter to the probes, which use a position from a visible pane on its work control.
        for (imaging::LeadControl* c : {LeadDst, LeadMain, LeadDstMain, LeadSample, LeadSampleMain}) {
            c->SetWidth(leadSrc->Width());
            c->SetHeight(leadSrc->Height());
        }
        imaging::ResizeToFit(*LeadMain, LeadMain->Unit(), float(LeadMain->InnerWidth()), float(LeadMain->InnerHeight()),
                             2);
        if (LeadMain->BitsPerPixel() > 24) LeadMain->ChangeColorResolution(24, 5, 2, 0);
        if (gColorMode) {
            SamplePath = gSamplePathColor;
            // The opening name is kept before the list is filled, because choosing a profile
            // overwrites CurrentName().
            OpenProfileName = gSelectedImParamName;
        } else {
            SamplePath = gSamplePathBW;
            OpenProfileName = gSelectedImParamNameBW;
            LeadMain->ConvertToGray(8);
            // Back to 24 bits after the grey conversion, so that the three colour planes exist
            // separately and the separation sliders can tint the picture.
            LeadMain->ChangeColorResolution(24, 1, 0, 0);
        }
        leadSrc->SetBitmap(*LeadMain);
        // The display adjustment goes into the pane's copy only. LeadMain stays unadjusted as the
        // source for each render and for the pencil's probe.
        ApplyImageAdjustment(*leadSrc, *leadSrc, gDisplayAdj, gDisplayAdjForce, false);
        leadSrc->Repaint();
        OpenValues = gImageAdj;
        Slider(kSaturation)->setEnabled(gColorMode);
        chEyeDrop->setEnabled(gColorMode);
        // LeadSample_MouseDown enables the pencil in colour mode, since it needs a sample colour
        // to compare with.
        chPencil->setEnabled(false);
        PrepareSamplePane();
        FillProfileList(*ParametersNameList, gColorMode);
        // Stands last because choosing a profile ends in RenderResultPane, which copies the
        // LeadMain prepared above.
        SelectProfileInList(*ParametersNameList, CurrentName(), gColorMode, [this] { ClickList(); });
    } catch (...) {
        const vt::ErrorInfo info = TakeCurrentException();
        // The list may already have changed the selected name. It is empty when the failure came
        // before the name was kept, and then nothing is put back.
        if (!OpenProfileName.isEmpty()) CurrentName() = OpenProfileName;
        ui::MsgBox(QStringLiteral("Ошибка активации формы ImageAdjustment") + QLatin1Char('\r') +
                   QStringLiteral("Ошибка № ") + QString::number(info.number) + QLatin1Char('\r') +
                   QString::fromStdString(info.description));
        ui::SetMousePointer(ui::Pointer::Default);
        return false;
    }
    ui::SetMousePointer(ui::Pointer::Default);
    return true;
}

void ImageAdjustment::Unload()
{
    if (!unloaded_) close();
}

void ImageAdjustment::closeEvent(QCloseEvent* event)
{
    if (!unloaded_) {
        // Set before the cleanup so that a repeated close does not free the pictures again. Unload
        // and eventFilter read the same flag.
        unloaded_ = true;
        Form_Unload();
    }
    event->accept();
}

void ImageAdjustment::Form_Unload()
{
    IgnoreErrors([&] {
        for (imaging::LeadControl* c : {LeadMain, LeadDst, leadSrc, LeadSample, LeadSampleMain, LeadTemp, LeadTemp1})
            c->FreeBitmap();
    });
}

void ImageAdjustment::Form_KeyDown(int keyCode, int shift)
{
    // Only Ctrl+End counts: 35 is End, and the mask must be exactly 2, so Ctrl+Shift+End (3) does
    // nothing. The stop request is set before Unload, and gImageAdj is left as it was.
    if (keyCode != 35 || shift != 2) return;
    if (workspace_) workspace_->GuideStopRequested = true;
    Unload();
}

// ---- Values ----

void ImageAdjustment::RenderResultPane()
{
    ++RenderCount;
    // Each render starts again from the unadjusted picture, so moving a slider back and forth does
    // not pile up changes.
    LeadDst->SetBitmap(*LeadMain);
    // The edited values come first and the monitor's adjustment second. A completed run clears the
    // force flags, so a caller raises the ones it needs before each render.
    ApplyImageAdjustments(LeadDst->MutablePicture(), {AdjustmentSet{&EditValues, &gImageAdjForce, !gColorMode},
                                                      AdjustmentSet{&gDisplayAdj, &gDisplayAdjForce, false}});
    LeadDst->Repaint();
}

void ImageAdjustment::UpdateValueLabels(int index)
{
    // In black-and-white work a separation value of -37 shows as -3.7 and its opposite as 3.7
    // (with the locale's decimal sign); in colour the same value is rounded down to -4 and its
    // opposite is 4. The first label has to be set before the second, which is computed from its
    // text.
    const bool fraction = !gColorMode && index >= kSeparationRed && index <= kSeparationBlue;
    lblDispl(index)->setText(SliderLabelText(Slider(index)->value(), fraction));
    if (index >= kSeparationRed && index <= kSeparationBlue)
        lblDispl(index + 4)->setText(OppositeLabelText(lblDispl(index)->text()));
}

void ImageAdjustment::Slider_Change(int index)
{
    ShowErrors([&] {
        // Value and labels are updated even while RedrawOff is up, so code that sets several
        // sliders needs just one render afterwards. The slider ranges stay within ±1000, so the
        // 16-bit cast loses nothing.
        EditValues[std::size_t(index)] = std::int16_t(Slider(index)->value());
        UpdateValueLabels(index);
        if (RedrawOff) return;
        const ui::BusyPointer busy;
        // Any edit turns the profile shown into the mode's system profile.
        if (ParametersNameList->currentText() != SystemName()) SelectCurrentProfile();
        // Makes the step run even when the slider has returned to 0, where the value alone would
        // leave it out.
        gImageAdjForce[std::size_t(index)] = true;
        RenderResultPane();
    });
}

void ImageAdjustment::Slider_Scroll(int index)
{
    Slider_Change(index);
}

void ImageAdjustment::btnReset_Click(int index)
{
    // A slider already at 0 sends no change, so then there is neither a render nor a switch to the
    // system profile.
    Slider(index)->setValue(0);
}

void ImageAdjustment::btnResetAdjustments_Click()
{
    try {
        SelectCurrentProfile();
        // Raised so that up to nine slider changes end in the single render below.
        const RaisedFlag quiet(RedrawOff);
        for (int i = 0; i < kAdjustmentCount; ++i) {
            Slider(i)->setValue(0);
            // Label and value are also written directly, because a slider already at 0 does not
            // call Slider_Change.
            lblDispl(i)->setText(QStringLiteral("0"));
            EditValues[std::size_t(i)] = 0;
        }
        RenderResultPane();
    } catch (...) {
        ui::MsgBox(QString::fromStdString(TakeCurrentException().description));
    }
    // Reached after a failure too, so later choices in the list are still handled.
    ListClickOff = false;
}

// ---- Profiles ----

void ImageAdjustment::ParametersNameList_Click()
{
    if (ListClickOff) return;
    // Without this flag the first slider moved below would count as an edit: Slider_Change would
    // switch to the system profile and render after every value.
    const RaisedFlag quiet(RedrawOff);
    const QString text = ParametersNameList->currentText();
    IgnoreErrors([&] {
        const std::optional<AdjustmentValues> stored = ReadStoredProfile(text);
        // Leaves only this block. With no stored profile the sliders keep their values, yet the
        // name is still taken over and the picture rendered.
        if (!stored) return;
        for (int i = 0; i < kAdjustmentCount; ++i) {
            // A stored value beyond the slider's range leaves the slider at its end, and the
            // value edited is the one the slider shows.
            Slider(i)->setValue((*stored)[std::size_t(i)]);
            // Written here as well because an unchanged slider sends no signal. The clamp works
            // like this: a stored brightness of 700 stops at 500, and in black-and-white work a
            // separation of 250 stops at 100.
            EditValues[std::size_t(i)] = std::int16_t(Slider(i)->value());
        }
    });
    IgnoreErrors([&] {
        CurrentName() = text;
        SaveCurrentParametersBtn->setEnabled(text == SystemName());
        DeleteCurrentParametersBtn->setEnabled(text != SystemName());
    });
    IgnoreErrors([&] { RenderResultPane(); });
}

void ImageAdjustment::SelectCurrentProfile()
{
    ShowErrors([&] {
        // Keeps ParametersNameList_Click from loading the system profile's stored values over
        // those on the sliders: the list changes, the values under edit stay.
        const RaisedFlag quiet(ListClickOff);
        CurrentName() = SystemName();
        if (ParametersNameList->currentText() == SystemName()) return;
        const int index = ParametersNameList->findText(SystemName(), Qt::MatchExactly | Qt::MatchCaseSensitive);
        // The error is shown by the surrounding ShowErrors and does not reach the caller, which
        // carries on with CurrentName() already set to the system name.
        if (index < 0)
            vt::RaiseError(errnum::AdjustmentRegistry, CatalogueText(errnum::AdjustmentRegistry).toStdString());
        ParametersNameList->setCurrentIndex(index);
        SaveCurrentParametersBtn->setEnabled(true);
        DeleteCurrentParametersBtn->setEnabled(false);
    });
}

namespace {

// A stored profile of this name, matched as the store matches its keys (without regard to case).
bool ProfileExists(const QString& name)
{
    for (const auto& [key, value] : StoredProfiles())
        if (key.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

AdjustmentValues SliderValues(const ws::ControlArray<QScrollBar>& sliders)
{
    AdjustmentValues values{};
    for (int i = 0; i < kAdjustmentCount; ++i) values[std::size_t(i)] = std::int16_t(sliders(i)->value());
    return values;
}

}  // namespace

// Asks until the name is acceptable or the operator gives up; an empty answer ends it like a
// cancel. The suffix -ЧБ is kept for black-and-white profiles, so it tells the two kinds apart in
// the common store.
void ImageAdjustment::SaveCurrentParametersBtn_Click()
{
    try {
        static const QString kBwSuffix = QStringLiteral("-ЧБ");
        QString name;
        for (;;) {
            const std::optional<QString> answer =
                ui::CurrentPrompter().Input({gAppName, QStringLiteral("Введите название для нового профиля"), {}, this});
            if (!answer || answer->isEmpty()) return;
            // Upper case first, so the suffix is recognised however it was typed: in colour mode
            // "Лето-чб" becomes "ЛЕТО-ЧБ" and is offered as "ЛЕТО".
            name = answer->toUpper();
            if (gColorMode && name.endsWith(kBwSuffix)) {
                const QString shortened = name.left(name.size() - kBwSuffix.size());
                // Cancel here asks for another name, while Cancel on the message about an existing
                // profile gives up saving.
                if (ui::MsgBox(QStringLiteral("Окончание названий цветных профилей на -ЧБ не допускается!") +
                                   QStringLiteral("\r\rНазвание нового профиля будет \"") + shortened + QLatin1Char('"'),
                               ui::MsgButtons::OKCancel, ui::MsgIcon::Information) == ui::MsgResult::Cancel)
                    continue;
                name = shortened;
                // An answer of just the suffix has nothing left once it is cut off.
                if (name.isEmpty()) {
                    ui::MsgBox(QStringLiteral("Сохранение профилей без названий не допускается!"), ui::MsgButtons::OK,
                               ui::MsgIcon::Critical);
                    continue;
                }
            }
            // "ЛЕТО" becomes "ЛЕТО-ЧБ"; a name typed with the suffix does not get a second one.
            // The check for an existing profile has to follow, as it needs the final name.
            if (!gColorMode && !name.endsWith(kBwSuffix)) name += kBwSuffix;
            if (ProfileExists(name)) {
                if (ui::MsgBox(QStringLiteral("Профиль с названием ") + name + QStringLiteral(" уже существует.") +
                                   QLatin1Char('\r') + QStringLiteral("Используйте другое имя."),
                               ui::MsgButtons::OKCancel, ui::MsgIcon::Information) == ui::MsgResult::Cancel)
                    return;
                continue;
            }
            break;
        }
        // Read before the list changes, since choosing an item loads values into the sliders.
        const AdjustmentValues values = SliderValues(Slider);
        CurrentName() = name;
        // Stored before the new item is chosen, because ParametersNameList_Click reads the profile
        // back from the store.
        StoreProfile(name, values);
        ParametersNameList->addItem(name);
        SelectListIndex(*ParametersNameList, ParametersNameList->count() - 1, [this] { ClickList(); });
        SaveCurrentParametersBtn->setEnabled(false);
        DeleteCurrentParametersBtn->setEnabled(true);
    } catch (...) {
        ui::MsgBox(QString::fromStdString(TakeCurrentException().description));
    }
}

void ImageAdjustment::DeleteCurrentParametersBtn_Click()
{
    ShowErrors([&] {
        const QString name = ParametersNameList->currentText();
        if (name == kCurrentProfileBW || name == kCurrentProfile) {
            ui::MsgBox(QStringLiteral("Профиль \"") + name + QStringLiteral("\" является системным и") + QLatin1Char('\r') +
                           QStringLiteral("удалению не подлежит!"),
                       ui::MsgButtons::OK, ui::MsgIcon::Critical);
            return;
        }
        if (ui::MsgBox(QStringLiteral("Профиль \"") + name + QStringLiteral("\" будет удален.") +
                           QStringLiteral("\r\rПродолжить?"),
                       ui::MsgButtons::OKCancel, ui::MsgIcon::Information) == ui::MsgResult::Cancel)
            return;
        // The store comes before the list: if deleting fails, the error leaves the block and the
        // item stays visible.
        settings::DeleteSetting(gAppName, kAdjustmentSection, name);
        {
            // Taking the item out leaves the list without a choice; no other profile is read.
            const QSignalBlocker quiet(ParametersNameList);
            ParametersNameList->removeItem(ParametersNameList->currentIndex());
            // Removing an item can make its neighbour current. If that were the system profile,
            // SelectCurrentProfile would return early and leave the Save and Delete buttons in
            // their old state.
            ParametersNameList->setCurrentIndex(-1);
        }
        // The sliders keep the deleted profile's values, now shown under the system profile.
        SelectCurrentProfile();
    });
}

// ---- Endings ----

void ImageAdjustment::ApplyButton_Click()
{
    ui::SetMousePointer(ui::Pointer::Hourglass);
    // Blocks further input while the values are stored; the window closes below even if storing
    // fails and shows an error.
    setEnabled(false);
    ShowErrors([&] {
        const QString text = ParametersNameList->currentText();
        const AdjustmentValues values = SliderValues(Slider);
        // Only a system profile can differ from its stored values here, because any edit under
        // another name has already switched the list to the system profile.
        if (text == kCurrentProfileBW || text == kCurrentProfile) StoreProfile(text, values);
        gImageAdj = values;
        if (gColorMode) {
            gSamplePathColor = SamplePath;
            settings::SaveSetting(gAppName, kParams, QStringLiteral("SamplePathColor"), gSamplePathColor);
            // The name needs no assignment: choosing a profile has already written it to the
            // global through CurrentName().
            settings::SaveSetting(gAppName, kParams, QStringLiteral("SelectedImParamName"), gSelectedImParamName);
        } else {
            gSamplePathBW = SamplePath;
            settings::SaveSetting(gAppName, kParams, QStringLiteral("SamplePathBW"), gSamplePathBW);
            settings::SaveSetting(gAppName, kParams, QStringLiteral("SelectedImParamNameBW"), gSelectedImParamNameBW);
        }
    });
    Unload();
    ui::SetMousePointer(ui::Pointer::Default);
}

void ImageAdjustment::CancelButton_Click()
{
    setEnabled(false);
    try {
        // A window that was never prepared has nothing to put back.
        if (!OpenProfileName.isEmpty()) {
            // Puts back the name, the values in force and the stored profile, so a profile that
            // was open at the start and deleted since is written again. Profiles saved under new
            // names stay. The sample path needs nothing, as only OK copies it to the globals.
            CurrentName() = OpenProfileName;
            gImageAdj = OpenValues;
            StoreProfile(OpenProfileName, OpenValues);
        }
        Unload();
    } catch (...) {
        const vt::ErrorInfo info = TakeCurrentException();
        ui::MsgBox(QStringLiteral("Ошибка выполнения процедуры обработки нажатия кнопки Отмена") + QLatin1Char('\r') +
                   QStringLiteral("Ошибка № ") + QString::number(info.number) + QLatin1Char('\r') +
                   QStringLiteral("Приложения ") + gAppName + QLatin1Char('\r') +
                   QString::fromStdString(info.description));
        // The window stays open; enabled again, its close box closes it.
        setEnabled(true);
    }
}
