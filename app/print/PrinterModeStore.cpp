/*
 * Keeps the printer mode as raw bytes and moves it between its file, the printer and a device
 * context. Loading prefers the file and falls back on the current printer; applying checks the
 * printer and the size of the mode before the context is reset. Measuring then reads the
 * capabilities of that context, so it has to follow the applying. Printer access goes through the
 * shared backend, and refusals are reported here by message box or raised error.
 */
#include "print/PrinterModeStore.h"

#include "core/Cp1251.h"
#include "core/NumberedError.h"
#include "core/Numbers.h"
#include "core/RecordFile.h"
#include "ui/Prompter.h"
#include "workspace/IntErrors.h"

#include <cmath>
#include <cstring>

namespace vt::print {

// Starts in the same state that loading gives when there is no printer. Two bytes are too short to
// hold an orientation, so ModeOrientation returns 0 for it.
ModeBytes PrinterDevMode{0, 0};

namespace {
const QString kTitle = QStringLiteral("Vantorel");
}

void LoadPrinterSettings(ModeBytes& mode, const std::filesystem::path& programFolder)
{
    // An empty list alone does not prove that there is no printer, since a silent service also
    // leaves it unknown. The list is requested first and the service state is read after it.
    if (printing::Backend().Printers().isEmpty() && !PrintServiceSilent()) {
        mode.assign(2, 0);
        return;
    }
    // An empty file cannot hold a mode: it counts as missing.
    if (auto stored = rec::ReadWholeFile(programFolder / kPrinterModeFile); stored && !stored->empty()) {
        mode.assign(stored->begin(), stored->end());
        return;
    }
    GetPrinterSettings(printing::CurrentPrinter(), mode);
}

void SavePrinterSettings(const ModeBytes& mode, const std::filesystem::path& programFolder)
{
    rec::RewriteFile(programFolder / kPrinterModeFile,
                     std::string_view(reinterpret_cast<const char*>(mode.data()), mode.size()));
}

// On failure `mode` stays as it was if the printer cannot be opened or reports no size. If only
// reading the current mode fails, it is left zero-filled at the reported size.
bool GetPrinterSettings(const QString& deviceName, ModeBytes& mode)
{
    printing::PrintBackend& backend = printing::Backend();
    long error = 0;
    if (!backend.CanOpen(deviceName, error)) return false;
    const int size = backend.ModeSize(deviceName);
    if (size < 1) return false;
    mode.assign(std::size_t(size), 0);
    auto current = backend.CurrentMode(deviceName);
    if (!current) return false;
    // The shorter length limits the copy. With 220 bytes reported and 200 returned, the last 20
    // stay zero; a longer answer is cut to the reported size.
    std::memcpy(mode.data(), current->data(), std::min(mode.size(), current->size()));
    return true;
}

void ShowPrinterOpenError(long code)
{
    ui::MsgBox(QStringLiteral("Error changing Page settings. Error Code: ") + QString::number(code),
               ui::MsgButtons::OK, ui::MsgIcon::Exclamation, QStringLiteral("Print Error"));
}

void ShowModeRefused(const QString& deviceName)
{
    ui::MsgBox(QStringLiteral("Ошибка записи параметров принтера ") + deviceName + QStringLiteral(".") +
                   QStringLiteral("Попробуйте восстановить свойства принтера в меню настройки печати"),
               ui::MsgButtons::OK, ui::MsgIcon::Critical, kTitle);
}

// Opens the printer again only to learn why it failed. If it opens this time, no message appears
// and the error is raised with an empty reason.
void RaisePrinterUnavailable(const QString& printer, long number)
{
    printing::PrintBackend& backend = printing::Backend();
    long error = 0;
    QString reason;
    if (!backend.CanOpen(printer, error)) {
        ShowPrinterOpenError(error);
        // Trouble with the service comes before the printer's name, because a service that does
        // not answer cannot tell whether the printer exists. An empty name with an answering
        // service gives no reason.
        if (const printing::ServiceStatus service = backend.Service(); service.state != printing::ServiceState::Answers)
            reason = service.reason;
        else if (!printer.isEmpty())
            reason = QStringLiteral("Принтер ") + printer + QStringLiteral(" в системе не обнаружен");
    }
    RaiseError(number, DescriptionWithReason(number, reason));
}

bool PrintServiceSilent() { return printing::Backend().Service().state == printing::ServiceState::Silent; }

bool SetPrinterSettings(const QString& deviceName, ModeBytes& mode, printing::DeviceContext& dc)
{
    printing::PrintBackend& backend = printing::Backend();
    long error = 0;
    if (!backend.CanOpen(deviceName, error)) {
        ShowPrinterOpenError(error);
        return false;
    }
    // The size is compared before the merge, so a mode of another length is refused while the
    // context is still untouched.
    if (backend.ModeSize(deviceName) != int(mode.size())) {
        ShowModeRefused(deviceName);
        return false;
    }
    // The merge comes first, so the context is reset with the bytes as the merge left them.
    backend.MergeMode(deviceName, mode);
    dc.Reset(mode);
    return true;
}

QString GetDevModeDeviceName(const ModeBytes& mode) { return printing::ModeDeviceName(mode); }

int ModeOrientation(const ModeBytes& mode)
{
    // Indexes count from 0 here, so byte 41 is mode[40] and byte 45 is mode[44]. The length test
    // stands first because both reads depend on it.
    if (mode.size() < 45 || (mode[40] & 1) == 0) return 0;
    return mode[44];
}

bool UseStoredModePrinter(const ModeBytes& mode)
{
    const QString name = printing::ModePrinterName(mode);
    // The name must be among the installed printers before it becomes current; otherwise later
    // steps would address a printer that is not there.
    if (name.isEmpty() || !printing::Backend().Printers().contains(name)) return false;
    printing::SetCurrentPrinter(name);
    return true;
}

// Converts device pixels into the requested unit. The resolution and the twips per pixel are
// filled in for both units; only the lengths and offsets differ.
int PageParametersFromCaps(const printing::DeviceCaps& caps, PrinterPageParams& params, std::int16_t scaleMode)
{
    if (scaleMode != kScaleTwips && scaleMode != kScalePixels) {
        ui::MsgBox(QStringLiteral("Недопустимое значение ScaleMode в функции GetPrinterPageParameters"),
                   ui::MsgButtons::OK, ui::MsgIcon::Critical, kTitle);
        return 0;
    }
    if (caps.dpiX <= 0 || caps.dpiY <= 0) RaiseError(err::DivisionByZero);
    // At 600 dpi a pixel is 2.4 twips, so a sheet 4960 pixels wide measures 11904 twips.
    const float tppX = float(1440.0 / caps.dpiX);
    const float tppY = float(1440.0 / caps.dpiY);
    PrinterPageParams p;
    p.TwipsPerPixelX = tppX;
    p.TwipsPerPixelY = tppY;
    if (scaleMode == kScalePixels) {
        p.PhysWidth = caps.physicalWidth;
        p.PhysHeight = caps.physicalHeight;
        p.HorzRes = caps.printableWidth;
        p.VertRes = caps.printableHeight;
        p.OffsetX = caps.offsetX;
        p.OffsetY = caps.offsetY;
    } else {
        // Each axis has its own factor, because a printer may have different resolutions across
        // and down the sheet.
        auto x = [&](int v) { return ToInt32(double(v) * double(tppX)); };
        auto y = [&](int v) { return ToInt32(double(v) * double(tppY)); };
        p.PhysWidth = x(caps.physicalWidth);
        p.PhysHeight = y(caps.physicalHeight);
        p.HorzRes = x(caps.printableWidth);
        p.VertRes = y(caps.printableHeight);
        p.OffsetX = x(caps.offsetX);
        p.OffsetY = y(caps.offsetY);
    }
    p.DpiX = ToInt16(caps.dpiX);
    p.DpiY = ToInt16(caps.dpiY);
    // The result is handed over only when complete, so an error raised during conversion leaves
    // the caller's values unchanged.
    params = p;
    return 1;
}

int GetPrinterPageParameters(const printing::DeviceContext& dc, PrinterPageParams& params, std::int16_t scaleMode)
{
    return PageParametersFromCaps(dc.Caps(), params, scaleMode);
}

void GetPrinterInfo(const QString& deviceName, PrinterInfo& info)
{
    long error = 0;
    printing::PrintBackend& backend = printing::Backend();
    if (!backend.CanOpen(deviceName, error)) {
        ui::MsgBox(QStringLiteral("Невозможно открыть принтер ") + deviceName + QStringLiteral(", Ошибка: ") +
                   QString::number(error));
        return;
    }
    auto details = backend.Details(deviceName, error);
    if (!details) {
        ui::MsgBox(QStringLiteral("Ошибка обращения к принтеру ") + deviceName + QStringLiteral(".") +
                       QChar('\r') + QStringLiteral("Проверьте, подключен ли он к компьютеру."),
                   ui::MsgButtons::OK, ui::MsgIcon::Critical, kTitle);
        return;
    }
    info.DriverName = details->driverName;
    info.PortName = details->portName;
}

QString PtrToStr(const char* text)
{
    if (!text) return QStringLiteral(" ");
    // The bounded search reads no further than 256 bytes when no NUL is found. An empty text
    // yields an empty string, unlike null, which yields a blank.
    const std::size_t n = strnlen(text, 256);
    QString s = QString::fromStdString(Cp1251ToUtf8(std::string_view(text, n)));
    return TrimNull(s);
}

QString& TrimNull(QString& text)
{
    // The characters A, B, NUL, C become "AB"; a NUL in first place empties the text, and text
    // without one stays whole.
    if (const qsizetype nul = text.indexOf(QChar(0)); nul >= 0) text.truncate(nul);
    return text;
}

void ByteToBits(std::uint8_t byte, std::array<std::int16_t, 8>& bits)
{
    // The lowest bit comes first: byte 5 sets elements 0 and 2 to 1 and the others to 0.
    for (int i = 0; i < 8; ++i) bits[std::size_t(i)] = std::int16_t((byte >> i) & 1);
}

std::int16_t RoundUp(double value)
{
    if (!(value >= 0)) return 0;
    const double up = std::ceil(value);
    // The range is tested after rounding and before the cast: 32766.2 becomes 32767 and passes,
    // while 32767.1 becomes 32768 and raises the error.
    if (up > 32767) RaiseError(err::Overflow);
    return std::int16_t(up);
}

}  // namespace vt::print
