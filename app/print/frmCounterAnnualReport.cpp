/*
 * Shows the print counter as a report page in a window and prints the same captions on paper.
 * Form_Load hides the workspace and lets MakeAnnualReport measure the printer's page, read and
 * group the counter records and place the labels; if that fails, CloseOnActivate is set and the
 * Form_Activate that follows closes the window. PrintAnualReport works from what that run left
 * behind: geometry_, the two report offsets and order_, the list in which AddLabel registers its
 * labels. A successful Form_Load therefore has to come before printing. Closing goes through
 * Form_Unload, which brings the workspace back.
 */
#include "print/frmCounterAnnualReport.h"

#include "print/SheetPrinting.h"
#include "workspace/AppGlobals.h"
#include "workspace/IntErrors.h"
#include "workspace/SubsystemCalls.h"
#include "workspace/frmMain.h"

#include "core/NumberedError.h"
#include "core/Numbers.h"
#include "printing/Printing.h"
#include "ui/Events.h"
#include "ui/Prompter.h"

#include <QCloseEvent>
#include <QDate>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace {

using namespace vt::print;

const QString kFontName = QStringLiteral("Arial");
// Also the size PrintFontOf falls back on when a label's font has no point size.
constexpr double kFontPoints = 10;
constexpr double kCaptionPoints = 14;

// An MDI area makes its subwindow the parent of the widget it holds, so the parent tells whether w
// is a child window. Null for a null widget and for one that stands outside an MDI area.
QMdiSubWindow* SubWindowOf(const QWidget* w)
{
    return w ? qobject_cast<QMdiSubWindow*>(w->parentWidget()) : nullptr;
}

// Empty for a value that is no date.
QString ShortDate(double oleDate)
{
    const std::optional<vt::DateTimeParts> p = vt::FromOleDate(oleDate);
    return p ? QLocale().toString(QDate(p->year, p->month, p->day), QLocale::ShortFormat) : QString();
}

// Carries the label's own font over to paper, so the bold titles and the larger report caption
// print as they look on screen.
printing::PrintFont PrintFontOf(const QLabel* label)
{
    const QFont f = label->font();
    // Qt returns -1 as the point size of a font that was set in pixels, hence the fallback.
    return {f.family(), f.pointSizeF() > 0 ? f.pointSizeF() : kFontPoints, f.bold(), f.italic()};
}

}  // namespace

