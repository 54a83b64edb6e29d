// The camera window's setting controls: every choice is put into the camera at once and
// read back; when the camera keeps another value the operator is told and the list moves
// to what the camera uses.

#include "sources/frmCamera.h"

#include "sources/ForKorvell.h"
#include "sources/QevoraDispatch.h"

#include "ui/Events.h"

#include <QLocale>
#include <QSignalBlocker>

#include <algorithm>

namespace {

using qevora::dispid::PropExpoBias;
using qevora::dispid::PropFlash;
using qevora::dispid::PropFocusMode;
using qevora::dispid::PropFocusPosition;
using qevora::dispid::PropIsoSpeed;
using qevora::dispid::PropMetering;
using qevora::dispid::PropOpticalZoom;
using qevora::dispid::PropResolution;
using qevora::dispid::PropWhiteBalance;

// A number as the system writes it in a message, as a 32-bit floating value reads.
QString DecimalText(double value) { return QLocale::system().toString(value, 'g', 7); }

// Raises a flag for a scope, and puts back what it was.
class FlagScope {
public:
    // The old value is copied into was_ before the body raises the flag, so nested scopes unwind
    // properly: an inner one puts back true, the outermost one false.
    explicit FlagScope(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
    // Runs on an exception too, so a failing handler can't leave the flag raised.
    ~FlagScope() { flag_ = was_; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
    bool was_;
};

}  // namespace

// The row supplies the list, the camera property, the field that mirrors it and the message parts,
// so one routine serves seven lists. A mismatch ends in SetComboByItemData, whose selection change
// may run the list's handler again and so re-enter this method with the camera's own value.
void frmCamera::PutAndReadBack(const ReadBackRow& row)
{
    QComboBox* list = this->*row.list;
    const std::int32_t v = ItemValue(list);
    Qevora1.PutValue(row.member, gCameraNo, v);
    std::int32_t& field = this->*row.field;
    // The field takes the camera's answer before the comparison, so it holds what the camera uses
    // even when the list still shows something else.
    field = Qevora1.GetValue(row.member, gCameraNo);
    if (field == v)
        return;
    QString text = QString::fromUtf8(row.prefix) + list->currentText() + QStringLiteral(" не подходит для данной фотокамеры");
    if (row.chooseAnother)
        text += QStringLiteral("\rВыберите иное значение разрешения.");
    Tell(text, row.icon);
    // The caption matters only if the value is missing from the list. A row without one uses the
    // number itself, so a bias of -3 would be added as "-3".
    SetComboByItemData(list, field, row.newCaption ? QString::fromUtf8(row.newCaption) : QString::number(field));
}

// Limits corrections to one level. The first selection is made with signals on, so the list's
// handler can put the corrected value into the camera; if that run finds another mismatch and
// comes back here, correcting_ is already true and the selection is made silently. Without this, a
// camera that keeps changing its answer could drive the handlers round without end.
void frmCamera::SelectCorrection(QComboBox* combo, int index)
{
    if (correcting_) {
        // The camera did not keep the corrected value either: the list only shows it.
        const QSignalBlocker quiet(combo);
        combo->setCurrentIndex(index);
        return;
    }
    FlagScope correcting(correcting_);
    combo->setCurrentIndex(index);
}

// Selects the entry whose data equals value, adding one at the end if there is none. The change
// goes through SelectCorrection so that the limit on nested corrections holds here too.
void frmCamera::SetComboByItemData(QComboBox* combo, std::int32_t value, QString caption)
{
    if (caption.isEmpty())
        caption = QStringLiteral("***");
    int index = combo->findData(static_cast<int>(value));
    if (index < 0) {
        // Adding to an empty combo box makes the new item current, which would signal a choice
        // before SelectCorrection has raised its flag.
        const QSignalBlocker quiet(combo);
        combo->addItem(caption, static_cast<int>(value));
        index = combo->count() - 1;
    }
    SelectCorrection(combo, index);
}

// Mode, aperture and shutter travel as a set, so changing one sends the current values of the
// other two as well. The Cur fields are left alone: each caller decides which part of the answer
// to keep, as combApert_Click does with the aperture.
frmCamera::Exposure frmCamera::ExposureRoundTrip()
{
    Qevora1.SetExposureProp3(gCameraNo, CurExpMode, CurAperture, CurShutter);
    Exposure r;
    Qevora1.GetExposureProp3(gCameraNo, r.mode, r.aperture, r.exposure);
    return r;
}

// ---- The put-and-read-back family ----

namespace {

// Rows are picked by position through RowIndex, so a row added or moved here needs the same change
// in the enum.
const frmCamera::ReadBackRow kRows[] = {
    {&frmCamera::combISO, PropIsoSpeed, &frmCamera::CurISO, "Значение ISO: ", ui::MsgIcon::Critical, "новое", false},
    {&frmCamera::combExpBias, PropExpoBias, &frmCamera::CurExpBias, "Коррекция экспозиции = ", ui::MsgIcon::Critical,
     nullptr, false},
    {&frmCamera::combMeterMode, PropMetering, &frmCamera::CurMetering, "Режим измерения: ", ui::MsgIcon::None, "***",
     false},
    {&frmCamera::combWhBalance, PropWhiteBalance, &frmCamera::CurWhBalance, "Освещение: ", ui::MsgIcon::None, "***",
     false},
    {&frmCamera::combReso, PropResolution, &frmCamera::CurReso, "Разрешение ", ui::MsgIcon::Critical, "новое", true},
    {&frmCamera::combFlash, PropFlash, &frmCamera::CurFlash, "Режим фотовспышки: ", ui::MsgIcon::None, "***", false},
    {&frmCamera::combFocusMode, PropFocusMode, &frmCamera::CurFocusMode, "Режим фокусировки: ", ui::MsgIcon::None,
     "неизвестный", false},
};
// Same order as kRows, from kIso at 0 to kFocusMode at 6. A mismatch would still compile but put
// one list's value into another property.
enum RowIndex { kIso, kExpBias, kMetering, kWhBalance, kReso, kFlash, kFocusMode };

const frmCamera::ReadBackRow* Row(int i) { return &kRows[i]; }

}  // namespace

void frmCamera::combISO_Click()
{
    Handled([&] { PutAndReadBack(*Row(kIso)); });
}

void frmCamera::combExpBias_Click()
{
    HandledPlain([&] { PutAndReadBack(*Row(kExpBias)); });
}

void frmCamera::combMeterMode_Click()
{
    Handled([&] { PutAndReadBack(*Row(kMetering)); });
}

void frmCamera::combWhBalance_Click()
{
    Handled([&] { PutAndReadBack(*Row(kWhBalance)); });
}

void frmCamera::combReso_Click()
{
    Handled([&] { PutAndReadBack(*Row(kReso)); });
}

// For model group C in manual exposure (mode 1), the camera is moved to mode 2 while the flash is
// set and then moved back. Other cases put the flash mode directly.
void frmCamera::combFlash_Click()
{
    const std::int32_t saved = CurExpMode;
    Handled([&] {
        // Some models take the flash mode only in automatic exposure.
        if (CurExpMode == 1 && sources::CameraModelGroupOf(CamModel) == 'C') {
            CurExpMode = 2;
            // If the camera does not report mode 2, the saved mode is sent again and the flash is
            // tried in that mode.
            if (ExposureRoundTrip().mode != 2) {
                CurExpMode = saved;
                ExposureRoundTrip();
            }
            // A correction made in here may run this handler again. If the switch succeeded,
            // CurExpMode is 2 at that moment, so the nested run takes the plain branch and does
            // not switch modes a second time.
            PutAndReadBack(*Row(kFlash));
            CurExpMode = saved;
            ExposureRoundTrip();
        } else {
            PutAndReadBack(*Row(kFlash));
        }
    });
    // Covers an exception between the switch and the return: if Handled absorbs it, the field
    // would otherwise stay at 2. This restores the field alone and sends nothing to the camera.
    CurExpMode = saved;
}

void frmCamera::combFocusMode_Click()
{
    Handled([&] {
        PutAndReadBack(*Row(kFocusMode));
        // Branches on the mode the camera reported, not on the one chosen, so the focus bar
        // matches the camera after a refusal.
        switch (CurFocusMode) {
        case 1:
            scrFocus->setEnabled(false);
            // The fixed positions of modes 1 and 2 go straight to the camera without touching
            // CurFocusPos, so mode 3 can return to the operator's last position.
            Qevora1.PutValue(PropFocusPosition, gCameraNo, 10);
            break;
        case 2:
            scrFocus->setEnabled(false);
            Qevora1.PutValue(PropFocusPosition, gCameraNo, 180);
            break;
        case 3: {
            scrFocus->setEnabled(true);
            // The bar shows the nearest position it has; the handler runs once either way.
            const int shown = std::clamp<std::int32_t>(CurFocusPos, scrFocus->minimum(), scrFocus->maximum());
            // setValue with an unchanged value emits no signal, so the handler is called directly
            // in that case. It also stores the shown position: with a bar from 20 to 100, a
            // CurFocusPos of 10 is shown, sent and kept as 20.
            if (scrFocus->value() == shown)
                scrFocus_Change();
            else
                scrFocus->setValue(shown);
            break;
        }
        default: break;
        }
    });
}

// ---- Exposure ----

void frmCamera::combExpMode_Click()
{
    Handled([&] {
        // Read before any correction, which would move the list and make the message name the
        // wrong mode.
        const QString caption = combExpMode->currentText();
        CurExpMode = ItemValue(combExpMode);
        const Exposure r = ExposureRoundTrip();
        if (r.mode != CurExpMode) {
            Tell(QStringLiteral("Режим экспозиции: ") + caption + QStringLiteral(" не подходит для данной фотокамеры"),
                 ui::MsgIcon::None);
            SetComboByItemData(combExpMode, r.mode, QStringLiteral("новый"));
        }
        // Must precede the steps below: FlashFollowsProgram, combApert_Click and combShSpeed_Click
        // all test CurExpMode.
        CurExpMode = r.mode;
        if (sources::CameraModelAmong(CamModel, "ABF"))
            FlashFollowsProgram(combFlash->currentIndex());
        // The reminder goes by list position: the first ISO entry counts as not being a fixed
        // value.
        if (CurExpMode == 1 && combISO->currentIndex() == 0)
            Tell(QStringLiteral("Не забудьте выбрать фиксированное значение ISO"), ui::MsgIcon::Information);
        const bool manual = CurExpMode == 1;
        for (QWidget* w : {static_cast<QWidget*>(combApert), static_cast<QWidget*>(lblApert),
                           static_cast<QWidget*>(combShSpeed), static_cast<QWidget*>(lblShSpeed)})
            w->setEnabled(manual);
        // On entering manual exposure the aperture and shutter shown in the lists are sent again
        // and checked, since the round trip above compared the mode alone.
        if (manual) {
            combApert_Click();
            combShSpeed_Click();
        }
    });
}

// The parameter old is a position in the flash list, not a flash code. Manual exposure gets a
// two-entry list and other modes a four-entry one; the count tests skip the refill when the list
// already has the right form.
void frmCamera::FlashFollowsProgram(std::int32_t old)
{
    const int count = combFlash->count();
    if (CurExpMode == 1 && count >= 4) {
        const std::int32_t always = sources::CameraModelAmong(CamModel, "B") ? 1 : 4;
        FillList(combFlash, {{"Всегда", always}, {"Выключена", 2}});
        // Position 2 of the long list is "off", which is position 1 in the short one; other
        // positions become "always".
        combFlash->setCurrentIndex(old == 2 ? 1 : 0);
    } else if (CurExpMode != 1 && count < 3) {
        FillList(combFlash, {{"АВТО", 0}, {"Всегда", 1}, {"Выключена", 2}, {"АВТО + красн. глаза", 3}});
        // The way back: 0 ("always") becomes 1, 1 ("off") becomes 2, and no selection (-1) falls
        // to 0, automatic.
        combFlash->setCurrentIndex(old == 0 ? 1 : old == 1 ? 2 : 0);
    }
}

// Apertures are held in tenths, so 28 means 2.8. The camera may settle on a neighbouring value, so
// a difference of up to about 0.5 passes without a message: for 2.8 chosen, 3.2 is accepted and
// 3.6 is not.
void frmCamera::combApert_Click()
{
    HandledPlain([&] {
        if (CurExpMode != 1)
            return;
        const std::int32_t v = ItemValue(combApert);
        CurAperture = v;
        CurAperture = ExposureRoundTrip().aperture;
        // For this group the camera's aperture is stored without comparison, and the list stays on
        // the chosen entry.
        if (sources::CameraModelGroupOf(CamModel) == 'B')
            return;
        const float a = static_cast<float>(v) / 10.0f;
        const float b = static_cast<float>(CurAperture) / 10.0f;
        if (a - 0.5f <= b && b <= a + 0.5f)
            return;
        if (sources::CameraModelAmong(CamModel, "ACF"))
            Tell(QStringLiteral("Диафрагма: ") + DecimalText(a) + QStringLiteral(" не может быть установлени на данном зуме."),
                 ui::MsgIcon::Information);
        else
            Tell(QStringLiteral("Значение диафрагмы: ") + DecimalText(a) + QStringLiteral(" не подходит для данной фотокамеры."),
                 ui::MsgIcon::Information);
        // Takes the first entry within 0.5 of the camera's value, not the nearest. With entries 28
        // and 40 and a camera value of 36, the range is 3.1 to 4.1, so 4.0 is selected.
        int index = -1;
        for (int i = 0; i < combApert->count() && index < 0; ++i) {
            const float f = static_cast<float>(combApert->itemData(i).toInt()) / 10.0f;
            if (b - 0.5f <= f && f <= b + 0.5f)
                index = i;
        }
        if (index < 0) {
            const QSignalBlocker quiet(combApert);
            combApert->addItem(DecimalText(b), static_cast<int>(CurAperture));
            index = combApert->count() - 1;
        }
        SelectCorrection(combApert, index);
    });
}

// Shutter times are whole millionths of a second, so 8000 is shown as 0.008. Unlike the aperture,
// they are compared exactly and any difference is reported.
void frmCamera::combShSpeed_Click()
{
    Handled([&] {
        if (CurExpMode != 1)
            return;
        const std::int32_t v = ItemValue(combShSpeed);
        CurShutter = v;
        CurShutter = ExposureRoundTrip().exposure;
        if (CurShutter == v)
            return;
        Tell(QStringLiteral("Значение выдержки: ") + QLocale::system().toString(v / 1000000.0, 'g', 15) +
                 QStringLiteral("сек. не подходит для данной фотокамеры"),
             ui::MsgIcon::Critical);
        int index = combShSpeed->findData(static_cast<int>(CurShutter));
        if (index < 0) {
            const QSignalBlocker quiet(combShSpeed);
            combShSpeed->addItem(QLocale::system().toString(CurShutter / 1000000.0, 'g', 15) + QStringLiteral(" sec."),
                                 static_cast<int>(CurShutter));
            index = combShSpeed->count() - 1;
        }
        SelectCorrection(combShSpeed, index);
    });
}

// Sends the stored fields without reading them back, so a value the camera changes goes unnoticed
// here. btnCapture_Click may run the whole method again after a bad response, so it must stay
// repeatable from the start.
void frmCamera::SendSettingsToCamera()
{
    Qevora1.PutValue(PropResolution, gCameraNo, CurReso);
    if (CurExpMode != 1) {
        Qevora1.SetExposureProp3(gCameraNo, CurExpMode, CurAperture, CurShutter);
        Qevora1.PutValue(PropFlash, gCameraNo, CurFlash);
        Qevora1.PutValue(PropWhiteBalance, gCameraNo, CurWhBalance);
    } else {
        // In manual exposure the flash and white balance go first and the exposure last;
        // combFlash_Click shows that some models take the flash mode only in automatic exposure.
        Qevora1.PutValue(PropFlash, gCameraNo, CurFlash);
        Qevora1.PutValue(PropWhiteBalance, gCameraNo, CurWhBalance);
        Qevora1.SetExposureProp3(gCameraNo, CurExpMode, CurAperture, CurShutter);
    }
    Qevora1.PutValue(PropFocusMode, gCameraNo, CurFocusMode);
    // Modes 1 and 2 have their own fixed positions, put by combFocusMode_Click, which CurFocusPos
    // would overwrite.
    if (CurFocusMode == 3)
        Qevora1.PutValue(PropFocusPosition, gCameraNo, CurFocusPos);
    Qevora1.PutValue(PropExpoBias, gCameraNo, CurExpBias);
    Qevora1.PutValue(PropMetering, gCameraNo, CurMetering);
    Qevora1.PutValue(PropIsoSpeed, gCameraNo, CurISO);
}

// ---- Zoom and focus ----

void frmCamera::scrOptZoom_Change()
{
    // Changes to the bar while the window starts up must not move the camera's zoom.
    if (StartingUp)
        return;
    Handled([&] {
        ui::BusyPointer busy;
        // While the thumb is dragged the bar's value is still the old one.
        CurZoom = scrOptZoom->sliderPosition();
        Qevora1.PutValue(PropOpticalZoom, gCameraNo, CurZoom);
        lblZoom->setText(QString::number(CurZoom));
        // With the monitor output a frame of the new zoom follows at once.
        if (optPrwOutput(1)->isChecked())
            PreviewFrame();
    });
    ui::SetMousePointer(ui::Pointer::Default);
}

// While dragging, zoom follows the thumb only with the camera's own display. With the monitor
// output each step would also fetch a preview frame.
void frmCamera::scrOptZoom_Scroll()
{
    if (optPrwOutput(2)->isChecked())
        scrOptZoom_Change();
}

void frmCamera::scrFocus_Change()
{
    Handled([&] {
        ui::BusyPointer busy;
        // scrFocus_Scroll calls this in mid-drag, when value() may lag behind the thumb; at rest
        // the two are equal.
        CurFocusPos = scrFocus->sliderPosition();
        Qevora1.PutValue(PropFocusPosition, gCameraNo, CurFocusPos);
    });
    ui::SetMousePointer(ui::Pointer::Default);
}

// Unlike zoom, focus follows the drag with the monitor output too, as scrFocus_Change fetches no
// frame.
void frmCamera::scrFocus_Scroll()
{
    if (optPrwOutput(1)->isChecked() || optPrwOutput(2)->isChecked())
        scrFocus_Change();
}
