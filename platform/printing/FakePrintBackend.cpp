/*
 * Keeps printers, jobs, pages and draws in memory behind the print backend interface, so a print
 * run can be replayed and inspected without a print system. CreateContext hands out a FakeContext
 * that writes into the backend's job list as the caller goes through StartDoc, StartPage, drawing,
 * EndPage and EndDoc. The context looks its printer up by name at each step, so flags changed on a
 * FakePrinter take effect even in the middle of a job. A refused step returns false and leaves the
 * job open, and Abort then marks it. The context refers back to the backend, which must outlive
 * it.
 */
#include "printing/FakePrintBackend.h"

namespace printing {

// Adding 0.5 before the cast rounds to the nearest dot: at 600 dpi the sheet is 4961 x 7016 dots.
DeviceCaps FakePrintBackend::A4Caps(int dpi)
{
    DeviceCaps c;
    // 210 x 297 mm.
    c.physicalWidth = int(210.0 / 25.4 * dpi + 0.5);
    c.physicalHeight = int(297.0 / 25.4 * dpi + 0.5);
    // Integer division drops the remainder: 600 dpi gives 100 dots, 200 dpi gives 33. The edge is
    // taken off twice per axis, so at 600 dpi the printable area is 4761 x 6816.
    c.offsetX = dpi / 6;
    c.offsetY = dpi / 6;
    c.printableWidth = c.physicalWidth - 2 * c.offsetX;
    c.printableHeight = c.physicalHeight - 2 * c.offsetY;
    c.dpiX = dpi;
    c.dpiY = dpi;
    return c;
}

// The result is in twips: five characters at 12 points measure 600 x 240. Length is counted in
// UTF-16 units, so a character outside the basic plane counts twice.
QSizeF FakePrintBackend::TextExtentOf(const QString& text, const PrintFont& font)
{
    return QSizeF(double(text.size()) * font.points * 10.0, font.points * 20.0);
}

// The returned reference points into a vector, so it holds only until the next AddPrinter, which
// may move the elements. The first printer added becomes the default unless one was set before.
FakePrinter& FakePrintBackend::AddPrinter(const QString& name, const DeviceCaps& caps)
{
    FakePrinter p;
    p.name = name;
    p.caps = caps;
    p.defaultMode.queueName = name.toStdString();
    p.defaultMode.fields = ModeField::Orientation | ModeField::Paper | ModeField::Resolution;
    p.defaultMode.resolution = caps.dpiX;
    p.defaultMode.paperName = "A4";
    printers_.push_back(p);
    if (default_.isEmpty()) default_ = name;
    return printers_.back();
}

// With duplicate names the first printer added wins.
FakePrinter* FakePrintBackend::Find(const QString& name)
{
    for (auto& p : printers_)
        if (p.name == name) return &p;
    return nullptr;
}

const FakePrinter* FakePrintBackend::Find(const QString& name) const
{
    // The cast selects the non-const overload; without it this function would call itself forever.
    // That overload only reads, so constness is kept in effect.
    return const_cast<FakePrintBackend*>(this)->Find(name);
}

QStringList FakePrintBackend::Printers() const
{
    QStringList names;
    for (const auto& p : printers_) names << p.name;
    return names;
}

// An unknown printer and one with canOpen off give the same error code. `error` is written only on
// failure.
bool FakePrintBackend::CanOpen(const QString& printer, long& error) const
{
    const FakePrinter* p = Find(printer);
    if (!p || !p->canOpen) {
        error = kErrorInvalidPrinterName;
        return false;
    }
    return true;
}

std::optional<PrinterDetails> FakePrintBackend::Details(const QString& printer, long& error) const
{
    if (!CanOpen(printer, error)) return std::nullopt;
    // CanOpen has just found this name, so the pointer cannot be null here.
    const FakePrinter* p = Find(printer);
    if (!p->detailsReadable) {
        error = 5;  // access denied
        return std::nullopt;
    }
    return PrinterDetails{p->driverName, p->portName};
}

// A result of -1 means the printer is unknown or cannot be opened.
int FakePrintBackend::ModeSize(const QString& printer) const
{
    const FakePrinter* p = Find(printer);
    return p && p->canOpen ? p->modeSize : -1;
}

std::optional<ModeBytes> FakePrintBackend::CurrentMode(const QString& printer) const
{
    const FakePrinter* p = Find(printer);
    if (!p || !p->canOpen) return std::nullopt;
    ModeBytes b = EncodeMode(p->defaultMode);
    // The encoded mode is cut or padded with zeros to the size the printer reports, so a test can
    // produce a mode of an odd length. A negative size counts as zero.
    b.resize(std::size_t(std::max(p->modeSize, 0)), 0);
    return b;
}

// Only the length is checked; the bytes stay as the caller passed them.
bool FakePrintBackend::MergeMode(const QString& printer, ModeBytes& mode) const
{
    const FakePrinter* p = Find(printer);
    return p && int(mode.size()) == p->modeSize;
}

// Holds the printer's name instead of a pointer, because adding a printer may move the stored
// ones.
class FakeContext final : public DeviceContext {
public:
    FakeContext(FakePrintBackend& backend, const FakePrinter& printer) : backend_(backend), printer_(printer.name)
    {
        ++backend_.openContexts_;
    }
    ~FakeContext() override { --backend_.openContexts_; }

