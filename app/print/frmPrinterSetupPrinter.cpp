// The printer side of the printer and page setup window: the destination list, the
// printer's property dialog, the orientation buttons, measuring the chosen printer with the
// edited mode, its unprintable margins, and the port and paper labels.

#include "print/frmPrinterSetup.h"

#include "print/PrinterSetupValues.h"
#include "workspace/IntErrors.h"
#include "workspace/SettingsLoader.h"

#include "core/NumberedError.h"
#include "core/Numbers.h"
#include "printing/Printing.h"
#include "ui/Events.h"
#include "ui/Prompter.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>

namespace {

using namespace vt::print;

// Requests of a device context: the first, then one after each pause.
constexpr int kContextPauses = 51;
constexpr int kContextPauseMs = 100;

// Clears the flag on every way out of a handler.
struct UpdatingOff {
    bool& flag;
    ~UpdatingOff() { flag = false; }
};

}  // namespace

void frmPrinterSetup::SelectPrinterEntry(int index)
{
    if (cmbPrinterName->currentIndex() == index)
        cmbPrinterName_Click();
    else
        cmbPrinterName->setCurrentIndex(index);
}

void frmPrinterSetup::SelectOrientation(int index)
{
    if (index != 0 && index != 1) {
        // A mode whose orientation is neither portrait nor landscape: no button.
        for (int i = 0; i < 2; ++i) {
            optOrientation(i)->setAutoExclusive(false);
            optOrientation(i)->setChecked(false);
            optOrientation(i)->setAutoExclusive(true);
        }
        imgShowOrient->hide();
        return;
    }
    if (optOrientation(index)->isChecked())
        optOrientation_Click(index);
    else
        optOrientation(index)->setChecked(true);
}

void frmPrinterSetup::EnableOrientation(bool enabled)
{
    optOrientation(0)->setEnabled(enabled);
    optOrientation(1)->setEnabled(enabled);
    imgShowOrient->setVisible(enabled);
}

bool frmPrinterSetup::MeasurePrinter(const QString& name, bool reset, QString* port)
{
    // The window has shown the mode's orientation by now.
    Updating = false;
    // 1. Driver and port.
    PrinterInfo info;
    GetPrinterInfo(name, info);
    if (info.DriverName.isEmpty()) vt::RaiseError(errnum::PrinterInfo);
    // 2. A device context, asked for again after each pause while the printer is busy.
    printing::PrintBackend& backend = printing::Backend();
    auto dc = backend.CreateContext(name);
    for (int i = 0; !dc && i < kContextPauses; ++i) {
        Pause(kContextPauseMs);
        dc = backend.CreateContext(name);
    }
    if (!dc) vt::RaiseError(errnum::PrinterInfo);
    // 3. The edited mode, when it is one this printer's driver takes.
    if (reset) {
        if (backend.ModeSize(name) != int(WorkDevMode.size()) || !printing::DecodeMode(WorkDevMode)) {
            ShowModeRefused(name);
            return false;
        }
        printing::ModeBytes merged = WorkDevMode;
        backend.MergeMode(name, merged);
        dc->Reset(merged);
    }
    // 4, 5. The page in twips and the unprintable margins.
    GetPrinterPageParameters(*dc, WindowPageParams, kScaleTwips);
    dc.reset();
    PhysOffsetLeft = WindowPageParams.OffsetX;
    PhysOffsetTop = WindowPageParams.OffsetY;
    if (port) *port = info.PortName;
    return true;
}

void frmPrinterSetup::CheckMargins(const QString& name)
{
    const QString q = QStringLiteral("\"");
    const int left = MarginMm(PhysOffsetLeft);
    if (scrBlockVals(0)->value() < left) {
        ui::MsgBox(QStringLiteral("Левая физическая граница печати принтера ") + q + name + q +
                       QStringLiteral(" не может быть меньше ") + QString::number(left) + QStringLiteral(" мм.") +
                       QLatin1Char('\r') + QStringLiteral("Отступ слева будет увеличен до этой величины."),
                   ui::MsgButtons::OK, ui::MsgIcon::Exclamation);
        scrBlockVals(0)->setValue(left);
    }
    const int top = MarginMm(PhysOffsetTop);
    if (scrBlockVals(1)->value() < top) {
        ui::MsgBox(QStringLiteral("Верхняя физическая граница печати принтера ") + q + name + q +
                       QStringLiteral(" не может быть меньше ") + QString::number(top) + QStringLiteral(" мм.") +
                       QLatin1Char('\r') + QStringLiteral("Отступ сверху будет увеличен до этой величины."),
                   ui::MsgButtons::OK, ui::MsgIcon::Exclamation);
        scrBlockVals(1)->setValue(top);
    }
}

void frmPrinterSetup::ShowPaperSize()
{
    lblPaperHeight->setText(QString::number(PaperMm(WindowPageParams.PhysHeight)));
    lblPaperWidth->setText(QString::number(PaperMm(WindowPageParams.PhysWidth)));
}

