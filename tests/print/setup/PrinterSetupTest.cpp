// The printer and page setup window over a workspace with the fake print backend: the
// distances in millimetres and twips, the scale, the signature fonts, the printer choice
// with its modes, margins, orientation and property dialog, and Apply, OK and Cancel with
// the paper preview laid out anew.

#include "PrintWindowFixture.h"

#include "print/PrinterSetupValues.h"
#include "print/frmPrinterSetup.h"
#include "workspace/SettingsLoader.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QtTest/QTest>

using namespace vt::print;
using printing::ModeBytes;

// ---- Numbers ----

TEST(PrinterSetupValues, MillimetresAndTwips)
{
    struct Case {
        const char* what;
        std::int32_t got;
        std::int32_t want;
    };
    // A millimetre is about 56.69 twips. Offsets are cut and gaps are rounded, so the same 10 mm
    // gives 566 or 567. Margins go up to the next whole millimetre, which turns even 10.0018 into
    // 11; the shown distances, canvas and paper sizes round to the nearest.
    const Case cases[] = {
        {"3 mm offset is truncated", OffsetTwips(3), 170},     // 170.07
        {"3 mm gap is rounded", GapTwips(3), 170},
        {"5 mm gap is rounded", GapTwips(5), 283},             // 283.45
        {"10 mm offset", OffsetTwips(10), 566},                // 566.9
        {"10 mm gap", GapTwips(10), 567},
        {"285 twips shown", MmShown(285), 5},
        {"57 twips shown", MmShown(57), 1},
        {"4.2 mm margin rounds up", MarginMm(238), 5},
        {"a whole millimetre stays", MarginMm(567), 11},       // 10.0018
        {"no margin", MarginMm(0), 0},
        {"canvas width", CanvasMm(1181, 300), 100},            // 99.99
        {"canvas height", CanvasMm(1772, 300), 150},           // 150.03
        {"A4 width", PaperMm(11906), 210},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(PrinterSetupValues, TypedScaleAndDistances)
{
    struct Case {
        const char* text;
        int max;   // 0: the scale
        int want;
    };
    // The scale stays within 50 to 200 and text without a number falls to the lower end. A
    // distance runs from 0 to the given maximum, and a unit after the number is ignored. 1e99 fits
    // no int, so it must be limited before it is converted.
    const Case cases[] = {
        {"abc", 0, 50},  {"250", 0, 200}, {"150%", 0, 150}, {" 99.5", 0, 100}, {"1e99", 0, 200},
        {"-3", 20, 0},   {"75", 50, 50},  {"75", 20, 20},    {"7 мм", 20, 7},   {"", 50, 0},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(c.max == 0 ? ScaleFromText(text) : DistanceFromText(text, c.max), c.want) << c.text;
    }
}

TEST(PrinterSetupValues, FontsAreFoundByFamilyOrMetricAlias)
{
    SetInstalledFontFamilies(QStringList{QStringLiteral("Liberation Sans"), QStringLiteral("Times New Roman")});
    QLineEdit box;
    EXPECT_TRUE(FontAvailable(&box, QStringLiteral("Arial")));
    EXPECT_EQ(box.font().family(), QStringLiteral("Arial"));
    EXPECT_FALSE(FontAvailable(&box, QStringLiteral("Arial CYR")));
    EXPECT_FALSE(FontAvailable(&box, QStringLiteral("Courier New")));
    EXPECT_EQ(box.font().family(), QStringLiteral("Arial"));  // the last name set stays
    EXPECT_TRUE(FontAvailable(&box, QStringLiteral("Times New Roman")));
    // The list outlives the test, so it is reset here to keep it from reaching later tests.
    SetInstalledFontFamilies(std::nullopt);
}

// ---- The window ----

namespace {

// A printer with the same printable area as Lab (the fixture's) but a narrower left edge.
printing::DeviceCaps EdgeCaps()
{
    // The edge of 60 pixels at 600 dpi is 60 * 1440 / 600 = 144 twips, against 240 for Lab. The
    // physical width is computed again so that the printable area with an equal edge on both sides
    // still adds up.
    printing::DeviceCaps c = printing::FakePrintBackend::A4Caps(600);
    c.offsetX = 60;
    c.physicalWidth = c.printableWidth + 2 * c.offsetX;
    return c;
}

// 720 dpi with a left edge of 119 pixels: 238 twips, 4.2 mm.
printing::DeviceCaps NarrowCaps()
{
    // 4.2 mm is no whole millimetre, which shows that the limit is rounded up to 5. The zero top
    // offset keeps the top distance out of the messages.
    printing::DeviceCaps c = printing::FakePrintBackend::A4Caps(720);
    c.offsetX = 119;
    c.offsetY = 0;
    return c;
}

}  // namespace

// Adds two printers with other edges to the fixture's Lab and keeps one setup window at a time.
// Tests set globals and stored bytes first, then call Load and Open, and work the controls through
// Choose and Type.
class PrinterSetupTest : public PrintWindowTest {
protected:
    void SetUp() override
    {
        // The base class goes first because the fake backend is used right after it.
        PrintWindowTest::SetUp();
        fake->AddPrinter(QStringLiteral("Edge"), EdgeCaps());
        fake->AddPrinter(QStringLiteral("Narrow"), NarrowCaps());
        SetInstalledFontFamilies(QStringList{QStringLiteral("Liberation Sans"), QStringLiteral("Liberation Serif"),
                                             QStringLiteral("Liberation Mono")});
        // Liberation Serif stands in for this font, so opening the window keeps the stored name
        // and does not choose another one.
        gBlSgFontName = QStringLiteral("Times New Roman");
        // 1181 x 1772 pixels at 300 dpi are 100 x 150 mm, the size the window shows for the file
        // entry.
        gP2FprmsWidth = 1181;
        gP2FprmsHeight = 1772;
        gP2FprmsResolution = 300;
    }
    void TearDown() override
    {
        // The setup window was built on the workspace window, so it has to go before the base
        // class takes that down.
        setup.reset();
        SetInstalledFontFamilies(std::nullopt);
        PrintWindowTest::TearDown();
    }

    // Builds a new window and loads it as the program would on showing it. A second call destroys
    // the window before it, so references from an earlier Open are dead then. Messages that
    // loading itself raises must be expected before this call.
    frmPrinterSetup& Open()
    {
        setup = std::make_unique<frmPrinterSetup>(window.get());
        // Set before Form_Load, because loading may already have to wait for a printer. The waits
        // are only counted, so the tests do not sleep, and onPause gets the running number and can
        // change the printer between two attempts.
        setup->Pause = [this](int ms) {
            ++pauses;
            pausedMs += ms;
            if (onPause) onPause(pauses);
        };
        setup->Form_Load();
        return *setup;
    }

    // Selects an entry by its text, and the combo box signal then runs the window's own handler.
    // Choosing the entry that is already current sends no signal and so does nothing. The ASSERT
    // leaves only this helper, not the calling test.
    void Choose(const QString& entry)
    {
        const int i = setup->cmbPrinterName->findText(entry);
        ASSERT_GE(i, 0) << entry.toStdString();
        setup->cmbPrinterName->setCurrentIndex(i);
    }

    // Setting the text alone checks nothing, so the validation that belongs to leaving the box is
    // called by hand. Cancel must stay false: a wrong value is corrected, and the operator is not
    // held in the box.
    void Type(QLineEdit* box, const QString& text, std::function<void(bool&)> validate)
    {
        box->setText(text);
        bool cancel = false;
        validate(cancel);
        EXPECT_FALSE(cancel);
    }

    // Returns a reference into the layout, so a test can move the photo by hand as well as read
    // where it was laid.
    vt::print::ItemPlacement& FirstItem(vt::print::SheetList& sheets) { return sheets[1].Blocks[1].Items[1]; }

    std::unique_ptr<frmPrinterSetup> setup;
    int pauses = 0;
    int pausedMs = 0;
    std::function<void(int)> onPause;
};

TEST_F(PrinterSetupTest, LoadChoosesTheStoredPrinterWithItsOwnBytes)
{
    Load();
    // The stored mode is Lab's, turned to landscape by the operator long ago.
    PrinterDevMode[44] = 2;
    // Copied after the change to landscape, so the later comparisons also show that loading did
    // not turn the mode back.
    const ModeBytes stored = PrinterDevMode;
    frmPrinterSetup& s = Open();
    EXPECT_EQ(s.windowTitle(), QStringLiteral("Параметры печати"));
    // The file entry and the three printers Lab, Edge and Narrow.
    ASSERT_EQ(s.cmbPrinterName->count(), 4);
    EXPECT_EQ(s.cmbPrinterName->itemText(0), QStringLiteral("Печать в файл"));
    EXPECT_EQ(s.cmbPrinterName->currentText(), QStringLiteral("Lab"));
    EXPECT_EQ(s.WorkDevMode, stored);
    EXPECT_EQ(s.SavedDevMode, stored);
    EXPECT_TRUE(s.optOrientation(1)->isChecked());
    EXPECT_EQ(s.lblPrinterPortName->text(), QStringLiteral("fake:"));
    // Landscape A4.
    EXPECT_EQ(s.lblPaperWidth->text(), QStringLiteral("297"));
    // Byte 45 holds 2, so the A4 sides are swapped: 297 wide and 210 high.
    EXPECT_EQ(s.lblPaperHeight->text(), QStringLiteral("210"));
    EXPECT_EQ(s.txtBlockVals(0)->text(), QStringLiteral("10"));
    EXPECT_EQ(s.txtBlockVals(2)->text(), QStringLiteral("2"));
    EXPECT_EQ(s.txtPrintScale->text(), QStringLiteral("100%"));
    EXPECT_FALSE(s.LayoutChanged);

    // Another printer gets its driver's defaults; back on Lab the stored bytes return.
    Choose(QStringLiteral("Edge"));
    // The stored bytes belong to Lab, so none of their landscape setting may pass to Edge.
    EXPECT_EQ(s.WorkDevMode, *fake->CurrentMode(QStringLiteral("Edge")));
    EXPECT_TRUE(s.optOrientation(0)->isChecked());
    Choose(QStringLiteral("Lab"));
    EXPECT_EQ(s.WorkDevMode, stored);
    EXPECT_EQ(PrinterDevMode, stored);  // nothing is written before Apply
    EXPECT_TRUE(prompts->Log().empty());
}

TEST_F(PrinterSetupTest, ScaleIsRememberedForTheLoadPrinterOnly)
{
    gPrintScale = 1.5f;
    Load();
    frmPrinterSetup& s = Open();
    // gPrintScale is a factor while the bar and the box work in percent: 1.5 becomes 150.
    EXPECT_EQ(s.scrPrintScale->value(), 150);
    Choose(QStringLiteral("Edge"));
    // The scale read at load belongs to the printer chosen then. A different entry starts at 100
    // %, and going back to Lab brings the 150 % again.
    EXPECT_EQ(s.txtPrintScale->text(), QStringLiteral("100%"));
    Choose(QStringLiteral("Lab"));
    EXPECT_EQ(s.txtPrintScale->text(), QStringLiteral("150%"));
    Choose(QStringLiteral("Печать в файл"));  // files were not chosen at load
    EXPECT_EQ(s.txtPrintScale->text(), QStringLiteral("100%"));
}

TEST_F(PrinterSetupTest, FileEntryShowsTheCanvas)
{
    Load();
    frmPrinterSetup& s = Open();
    Choose(QStringLiteral("Печать в файл"));
    // The choice of files reaches the global at once, before Apply. Closing the window without
    // Apply therefore has to take it back.
    EXPECT_TRUE(gPrintToFile);
    EXPECT_EQ(s.lblPrinterPortName->text(), QStringLiteral("файл"));
    // 1181 pixels / 300 dpi * 25.4 = 99.99 mm, shown as 100; the height of 1772 pixels gives
    // 150.03, shown as 150.
    EXPECT_EQ(s.lblPaperWidth->text(), QStringLiteral("100"));
    EXPECT_EQ(s.lblPaperHeight->text(), QStringLiteral("150"));
    // A canvas has a fixed shape, so there is no paper to turn and the orientation picture is
    // hidden too.
    EXPECT_FALSE(s.optOrientation(0)->isEnabled());
    EXPECT_FALSE(s.optOrientation(1)->isEnabled());
    EXPECT_TRUE(s.imgShowOrient->isHidden());
    // Its properties open the canvas window, which changes nothing here.
    s.btnPrinterProperties_Click();
    EXPECT_TRUE(prompts->Log().empty());
}

TEST_F(PrinterSetupTest, TypedValuesAreKeptWithinTheirBars)
{
    Load();
    frmPrinterSetup& s = Open();
    auto scale = [&](bool& c) { s.txtPrintScale_Validate(c); };
    struct Case {
        const char* typed;
        const char* shown;
    };
    // The percent sign may be typed or left out, and the box shows it again either way. Values
    // outside 50 to 200 move to the nearer end.
    for (const Case& c : {Case{"250", "200%"}, Case{"abc", "50%"}, Case{"150%", "150%"}, Case{"150", "150%"}}) {
        Type(s.txtPrintScale, QString::fromUtf8(c.typed), scale);
        EXPECT_EQ(s.txtPrintScale->text(), QString::fromUtf8(c.shown)) << c.typed;
    }
    struct Box {
        int index;
        const char* typed;
        const char* shown;
    };
    // The left offset goes up to 50 mm, while the top offset and the vertical block gap stop at
    // 20. Negative or unreadable input becomes 0.
    for (const Box& b : {Box{2, "-3", "0"}, Box{0, "75", "50"}, Box{1, "75", "20"}, Box{4, "21", "20"},
                         Box{3, "abc", "0"}}) {
        Type(s.txtBlockVals(b.index), QString::fromUtf8(b.typed), [&](bool& c) { s.txtBlockVals_Validate(b.index, c); });
        EXPECT_EQ(s.txtBlockVals(b.index)->text(), QString::fromUtf8(b.shown)) << b.index << " " << b.typed;
        // The bar must follow the corrected text, or box and bar would hold different distances.
        EXPECT_EQ(s.scrBlockVals(b.index)->value(), QString::fromUtf8(b.shown).toInt());
    }
    // Up to here only the controls have changed; Apply turns them into the global values.
    s.btnApply_Click();
    EXPECT_FLOAT_EQ(gPrintScale, 1.5f);
    EXPECT_EQ(gPhOffsetLeft, OffsetTwips(50));
    EXPECT_EQ(gPhOffsetTop, OffsetTwips(20));  // not the 75 typed
    EXPECT_EQ(gPhSpaceVer, 0);
    EXPECT_EQ(gPhSpaceHor, 0);
    // Index 4 is a gap and so is rounded: 20 mm give 1134 twips here, while the same 20 mm as a
    // top offset give 1133.
    EXPECT_EQ(gBlockSpaceVer, GapTwips(20));
}

TEST_F(PrinterSetupTest, OffsetsBelowThePrintersEdgeAreRaised)
{
    // Set before Load, so the window opens with an offset that Lab cannot print at.
    gPhOffsetLeft = 57;  // 1 mm
    Load();
    // Lab's edge is 240 twips: 4.23 mm, 5 mm rounded up.
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Левая физическая граница печати принтера \"Lab\" не может "
                                                              "быть меньше 5 мм."));
    // The first message comes from loading the window, before the test has touched a control.
    frmPrinterSetup& s = Open();
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Левая физическая граница печати принтера \"Narrow\" не может "
                                                              "быть меньше 5 мм.\rОтступ слева будет увеличен до этой "
                                                              "величины."));
    Choose(QStringLiteral("Narrow"));
    // 119 pixels * 1440 / 720 dpi = 238 twips, or 4.2 mm, which makes 5 mm the least offset that
    // can be shown.
    EXPECT_EQ(s.PhysOffsetLeft, 238);
    EXPECT_EQ(s.txtBlockVals(0)->text(), QStringLiteral("5"));
    EXPECT_EQ(s.txtBlockVals(1)->text(), QStringLiteral("10"));  // no top edge
    EXPECT_EQ(prompts->Log().back().icon, ui::MsgIcon::Exclamation);

    // Typed below the edge again: raised with the bar's own message.
    prompts->ExpectMessage(ui::MsgResult::OK,
                           QStringLiteral("Отступ слева не может быть меньше левой границы печати принтера"));
    // 2 mm would lie in the strip the printer cannot reach, so the box goes back to 5. Cancel
    // stays false here too.
    Type(s.txtBlockVals(0), QStringLiteral("2"), [&](bool& c) { s.txtBlockVals_Validate(0, c); });
    EXPECT_EQ(s.txtBlockVals(0)->text(), QStringLiteral("5"));
}

