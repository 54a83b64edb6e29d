// The printer's property dialog (what a mode keeps: paper, orientation, colour, two-sided
// printing, resolution) and text on a device context, through the Qt backend printing
// into a PDF file.

#include "printing/ModeDialog.h"
#include "printing/QtPrintBackend.h"
#include "ui/Windows.h"

#include "TestEnvironment.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace printing;

namespace {

// MakeTempDir runs on every call, so a test that reads the file back must keep the path it gave
// the backend rather than call this again.
QString PdfPath() { return QString::fromStdString((vt::test::MakeTempDir("pdf") / "out.pdf").string()); }

// A deliberately narrow queue: two papers with sizes in micrometres (210000 is 210 mm), no colour,
// one-sided or long-edge printing, and 300 or 600 dpi. Tests can then pass a mode that lies
// outside it.
ModeChoices TwoPapers()
{
    ModeChoices c;
    c.papers = {{"A4", "A4", 210000, 297000}, {"A5", "A5", 148000, 210000}};
    c.colour = false;
    c.duplexModes = {Duplex::Simplex, Duplex::LongEdge};
    c.resolutions = {300, 600};
    return c;
}

}  // namespace

TEST(ModeDialog, ShowsTheModeAndKeepsWhatTheQueueDoesNotOffer)
{
    PrinterMode m;
    m.queueName = "Photo";
    m.paperName = "Letter";
    // Letter is 8.5 by 11 inches: 8.5 * 25400 = 215900 and 11 * 25400 = 279400 micrometres.
    m.paperWidthUm = 215900;
    m.paperHeightUm = 279400;
    m.colour = ColourMode::Colour;
    m.resolution = 1200;
    m.orientation = Orientation::Landscape;
    // The two offered papers and the mode's own Letter make up the three entries counted below.
    ModeDialog d(QStringLiteral("Photo"), TwoPapers(), m);
    // Letter, colour and 1200 dpi are not offered but are this mode's: they stay chosen.
    EXPECT_EQ(d.cmbPaper->count(), 3);
    EXPECT_TRUE(d.cmbPaper->currentText().startsWith(QStringLiteral("Letter")));
    EXPECT_EQ(d.cmbColour->currentText(), QStringLiteral("Цветная"));
    EXPECT_EQ(d.cmbResolution->currentText(), QStringLiteral("1200 dpi"));
    EXPECT_TRUE(d.optLandscape->isChecked());
    // Nothing was touched, so the result must equal the input even where the queue offers no such
    // choice. Otherwise merely confirming the dialog would change the mode.
    const PrinterMode same = d.Result();
    EXPECT_EQ(same.paperWidthUm, 215900);
    EXPECT_EQ(same.paperName, "Letter");
    EXPECT_EQ(same.resolution, 1200);
    EXPECT_EQ(same.colour, ColourMode::Colour);
    EXPECT_EQ(same.orientation, Orientation::Landscape);
    EXPECT_EQ(same.queueName, "Photo");
}

TEST(ModeDialog, IsWideEnoughForItsWholeTitleBesideATitleBarsButtons)
{
    PrinterMode m;
    m.queueName = "x";
    for (const QString& printer : {QStringLiteral("A"), QStringLiteral("NoResA5"),
                                   QStringLiteral("Photo printer on the second floor, colour")}) {
        ModeDialog d(printer, TwoPapers(), m);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Свойства принтера ") + printer);
        // The title is measured in bold, which normally needs more room than the dialog's regular
        // font.
        QFont bold = d.font();
        bold.setBold(true);
        // A title bar's icon and three buttons take about 90 pixels beside the title.
        EXPECT_GE(d.width(), QFontMetrics(bold).horizontalAdvance(d.windowTitle()) + 90) << printer.toStdString();
        // Making room for the title must not cost the controls theirs, so the layout's own sizes
        // still hold as lower limits.
        EXPECT_GE(d.width(), d.sizeHint().width());
        EXPECT_GE(d.height(), d.minimumSizeHint().height());
    }
}

TEST(ModeDialog, OkTakesTheChoicesCancelChangesNothing)
{
    PrinterMode m;
    m.queueName = "Photo";
    m.paperName = "A4";
    m.paperWidthUm = 210000;
    m.paperHeightUm = 297000;
    m.resolution = 600;
    // Both rounds start from the same mode and make the same choices; only the button differs.
    for (bool ok : {false, true}) {
        // The driver must be in place before EditModeInDialog, which returns once the dialog is
        // closed. The click at the end of the lambda is what closes it.
        ui::ModalDriverScope driver([ok](QWidget* w) {
            auto* d = static_cast<ModeDialog*>(w);
            // findText compares the whole label by default and gives -1 for no match, which would
            // leave the box with no paper chosen.
            d->cmbPaper->setCurrentIndex(d->cmbPaper->findText(QStringLiteral("A5")));
            d->optLandscape->setChecked(true);
            // Two-sided printing and resolution are looked up by item data, the enum as int and
            // the plain dpi number, so the labels' wording does not matter here.
            d->cmbDuplex->setCurrentIndex(d->cmbDuplex->findData(int(Duplex::LongEdge)));
            d->cmbResolution->setCurrentIndex(d->cmbResolution->findData(300));
            (ok ? d->btnOK : d->btnCancel)->click();
        });
        PrinterMode edited = m;
        EXPECT_EQ(EditModeInDialog(QStringLiteral("Photo"), TwoPapers(), edited, nullptr), ok);
        if (!ok) {
            EXPECT_EQ(edited, m);
            continue;
        }
        EXPECT_EQ(edited.paperName, "A5");
        // The size stays that of the upright sheet, 148000 by 210000, although landscape was
        // chosen. Orientation is kept apart and does not swap the sides.
        EXPECT_EQ(edited.paperHeightUm, 210000);
        EXPECT_EQ(edited.orientation, Orientation::Landscape);
        EXPECT_EQ(edited.duplex, Duplex::LongEdge);
        EXPECT_EQ(edited.resolution, 300);
        EXPECT_EQ(edited.colour, ColourMode::Colour);  // untouched, though the queue lists only black and white
        EXPECT_TRUE(edited.fields & ModeField::Orientation);
    }
}

