#include "printing/QtPrintBackend.h"

#include "printing/CupsQueue.h"
#include "printing/ModeDialog.h"

#include "core/NumberedError.h"

#include <QDir>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <cups/cups.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <unistd.h>

namespace printing {

namespace {

QPageSize PageSizeOf(const PrinterMode& m)
{
    if (m.paperWidthUm > 0 && m.paperHeightUm > 0)
        return QPageSize(QSizeF(m.paperWidthUm / 1000.0, m.paperHeightUm / 1000.0), QPageSize::Millimeter,
                         QString(), QPageSize::FuzzyMatch);
    return QPageSize(QPageSize::A4);
}

void KeepPageSize(PrinterMode& m, const QPageSize& size)
{
    const QSizeF mm = size.size(QPageSize::Millimeter);
    m.paperName = size.key().toStdString();
    m.paperWidthUm = std::int32_t(std::lround(mm.width() * 1000.0));
    m.paperHeightUm = std::int32_t(std::lround(mm.height() * 1000.0));
}

QPageLayout::Orientation LayoutOrientation(Orientation o)
{
    return o == Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
}

// Puts a mode into a printer object (orientation, paper, colour, duplex, resolution).
void ApplyMode(QPrinter& printer, const PrinterMode& m)
{
    if (m.fields & ModeField::Resolution && m.resolution > 0) printer.setResolution(m.resolution);
    if (m.fields & ModeField::Paper) printer.setPageSize(PageSizeOf(m));
    if (m.fields & ModeField::Orientation)
        printer.setPageOrientation(LayoutOrientation(m.orientation));
    if (m.fields & ModeField::Colour)
        printer.setColorMode(m.colour == ColourMode::Monochrome ? QPrinter::GrayScale : QPrinter::Color);
    if (m.fields & ModeField::Duplex) {
        switch (m.duplex) {
        case Duplex::LongEdge: printer.setDuplex(QPrinter::DuplexLongSide); break;
        case Duplex::ShortEdge: printer.setDuplex(QPrinter::DuplexShortSide); break;
        default: printer.setDuplex(QPrinter::DuplexNone); break;
        }
    }
}

// Reads the mode back from a printer object.
PrinterMode ModeOf(const QPrinter& printer, const QString& name)
{
    PrinterMode m;
    m.queueName = name.toStdString();
    m.fields = ModeField::Orientation | ModeField::Paper | ModeField::Colour | ModeField::Duplex |
               ModeField::Resolution;
    m.orientation = printer.pageLayout().orientation() == QPageLayout::Landscape ? Orientation::Landscape
                                                                                  : Orientation::Portrait;
    m.colour = printer.colorMode() == QPrinter::GrayScale ? ColourMode::Monochrome : ColourMode::Colour;
    switch (printer.duplex()) {
    case QPrinter::DuplexLongSide: m.duplex = Duplex::LongEdge; break;
    case QPrinter::DuplexShortSide: m.duplex = Duplex::ShortEdge; break;
    default: m.duplex = Duplex::Simplex; break;
    }
    m.resolution = printer.resolution();
    KeepPageSize(m, printer.pageLayout().pageSize());
    return m;
}

// Points a printer object at a queue with the queue's own defaults: its resolution, paper
// and orientation. What the scheduler does not state stays as Qt has it.
void UseQueueDefaults(QPrinter& printer, const QString& name, const CupsQueue* queue)
{
    printer.setPrinterName(name);
    QPageSize paper;
    if (queue) {
        if (const int dpi = queue->DefaultResolution(); dpi > 0) printer.setResolution(dpi);
        if (auto media = queue->DefaultMedia())
            paper = QPageSize(media->sizeMm, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    }
    if (!paper.isValid()) paper = QPrinterInfo::printerInfo(name).defaultPageSize();
    if (paper.isValid()) printer.setPageSize(paper);
    printer.setPageOrientation(LayoutOrientation(queue ? queue->DefaultOrientation() : Orientation::Portrait));
}

QFont FontOf(const PrintFont& f)
{
    QFont font(f.name);
    font.setPointSizeF(f.points > 0 ? f.points : 1);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    return font;
}

// The papers, colour, two-sided modes and resolutions a queue offers; the PDF printer
// offers the common papers in colour, one-sided.
ModeChoices ChoicesOf(const QString& printer, bool pdf)
{
    ModeChoices c;
    QList<QPageSize> sizes;
    if (pdf) {
        for (auto id : {QPageSize::A4, QPageSize::A5, QPageSize::A6, QPageSize::Letter, QPageSize::Legal})
            sizes << QPageSize(id);
        c.resolutions = {300, 600, 1200};
    } else {
        const QPrinterInfo info = QPrinterInfo::printerInfo(printer);
        sizes = info.supportedPageSizes();
        c.colour = info.supportedColorModes().isEmpty() || info.supportedColorModes().contains(QPrinter::Color);
        c.duplexModes.clear();
        for (QPrinter::DuplexMode d : info.supportedDuplexModes()) {
            switch (d) {
            case QPrinter::DuplexNone: c.duplexModes.push_back(Duplex::Simplex); break;
            case QPrinter::DuplexLongSide: c.duplexModes.push_back(Duplex::LongEdge); break;
            case QPrinter::DuplexShortSide: c.duplexModes.push_back(Duplex::ShortEdge); break;
            default: break;
            }
        }
        if (c.duplexModes.empty()) c.duplexModes.push_back(Duplex::Simplex);
        c.resolutions = info.supportedResolutions();
    }
    for (const QPageSize& s : sizes) {
        const QSizeF mm = s.size(QPageSize::Millimeter);
        c.papers.push_back({s.key(), s.name(), std::int32_t(std::lround(mm.width() * 1000.0)),
                            std::int32_t(std::lround(mm.height() * 1000.0))});
    }
    return c;
}

// The options a queue's job carries: the paper by the queue's own name for it, the sides,
// and the orientation of the page as drawn, also when it is the queue's default.
JobOptions JobOptionsOf(const QPrinter& printer)
{
    JobOptions options;
    const QPageLayout layout = printer.pageLayout();
    options.emplace_back("media", layout.pageSize().key().toUtf8());
    switch (printer.duplex()) {
    case QPrinter::DuplexAuto:
        options.emplace_back("sides", layout.orientation() == QPageLayout::Portrait ? "two-sided-long-edge"
                                                                                   : "two-sided-short-edge");
        break;
    case QPrinter::DuplexLongSide: options.emplace_back("sides", "two-sided-long-edge"); break;
    case QPrinter::DuplexShortSide: options.emplace_back("sides", "two-sided-short-edge"); break;
    default: options.emplace_back("sides", "one-sided"); break;
    }
    options.emplace_back("orientation-requested", layout.orientation() == QPageLayout::Landscape
                                                      ? QByteArray::number(IPP_ORIENT_LANDSCAPE)
                                                      : QByteArray::number(IPP_ORIENT_PORTRAIT));
    return options;
}

// Where spool files go: the temporary folder, and the system's own when that one cannot take
// them (Qt names no folder at all for a TMPDIR that does not exist).
QStringList SpoolFolders()
{
    QStringList folders;
    if (const QString temp = QDir::tempPath(); !temp.isEmpty()) folders << temp;
    if (!folders.contains(QStringLiteral("/tmp"))) folders << QStringLiteral("/tmp");
    return folders;
}

// What is wrong with a spool file as Qt's PDF engine wrote it (the engine does not report a
// write that failed): it must end with its trailer, and the trailer's offset of the
// cross-reference table must point at that table, which a lost write moves. Empty when the
// file is whole.
QString SpoolDefect(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return file.errorString();
    // What the file system has only taken into its cache fails now if at all.
    if (::fdatasync(file.handle()) != 0) return QString::fromLocal8Bit(std::strerror(errno));
    const QString cut = QStringLiteral("Файл задания записан не полностью");
    const qint64 size = file.size();
    if (!file.seek(std::max<qint64>(0, size - 64))) return cut;
    static const QRegularExpression trailer(QStringLiteral("startxref\\s+(\\d+)\\s+%%EOF\\s*$"));
    const QRegularExpressionMatch match = trailer.match(QString::fromLatin1(file.read(64)));
    if (!match.hasMatch()) return cut;
    const qint64 table = match.captured(1).toLongLong();
    if (table <= 0 || table >= size || !file.seek(table) || file.read(4) != "xref") return cut;
    return {};
}

// A printer object for one queue (or the PDF file). It prints on the whole sheet and
// keeps the printable-area origin itself, at the queue's unprintable margins for the paper
// in use, so that what Caps reports and where the pictures land are one and the same.
// A queue's job is drawn by Qt's own engine for the queue into a spool file of ours, which
// is then handed to the queue: the scheduler's answer says whether it took the job.
class QtContext final : public DeviceContext {
public:
    // The PDF file's context (`queue` null), or an opened queue's.
    QtContext(const QString& printer, const QString& pdfFile, std::unique_ptr<CupsQueue> queue)
        : printer_(QPrinter::HighResolution), name_(printer), pdf_(!pdfFile.isEmpty()), queue_(std::move(queue))
    {
        if (pdf_) {
            printer_.setOutputFormat(QPrinter::PdfFormat);
            printer_.setOutputFileName(pdfFile);
            printer_.setResolution(600);
            printer_.setPageSize(QPageSize(QPageSize::A4));
        } else {
            UseQueueDefaults(printer_, printer, queue_.get());
        }
        printer_.setFullPage(true);
        printer_.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        KeepMargins();
    }
    ~QtContext() override { Abort(); }

    QString PrinterName() const override { return name_; }

    bool Reset(const ModeBytes& mode) override
    {
        auto m = DecodeMode(mode);
        if (!m || painter_.isActive()) return false;
        ApplyMode(printer_, *m);
        KeepMargins();
        return true;
    }

    DeviceCaps Caps() const override
    {
        const int res = printer_.resolution();
        const QRect full = printer_.pageLayout().fullRectPixels(res);
        const QMarginsF m = PageMarginsMm();
        const auto px = [res](double mm) { return int(std::lround(mm * res / 25.4)); };
        DeviceCaps c;
        c.physicalWidth = full.width();
        c.physicalHeight = full.height();
        c.offsetX = px(m.left());
        c.offsetY = px(m.top());
        c.printableWidth = full.width() - c.offsetX - px(m.right());
        c.printableHeight = full.height() - c.offsetY - px(m.bottom());
        c.dpiX = res;
        c.dpiY = res;
        return c;
    }

    bool StartDoc(const QString& documentName) override
    {
        if (painter_.isActive()) return false;
        refusal_.clear();
        waits_ = JobWait::None;
        if (!pdf_ && !OpenSpool()) return false;
        printer_.setDocName(documentName);
        pages_ = 0;
        const DeviceCaps caps = Caps();
        origin_ = QPointF(caps.offsetX, caps.offsetY);
        if (!painter_.begin(&printer_)) {
            spool_.reset();
            return false;
        }
        painter_.setRenderHint(QPainter::SmoothPixmapTransform);
        return true;
    }

    bool StartPage() override
    {
        if (!painter_.isActive()) return false;
        if (pages_++ > 0) return printer_.newPage();
        return true;
    }

    void DrawImage(const QImage& image, const QRectF& twips) override
    {
        if (!painter_.isActive()) return;
        const double s = printer_.resolution() / 1440.0;
        painter_.drawImage(
            QRectF(origin_.x() + twips.x() * s, origin_.y() + twips.y() * s, twips.width() * s, twips.height() * s),
            image);
    }

    QSizeF TextExtent(const QString& text, const PrintFont& font) const override
    {
        // Metrics of the printer's own resolution, turned into twips.
        const QFontMetricsF fm(FontOf(font), const_cast<QPrinter*>(&printer_));
        const double perTwip = printer_.resolution() / 1440.0;
        return QSizeF(fm.horizontalAdvance(text) / perTwip, fm.height() / perTwip);
    }

    void DrawText(const QString& text, const QPointF& twips, const PrintFont& font) override
    {
        if (!painter_.isActive()) return;
        const QFont f = FontOf(font);
        painter_.setFont(f);
        painter_.setPen(Qt::black);
        const double s = printer_.resolution() / 1440.0;
        const QFontMetricsF fm(f, &printer_);
        painter_.drawText(QPointF(origin_.x() + twips.x() * s, origin_.y() + twips.y() * s + fm.ascent()), text);
    }

    bool EndPage() override { return painter_.isActive(); }

    bool EndDoc() override
    {
        if (!painter_.isActive()) return false;
        if (!painter_.end()) {
            spool_.reset();
            return false;
        }
        if (pdf_) return true;
        // A document the spool file does not hold whole goes nowhere.
        if (const QString cut = SpoolDefect(spool_->fileName()); !cut.isEmpty()) {
            refusal_ = QString::fromStdString(
                vt::FileFailureText(vt::FileAction::Write, spool_->fileName().toStdString(), cut.toStdString()));
            spool_.reset();
            return false;
        }
        const Submission job = SubmitPdf(name_, spool_->fileName(), printer_.docName(), JobOptionsOf(printer_));
        spool_.reset();
        refusal_ = job.refusal;
        waits_ = job.wait;
        return job.jobId > 0;
    }

    void Abort() override
    {
        if (painter_.isActive()) {
            printer_.abort();
            painter_.end();
        }
        // What was drawn stays in the spool file and goes nowhere.
        spool_.reset();
    }

    QString Refusal() const override { return refusal_; }
    JobWait JobWaits() const override { return waits_; }

private:
    // A queue that no longer takes jobs, or a service that does not answer, is refused at
    // once; otherwise the job is drawn into a fresh spool file (whose name has no ".pdf": the
    // printer stays the queue's) in the temporary folder, or in the system's own when that
    // one cannot take it.
    bool OpenSpool()
    {
        const QueueState state = AskQueueState(name_);
        if (!state.service.Answered()) {
            refusal_ = state.service.reason;
            return false;
        }
        if (state.answered && !state.accepting) {
            refusal_ = QStringLiteral("Принтер ") + name_ + QStringLiteral(" не принимает задания");
            if (!state.message.isEmpty()) refusal_ += QStringLiteral(": ") + state.message;
            return false;
        }
        for (const QString& folder : SpoolFolders()) {
            const QString name = folder + QStringLiteral("/vantorel-job-XXXXXX");
            spool_ = std::make_unique<QTemporaryFile>(name);
            if (spool_->open()) break;
            refusal_ = QString::fromStdString(vt::FileFailureText(vt::FileAction::Write, name.toStdString(),
                                                                   spool_->errorString().toStdString()));
            spool_.reset();
        }
        if (!spool_) return false;
        refusal_.clear();
        spool_->close();
        printer_.setOutputFileName(spool_->fileName());
        return true;
    }

    // The unprintable margins of the paper in use, as the queue states them for it; the PDF
    // file has none.
    void KeepMargins()
    {
        marginsMm_ = {};
        if (pdf_) return;
        const QSizeF paper = printer_.pageLayout().pageSize().size(QPageSize::Millimeter);
        if (auto m = queue_ ? queue_->MarginsOf(paper) : std::nullopt) {
            marginsMm_ = *m;
            return;
        }
        // A paper the scheduler does not list: Qt's printer device still knows its edge.
        QPageLayout layout = printer_.pageLayout();
        layout.setUnits(QPageLayout::Millimeter);
        marginsMm_ = layout.minimumMargins();
    }
    // The margins as they lie on the page turned the way the mode asks.
    QMarginsF PageMarginsMm() const
    {
        return OrientedMargins(marginsMm_, printer_.pageLayout().orientation() == QPageLayout::Landscape
                                               ? Orientation::Landscape
                                               : Orientation::Portrait);
    }

    QPrinter printer_;
    QPainter painter_;
    QString name_;
    bool pdf_ = false;
    std::unique_ptr<CupsQueue> queue_;
    QMarginsF marginsMm_;  // portrait
    QPointF origin_;       // printable-area corner, device pixels, fixed for a job
    int pages_ = 0;
    std::unique_ptr<QTemporaryFile> spool_;  // the open job's document (queues only)
    QString refusal_;
    JobWait waits_ = JobWait::None;
};

}  // namespace

QtPrintBackend::QtPrintBackend(QString pdfFile) : pdfFile_(std::move(pdfFile)) {}

bool QtPrintBackend::Note(const ServiceAnswer& answer) const
{
    switch (answer.outcome) {
    case ServiceOutcome::Answered: service_ = {}; return true;
    case ServiceOutcome::Unreachable: service_ = {ServiceState::Unreachable, answer.reason}; return false;
    case ServiceOutcome::Silent:
    case ServiceOutcome::Cancelled: break;
    }
    service_ = {ServiceState::Silent, answer.reason};
    silentSince_ = std::chrono::steady_clock::now();
    return false;
}

bool QtPrintBackend::KeptSilent() const
{
    return service_.state == ServiceState::Silent && std::chrono::steady_clock::now() - silentSince_ < kSilenceKept;
}

QStringList QtPrintBackend::Printers() const
{
    if (!pdfFile_.isEmpty()) return {kPdfPrinterName};
    Destinations found;
    if (KeptSilent() || !Note(ListDestinations(found))) return {};
    return found.names;
}

QString QtPrintBackend::DefaultPrinter() const
{
    if (!pdfFile_.isEmpty()) return kPdfPrinterName;
    Destinations found;
    if (KeptSilent() || !Note(ListDestinations(found))) return {};
    return found.defaultName;
}

bool QtPrintBackend::Exists(const QString& printer) const
{
    if (!pdfFile_.isEmpty()) return printer == kPdfPrinterName;
    bool found = false;
    if (printer.isEmpty() || KeptSilent()) return false;
    Note(FindDestination(printer, found));
    return found;
}

bool QtPrintBackend::CanOpen(const QString& printer, long& error) const
{
    if (Exists(printer)) return true;
    switch (service_.state) {
    case ServiceState::Silent: error = kErrorTimeout; break;
    case ServiceState::Unreachable: error = kErrorServerUnavailable; break;
    case ServiceState::Answers: error = kErrorInvalidPrinterName; break;
    }
    return false;
}

std::optional<PrinterDetails> QtPrintBackend::Details(const QString& printer, long& error) const
{
    if (!CanOpen(printer, error)) return std::nullopt;
    if (!pdfFile_.isEmpty()) return PrinterDetails{QStringLiteral("PDF"), pdfFile_};
    const QPrinterInfo info = QPrinterInfo::printerInfo(printer);
    PrinterDetails d;
    d.driverName = info.makeAndModel().isEmpty() ? QStringLiteral("CUPS") : info.makeAndModel();
    d.portName = info.location().isEmpty() ? printer : info.location();
    return d;
}

int QtPrintBackend::ModeSize(const QString& printer) const { return Exists(printer) ? int(kModeSize) : -1; }

std::optional<ModeBytes> QtPrintBackend::CurrentMode(const QString& printer) const
{
    if (!pdfFile_.isEmpty()) {
        if (!Exists(printer)) return std::nullopt;
        QPrinter p(QPrinter::HighResolution);
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setResolution(600);
        p.setPageSize(QPageSize(QPageSize::A4));
        return EncodeMode(ModeOf(p, printer));
    }
    // The queue's defaults, as a job without a mode of ours would get them.
    if (printer.isEmpty() || KeptSilent()) return std::nullopt;
    ServiceAnswer answer;
    const auto queue = CupsQueue::Open(printer, answer);
    if (!Note(answer) || !queue) return std::nullopt;
    QPrinter p(QPrinter::HighResolution);
    UseQueueDefaults(p, printer, queue.get());
    return EncodeMode(ModeOf(p, printer));
}

bool QtPrintBackend::MergeMode(const QString& printer, ModeBytes& mode) const
{
    auto m = DecodeMode(mode);
    if (!m || !Exists(printer)) return false;
    m->queueName = printer.toStdString();
    if (pdfFile_.isEmpty()) {
        const QPrinterInfo info = QPrinterInfo::printerInfo(printer);
        // Values the queue does not offer fall back to its defaults.
        std::optional<PrinterMode> defaults;
        const auto queueDefaults = [&]() -> const PrinterMode& {
            if (!defaults) defaults = DecodeMode(CurrentMode(printer).value_or(ModeBytes{}));
            if (!defaults) defaults = PrinterMode{};
            return *defaults;
        };
        if (m->fields & ModeField::Paper) {
            const QPageSize want = PageSizeOf(*m);
            bool offered = info.supportedPageSizes().isEmpty();
            for (const QPageSize& s : info.supportedPageSizes()) offered = offered || s.isEquivalentTo(want);
            if (offered) {
                KeepPageSize(*m, want);
            } else {
                m->paperName = queueDefaults().paperName;
                m->paperWidthUm = queueDefaults().paperWidthUm;
                m->paperHeightUm = queueDefaults().paperHeightUm;
            }
        }
        if (m->fields & ModeField::Resolution) {
            const QList<int> res = info.supportedResolutions();
            if (!res.isEmpty() && !res.contains(m->resolution))
                m->resolution = res.contains(queueDefaults().resolution) ? queueDefaults().resolution : res.first();
        }
        if (m->fields & ModeField::Colour && !info.supportedColorModes().contains(QPrinter::Color))
            m->colour = ColourMode::Monochrome;
    }
    mode = EncodeMode(*m);
    return true;
}

std::unique_ptr<DeviceContext> QtPrintBackend::CreateContext(const QString& printer)
{
    if (!pdfFile_.isEmpty()) return Exists(printer) ? std::make_unique<QtContext>(printer, pdfFile_, nullptr) : nullptr;
    // A new context asks the service anew, also when it was found silent a moment ago.
    if (printer.isEmpty()) return nullptr;
    ServiceAnswer answer;
    auto queue = CupsQueue::Open(printer, answer);
    if (!Note(answer) || !queue) return nullptr;
    return std::make_unique<QtContext>(printer, QString(), std::move(queue));
}

bool QtPrintBackend::EditMode(const QString& printer, ModeBytes& mode, QWidget* owner)
{
    if (!Exists(printer)) return false;
    std::optional<PrinterMode> m = DecodeMode(mode);
    if (!m) {
        // Bytes of another layout say nothing: the dialog starts from the queue's defaults.
        const auto current = CurrentMode(printer);
        m = current ? DecodeMode(*current) : std::nullopt;
        if (!m) return false;
    }
    if (!EditModeInDialog(printer, ChoicesOf(printer, !pdfFile_.isEmpty()), *m, owner)) return false;
    m->queueName = printer.toStdString();
    mode = EncodeMode(*m);
    return true;
}

}  // namespace printing