TEST_F(PrinterSetupTest, PropertyDialogStartsFromTheEditedModeAndOnlyOkReplacesIt)
{
    Load();
    frmPrinterSetup& s = Open();
    const ModeBytes before = s.WorkDevMode;
    ModeBytes seen;
    // Stands in for the driver's dialog: it gets the bytes to edit, and its result tells OK from
    // Cancel. The bytes are changed before Cancel on purpose, to show that the window edits a copy
    // and drops it.
    fake->onEditMode = [&](const QString&, ModeBytes& mode) {
        seen = mode;
        mode[44] = 2;
        return false;  // Cancel
    };
    s.btnPrinterProperties_Click();
    EXPECT_EQ(seen, before);
    EXPECT_EQ(s.WorkDevMode, before);

    fake->onEditMode = [&](const QString&, ModeBytes& mode) {
        mode[44] = 2;
        return true;
    };
    // After OK the new bytes are taken over, and the orientation button and paper labels follow
    // them.
    s.btnPrinterProperties_Click();
    EXPECT_EQ(s.WorkDevMode[44], 2);
    EXPECT_TRUE(s.optOrientation(1)->isChecked());
    EXPECT_EQ(s.lblPaperWidth->text(), QStringLiteral("297"));
    EXPECT_EQ(PrinterDevMode, before);  // Apply has not run
    EXPECT_TRUE(prompts->Log().empty());
}

