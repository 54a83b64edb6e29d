// The workspace window's printer setup command and the print counter's two reports.

#include "workspace/TrimAndRotate.h"

#include "print/CounterReports.h"
#include "print/frmCounterAnnualReport.h"
#include "print/frmPrinterSetup.h"

#include "core/NumberedError.h"
#include "core/RecordFile.h"
#include "ui/Events.h"
#include "ui/Process.h"
#include "ui/Prompter.h"
#include "ui/Windows.h"
#include "workspace/frmMain.h"

#include <QLocale>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStandardPaths>

namespace {

const QString kNoRecords = QStringLiteral("В реестре печати нет записей.") + QLatin1Char('\r') +
                           QStringLiteral("С момента обнуления отчета не было напечатано ни одной фотографии.");

}  // namespace

// ---- Printer and page setup ----

void TrimAndRotate::mnuFilePrinterSetup_Click()
{
    ShowErrors([&] {
        frmPrinterSetup setup(this);
        setup.Form_Load();
        ui::ShowModal(&setup, gFrmMain ? static_cast<QWidget*>(gFrmMain) : window());
    });
    ShowPicture(PrintBtn, gPrintToFile ? 7 : 6);
}

// ---- Period report ----

void TrimAndRotate::ShowCounterReport()
{
    QPointer<frmCounterAnnualReport> report = new frmCounterAnnualReport(this);
    if (gFrmMain) {
        QMdiSubWindow* sub = gFrmMain->AddChild(report);
        sub->setAttribute(Qt::WA_DeleteOnClose, true);
        report->Form_Load();
        sub->show();
        gFrmMain->ActivateChild(report);
    } else {
        report->setAttribute(Qt::WA_DeleteOnClose, true);
        report->Form_Load();
        report->show();
    }
    if (!report) return;
    report->setFocus(Qt::OtherFocusReason);
    report->Form_Activate();
}

// ---- Detailed report ----

void TrimAndRotate::MakeDetailCounterReport()
{
    const std::filesystem::path folder(gAppPath.toStdString());
    std::vector<vt::print::CounterRecord> records;
    vt::ErrorInfo failure;
    const bool missing = vt::print::ReadCounterRecords(records, folder, &failure);
    if (missing && failure.number != 0) {
        SetCurrentError(failure);
        IntErrorMsg(failure.number, QString::fromStdString(failure.description));
    }
    if (missing || records.empty()) {
        ui::SetMousePointer(ui::Pointer::Default);
        ui::MsgBox(kNoRecords, ui::MsgButtons::OK, ui::MsgIcon::Information);
        return;
    }
    const QString q = QStringLiteral("\"");
    ui::MsgBox(QStringLiteral("Детальный отчет формируется в виде текстового файла и открывается с помощью программы ") +
                   q + QStringLiteral("Блокнот") + q + QStringLiteral(". Это позволит Вам экспортировать") +
                   QStringLiteral(" его данные в электронные таблицы (например Microsoft Exel) или ") +
                   QStringLiteral("базы данных (например Microsoft Access).") + QStringLiteral("\r\r") +
                   QStringLiteral("ВНИМАНИЕ! Перед распечаткой отчета на принтере не забудьте") +
                   QStringLiteral(" установить требуемые размер бумаги и качество печати в меню ") +
                   QStringLiteral("|Файл| -> |Параметры страницы| текстового редактора ") + q +
                   QStringLiteral("Блокнот") + q,
               ui::MsgButtons::OK, ui::MsgIcon::Information);

    // Written whole through a temporary file: a report that cannot be written leaves the
    // previous one as it was.
    const std::filesystem::path report = folder / vt::print::kDetailReportFile;
    vt::rec::RewriteFile(report, vt::print::DetailReportBytes(records, QLocale(), vt::LocalNow()));
    ui::DoEvents();

    // The desktop's editor for text files, started with the report as its one argument. The
    // opener that is missing, does not start or ends with a failure (it found no editor, or
    // the editor could not start) gets the same answer as a missing editor; a success says
    // nothing.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    ui::StartProgramWatched(opener, {QString::fromStdString(report.string())}, [] {
        const QString q = QStringLiteral("\"");
        ui::MsgBox(QStringLiteral("Для вывода отчета печати фотографий на Вашкм компьютере должна быть установлена "
                                  "программа ") +
                       q + QStringLiteral("Блокнот") + q,
                   ui::MsgButtons::OK, ui::MsgIcon::Information);
    });
}