TEST(QtBackend, PropertyDialogEditsTheModeAndTheContextFollowsIt)
{
    QtPrintBackend qt(PdfPath());
    // EditMode works on the encoded bytes, so the edit is checked twice: in the record itself and
    // in what a context makes of it.
    ModeBytes mode = *qt.CurrentMode(kPdfPrinterName);
    ui::ModalDriverScope driver([](QWidget* w) {
        auto* d = static_cast<ModeDialog*>(w);
        EXPECT_GE(d->cmbPaper->findText(QStringLiteral("A5"), Qt::MatchStartsWith), 0);
        d->optLandscape->setChecked(true);
        d->btnOK->click();
    });
    ASSERT_TRUE(qt.EditMode(kPdfPrinterName, mode, nullptr));
    // Index 44 is the orientation's place in the record, and 2 means landscape.
    EXPECT_EQ(mode[44], 2);
    auto dc = qt.CreateContext(kPdfPrinterName);
    // The context was created without the edited mode. Reset is what hands it over, and the page
    // then becomes wider than high.
    ASSERT_TRUE(dc->Reset(mode));
    EXPECT_GT(dc->Caps().physicalWidth, dc->Caps().physicalHeight);

    // Bytes of another layout start the dialog from the printer's own settings.
    ModeBytes foreign(kModeSize, 0x41);
    // The first driver is still in scope and would press OK, so this later one has to be the one
    // that answers the next dialog.
    ui::ModalDriverScope look([](QWidget* w) {
        auto* d = static_cast<ModeDialog*>(w);
        EXPECT_TRUE(d->optPortrait->isChecked());
        d->btnCancel->click();
    });
    // Cancel must leave even unreadable bytes as they were, not replace them with the printer's
    // settings the dialog showed.
    EXPECT_FALSE(qt.EditMode(kPdfPrinterName, foreign, nullptr));
    EXPECT_EQ(foreign, ModeBytes(kModeSize, 0x41));
}

TEST(QtBackend, TextIsMeasuredInTwipsAndLandsOnThePage)
{
    const QString pdf = PdfPath();
    QtPrintBackend qt(pdf);
    auto dc = qt.CreateContext(kPdfPrinterName);
    ASSERT_TRUE(dc->Reset(*qt.CurrentMode(kPdfPrinterName)));
    const PrintFont ten{QStringLiteral("Liberation Sans"), 10, false, false};
    const PrintFont twenty{QStringLiteral("Liberation Sans"), 20, true, false};
    const QSizeF a = dc->TextExtent(QStringLiteral("Итого:"), ten);
    const QSizeF b = dc->TextExtent(QStringLiteral("Итого: 18"), ten);
    const QSizeF c = dc->TextExtent(QStringLiteral("Итого:"), twenty);
    // A 10-point line is about 10 points high (200 twips), a little more with its leading.
    EXPECT_GT(a.height(), 190);
    EXPECT_LT(a.height(), 300);
    EXPECT_GT(b.width(), a.width());
    // Twice the point size gives about twice the width. The margin allows 1.75 to 2.25 because the
    // two fonts also differ in one of their flags.
    EXPECT_NEAR(c.width() / a.width(), 2.0, 0.25);

    ASSERT_TRUE(dc->StartDoc(QStringLiteral("Vantorel Print")));
    ASSERT_TRUE(dc->StartPage());
    // Positions are in twips, 1440 to the inch: the title starts one inch from the left and top,
    // the total about 2.8 inches down.
    dc->DrawText(QStringLiteral("Итоговый отчет за период"), QPointF(1440, 1440), twenty);
    dc->DrawText(QStringLiteral("Итого: 18"), QPointF(1440, 4000), ten);
    ASSERT_TRUE(dc->EndPage());
    ASSERT_TRUE(dc->EndDoc());
    // The context is released before another program opens the PDF.
    dc.reset();

    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // A missing tool fails the test instead of skipping it, so the text check cannot drop out
    // unnoticed.
    ASSERT_FALSE(tool.isEmpty()) << "pdftotext (poppler-utils) is not installed";
    QProcess p;
    // With -layout the output follows the places on the page, which the order check at the end
    // depends on; the last argument sends the text to standard output.
    p.start(tool, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // Finding the words shows that the PDF holds text that maps back to Cyrillic characters, not
    // mere shapes.
    EXPECT_TRUE(text.contains(QStringLiteral("Итоговый отчет за период"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Итого: 18"))) << text.toStdString();
    // The title stands above the total.
    EXPECT_LT(text.indexOf(QStringLiteral("Итоговый")), text.indexOf(QStringLiteral("Итого: 18")));
}
