// The camera window's stored settings: section "CamPar" of the settings store, read when the
// window loads, written by Apply and at the program's end.

#include "sources/frmCamera.h"

#include "workspace/AppGlobals.h"
#include "workspace/SettingsLoader.h"

#include "core/Numbers.h"
#include "settings/Settings.h"

#include <cmath>
#include <limits>
#include <variant>

namespace {

const QString kSection = QStringLiteral("CamPar");

using S = StoredCameraSettings;
using Field = std::variant<std::int16_t S::*, std::int32_t S::*, QString S::*>;

// The limits are held as long so that one min/max pair in Key serves both field widths; long has
// at least 32 bits, so the int32 limits fit.
constexpr long kInt16Min = std::numeric_limits<std::int16_t>::min();
constexpr long kInt16Max = std::numeric_limits<std::int16_t>::max();
constexpr long kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr long kInt32Max = std::numeric_limits<std::int32_t>::max();

// Ties a key's name to a member of StoredCameraSettings, so loading and saving walk the same table
// and a new setting needs one new row. Both bounds are inclusive and count only for number fields;
// the text row leaves them at 0.
struct Key {
    const char* name;
    Field field;
    long min = 0;
    long max = 0;
    bool leadingNumber = false;  // read as the text's leading number (none reads as 0)
};

// The keys in the order they are written. A stored text that is no number, or a number the
// field cannot hold or that means nothing to the window, gives the key's default: one bad
// value must not keep the camera window from starting ever after.
const Key kKeys[] = {
    {"CamFlashInd", &S::CamFlashInd, kInt16Min, kInt16Max},
    {"CamResoInd", &S::CamResoInd, kInt16Min, kInt16Max},
    {"CamWhBalanceInd", &S::CamWhBalanceInd, kInt16Min, kInt16Max},
    {"CamApertInd", &S::CamApertInd, kInt16Min, kInt16Max},
    {"CamShSpeedInd", &S::CamShSpeedInd, kInt16Min, kInt16Max},
    {"CamExpModeInd", &S::CamExpModeInd, kInt16Min, kInt16Max},
    {"CamExpBiasInd", &S::CamExpBiasInd, kInt16Min, kInt16Max},
    {"CamISOInd", &S::CamISOInd, kInt16Min, kInt16Max},
    {"CamMeterModeInd", &S::CamMeterModeInd, kInt16Min, kInt16Max},
    {"CamFocusModeInd", &S::CamFocusModeInd, kInt16Min, kInt16Max},
    {"CamFocusVal", &S::CamFocusVal, kInt32Min, kInt32Max},
    {"CamOptZoomVal", &S::CamOptZoomVal, kInt32Min, kInt32Max, true},
    {"RotAngle", &S::RotAngle, 0, 3},
    {"cPreviewMode", &S::cPreviewMode, 0, 2},
    {"CamIntensityVal", &S::CamIntensityVal, kInt16Min, kInt16Max},
    {"CamContrastVal", &S::CamContrastVal, kInt16Min, kInt16Max},
    {"SaveOnCamera", &S::SaveOnCamera, 0, 1},
    {"SaveOnDisk", &S::SaveOnDisk, 0, 1},
    {"DwnldFileName", &S::DwnldFileName},
};

// The whole number a stored text holds for `key`, if it holds one within the key's range.
std::optional<long long> StoredNumber(const Key& key, const QString& text)
{
    std::optional<double> n;
    if (key.leadingNumber)
        n = vt::LeadingNumber(text.toStdString());
    else
        n = settings::ReadNumber(text);
    // The margin of one half lets through what may still round into range, and keeps huge or
    // non-finite numbers away from the conversion to an integer. For RotAngle (0 to 3), -0.5
    // passes and rounds to 0, while 3.5 passes here but rounds to 4 and is refused by the second
    // check.
    if (!n || !std::isfinite(*n) || *n < double(key.min) - 0.5 || *n > double(key.max) + 0.5)
        return std::nullopt;
    const long long v = vt::RoundHalfEven(*n);
    if (v < key.min || v > key.max)
        return std::nullopt;
    return v;
}

}  // namespace