TEST_F(PrinterSetupTest, PropertyDialogOfAnotherPrintersModeStartsFromTheDefaults)
{
    Load();
    frmPrinterSetup& s = Open();
    // The edited bytes are another queue's: the dialog starts from Lab's own settings.
    s.WorkDevMode = *fake->CurrentMode(QStringLiteral("Edge"));
    // Landscape is set as well, so the bytes differ from Lab's defaults in more than the printer
    // name. None of it may reach the dialog, which would otherwise offer one driver the settings
    // of another.
    s.WorkDevMode[44] = 2;
    ModeBytes seen;
    fake->onEditMode = [&](const QString&, ModeBytes& mode) {
        seen = mode;
        return false;
    };
    s.btnPrinterProperties_Click();
    EXPECT_EQ(seen, *fake->CurrentMode(QStringLiteral("Lab")));
}

TEST_F(PrinterSetupTest, OrientationButtonWritesByte45AndMeasuresAgain)
{
    Load();
    frmPrinterSetup& s = Open();
    ASSERT_TRUE(s.optOrientation(0)->isChecked());
    // Kept from the upright page, because after the turn this height must come back as the width.
    const std::int32_t portraitHeight = s.WindowPageParams.PhysHeight;
    // Checking the button runs its handler, which writes the mode byte, 2 for landscape and 1 for
    // portrait, and measures the page with it.
    s.optOrientation(1)->setChecked(true);
    EXPECT_EQ(s.WorkDevMode[44], 2);
    EXPECT_EQ(s.WindowPageParams.PhysWidth, portraitHeight);
    EXPECT_EQ(s.lblPaperWidth->text(), QStringLiteral("210"));  // the labels are not refreshed here
    s.optOrientation(0)->setChecked(true);
    EXPECT_EQ(s.WorkDevMode[44], 1);
}

