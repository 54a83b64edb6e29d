#pragma once
// The print backend of the program: CUPS queues through Qt PrintSupport. Built with a PDF
// file name it offers one printer, kPdfPrinterName, whose jobs go into that file.
//
// Qt's own questions to the print service cannot be bounded: each is asked only right after
// a bounded question of ours (PrintService.h) found the service answering and the printer
// known. A service found silent is not asked again for kSilenceKept, so that the questions
// that follow at once (the default printer after the list, whether a printer can be opened
// after its context could not be made) do not wait for it again; a new device context
// always asks anew.

#include "printing/PrintService.h"
#include "printing/Printing.h"

#include <chrono>

namespace printing {

inline const QString kPdfPrinterName = QStringLiteral("PDF");

class QtPrintBackend final : public PrintBackend {
public:
    explicit QtPrintBackend(QString pdfFile = {});

    QStringList Printers() const override;
    QString DefaultPrinter() const override;
    bool CanOpen(const QString& printer, long& error) const override;
    std::optional<PrinterDetails> Details(const QString& printer, long& error) const override;
    int ModeSize(const QString& printer) const override;
    std::optional<ModeBytes> CurrentMode(const QString& printer) const override;
    bool MergeMode(const QString& printer, ModeBytes& mode) const override;
    std::unique_ptr<DeviceContext> CreateContext(const QString& printer) override;
    bool EditMode(const QString& printer, ModeBytes& mode, QWidget* owner) override;
    ServiceStatus Service() const override { return service_; }

private:
    bool Exists(const QString& printer) const;
    // Keeps how the service answered; true when it did.
    bool Note(const ServiceAnswer& answer) const;
    // A silence noted less than kSilenceKept ago.
    bool KeptSilent() const;

    QString pdfFile_;
    mutable ServiceStatus service_;
    mutable std::chrono::steady_clock::time_point silentSince_;
};

inline constexpr std::chrono::seconds kSilenceKept{2};

}  // namespace printing
