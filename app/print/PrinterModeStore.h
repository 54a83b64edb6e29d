#pragma once
// The stored printer mode and the small printer helpers of the printing subsystem.
//  - PrinterDevMode: the mode chosen for printing photographs, raw bytes as the driver
//    gave them, alive for the whole process; PrntrIni.STR in the program folder keeps it.
//  - SetPrinterSettings applies it to a device context after the size check that refuses
//    a mode saved for another printer or by another driver version.
//  - GetPrinterPageParameters measures a device context in twips or pixels.

#include "printing/Printing.h"

#include <QString>
#include <array>
#include <cstdint>
#include <filesystem>

namespace vt::print {

using printing::ModeBytes;

inline constexpr const char* kPrinterModeFile = "PrntrIni.STR";

// The stored mode of the process. Two zero bytes when the system has no printer.
extern ModeBytes PrinterDevMode;

// Fills `mode` from PrntrIni.STR in `programFolder`, or from the current printer when the
// file is missing or empty; two zero bytes when no printer is installed. A print service
// that does not answer says nothing of its printers: the stored mode is still loaded.
void LoadPrinterSettings(ModeBytes& mode, const std::filesystem::path& programFolder);
// Replaces PrntrIni.STR with the bytes of `mode` (temporary file, then rename).
void SavePrinterSettings(const ModeBytes& mode, const std::filesystem::path& programFolder);
// The printer's current mode; false when the printer cannot be opened or asked.
bool GetPrinterSettings(const QString& deviceName, ModeBytes& mode);
// The message shown when a printer cannot be opened to take a mode.
void ShowPrinterOpenError(long code);
// Ends a step that could not make a device context for `printer`: the message above when the
// printer cannot be opened, then error `number` with the reason under its text (the print
// service does not answer or cannot be reached, or it does not know the printer).
[[noreturn]] void RaisePrinterUnavailable(const QString& printer, long number);
// Whether the print service did not answer when last asked, so that its printers are unknown.
bool PrintServiceSilent();
// The message of a mode that does not suit the printer's driver (another size or layout).
void ShowModeRefused(const QString& deviceName);
// Applies `mode` to `dc`: true when applied. Refusals show their message first.
bool SetPrinterSettings(const QString& deviceName, ModeBytes& mode, printing::DeviceContext& dc);
QString GetDevModeDeviceName(const ModeBytes& mode);

// Byte 41, bit 0 says whether byte 45 holds an orientation (1 portrait, 2 landscape).
// 0 when the mode holds none (shorter than 45 bytes or bit not set).
int ModeOrientation(const ModeBytes& mode);

struct PrinterPageParams {
    std::int32_t PhysWidth = 0;
    std::int32_t PhysHeight = 0;
    std::int32_t HorzRes = 0;
    std::int32_t VertRes = 0;
    std::int32_t OffsetX = 0;
    std::int32_t OffsetY = 0;
    float TwipsPerPixelX = 0;
    float TwipsPerPixelY = 0;
    std::int16_t DpiX = 0;
    std::int16_t DpiY = 0;
};

inline constexpr std::int16_t kScaleTwips = 1;
inline constexpr std::int16_t kScalePixels = 3;

// 1 on success, 0 for a scale mode other than twips (1) or pixels (3), after the message.
int GetPrinterPageParameters(const printing::DeviceContext& dc, PrinterPageParams& params, std::int16_t scaleMode);
// The same from capabilities already read.
int PageParametersFromCaps(const printing::DeviceCaps& caps, PrinterPageParams& params, std::int16_t scaleMode);

struct PrinterInfo {
    QString DriverName;
    QString PortName;
};
// Driver and port of a printer; `info` is left as it was when they cannot be read.
void GetPrinterInfo(const QString& deviceName, PrinterInfo& info);

// A single-byte (Windows-1251) text up to its NUL, at most 256 bytes; one blank for null.
QString PtrToStr(const char* text);
// Cuts the text before its first NUL; changes the argument and returns it.
QString& TrimNull(QString& text);
// Element i receives bit i of the byte.
void ByteToBits(std::uint8_t byte, std::array<std::int16_t, 8>& bits);
// The smallest whole number not below the value; 0 for negative values and NaN; error 6
// beyond the 16-bit range.
std::int16_t RoundUp(double value);

}  // namespace vt::print

namespace vt::print {
// Makes the printer the stored mode was made for the current printer when it is installed;
// false (current printer unchanged) when it is not.
bool UseStoredModePrinter(const ModeBytes& mode);
}  // namespace vt::print
