#pragma once
// The error catalogue: every failure handler of the program ends here. IntErrorMsg turns
// an error number into its Russian message and shows it.
//
// Handlers are written with the helpers below instead of try/catch at every call site:
//   ShowErrors(body)            run body; a failure is shown and the procedure ends
//   ShowErrorsThen(body, fin)   the same, and the finishing steps run on both paths
//   IgnoreErrors(body)          a failure is dropped (the statement is skipped)
// "Show and continue" is one ShowErrors per step. While a failure is being shown it is the
// current error (CurrentError), whose description the catalogue falls back to.

#include "core/NumberedError.h"

#include <QString>
#include <cstdint>
#include <string>
#include <utility>

// Numbers of the program's own errors.
namespace errnum {
inline constexpr long FileNotFound = 20010;
inline constexpr long KitCancelled = 20150;
inline constexpr long NoPhotoForBatch = 20501;
inline constexpr long ResizeToFitInternal = 20551;
inline constexpr long ImageTransferInternal = 20556;
inline constexpr long PrinterInfo = 20557;
inline constexpr long TwainConnect = 20560;
inline constexpr long BatchFolderEmpty = 20603;
inline constexpr long ImageLoad = 20604;
inline constexpr long AdjustmentRegistry = 20605;
inline constexpr long PrinterParameters = 20606;
inline constexpr long CameraDriverInit = 20607;
inline constexpr long NoCamera = 20608;
inline constexpr long CameraConnect = 20609;
inline constexpr long QuantityRange = 20610;
inline constexpr long EmptyInput = 20612;
inline constexpr long PrinterLink = 20616;
inline constexpr long BatchPictureRead = 20617;
inline constexpr long GuideFailed = 20618;
inline constexpr long GuideAborted = 20619;
inline constexpr long CameraNoLink = static_cast<long>(static_cast<std::int32_t>(0x8004000D));
inline constexpr long CameraNoLink2 = static_cast<long>(static_cast<std::int32_t>(0x8004001F));
}  // namespace errnum

// Automation errors of the camera control arrive as unsigned 32-bit codes (0x8004000D =
// 2147745805); the catalogue knows and shows them as the signed 32-bit numbers they are
// (-2147221491). Every other number is returned unchanged.
long SignedErrorNumber(long number);

// The catalogue's text for a number (lines joined by '\r'); empty when it has none.
QString CatalogueText(long number);
// The whole message shown for a number: "Ошибка № <n>", CR, then the catalogue text, else
// `description`, else "Неизвестная ошибка"; the guide-aborted error shows its text alone.
// A description that adds lines under the catalogue text (DescriptionWithReason) is shown
// whole in its place.
QString ErrorMessageText(long number, const QString& description);
// A description for `number`: its catalogue text with `reason` on a line of its own under
// it (the catalogue text alone when the reason is empty).
std::string DescriptionWithReason(long number, const QString& reason);

// Shows the message for `number` (information icon, OK, titled "Vantorel"); unknown
// numbers take the current error's description.
void IntErrorMsg(long number);
void IntErrorMsg(long number, const QString& description);

// The error being handled.
const vt::ErrorInfo& CurrentError();
void SetCurrentError(vt::ErrorInfo info);
void ClearCurrentError();

// Inside a catch block: makes the exception the current error and shows it.
void ShowCurrentException();
// Inside a catch block: makes the exception the current error without showing it.
vt::ErrorInfo TakeCurrentException();

template <class Body>
bool ShowErrors(Body&& body)
{
    try {
        std::forward<Body>(body)();
        return true;
    } catch (...) {
        ShowCurrentException();
        return false;
    }
}

template <class Body, class Finish>
bool ShowErrorsThen(Body&& body, Finish&& finish)
{
    bool ok = ShowErrors(std::forward<Body>(body));
    ShowErrors(std::forward<Finish>(finish));
    return ok;
}

template <class Body>
bool IgnoreErrors(Body&& body)
{
    try {
        std::forward<Body>(body)();
        return true;
    } catch (...) {
        TakeCurrentException();
        return false;
    }
}