// Builds the fixed parts and element 1 of each label array. Element 1 is also the pattern for
// later elements: PlaceGroupTitles copies its texts, and the column positions are computed from
// its widths, so it must exist before MakeAnnualReport runs.
frmCounterAnnualReport::frmCounterAnnualReport(QWidget* workspace, QWidget* parent)
    : QWidget(parent), workspace_(workspace)
{
    setObjectName(QStringLiteral("frmCounterAnnualReport"));
    setWindowTitle(QStringLiteral("Отчет"));
    setFocusPolicy(Qt::StrongFocus);
    // Lifetime is left to the opener: ShowCounterReport sets this flag on the MDI subwindow, or on
    // the report itself when there is no main window.
    setAttribute(Qt::WA_DeleteOnClose, false);

    scroll_ = new QScrollArea(this);
    // Without focus the scroll area cannot take the key events, so Escape reaches keyReleaseEvent
    // of the report.
    scroll_->setFocusPolicy(Qt::NoFocus);
    // The canvas keeps the size MakeAnnualReport gives it, and the scroll bars appear when that is
    // larger than the window.
    scroll_->setWidgetResizable(false);
    canvas_ = new QWidget;
    canvas_->setObjectName(QStringLiteral("ReportCanvas"));
    scroll_->setWidget(canvas_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll_);

    const ReportDesign& d = design_;
    FrPage = new QFrame(canvas_);
    FrPage->setObjectName(QStringLiteral("FrPage"));
    FrPage->setFrameShape(QFrame::Box);
    FrPage->setAutoFillBackground(true);
    QPalette pal = FrPage->palette();
    pal.setColor(QPalette::Window, Qt::white);
    FrPage->setPalette(pal);
    // A provisional size; MakeAnnualReport replaces it with the printer's page.
    ws::Place(FrPage, d.PageLeft, d.PageTop, 11000, 15000);

    frPeriod = new QFrame(FrPage);
    frPeriod->setObjectName(QStringLiteral("frPeriod"));
    ws::Place(frPeriod, 0, 0, d.PeriodWidth, d.PeriodHeight);
    lblReportCaption = AddLabel(frPeriod, Container::Period, QStringLiteral("Итоговый отчет за период"), 0, 60,
                                d.PeriodWidth, 450, true);
    lblReportCaption->setObjectName(QStringLiteral("lblReportCaption"));
    {
        QFont f = lblReportCaption->font();
        f.setPointSizeF(kCaptionPoints);
        lblReportCaption->setFont(f);
    }
    lblPeriod.Load(0, AddLabel(frPeriod, Container::Period, QStringLiteral("с"), 700, 650, 400, 300));
    lblPeriod.Load(1, AddLabel(frPeriod, Container::Period, QStringLiteral("по"), 2900, 650, 400, 300));
    lblPeriodFrom = AddLabel(frPeriod, Container::Period, QString(), 1100, 650, 1700, 300);
    lblPeriodFrom->setObjectName(QStringLiteral("lblPeriodFrom"));
    lblPeriodTo = AddLabel(frPeriod, Container::Period, QString(), 3300, 650, 1700, 300);
    lblPeriodTo->setObjectName(QStringLiteral("lblPeriodTo"));

    // The design-time element 1 of the titles and of the row labels.
    LoadElement(lblPhSizeTitle, 1, Container::Page, d.SizeWidth, d.TitleHeight, true, 0, -1)
        ->setText(QStringLiteral("Размер"));
    LoadElement(lblQtyTitle, 1, Container::Page, d.BlockWidth + d.PhotoWidth, d.QtyTitleHeight, true, 0, -1)
        ->setText(QStringLiteral("Количество"));
    LoadElement(lblBlockQtyTitle, 1, Container::Page, d.BlockWidth, d.QtyTitleHeight, true, 0, -1)
        ->setText(QStringLiteral("блоков"));
    LoadElement(lblPhotoQtyTitle, 1, Container::Page, d.PhotoWidth, d.QtyTitleHeight, true, 0, -1)
        ->setText(QStringLiteral("фото"));
    LoadElement(lblIsColorTitle, 1, Container::Page, d.ColourWidth, d.TitleHeight, true, 0, -1)
        ->setText(QStringLiteral("Цветные"));
    // The row labels start as group 0, row 0. MakeAnnualReport uses this element for the first
    // record row instead of loading a new one.
    LoadElement(lblPhSize, 1, Container::Page, d.SizeWidth, d.RowHeight, false, 0, 0);
    LoadElement(lblBlockQty, 1, Container::Page, d.BlockWidth, d.RowHeight, false, 0, 0);
    LoadElement(lblPhotoQty, 1, Container::Page, d.PhotoWidth, d.RowHeight, false, 0, 0);
    LoadElement(lblIsColor, 1, Container::Page, d.ColourWidth, d.RowHeight, false, 0, 0);

    // The totals frame is as wide as one column group, and its labels use the same column offsets,
    // so each total stands under the column it sums up.
    const long groupWidth = d.SizeWidth + d.BlockWidth + d.PhotoWidth + d.ColourWidth;
    frTotal = new QFrame(FrPage);
    frTotal->setObjectName(QStringLiteral("frTotal"));
    ws::Place(frTotal, 0, 0, groupWidth, d.TotalHeight);
    lblTotal = AddLabel(frTotal, Container::Total, QStringLiteral("Итого:"), 0, 60, d.SizeWidth, d.RowHeight, true);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    lblBlockQtyTot = AddLabel(frTotal, Container::Total, QString(), d.SizeWidth, 60, d.BlockWidth, d.RowHeight, true);
    lblBlockQtyTot->setObjectName(QStringLiteral("lblBlockQtyTot"));
    lblPhotoQtyTot = AddLabel(frTotal, Container::Total, QString(), d.SizeWidth + d.BlockWidth, 60, d.PhotoWidth,
                              d.RowHeight, true);
    lblPhotoQtyTot->setObjectName(QStringLiteral("lblPhotoQtyTot"));
}

frmCounterAnnualReport::~frmCounterAnnualReport() = default;

