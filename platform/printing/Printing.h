#pragma once
// Printers as the program sees them: installed printers in system order, the current
// printer, a printer's driver and port, its mode record, device contexts that measure the
// page and print named jobs page by page, and the property dialog of one printer.
//
// Everything goes through one PrintBackend: the Qt one (CUPS queues, or a PDF file) in the
// program, a FakePrintBackend in tests.
//
// Device contexts draw in twips (1440 per inch) with the origin at the top-left corner of
// the printable area; the context turns them into its own pixels.

#include "printing/PrinterMode.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QWidget;

namespace printing {

// Error codes a backend reports when a printer cannot be reached: it is not known, the
// print service does not answer in time, or no print service can be reached.
inline constexpr long kErrorInvalidPrinterName = 1801;
inline constexpr long kErrorInsufficientBuffer = 122;
inline constexpr long kErrorTimeout = 1460;
inline constexpr long kErrorServerUnavailable = 1722;

// The print service as the last exchange with it found it.
enum class ServiceState {
    Answers,
    Unreachable,  // no service can be reached: there are no printers to be had
    Silent,       // it did not answer in time (or the operator stopped waiting): its printers are unknown
};
struct ServiceStatus {
    ServiceState state = ServiceState::Answers;
    QString reason;  // in words for the operator, when it does not answer
};

// How a job the print system took waits, if it does.
enum class JobWait {
    None,
    Held,     // the queue holds it until it is released
    Stopped,  // the queue is stopped: it prints once the queue is started again
};

// The device capabilities the program reads, in device pixels and dots per inch.
struct DeviceCaps {
    int physicalWidth = 0;    // whole page
    int physicalHeight = 0;
    int printableWidth = 0;   // printable area
    int printableHeight = 0;
    int offsetX = 0;          // printable area from the page's left and top edges
    int offsetY = 0;
    int dpiX = 0;
    int dpiY = 0;
};

// A font for text on a device context.
struct PrintFont {
    QString name;
    double points = 10;
    bool bold = false;
    bool italic = false;

    bool operator==(const PrintFont&) const = default;
};

struct PrinterDetails {
    QString driverName;
    QString portName;
};

// One device context of one printer, owned by its caller.
class DeviceContext {
public:
    virtual ~DeviceContext() = default;
    virtual QString PrinterName() const = 0;
    // Takes a mode record (already checked and merged by the backend) for the next job.
    virtual bool Reset(const ModeBytes& mode) = 0;
    virtual DeviceCaps Caps() const = 0;

    // A named job: StartDoc, then StartPage/EndPage per sheet, then EndDoc; Abort drops it.
    virtual bool StartDoc(const QString& documentName) = 0;
    virtual bool StartPage() = 0;
    // The whole picture stretched into the rectangle (twips, printable-area origin).
    virtual void DrawImage(const QImage& image, const QRectF& twips) = 0;
    // Width and height of one line of text in the font, in twips (also outside a job).
    virtual QSizeF TextExtent(const QString& text, const PrintFont& font) const = 0;
    // One line of text whose top-left corner lies at `twips` (printable-area origin).
    virtual void DrawText(const QString& text, const QPointF& twips, const PrintFont& font) = 0;
    virtual bool EndPage() = 0;
    // Ends the job and hands it to the print system; false when the system refuses it.
    virtual bool EndDoc() = 0;
    virtual void Abort() = 0;
    // Why the print system refused the last step that failed (StartDoc, EndDoc), in its own
    // words; empty when it gave no reason.
    virtual QString Refusal() const = 0;
    // After an EndDoc that succeeded: whether the system, having taken the job, holds it or
    // keeps it in a stopped queue.
    virtual JobWait JobWaits() const = 0;
};

class PrintBackend {
public:
    virtual ~PrintBackend() = default;
    // Installed printers in system order; the system's default printer (empty when none).
    virtual QStringList Printers() const = 0;
    virtual QString DefaultPrinter() const = 0;
    // Whether the printer can be opened; `error` receives the reason when not.
    virtual bool CanOpen(const QString& printer, long& error) const = 0;
    virtual std::optional<PrinterDetails> Details(const QString& printer, long& error) const = 0;
    // The size of the printer's mode record as its driver reports it (below 1 when unknown).
    virtual int ModeSize(const QString& printer) const = 0;
    // The printer's current (default) mode.
    virtual std::optional<ModeBytes> CurrentMode(const QString& printer) const = 0;
    // Merges a mode of the right size with what the printer supports, in place.
    virtual bool MergeMode(const QString& printer, ModeBytes& mode) const = 0;
    // A device context for the printer; nullptr when it cannot be made.
    virtual std::unique_ptr<DeviceContext> CreateContext(const QString& printer) = 0;
    // The printer's property dialog, started from `mode`; true (and `mode` changed) on OK.
    virtual bool EditMode(const QString& printer, ModeBytes& mode, QWidget* owner) = 0;
    // The print service as the backend last found it. A service that did not answer is not
    // asked again for a moment (CreateContext always asks anew): meanwhile Printers() is
    // empty and no printer can be opened.
    virtual ServiceStatus Service() const { return {}; }
};

// The backend in use (the Qt one until another is installed) and the current printer
// of the program: the system's default printer until SetCurrentPrinter names another.
PrintBackend& Backend();
std::unique_ptr<PrintBackend> InstallBackend(std::unique_ptr<PrintBackend> backend);
QString CurrentPrinter();
void SetCurrentPrinter(const QString& printer);

// The device name held in bytes 1..32 of a mode (empty for the two-byte empty mode).
QString ModeDeviceName(const ModeBytes& mode);
// The printer a mode was made for: the full queue name of our private part, else its
// device name.
QString ModePrinterName(const ModeBytes& mode);

}  // namespace printing