// Works on a local copy and assigns it to Stored at the end, so an exception on the way leaves the
// earlier settings whole.
void frmCamera::LoadRegisterCamSet()
{
    StoredCameraSettings loaded;
    // Has to be set before the loop, because the text branch hands the field's present value to
    // GetSetting as the default.
    loaded.DwnldFileName = DefDwnldFileName;
    for (const Key& key : kKeys) {
        const QString name = QString::fromLatin1(key.name);
        std::visit(
            [&](auto member) {
                using T = std::remove_reference_t<decltype(loaded.*member)>;
                // The lambda is compiled once for each member type in Field, so the choice must be
                // made at compile time: the number branch would not compile for a QString.
                if constexpr (std::is_same_v<T, QString>) {
                    loaded.*member = settings::GetSetting(gAppName, kSection, name, loaded.*member);
                } else {
                    const QString text = settings::GetSetting(gAppName, kSection, name, QString::number(loaded.*member));
                    // A refused text leaves the default in place. The cast loses nothing as long
                    // as the row's range fits the field's type, so a new int16 field must not be
                    // given the int32 limits.
                    if (const auto v = StoredNumber(key, text))
                        loaded.*member = static_cast<T>(*v);
                }
            },
            key.field);
    }
    Stored = loaded;
}

// Writes Stored as it stands and does not look at the controls, so StoreControlState has to run
// first if the window's present choices are to be kept. No range is checked here; that happens on
// the next load.
void frmCamera::SetRegisterCamSet()
{
    for (const Key& key : kKeys) {
        const QString name = QString::fromLatin1(key.name);
        std::visit(
            [&](auto member) {
                using T = std::remove_reference_t<decltype(Stored.*member)>;
                if constexpr (std::is_same_v<T, QString>)
                    settings::SaveSetting(gAppName, kSection, name, Stored.*member);
                else
                    settings::SaveSetting(gAppName, kSection, name, QString::number(Stored.*member));
            },
            key.field);
    }
}

// Gathers the controls and the window's running values into Stored, in memory only;
// SetRegisterCamSet puts them in the settings store.
void frmCamera::StoreControlState()
{
    gFixRotate = RotQuarters;
    // Flash is kept as the selected item's value, not its index. With nothing selected the index
    // is -1 and the earlier value stays. The lists below keep the index itself, so an empty
    // selection is stored as -1, which the int16 range accepts on loading.
    if (combFlash->currentIndex() >= 0)
        Stored.CamFlashInd = static_cast<std::int16_t>(ItemValue(combFlash));
    Stored.CamResoInd = static_cast<std::int16_t>(combReso->currentIndex());
    Stored.CamWhBalanceInd = static_cast<std::int16_t>(combWhBalance->currentIndex());
    Stored.CamApertInd = static_cast<std::int16_t>(combApert->currentIndex());
    Stored.CamShSpeedInd = static_cast<std::int16_t>(combShSpeed->currentIndex());
    Stored.CamExpModeInd = static_cast<std::int16_t>(combExpMode->currentIndex());
    Stored.CamExpBiasInd = static_cast<std::int16_t>(combExpBias->currentIndex());
    Stored.CamISOInd = static_cast<std::int16_t>(combISO->currentIndex());
    Stored.CamMeterModeInd = static_cast<std::int16_t>(combMeterMode->currentIndex());
    Stored.CamFocusModeInd = static_cast<std::int16_t>(combFocusMode->currentIndex());
    Stored.CamFocusVal = CurFocusPos;
    Stored.CamOptZoomVal = CurZoom;
    Stored.RotAngle = RotQuarters;
    Stored.cPreviewMode = PrwOutput;
    Stored.CamIntensityVal = static_cast<std::int16_t>(scrIntensity->value());
    Stored.CamContrastVal = static_cast<std::int16_t>(scrContrast->value());
    Stored.SaveOnCamera = chkSaveOnCamera->isChecked() ? 1 : 0;
    Stored.SaveOnDisk = chkSaveOnDisk->isChecked() ? 1 : 0;
    Stored.DwnldFileName = lblDwnldFileName->text();
}