// Creates a centred label and enters it in order_ with its container, column group and row.
// Printing walks order_ and not the widget tree, so a label made without this method would show on
// screen but be absent from the paper. The Qt parent owns the label; order_ only points to it.
QLabel* frmCounterAnnualReport::AddLabel(QWidget* parent, Container container, const QString& caption, long left,
                                         long top, long width, long height, bool bold, int group, int row)
{
    auto* l = new QLabel(caption, parent);
    QFont f(kFontName);
    f.setPointSizeF(kFontPoints);
    f.setBold(bold);
    l->setFont(f);
    l->setAlignment(Qt::AlignCenter);
    ws::Place(l, left, top, width, height);
    order_.push_back({l, container, group, row});
    return l;
}

// Adds a boxed label to one of the table's arrays, always as a child of FrPage. It starts hidden
// at 0, 0 and is shown once it has been placed; PrintAnualReport skips Page labels that are still
// hidden, so an unused element does not get onto the paper.
QLabel* frmCounterAnnualReport::LoadElement(ws::ControlArray<QLabel>& array, int index, Container container,
                                            long width, long height, bool bold, int group, int row)
{
    QLabel* l = array.Load(index, AddLabel(FrPage, container, QString(), 0, 0, width, height, bold, group, row));
    l->setFrameShape(QFrame::Box);
    l->hide();
    return l;
}

// The labels in the order they were created, which is also the order printing goes through them.
std::vector<QLabel*> frmCounterAnnualReport::Labels() const
{
    std::vector<QLabel*> out;
    for (const LabelEntry& e : order_) out.push_back(e.label);
    return out;
}

// Hides or shows the workspace together with its MDI frame; hiding just the inner widget would
// leave an empty subwindow standing. When shown again inside the main window it also becomes the
// active child.
void frmCounterAnnualReport::ShowWorkspace(bool visible)
{
    if (!workspace_) return;
    QWidget* host = SubWindowOf(workspace_);
    if (!host) host = workspace_;
    host->setVisible(visible);
    if (visible && gFrmMain && SubWindowOf(workspace_)) gFrmMain->ActivateChild(workspace_);
}

// ---- Window events ----

void frmCounterAnnualReport::Form_Load()
{
    ShowWorkspace(false);
    if (MakeAnnualReport() != 0) {
        // Only noted here, because the opener still shows and activates this window after
        // Form_Load returns; Form_Activate does the closing. The workspace comes back at once.
        CloseOnActivate = true;
        ShowWorkspace(true);
    }
    // The whole client area of the main window.
    if (QMdiSubWindow* sub = SubWindowOf(this); sub && sub->mdiArea())
        sub->setGeometry(QRect(QPoint(0, 0), sub->mdiArea()->viewport()->size()));
}

// Must follow Form_Load, which decides whether there is a report to keep open.
void frmCounterAnnualReport::Form_Activate()
{
    if (CloseOnActivate) CloseReport();
}

// 27 is the key code of Escape.
void frmCounterAnnualReport::Form_KeyUp(int keyCode)
{
    if (keyCode == 27) CloseReport();
}

// Runs its body once, however many close events arrive, so a later one cannot bring the workspace
// to the front again.
void frmCounterAnnualReport::Form_Unload()
{
    if (unloaded_) return;
    unloaded_ = true;
    CounterRecords.clear();
    ShowWorkspace(true);
}

// Closes the MDI frame if there is one. Qt then closes the inner widget too, so closeEvent and
// with it Form_Unload run on either path.
void frmCounterAnnualReport::CloseReport()
{
    if (QMdiSubWindow* sub = SubWindowOf(this))
        sub->close();
    else
        close();
}

void frmCounterAnnualReport::keyReleaseEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        // Translated to the numeric code Form_KeyUp expects. The event stops here because the
        // window may already be closing.
        Form_KeyUp(27);
        return;
    }
    QWidget::keyReleaseEvent(e);
}

void frmCounterAnnualReport::closeEvent(QCloseEvent* e)
{
    // Done here and not in CloseReport, so that closing by the window's own button restores the
    // workspace as well.
    Form_Unload();
    QWidget::closeEvent(e);
}

// ---- Building the report ----