TEST_F(PrinterSetupTest, StoredModesThatSayNothingUsefulChangeNothing)
{
    Load();
    {
        // Byte 45 neither portrait nor landscape: no button, the mode as it was.
        PrinterDevMode[44] = 7;
        // The copy holds the odd value 7, so the test sees whether loading quietly replaces it
        // with a valid orientation.
        const ModeBytes stored = PrinterDevMode;
        frmPrinterSetup& s = Open();
        EXPECT_FALSE(s.optOrientation(0)->isChecked());
        EXPECT_FALSE(s.optOrientation(1)->isChecked());
        EXPECT_EQ(s.WorkDevMode, stored);
    }
    // Modes that name Lab but are of another size or of another layout: the size check
    // refuses them and files are chosen; the property dialog never starts from them.
    for (std::size_t size : {std::size_t(300), printing::kModeSize}) {
        // The first mode has the wrong length. The second has the right length, but beyond the
        // name it holds only zeros, so checking the length alone would not be enough.
        ModeBytes foreign(size, 0);
        const char name[] = "Lab";
        // The three letters are copied without an end mark; the zeros already in the buffer end
        // the name.
        std::copy(name, name + 3, foreign.begin());
        PrinterDevMode = foreign;
        // The window opened before may have switched to files, so printing on paper is set again
        // for this round.
        gPrintToFile = false;
        prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Ошибка записи параметров принтера Lab."));
        ModeBytes seen;
        fake->onEditMode = [&](const QString&, ModeBytes& mode) {
            seen = mode;
            return false;
        };
        frmPrinterSetup& s = Open();
        EXPECT_EQ(s.cmbPrinterName->currentIndex(), 0) << size;
        EXPECT_TRUE(gPrintToFile);
        // Refusing the mode changes the choice in the window but leaves the stored bytes alone.
        EXPECT_EQ(PrinterDevMode, foreign);
        gPrintToFile = false;
        // With signals blocked the entry changes to Lab without running the handler. The property
        // dialog is thus reached while the refused mode is still the stored one.
        s.cmbPrinterName->blockSignals(true);
        s.cmbPrinterName->setCurrentIndex(1);
        s.cmbPrinterName->blockSignals(false);
        // The properties button meets the refused bytes and reports them once more, then goes on
        // with Lab's own settings.
        prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Ошибка записи параметров принтера Lab."));
        s.btnPrinterProperties_Click();
        EXPECT_EQ(seen, *fake->CurrentMode(QStringLiteral("Lab"))) << size;
        // Shows that both expected messages really appeared, one on loading and one from the
        // button.
        EXPECT_EQ(prompts->Pending(), 0u);
    }
}

