#pragma once
// The print backend of the program: CUPS queues through Qt PrintSupport. Built with a PDF
// file name it offers one printer, kPdfPrinterName, whose jobs go into that file.

#include "printing/Printing.h"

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

private:
    bool Exists(const QString& printer) const;
    QString pdfFile_;
};

}  // namespace printing