void frmCounterAnnualReport::PlaceGroupTitles(int element, int group, long x)
{
    const ReportDesign& d = design_;
    // Element 1 comes from the constructor; further elements are loaded when a group first needs
    // them and take their captions from element 1. Calling this again for the same element only
    // moves the labels.
    if (!lblPhSizeTitle.Exists(element)) {
        LoadElement(lblPhSizeTitle, element, Container::Page, d.SizeWidth, d.TitleHeight, true, group, -1)
            ->setText(lblPhSizeTitle(1)->text());
        LoadElement(lblQtyTitle, element, Container::Page, d.BlockWidth + d.PhotoWidth, d.QtyTitleHeight, true, group,
                    -1)
            ->setText(lblQtyTitle(1)->text());
        LoadElement(lblBlockQtyTitle, element, Container::Page, d.BlockWidth, d.QtyTitleHeight, true, group, -1)
            ->setText(lblBlockQtyTitle(1)->text());
        LoadElement(lblPhotoQtyTitle, element, Container::Page, d.PhotoWidth, d.QtyTitleHeight, true, group, -1)
            ->setText(lblPhotoQtyTitle(1)->text());
        LoadElement(lblIsColorTitle, element, Container::Page, d.ColourWidth, d.TitleHeight, true, group, -1)
            ->setText(lblIsColorTitle(1)->text());
    }
    const long y0 = geometry_.TableTop;
    // Column edges are running sums of the element 1 widths. With x = 300 and widths of 1500, 1000
    // and 900, the blocks start at 1800, the photos at 2800 and the colour column at 3700. The
    // quantity title spans the two middle columns, and their own titles sit one quantity title
    // height lower.
    const long x1 = x + ws::Width(lblPhSize(1));
    const long x2 = x1 + ws::Width(lblBlockQty(1));
    const long x3 = x2 + ws::Width(lblPhotoQty(1));
    const long qtyHeight = ws::Height(lblQtyTitle(1));
    QLabel* size = lblPhSizeTitle(element);
    QLabel* qty = lblQtyTitle(element);
    QLabel* blocks = lblBlockQtyTitle(element);
    QLabel* photos = lblPhotoQtyTitle(element);
    QLabel* colour = lblIsColorTitle(element);
    ws::Place(size, x, y0, ws::Width(size), ws::Height(size));
    ws::Place(qty, x1, y0, ws::Width(lblBlockQtyTitle(1)) + ws::Width(lblPhotoQtyTitle(1)), ws::Height(qty));
    ws::Place(blocks, x1, y0 + qtyHeight, ws::Width(blocks), ws::Height(blocks));
    ws::Place(photos, x2, y0 + qtyHeight, ws::Width(photos), ws::Height(photos));
    ws::Place(colour, x3, y0, ws::Width(colour), ws::Height(colour));
    for (QLabel* l : {size, qty, blocks, photos, colour}) l->show();
}