TEST_F(PrinterSetupTest, MissingStoredPrinterIsReportedAndFilesAreChosen)
{
    Load();
    printing::PrinterMode gone;
    gone.queueName = "Gone";
    // A well-formed mode whose only content is a queue name that no installed printer has, so the
    // name alone must lead to the message.
    PrinterDevMode = printing::EncodeMode(gone);
    // Only the beginning of the message is given here; its end is checked below from the log.
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Принтер \"Gone\", ранее выбранный Вами для печати "
                                                              "фотографий, в системе не обнаружен."));
    frmPrinterSetup& s = Open();
    EXPECT_EQ(prompts->Log()[0].icon, ui::MsgIcon::Exclamation);
    EXPECT_TRUE(prompts->Log()[0].text.endsWith(QStringLiteral("то настройки \"Gone\" будут утеряны.")));
    EXPECT_EQ(s.cmbPrinterName->currentIndex(), 0);
    // Two zero bytes stand for no mode at all, so nothing of the lost printer remains in the
    // edited bytes.
    EXPECT_EQ(s.WorkDevMode, ModeBytes(2, 0));
}

TEST_F(PrinterSetupTest, SignatureFontsOfferWhatIsInstalled)
{
    struct Case {
        const char* what;
        QStringList installed;
        QString stored;
        QStringList listed;
        QString chosen;
    };
    const Case cases[] = {
        {"stored font installed", {"Liberation Sans", "Liberation Serif"}, "Times New Roman", {"Arial", "Times New Roman"},
         "Times New Roman"},
        {"stored font missing", {"Liberation Sans", "Liberation Serif"}, "Courier New", {"Arial", "Times New Roman"}, "Arial"},
        {"none installed", {}, "Courier New", {}, "Courier New"},
    };
    Load();
    for (const Case& c : cases) {
        SetInstalledFontFamilies(c.installed);
        gBlSgFontName = c.stored;
        // A new window for this round, since the font list is filled on loading.
        frmPrinterSetup& s = Open();
        QStringList listed;
        for (int i = 0; i < s.cmbFontName->count(); ++i) listed << s.cmbFontName->itemText(i);
        EXPECT_EQ(listed, c.listed) << c.what;
        // The replacement is in the global as soon as the window is open; OK then writes it to the
        // settings.
        EXPECT_EQ(gBlSgFontName, c.chosen) << c.what;
        s.btnOK_Click();
        EXPECT_EQ(settings::GetSetting(gAppName, "PARAMS", "BlSgFontName"), c.chosen) << c.what;
    }
}