    QString PrinterName() const override { return printer_; }

    bool Reset(const ModeBytes& mode) override
    {
        // The bytes are stored without a check; Caps decodes them when asked, and StartDoc copies
        // them into the job.
        mode_ = mode;
        return true;
    }

    DeviceCaps Caps() const override
    {
        DeviceCaps c = Printer().caps;
        // A mode that does not decode, or does not flag its orientation as set, leaves the
        // portrait values. In landscape a 4961 x 7016 sheet becomes 7016 x 4961.
        auto m = DecodeMode(mode_);
        if (m && (m->fields & ModeField::Orientation) && m->orientation == Orientation::Landscape) {
            std::swap(c.physicalWidth, c.physicalHeight);
            std::swap(c.printableWidth, c.printableHeight);
            std::swap(c.offsetX, c.offsetY);
            std::swap(c.dpiX, c.dpiY);
        }
        return c;
    }

    bool StartDoc(const QString& documentName) override
    {
        // Cleared before the checks, so even a failed start forgets the wait state of the previous
        // job.
        waits_ = JobWait::None;
        if (job_) return false;
        if (Printer().refuseStartDoc) return Refuse();
        RecordedJob j;
        j.printer = printer_;
        j.documentName = documentName;
        j.mode = mode_;
        backend_.jobs_.push_back(j);
        // The size after the push is the new job's 1-based number, which leaves 0 free to mean
        // that no job is open.
        job_ = backend_.jobs_.size();
        return true;
    }

    bool StartPage() override
    {
        if (!job_) return false;
        if (Printer().refuseStartPage) return Refuse();
        Job().pages.emplace_back();
        pageOpen_ = true;
        return true;
    }

    void DrawImage(const QImage& image, const QRectF& twips) override
    {
        // Drawing outside an open page is dropped silently, since the call has no result to report
        // it with.
        if (!job_ || !pageOpen_) return;
        Job().pages.back().draws.push_back({image, twips});
    }

    QSizeF TextExtent(const QString& text, const PrintFont& font) const override
    {
        return FakePrintBackend::TextExtentOf(text, font);
    }

    void DrawText(const QString& text, const QPointF& twips, const PrintFont& font) override
    {
        if (!job_ || !pageOpen_) return;
        Job().pages.back().texts.push_back({text, twips, font});
    }

    bool EndPage() override
    {
        if (!job_ || !pageOpen_) return false;
        // On refusal the page stays open and its `ended` stays false.
        if (Printer().refuseEndPage) return Refuse();
        Job().pages.back().ended = true;
        pageOpen_ = false;
        return true;
    }

    bool EndDoc() override
    {
        if (!job_) return false;
        // The check comes before anything is recorded, so a refused job is still open and can be
        // aborted.
        if (Printer().refuseEndDoc) return Refuse();
        Job().ended = true;
        Job().waiting = Printer().stopped;
        waits_ = Printer().stopped ? JobWait::Stopped : JobWait::None;
        // Must come after the lines above, because Job() finds the record through job_.
        job_ = 0;
        return true;
    }

    void Abort() override
    {
        // Does nothing after a successful EndDoc, so a finished job is never marked aborted.
        if (!job_) return;
        Job().aborted = true;
        job_ = 0;
        pageOpen_ = false;
    }

    QString Refusal() const override { return refusal_; }
    JobWait JobWaits() const override { return waits_; }

private:
    bool Refuse()
    {
        // The reason is copied at the moment of refusal and stays until the next one; a later
        // success does not clear it.
        refusal_ = Printer().refusalReason;
        return false;
    }
    const FakePrinter& Printer() const { return *backend_.Find(printer_); }
    // Valid only while job_ is not zero, so callers check that first.
    RecordedJob& Job() { return backend_.jobs_[job_ - 1]; }

    FakePrintBackend& backend_;
    QString printer_;
    ModeBytes mode_;
    std::size_t job_ = 0;  // 1-based index into the backend's jobs while one is open
    bool pageOpen_ = false;
    QString refusal_;
    JobWait waits_ = JobWait::None;
};

std::unique_ptr<DeviceContext> FakePrintBackend::CreateContext(const QString& printer)
{
    const FakePrinter* p = Find(printer);
    if (!p || !p->canOpen || p->refuseContext) return nullptr;
    auto dc = std::make_unique<FakeContext>(*this, *p);
    // Starts the context with the printer's default mode, so Caps and a recorded job have a mode
    // even if the caller never calls Reset.
    if (auto mode = CurrentMode(printer)) dc->Reset(*mode);
    return dc;
}

bool FakePrintBackend::EditMode(const QString& printer, ModeBytes& mode, QWidget*)
{
    if (!Find(printer) || !onEditMode) return false;
    return onEditMode(printer, mode);
}

}  // namespace printing