// Returns 0 when the report stands complete, and -1 when the printer cannot be used, there are no
// records or an exception was shown. Errors do not leave this method, so Form_Load needs to look
// only at the result.
int frmCounterAnnualReport::MakeAnnualReport()
{
    int result = -1;
    // Only the successful end enables the window again; after a failure it stays disabled until
    // Form_Activate closes it.
    setEnabled(false);
    ui::SetMousePointer(ui::Pointer::Hourglass);
    try {
        // 2, 3. The current printer with the stored mode, measured in twips.
        const QString printer = printing::CurrentPrinter();
        // The stored mode goes into the context before the page is measured, since paper size and
        // orientation change the measurements. The context serves for measuring only;
        // PrintAnualReport opens its own.
        auto dc = printing::Backend().CreateContext(printer);
        if (!dc) RaisePrinterUnavailable(printer, errnum::PrinterLink);
        if (!SetPrinterSettings(printer, PrinterDevMode, *dc)) vt::RaiseError(errnum::PrinterLink);
        PrinterPageParams page;
        if (GetPrinterPageParameters(*dc, page, kScaleTwips) != 1) vt::RaiseError(errnum::PrinterParameters);
        dc.reset();

        // 4.
        ReportOffsetTop = page.OffsetY;
        // On screen the contents are shifted by these offsets to show the unprintable margin.
        // PrintAnualReport subtracts them again, so both methods must use the same values.
        ReportOffsetLeft = page.OffsetX;
        const ReportDesign& d = design_;
        ws::Place(FrPage, d.PageLeft, d.PageTop, page.HorzRes, page.VertRes);

        // 5. The counter.
        vt::ErrorInfo failure;
        std::vector<CounterRecord> records;
        const bool missing = ReadCounterRecords(records, std::filesystem::path(gAppPath.toStdString()), &failure);
        // A missing counter with an error number is a read failure and gets its own message first.
        // With number 0 just the notice about no records follows, the same as for an empty list.
        if (missing && failure.number != 0) {
            SetCurrentError(failure);
            IntErrorMsg(failure.number, QString::fromStdString(failure.description));
        }
        if (missing || records.empty()) {
            ui::SetMousePointer(ui::Pointer::Default);
            ui::MsgBox(QStringLiteral("В реестре печати нет записей.") + QLatin1Char('\r') +
                           QStringLiteral("С момента обнуления отчета не было напечатано ни одной фотографии."),
                       ui::MsgButtons::OK, ui::MsgIcon::Information);
            ui::SetMousePointer(ui::Pointer::Default);
            // Still -1 here, so Form_Load marks the window for closing.
            return result;
        }
        CounterRecords = std::move(records);

        // 6. Rows.
        const CounterSummary summary = GroupCounterRecords(CounterRecords);

        // 7. Period.
        ws::Place(frPeriod, ReportOffsetLeft, ReportOffsetTop, ws::Width(frPeriod), ws::Height(frPeriod));
        lblPeriodFrom->setText(ShortDate(summary.FirstDate));
        lblPeriodTo->setText(ShortDate(summary.LastDate));

        // 8 .. 11. Column groups and rows.
        geometry_ = LayoutAnnualReport(summary.Rows.size(), page, d);
        // Groups count from 0 and label elements from 1, so group 0 uses the titles the
        // constructor made.
        for (std::size_t g = 0; g < geometry_.GroupLeft.size(); ++g)
            PlaceGroupTitles(int(g) + 1, int(g), geometry_.GroupLeft[g]);
        long right = 0, bottom = 0;
        for (std::size_t r = 0; r < summary.Rows.size(); ++r) {
            const ReportGeometry::Row& at = geometry_.Rows[r];
            // Elements are numbered through all groups, while at.Group and at.Index give the row's
            // column group and its position in it.
            const int element = int(r) + 1;
            if (!lblPhSize.Exists(element)) {
                LoadElement(lblPhSize, element, Container::Page, d.SizeWidth, d.RowHeight, false, at.Group, at.Index);
                LoadElement(lblBlockQty, element, Container::Page, d.BlockWidth, d.RowHeight, false, at.Group, at.Index);
                LoadElement(lblPhotoQty, element, Container::Page, d.PhotoWidth, d.RowHeight, false, at.Group, at.Index);
                LoadElement(lblIsColor, element, Container::Page, d.ColourWidth, d.RowHeight, false, at.Group, at.Index);
            } else {
                // Element 1 stands where the first row does.
                for (LabelEntry& e : order_)
                    if (e.label == lblPhSize(element) || e.label == lblBlockQty(element) ||
                        e.label == lblPhotoQty(element) || e.label == lblIsColor(element)) {
                        // The order_ entry has to follow the row, because printing works out the
                        // page and height from group and row and not from where the label stands
                        // on screen.
                        e.group = at.Group;
                        e.row = at.Index;
                    }
            }
            const long x1 = at.Left + ws::Width(lblPhSize(1));
            const long x2 = x1 + ws::Width(lblBlockQty(1));
            const long x3 = x2 + ws::Width(lblPhotoQty(1));
            const ReportRow& row = summary.Rows[r];
            const std::pair<QLabel*, long> cells[] = {{lblPhSize(element), at.Left},
                                                      {lblBlockQty(element), x1},
                                                      {lblPhotoQty(element), x2},
                                                      {lblIsColor(element), x3}};
            // Each label keeps its own size and only moves. Its text is set afterwards, which does
            // not affect the layout because widths are fixed.
            for (const auto& [label, left] : cells) {
                ws::Place(label, left, at.Top, ws::Width(label), ws::Height(label));
                label->show();
            }
            lblPhSize(element)->setText(row.SizeText);
            lblBlockQty(element)->setText(QString::number(row.BlockCount));
            lblPhotoQty(element)->setText(QString::number(row.PhotoCount));
            lblIsColor(element)->setText(row.IsColor != 0 ? QStringLiteral("Да") : QStringLiteral("Нет"));
            // Kept as maxima over all rows, since the last row need not be the lowest one when it
            // stands in a shorter column group.
            right = std::max(right, x3 + ws::Width(lblIsColor(element)));
            bottom = std::max(bottom, at.Top + geometry_.RowHeight);
        }

        // 12. Totals under the last row.
        ws::Place(frTotal, geometry_.TotalLeft, geometry_.TotalTop, ws::Width(frTotal), ws::Height(frTotal));
        lblBlockQtyTot->setText(QString::number(summary.TotalBlocks));
        lblPhotoQtyTot->setText(QString::number(summary.TotalPhotos));
        // Rows that run on below the page stay in sight: the page frame grows to hold them.
        bottom = std::max(bottom, geometry_.TotalTop + ws::Height(frTotal));
        right = std::max(right, geometry_.TotalLeft + ws::Width(frTotal));
        // The larger of page and contents wins: with a page height of 15000 and contents down to
        // 16200 the frame becomes 16200 high.
        ws::Place(FrPage, d.PageLeft, d.PageTop, std::max<long>(page.HorzRes, right), std::max<long>(page.VertRes, bottom));
        // The canvas leaves the page's left and top margin on the opposite sides too: a 11000 wide
        // page with PageLeft 200 gives 11400. It has to be resized by hand because the scroll area
        // does not do it.
        ws::Place(canvas_, 0, 0, ws::Width(FrPage) + 2 * d.PageLeft, ws::Height(FrPage) + 2 * d.PageTop);
        setEnabled(true);
        result = 0;
    } catch (...) {
        // The result keeps its initial -1, which tells Form_Load that the build failed.
        ShowCurrentException();
    }
    ui::SetMousePointer(ui::Pointer::Default);
    return result;
}