TEST_F(PrinterSetupTest, SignatureTypeEnablesTheTextBox)
{
    Load();
    frmPrinterSetup& s = Open();
    // Signature type 2 takes no typed text, so its box is locked; type 1 is the one that prints
    // what is typed.
    s.optBlockSign(2)->setChecked(true);
    EXPECT_FALSE(s.txtBlockSign->isEnabled());
    s.optBlockSign(1)->setChecked(true);
    EXPECT_TRUE(s.txtBlockSign->isEnabled());
    // Choosing a signature type marks the layout as changed, which tells Apply to lay the photos
    // out anew.
    EXPECT_TRUE(s.LayoutChanged);
}

TEST_F(PrinterSetupTest, ApplyWithNothingChangedOnlyMeasures)
{
    TrimAndRotate& w = Load();
    PutTrimmedPhoto(w);
    const PageParams page = gPageParams;
    frmPrinterSetup& s = Open();
    // A photo moved on the paper stays where it was put: the layout is not rebuilt.
    FirstItem(w.Layout.SingleSheets).Left = 4321;
    // 4321 is a position the layout would not produce by itself, so finding it afterwards proves
    // that nothing was rebuilt. Apply measures the page, finds it equal to the old one and leaves
    // the photos alone.
    s.btnApply_Click();
    EXPECT_EQ(gPageParams, page);
    EXPECT_EQ(FirstItem(w.Layout.SingleSheets).Left, 4321);
    EXPECT_FALSE(s.LayoutChanged);
    EXPECT_FALSE(w.BatchMode);
}

TEST_F(PrinterSetupTest, ApplyLaysBothLayoutsOutForAnotherTargetOfTheSameSize)
{
    // The canvas has the printable size of Lab's page: 4761 x 6816 pixels at 600 dpi.
    gP2FprmsWidth = 4761;
    // 4761 pixels * 1440 / 600 dpi = 11426 twips, as wide as Lab's printable area. With equal
    // sizes only the edge differs, so a comparison of width and height alone would miss the
    // change.
    gP2FprmsHeight = 6816;
    gP2FprmsResolution = 600;
    TrimAndRotate& w = Load();
    PutTrimmedPhoto(w);
    AddBatchBlock(QStringLiteral("BLK00001"), 2000, 3000, 2, -1);
    // The preview is drawn once in batch mode and once without it, so both layouts exist before
    // the window opens. Batch mode ends switched off, and Apply must leave it so.
    w.BatchMode = true;
    w.ShowPrintPreview(false);
    w.BatchMode = false;
    w.ShowPrintPreview(false);
    ASSERT_EQ(FirstItem(w.Layout.SingleSheets).Left, 327);  // 10 mm less Lab's 240-twip edge
    ASSERT_EQ(FirstItem(w.Layout.BatchSheets).Left, 327);

    frmPrinterSetup& s = Open();
    Choose(QStringLiteral("Печать в файл"));
    s.btnApply_Click();
    EXPECT_EQ(gPageParams.PrintableWidth, 11426);
    // A file has no unprintable edge, so the whole 10 mm, 567 twips, count from the border of the
    // canvas. The batch layout has to move too, although it is not the one on show.
    EXPECT_EQ(FirstItem(w.Layout.SingleSheets).Left, 567);
    EXPECT_EQ(FirstItem(w.Layout.BatchSheets).Left, 567);
    EXPECT_FALSE(w.BatchMode);

    // Another printer of the same printable area but a narrower edge moves them again.
    Choose(QStringLiteral("Edge"));
    s.btnApply_Click();
    EXPECT_EQ(printing::CurrentPrinter(), QStringLiteral("Edge"));
    // Positions count from the printable area, so Edge's 144 twips come off the offset: 567 - 144
    // = 423.
    EXPECT_EQ(FirstItem(w.Layout.SingleSheets).Left, 567 - 144);
    EXPECT_EQ(FirstItem(w.Layout.BatchSheets).Left, 567 - 144);
}