void frmPrinterSetup::cmbPrinterName_Click()
{
    if (Updating) return;
    ui::SetMousePointer(ui::Pointer::Hourglass);
    struct Finish {
        bool& updating;
        ~Finish()
        {
            ui::SetMousePointer(ui::Pointer::Default);
            updating = false;
        }
    } finish{Updating};
    ShowErrors([&] {
        PhysOffsetLeft = 0;
        PhysOffsetTop = 0;
        scrBlockVals(0)->setValue(MmShown(gPhOffsetLeft));
        scrBlockVals(1)->setValue(MmShown(gPhOffsetTop));

        if (cmbPrinterName->currentIndex() == 0) {
            // Printing to image files: the canvas is the paper.
            gPrintToFile = true;
            lblPrinterPortName->setText(QStringLiteral("файл"));
            lblPaperWidth->setText(QString::number(CanvasMm(gP2FprmsWidth, gP2FprmsResolution)));
            lblPaperHeight->setText(QString::number(CanvasMm(gP2FprmsHeight, gP2FprmsResolution)));
            scrPrintScale->setValue(SavedPrintToFile ? int(vt::RoundHalfEven(double(LoadPrinterScale) * 100.0)) : 100);
            imgShowOrient->hide();
            optOrientation(0)->setEnabled(false);
            optOrientation(1)->setEnabled(false);
            return;
        }

        gPrintToFile = false;
        const QString name = cmbPrinterName->currentText();
        if (DevModePrinter == name) {
            WorkDevMode = PrinterDevMode;
        } else if (!GetPrinterSettings(name, WorkDevMode)) {
            ui::MsgBox(QStringLiteral("Ошибка связи с принтером ") + name + QLatin1Char('\r') +
                           QStringLiteral("(GetPrinterSettings = false)"),
                       ui::MsgButtons::OK, ui::MsgIcon::Critical);
            SelectPrinterEntry(0);
            return;
        }
        scrPrintScale->setValue(name != LoadPrinterName ? 100 : int(vt::RoundHalfEven(double(LoadPrinterScale) * 100.0)));
        if (WorkDevMode.size() >= 45 && (WorkDevMode[40] & 1) != 0) {
            EnableOrientation(true);
            Updating = true;
            SelectOrientation(int(WorkDevMode[44]) - 1);
        }
        // Another printer's driver has its current mode in force already.
        QString port;
        if (!MeasurePrinter(name, DevModePrinter == name, &port)) {
            // A stored mode this driver does not take: printing to files is chosen instead.
            SelectPrinterEntry(0);
            return;
        }
        lblPrinterPortName->setText(port);
        CheckMargins(name);
        ShowPaperSize();
    });
}

void frmPrinterSetup::btnPrinterProperties_Click()
{
    UpdatingOff off{Updating};
    ShowErrors([&] {
        if (gPrintToFile) {
            ShowPrintToFileParams();
            return;
        }
        const QString name = cmbPrinterName->currentText();
        printing::PrintBackend& backend = printing::Backend();
        long error = 0;
        if (!backend.CanOpen(name, error)) {
            ui::MsgBox(QStringLiteral("Ошибка № ") + QString::number(error) + QStringLiteral("\r\r") +
                           QStringLiteral("Ошибка вызова окна свойств принтера."),
                       ui::MsgButtons::OK, ui::MsgIcon::Exclamation);
            return;
        }
        // The dialog starts from the edited mode when it is this printer's and of its
        // driver's own layout, else from the driver's current settings.
        const int size = backend.ModeSize(name);
        const bool own = printing::ModePrinterName(WorkDevMode).compare(name, Qt::CaseInsensitive) == 0 &&
                         int(WorkDevMode.size()) == size && printing::DecodeMode(WorkDevMode).has_value();
        printing::ModeBytes buffer;
        if (own) {
            buffer = WorkDevMode;
        } else if (auto current = backend.CurrentMode(name)) {
            buffer = *current;
        } else {
            buffer.assign(std::size_t(std::max(size, 0)), 0);
        }
        if (backend.EditMode(name, buffer, this)) WorkDevMode = buffer;

        if (WorkDevMode.size() < 45) {
            EnableOrientation(false);
        } else {
            Updating = true;
            EnableOrientation(true);
            SelectOrientation(int(WorkDevMode[44]) - 1);
        }
        if (!MeasurePrinter(name, true)) {
            SelectPrinterEntry(0);
            return;
        }
        ShowPaperSize();
        CheckMargins(name);
    });
}

void frmPrinterSetup::optOrientation_Click(int index)
{
    ShowErrors([&] {
        if (WorkDevMode.size() < 41 || (WorkDevMode[40] & 1) == 0) return;
        imgShowOrient->setPixmap(imgOrient[std::size_t(index)]);
        imgShowOrient->show();
        if (Updating) return;
        if (WorkDevMode.size() < 45) return;
        WorkDevMode[44] = std::uint8_t(index + 1);
        const QString name = cmbPrinterName->currentText();
        if (!MeasurePrinter(name, true)) {
            SelectPrinterEntry(0);
            return;
        }
        CheckMargins(name);
    });
}