// ---- Printing ----

void frmCounterAnnualReport::PrintAnualReport()
{
    // Needs the geometry and offsets of a successful MakeAnnualReport. Errors take two routes: an
    // unavailable printer or a refused job is shown here, while failing settings or page
    // measurements are raised to the caller.
    const QString printer = printing::CurrentPrinter();
    auto dc = printing::Backend().CreateContext(printer);
    if (!dc) {
        // The printer or the print service is gone: say why, as the print run does.
        try {
            // Raised only to be caught at once, so the reason is displayed the same way as any
            // other exception.
            RaisePrinterUnavailable(printer, errnum::PrinterLink);
        } catch (...) {
            ShowCurrentException();
        }
        return;
    }
    // The mode store shows its own message; the caller passes over the error.
    if (!SetPrinterSettings(printer, PrinterDevMode, *dc)) vt::RaiseError(errnum::PrinterLink);

    // Where each caption goes, page by page. Rows that do not fit on the page continue on
    // the next pages with their group's titles repeated; the totals follow the last row.
    const ReportGeometry& g = geometry_;
    const long pageTop = ws::Top(FrPage);
    PrinterPageParams measured;
    if (GetPrinterPageParameters(*dc, measured, kScaleTwips) != 1) vt::RaiseError(errnum::PrinterParameters);
    const long printable = measured.VertRes;
    const long rowsTop = g.FirstRowTop + pageTop - ReportOffsetTop;  // first row, printed
    // Rows per page in one column group. With 15000 printable, rows starting at 2400 and a row
    // height of 300 this is 42. It is at least 1, which keeps the divisions and remainders below
    // valid even if the titles fill the page.
    const long perPage = g.RowHeight > 0 ? std::max<long>(1, (printable - rowsTop) / g.RowHeight) : 1;

    std::map<int, int> lastPageOfGroup;  // column group -> its last page
    // Integer division gives the page: with 40 rows per page, row index 85 falls on page 2,
    // counted from 0. The titles are later repeated up to this page.
    for (const ReportGeometry::Row& r : g.Rows) lastPageOfGroup[r.Group] = std::max(lastPageOfGroup[r.Group], int(r.Index / perPage));
    int totalPage = 0;
    long totalTop = 0;  // frame top, in the window's page coordinates
    {
        int inLast = 0;
        const int lastGroup = int(g.GroupLeft.size()) - 1;
        // The totals follow the last column group, so only its rows count for their page and
        // height.
        for (const ReportGeometry::Row& r : g.Rows)
            if (r.Group == lastGroup) ++inLast;
        // Half a row height is the gap between the last row and the totals.
        const long half = long(vt::RoundHalfEven(g.RowHeight / 2.0));
        if (inLast == 0) {
            totalTop = g.FirstRowTop + half;
        } else {
            // Counting from inLast - 1 keeps a full page from spilling over. With 40 rows per
            // page, 40 rows give page 0 and a height of 40 rows, while 41 rows give page 1 and a
            // height of one row.
            totalPage = (inLast - 1) / int(perPage);
            totalTop = g.FirstRowTop + ((inLast - 1) % perPage + 1) * g.RowHeight + half;
        }
        // A totals frame that would run past the printable height moves as a whole to the top of
        // the table area on the next page.
        if (totalTop - ReportOffsetTop + ws::Height(frTotal) > printable) {
            ++totalPage;
            totalTop = g.FirstRowTop;
        }
    }

    struct Text {
        QString caption;
        QPointF at;
        printing::PrintFont font;
    };
    // Keyed by page number and sorted, so the last key is the last page to print.
    std::map<int, std::vector<Text>> pages;
    for (const LabelEntry& e : order_) {
        QLabel* l = e.label;
        // isHidden reports an explicit hide of the label itself and is not affected by a parent
        // window that happens to be out of sight. The period and totals labels are never skipped.
        if (l->isHidden() && e.container == Container::Page) continue;
        const printing::PrintFont font = PrintFontOf(l);
        const QString caption = l->text();
        // Measured in the print context, as the same font can have another width on paper than on
        // screen. A 900 wide text in a 1700 wide label starts 400 in; one wider than its label
        // gets a negative offset and overhangs equally on both sides.
        const double tw = dc->TextExtent(caption, font).width();
        const double centre = (ws::Width(l) - tw) / 2.0;
        switch (e.container) {
        case Container::Period:
            // No offset is subtracted here: the label's position is relative to frPeriod, which
            // itself stands at the report offsets. The period appears on the first page only.
            pages[0].push_back({caption, QPointF(ws::Left(l) + centre, ws::Top(l)), font});
            break;
        case Container::Total:
            pages[totalPage].push_back(
                {caption, QPointF(ws::Left(l) + ws::Left(frTotal) - ReportOffsetLeft + centre, ws::Top(l) + totalTop - ReportOffsetTop),
                 font});
            break;
        case Container::Page: {
            const double x = ws::Left(l) - ReportOffsetLeft + centre;
            // Row -1 marks a column title, which goes on each page its group reaches. A group
            // without rows still gets its titles on page 0.
            if (e.row < 0) {
                const int last = lastPageOfGroup.count(e.group) ? lastPageOfGroup[e.group] : 0;
                for (int p = 0; p <= last; ++p)
                    pages[p].push_back({caption, QPointF(x, ws::Top(l) + pageTop - ReportOffsetTop), font});
            } else {
                // The quotient picks the page and the remainder the line on it: index 85 with 40
                // rows per page is page 2, sixth row.
                const int p = int(e.row / perPage);
                const long top = g.FirstRowTop + (e.row % perPage) * g.RowHeight;
                pages[p].push_back({caption, QPointF(x, top + pageTop - ReportOffsetTop), font});
            }
            break;
        }
        }
    }

    try {
        if (!dc->StartDoc(kPrintJobName)) RaiseJobRefused(*dc);
        const int last = pages.empty() ? 0 : pages.rbegin()->first;
        for (int p = 0; p <= last; ++p) {
            // A refusal at any step raises an error, and the handler below aborts the whole job.
            if (!dc->StartPage()) RaiseJobRefused(*dc);
            // Indexing the map yields an empty list for a page number without captions, so the
            // pages are sent without gaps.
            for (const Text& t : pages[p]) dc->DrawText(t.caption, t.at, t.font);
            if (!dc->EndPage()) RaiseJobRefused(*dc);
        }
        if (!dc->EndDoc()) RaiseJobRefused(*dc);
    } catch (...) {
        // The printer refused the job: nothing of it is left half done, and its reason is shown.
        dc->Abort();
        ShowCurrentException();
    }
}

// The main window's print command, while the report is its active child window.
void PrintAnualReport(QWidget* reportWindow)
{
    // The cast gives null for a null pointer or any other kind of window, and the command then
    // does nothing.
    if (auto* report = qobject_cast<frmCounterAnnualReport*>(reportWindow)) report->PrintAnualReport();
}