TEST_F(PrinterSetupTest, CancelAfterApplyRestoresPrinterModeValuesAndGeometry)
{
    TrimAndRotate& w = Load();
    PutTrimmedPhoto(w);
    // Page and mode are copied before the window opens, as the state that Cancel has to bring back
    // after Apply has replaced it.
    const PageParams page = gPageParams;
    const ModeBytes mode = PrinterDevMode;
    frmPrinterSetup& s = Open();
    Choose(QStringLiteral("Edge"));
    // Written straight into the edited bytes, so the landscape mode reaches Apply without the
    // option button.
    s.WorkDevMode[44] = 2;
    Type(s.txtPrintScale, QStringLiteral("150"), [&](bool& c) { s.txtPrintScale_Validate(c); });
    Type(s.txtBlockVals(4), QStringLiteral("9"), [&](bool& c) { s.txtBlockVals_Validate(4, c); });
    s.btnApply_Click();
    // These checks make sure that Apply did change printer, page and scale; otherwise the
    // restoring below would prove nothing.
    ASSERT_EQ(printing::CurrentPrinter(), QStringLiteral("Edge"));
    ASSERT_NE(gPageParams, page);
    ASSERT_FLOAT_EQ(gPrintScale, 1.5f);

    // No keeps everything as applied.
    prompts->ExpectMessage(ui::MsgResult::No, QStringLiteral("Все внесенные Вами изменения будут отменены.\rПродолжить?"));
    // Answering No leaves the window's work in force, so the same window can be cancelled again
    // below.
    s.btnCancel_Click();
    EXPECT_EQ(printing::CurrentPrinter(), QStringLiteral("Edge"));

    prompts->ExpectMessage(ui::MsgResult::Yes, QStringLiteral("Все внесенные Вами изменения будут отменены."));
    s.btnCancel_Click();
    EXPECT_EQ(prompts->Log().back().icon, ui::MsgIcon::Exclamation);
    EXPECT_EQ(printing::CurrentPrinter(), QStringLiteral("Lab"));
    EXPECT_EQ(PrinterDevMode, mode);
    EXPECT_FLOAT_EQ(gPrintScale, 1.0f);
    // 283 twips are the 5 mm from before, not the 9 mm that were applied.
    EXPECT_EQ(gBlockSpaceVer, 283);
    // The restored printer must also be measured again and the photo laid out with it: 567 - 240 =
    // 327.
    EXPECT_EQ(gPageParams, page);
    EXPECT_EQ(FirstItem(w.Layout.SingleSheets).Left, 327);
    EXPECT_EQ(FirstItem(w.Layout.SingleSheets).Width, 1701);  // the scale is 100 % again
    // Neither Apply nor Cancel writes the mode file; in these tests it appears only after OK.
    EXPECT_FALSE(QFile::exists(programDir + QStringLiteral("/PrntrIni.STR")));
}

TEST_F(PrinterSetupTest, CancelAfterApplyingOnlyAnotherPrinterMeasuresTheFirstAgain)
{
    // Edge has Lab's printable area and another edge: nothing but the printer changes.
    TrimAndRotate& w = Load();
    PutTrimmedPhoto(w);
    const PageParams page = gPageParams;
    frmPrinterSetup& s = Open();
    Choose(QStringLiteral("Edge"));
    s.btnApply_Click();
    // The margin is the offset less the printer's edge, 567 - 144 = 423. Size, scale and distances
    // are as before, so Cancel has to notice the changed printer itself, or this margin would stay
    // in use for Lab.
    ASSERT_EQ(gPageParams.MarginLeft, 567 - 144);
    prompts->ExpectMessage(ui::MsgResult::Yes, QStringLiteral("Все внесенные Вами изменения будут отменены."));
    s.btnCancel_Click();
    EXPECT_EQ(printing::CurrentPrinter(), QStringLiteral("Lab"));
    EXPECT_EQ(gPageParams, page);
    EXPECT_EQ(FirstItem(w.Layout.SingleSheets).Left, 327);
}

