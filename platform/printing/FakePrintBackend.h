#pragma once
// A print backend for tests: printers with the capabilities a test gives them; every job,
// page and picture drawn is recorded; any step can be made to fail, with a reason, and a
// printer can be stopped so that its jobs wait.

#include "printing/Printing.h"

#include <functional>
#include <vector>

namespace printing {

struct FakePrinter {
    QString name;
    QString driverName = QStringLiteral("Fake Driver");
    QString portName = QStringLiteral("fake:");
    DeviceCaps caps;               // portrait values; a landscape mode swaps the axes
    int modeSize = int(kModeSize); // what the "driver" reports as its mode size
    bool canOpen = true;
    bool detailsReadable = true;
    bool refuseContext = false;
    bool refuseStartDoc = false;
    bool refuseStartPage = false;
    bool refuseEndPage = false;
    bool refuseEndDoc = false;     // the print system refuses the finished job
    QString refusalReason;         // its words for a refused step above
    bool stopped = false;          // jobs are taken and wait until the queue is started
    PrinterMode defaultMode;       // queueName is filled in by AddPrinter
};

struct RecordedDraw {
    QImage image;
    QRectF twips;
};

struct RecordedText {
    QString text;
    QPointF twips;                 // top-left corner
    PrintFont font;
};

struct RecordedPage {
    std::vector<RecordedDraw> draws;
    std::vector<RecordedText> texts;
    bool ended = false;
};

struct RecordedJob {
    QString printer;
    QString documentName;
    ModeBytes mode;                // the mode the context was reset with
    std::vector<RecordedPage> pages;
    bool ended = false;
    bool aborted = false;
    bool waiting = false;          // taken by a stopped queue
};

class FakePrintBackend final : public PrintBackend {
public:
    // A printer with an A4 page at `dpi`: 1/6 inch unprintable edge on every side.
    static DeviceCaps A4Caps(int dpi);
    // The fake's text metrics: every character is half an em wide, a line one em high
    // (a point is 20 twips).
    static QSizeF TextExtentOf(const QString& text, const PrintFont& font);

    FakePrinter& AddPrinter(const QString& name, const DeviceCaps& caps = A4Caps(600));
    FakePrinter* Find(const QString& name);
    void SetDefault(const QString& name) { default_ = name; }

    const std::vector<RecordedJob>& Jobs() const { return jobs_; }
    // Contexts made and not yet destroyed (a run must free its context).
    int OpenContexts() const { return openContexts_; }
    // Answers the property dialog: change the mode and return true for OK. Unset: Cancel.
    std::function<bool(const QString& printer, ModeBytes& mode)> onEditMode;

    QStringList Printers() const override;
    QString DefaultPrinter() const override { return default_; }
    bool CanOpen(const QString& printer, long& error) const override;
    std::optional<PrinterDetails> Details(const QString& printer, long& error) const override;
    int ModeSize(const QString& printer) const override;
    std::optional<ModeBytes> CurrentMode(const QString& printer) const override;
    bool MergeMode(const QString& printer, ModeBytes& mode) const override;
    std::unique_ptr<DeviceContext> CreateContext(const QString& printer) override;
    bool EditMode(const QString& printer, ModeBytes& mode, QWidget* owner) override;

private:
    friend class FakeContext;
    const FakePrinter* Find(const QString& name) const;
    std::vector<FakePrinter> printers_;
    QString default_;
    std::vector<RecordedJob> jobs_;
    int openContexts_ = 0;
};

}  // namespace printing