TEST_F(PrinterSetupTest, OkWritesTheModeFileAndTheSettingsForTheNextStart)
{
    Load();
    frmPrinterSetup& s = Open();
    Choose(QStringLiteral("Edge"));
    Type(s.txtPrintScale, QStringLiteral("150"), [&](bool& c) { s.txtPrintScale_Validate(c); });
    // Edge's 144 twips are 2.54 mm, rounded up to 3, so 3 mm is the smallest offset that passes
    // without a message.
    Type(s.txtBlockVals(0), QStringLiteral("3"), [&](bool& c) { s.txtBlockVals_Validate(0, c); });
    Type(s.txtBlockVals(3), QStringLiteral("5"), [&](bool& c) { s.txtBlockVals_Validate(3, c); });
    s.optBlockSign(1)->setChecked(true);
    s.txtBlockSign->setText(QStringLiteral("Студия"));
    // The size is looked up by its text, so the test does not depend on its place in the list.
    s.cmbFontSize->setCurrentIndex(s.cmbFontSize->findText(QStringLiteral("14")));
    s.chkFontBold->setChecked(true);
    s.btnOK_Click();

    QFile f(programDir + QStringLiteral("/PrntrIni.STR"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The file holds the bare bytes of the mode, with nothing before or after them.
    EXPECT_EQ(ModeBytes(bytes.begin(), bytes.end()), *fake->CurrentMode(QStringLiteral("Edge")));
    struct Key {
        const char* key;
        const char* value;
    };
    // Numbers are stored in twips: the 3 mm offset is cut to 170 and the 5 mm gap rounded to 283.
    // Flags are stored as -1 for on and 0 for off, and the scale as a factor with a decimal point.
    for (const Key& k : {Key{"PrintToFile", "0"}, Key{"PrintScale", "1.5"}, Key{"PhOffsetLeft", "170"},
                         Key{"PhSpaceHor", "283"}, Key{"BlSgType", "1"}, Key{"BlSgText", "Студия"},
                         Key{"BlSgFontSize", "14"}, Key{"BlSgFontBold", "-1"}, Key{"BlSgFontItalic", "0"}})
        EXPECT_EQ(settings::GetSetting(gAppName, "PARAMS", k.key), QString::fromUtf8(k.value)) << k.key;

    // The next start reads them back.
    gPrintScale = 1;
    // The globals are overwritten first, so the values checked below can only come from the stored
    // settings.
    gPhOffsetLeft = 0;
    LoadSettings(gAppName);
    EXPECT_FLOAT_EQ(gPrintScale, 1.5f);
    EXPECT_EQ(gPhOffsetLeft, 170);
    EXPECT_EQ(gBlSgText, QStringLiteral("Студия"));
}

TEST_F(PrinterSetupTest, ClosingByTheFrameKeepsOnlyWhatWasApplied)
{
    Load();
    frmPrinterSetup& s = Open();
    Choose(QStringLiteral("Печать в файл"));
    ASSERT_TRUE(gPrintToFile);
    // reject() is what closing the window by its frame ends in. Files were chosen but not applied,
    // so printing on paper returns, and no question is asked.
    s.reject();
    EXPECT_FALSE(gPrintToFile);
}

TEST_F(PrinterSetupTest, EnterInABoxMovesOnAndChecksIt)
{
    Load();
    frmPrinterSetup& s = Open();
    s.show();
    // Keyboard focus needs a shown and active window, without which the hasFocus check would mean
    // nothing.
    QApplication::setActiveWindow(&s);
    s.txtPrintScale->setFocus();
    s.txtPrintScale->setText(QStringLiteral("250"));
    // Return moves the focus on, and leaving the box is what limits 250 to 200 %. Type is not used
    // here, because the test is about this path.
    QTest::keyClick(s.txtPrintScale, Qt::Key_Return);
    EXPECT_EQ(s.txtPrintScale->text(), QStringLiteral("200%"));
    EXPECT_FALSE(s.txtPrintScale->hasFocus());
    EXPECT_TRUE(s.isVisible());  // no button was pressed
    s.txtBlockVals(1)->setFocus();
    s.txtBlockVals(1)->setText(QStringLiteral("33"));
    // Qt reports the Enter key of the number pad as a key of its own, so it is tried separately
    // from Return.
    QTest::keyClick(s.txtBlockVals(1), Qt::Key_Enter);
    EXPECT_EQ(s.txtBlockVals(1)->text(), QStringLiteral("20"));
    s.hide();
}

TEST_F(PrinterSetupTest, BusyPrinterIsAskedAgainAfterEachPause)
{
    Load();
    frmPrinterSetup& s = Open();
    fake->Find(QStringLiteral("Edge"))->refuseContext = true;
    // The printer gives way during the third pause, so the attempt after it succeeds and no error
    // is shown.
    onPause = [&](int n) {
        if (n == 3) fake->Find(QStringLiteral("Edge"))->refuseContext = false;
    };
    Choose(QStringLiteral("Edge"));
    EXPECT_EQ(pauses, 3);
    // Three pauses of 100 ms each.
    EXPECT_EQ(pausedMs, 300);
    // 60 pixels at 600 dpi are 144 twips, which shows that the values come from the attempt that
    // succeeded.
    EXPECT_EQ(s.PhysOffsetLeft, 144);

    // A printer that never answers: 51 pauses, then error 20557.
    pauses = 0;
    onPause = nullptr;
    fake->Find(QStringLiteral("Narrow"))->refuseContext = true;
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("20557"));
    Choose(QStringLiteral("Narrow"));
    EXPECT_EQ(pauses, 51);
    // The failure must also leave the window usable, with the normal pointer back and the Updating
    // flag cleared.
    EXPECT_EQ(ui::MousePointer(), ui::Pointer::Default);
    EXPECT_FALSE(s.Updating);
}

TEST_F(PrinterSetupTest, PrinterWithoutDriverNameIsError20557)
{
    Load();
    frmPrinterSetup& s = Open();
    fake->Find(QStringLiteral("Edge"))->driverName.clear();
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("20557"));
    Choose(QStringLiteral("Edge"));
    // Waiting cannot bring a driver name, so this error comes at once, unlike that of a busy
    // printer.
    EXPECT_EQ(pauses, 0);
    Q_UNUSED(s);
}

TEST_F(PrinterSetupTest, WithoutPrintersOnlyFilesAreOffered)
{
    auto empty = std::make_unique<printing::FakePrintBackend>();
    // The fixture's backend is kept here while the empty one is in use, because it is needed again
    // at the end.
    auto previous = printing::InstallBackend(std::move(empty));
    PrinterDevMode = ModeBytes(2, 0);
    gPrintToFile = false;
    Load();
    frmPrinterSetup& s = Open();
    EXPECT_EQ(s.cmbPrinterName->count(), 1);
    // The file entry is the only one left, so it is chosen although the setting said paper.
    EXPECT_TRUE(gPrintToFile);
    s.btnOK_Click();
    // No mode to keep: no PrntrIni.STR written.
    EXPECT_FALSE(QFile::exists(programDir + QStringLiteral("/PrntrIni.STR")));
    // The switch to files lasts beyond this run: OK stores it as -1, the form for a flag that is
    // on.
    EXPECT_EQ(settings::GetSetting(gAppName, "PARAMS", "PrintToFile"), QStringLiteral("-1"));
    // The fixture's backend returns before TearDown. The checks above are EXPECTs, which do not
    // leave the test early, so a failed one still gets here.
    printing::InstallBackend(std::move(previous));
}
