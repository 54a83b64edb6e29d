// The print-to-file canvas window on a system with a decimal comma: the boxes in each unit,
// the checks on leaving a box, the resolution that keeps the physical size, OK and Cancel;
// and the two small helpers it reads numbers with.

#include "print/frmPrintToFileParams.h"

#include "settings/Settings.h"
#include "ui/Validate.h"
#include "ui/Windows.h"
#include "workspace/AppGlobals.h"
#include "workspace/SettingsLoader.h"
#include "workspace/VantorelFunctions.h"

#include "ScriptedPrompter.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QLineEdit>
#include <QComboBox>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Gives each test an empty settings folder, a Russian default locale and a canvas of 1181 x 1772
// pixels at 300 dpi. The window works on its own mWidthPx, mHeightPx and mResolution, which change
// as boxes are left; OK copies them to the globals and the settings, and Cancel drops them. The
// tests check both sides of that line.
class CanvasWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings::SetStoreFolder(QString::fromStdString(vt::test::MakeTempDir("settings").string()));
        // Must be read before the default is replaced, so TearDown can put it back. The default
        // locale belongs to the whole process and would otherwise reach later tests.
        previousLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        // At 300 dpi these are 1181 / 300 * 2.54 = 10.00 cm and 1772 / 300 * 2.54 = 15.00 cm, so
        // the expected texts come out round.
        gP2FprmsWidth = 1181;
        gP2FprmsHeight = 1772;
        gP2FprmsResolution = 300;
    }
    void TearDown() override
    {
        QLocale::setDefault(previousLocale);
        gP2FprmsWidth = 1181;
        gP2FprmsHeight = 1772;
        gP2FprmsResolution = 300;
    }

    // The "-" stands for a key that was never written, which keeps it apart from a stored "0".
    QString Stored(const char* key)
    {
        return settings::GetSetting(gAppName, QStringLiteral("PARAMS"), QString::fromLatin1(key), QStringLiteral("-"));
    }
    // A loaded window in `units`, shown with the focus in `box` when one is given.
    std::unique_ptr<frmPrintToFileParams> Open(int units, QLineEdit* frmPrintToFileParams::*box = nullptr)
    {
        auto w = std::make_unique<frmPrintToFileParams>();
        w->Form_Load();
        // Set after Form_Load, which picks the stored units itself; changing the index then
        // converts the sizes shown.
        w->cmbUnits->setCurrentIndex(units);
        if (box) {
            // Focus works only in a shown, active window. Tests that just read values leave the
            // box out and need no visible window.
            w->show();
            QApplication::setActiveWindow(w.get());
            (w.get()->*box)->setFocus();
        }
        return w;
    }

    QLocale previousLocale;
    vt::test::PrompterScope prompts;
};

}  // namespace

TEST_F(CanvasWindowTest, DefaultsShowInEachUnitWithTheSystemsDecimalSeparator)
{
    struct Case {
        int units;
        const char* width;
        const char* height;
    };
    // In inches, 1181 / 300 = 3.937 shows as 3,94. Pixels come again at the end to show that
    // opening the window in other units left the global sizes untouched.
    for (const Case c : {Case{0, "1181", "1772"}, Case{1, "10,00", "15,00"}, Case{2, "3,94", "5,91"}, Case{0, "1181", "1772"}}) {
        SCOPED_TRACE(c.units);
        auto w = Open(c.units);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Параметры печати в файл"));
        EXPECT_EQ(w->mUnits, c.units);
        EXPECT_EQ(w->txtWidth->text(), QString::fromUtf8(c.width));
        EXPECT_EQ(w->txtHeight->text(), QString::fromUtf8(c.height));
        EXPECT_EQ(w->txtResolution->text(), QStringLiteral("300"));
    }
}

TEST_F(CanvasWindowTest, StoredUnitsOpenTheWindowAndUnitsOutsideTheListArePixels)
{
    struct Case {
        const char* stored;
        int units;
        const char* width;
    };
    // Out-of-range numbers and text both fall back to index 0 without a message. The case of -1
    // matters because a combo box takes that index as no selection.
    for (const Case c : {Case{"2", 2, "3,94"}, Case{"1", 1, "10,00"}, Case{"7", 0, "1181"}, Case{"-1", 0, "1181"},
                         Case{"abc", 0, "1181"}}) {
        SCOPED_TRACE(c.stored);
        settings::SaveSetting(gAppName, QStringLiteral("PARAMS"), QStringLiteral("PTFUnits"), QString::fromUtf8(c.stored));
        frmPrintToFileParams w;
        w.Form_Load();
        EXPECT_EQ(w.cmbUnits->currentIndex(), c.units);
        EXPECT_EQ(w.txtWidth->text(), QString::fromUtf8(c.width));
    }
    EXPECT_TRUE(prompts->Log().empty());
}

TEST_F(CanvasWindowTest, SideTakesTheLeadingNumberInTheChosenUnits)
{
    struct Case {
        int units;
        const char* typed;
        std::int32_t pixels;
        const char* shown;  // nullptr: an overflow, said through the catalogue; the box keeps the text
    };
    // Text without a leading number and negative values become 0, and both comma and point are
    // read as the decimal sign. In centimetres 10,5 gives 10.5 / 2.54 * 300 = 1240 pixels; in
    // inches it gives 3150.
    const Case cases[] = {
        {0, "abc", 0, "0"},   {0, "-5", 0, "0"},      {0, "1e3", 1000, "1000"},    {0, "10,5", 10, "10"},
        {1, "abc", 0, "0,00"}, {1, "-5", 0, "0,00"},  {1, "1e3", 1181, nullptr},   {1, "10,5", 1240, "10,50"},
        {2, "abc", 0, "0,00"}, {2, "-5", 0, "0,00"},  {2, "1e3", 300000, "1000,00"}, {2, "10,5", 3150, "10,50"},
        {1, "20.5", 2421, "20,50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.units << " " << c.typed);
        auto w = Open(c.units);
        if (!c.shown) prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Ошибка № 6"));
        w->txtWidth->setText(QString::fromUtf8(c.typed));
        // The check never refuses: the focus always moves on.
        EXPECT_TRUE(ui::MoveFocusOn(w->txtWidth));
        // On overflow the width stays at 1181, the value from before the typing, while the box
        // keeps what was typed.
        EXPECT_EQ(w->mWidthPx, c.pixels);
        EXPECT_EQ(w->txtWidth->text(), QString::fromUtf8(c.shown ? c.shown : c.typed));
        EXPECT_EQ(prompts->Pending(), 0u);
        // The height is checked the same way.
        w->txtHeight->setText(QString::fromUtf8(c.typed));
        if (!c.shown) prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Ошибка № 6"));
        ui::MoveFocusOn(w->txtHeight);
        // The table's pixel value for an overflow is the old width, so the height needs its own
        // old value, 1772.
        EXPECT_EQ(w->mHeightPx, c.shown ? c.pixels : 1772);
    }
}

TEST_F(CanvasWindowTest, ResolutionIsCheckedAndKeepsThePhysicalSize)
{
    struct Case {
        const char* typed;
        std::optional<ui::MsgResult> answer;  // a message comes and is answered so
        const char* message;
        // Whether the focus may leave the box. The overflow case is accepted although its value is
        // not taken, unlike a refused resolution, which holds the focus.
        bool accepted;
        std::int16_t resolution;
        const char* shown;
        std::int32_t width, height;
    };
    // Up to 599 a value passes silently, 600 to 1000 needs a Yes, and 1001 is refused. The pixels
    // scale with the resolution: at 1000, 1181 * 1000 / 300 = 3936.7 becomes 3937. At 150 the
    // exact half 590.5 becomes 590, and a typed 0 counts as 1.
    const Case cases[] = {
        {"0", {}, "", true, 1, "1", 4, 6},
        {"599", {}, "", true, 599, "599", 2358, 3538},
        {"150", {}, "", true, 150, "150", 590, 886},
        {"300,5", {}, "", true, 300, "300", 1181, 1772},
        {"600", ui::MsgResult::Yes, "Заданное Вами разрешение 600 dpi очень большое.\rВы уверены, что не ошиблись?", true,
         600, "600", 2362, 3544},
        {"600", ui::MsgResult::No, "600 dpi очень большое", false, 300, "600", 1181, 1772},
        {"1000", ui::MsgResult::Yes, "1000 dpi очень большое", true, 1000, "1000", 3937, 5907},
        {"1001", ui::MsgResult::OK,
         "Заданное Вами разрешение 1001 dpi недопустимо.\rВведите разрешение меньше чем 1000.", false, 300, "1001",
         1181, 1772},
        {"1e99", ui::MsgResult::OK, "Ошибка № 6", true, 300, "1e99", 1181, 1772},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The box is named here because the test compares the application's focus widget after the
        // check.
        auto w = Open(0, &frmPrintToFileParams::txtResolution);
        if (c.answer) prompts->ExpectMessage(*c.answer, QString::fromUtf8(c.message));
        w->txtResolution->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(ui::MoveFocusOn(w->txtResolution), c.accepted);
        EXPECT_EQ(QApplication::focusWidget() == w->txtResolution, !c.accepted);
        EXPECT_EQ(w->mResolution, c.resolution);
        EXPECT_EQ(w->txtResolution->text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(w->mWidthPx, c.width);
        EXPECT_EQ(w->mHeightPx, c.height);
        EXPECT_EQ(w->txtWidth->text(), QString::number(c.width));
        EXPECT_EQ(prompts->Pending(), 0u);
        // Picks out the outright refusal: answering No also holds the focus, and the overflow also
        // ends with OK, but neither meets both conditions.
        if (c.answer && *c.answer == ui::MsgResult::OK && !c.accepted) {
            EXPECT_EQ(prompts->Log().back().icon, ui::MsgIcon::Critical);
        }
    }
    // The question comes each time, also for an unchanged value.
    auto w = Open(0);
    // In the second pass the resolution is already 700, and the question must still come.
    for (int i = 0; i < 2; ++i) {
        prompts->ExpectMessage(ui::MsgResult::Yes, QStringLiteral("700 dpi"));
        w->txtResolution->setText(QStringLiteral("700"));
        EXPECT_TRUE(ui::MoveFocusOn(w->txtResolution));
    }
    EXPECT_EQ(prompts->Log().back().icon, ui::MsgIcon::Question);
    EXPECT_EQ(prompts->Log().back().buttons, ui::MsgButtons::YesNo);
}

TEST_F(CanvasWindowTest, NewResolutionInCentimetresKeepsTheShownSizes)
{
    auto w = Open(1);
    w->txtResolution->setText(QStringLiteral("150"));
    ui::MoveFocusOn(w->txtResolution);
    EXPECT_EQ(w->mWidthPx, 590);
    EXPECT_EQ(w->mHeightPx, 886);
    // The shown size is kept, not worked out again from the rounded pixels: 590 / 150 * 2.54 would
    // show as 9,99.
    EXPECT_EQ(w->txtWidth->text(), QStringLiteral("10,00"));
    EXPECT_EQ(w->txtHeight->text(), QStringLiteral("15,00"));
    // Another unit shows the new pixels.
    w->cmbUnits->setCurrentIndex(0);
    EXPECT_EQ(w->txtWidth->text(), QStringLiteral("590"));
}

TEST_F(CanvasWindowTest, RefusedResolutionKeepsTheFocusAndTheOKPress)
{
    auto w = Open(0, &frmPrintToFileParams::txtResolution);
    // The keys go in after the existing 300, which makes the value too large.
    QTest::keyClicks(w->txtResolution, QStringLiteral("1"));  // "3001"
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("3001 dpi недопустимо"));
    // The click takes the focus from the box and so starts its check. The refusal must send the
    // focus back and also swallow the press, or the window would close with a value it had just
    // rejected.
    QTest::mouseClick(w->btnOK, Qt::LeftButton);
    EXPECT_EQ(prompts->Pending(), 0u);
    EXPECT_EQ(QApplication::focusWidget(), w->txtResolution);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->Accepted());
    EXPECT_EQ(gP2FprmsResolution, 300);
    EXPECT_EQ(Stored("P2FprmsResolution"), QStringLiteral("-"));

    // Enter checks the box as Tab does; then OK takes what the checks left.
    w->txtResolution->setText(QStringLiteral("150"));
    QTest::keyClick(w->txtResolution, Qt::Key_Return);
    // Enter moves on to the OK button but does not press it, so the window is still open until the
    // click below.
    EXPECT_EQ(QApplication::focusWidget(), w->btnOK);
    EXPECT_TRUE(w->isVisible());
    w->btnOK->click();
    EXPECT_TRUE(w->Accepted());
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(gP2FprmsWidth, 590);
    EXPECT_EQ(gP2FprmsHeight, 886);
    EXPECT_EQ(gP2FprmsResolution, 150);
    EXPECT_EQ(Stored("PTFUnits"), QStringLiteral("0"));
    EXPECT_EQ(Stored("P2FprmsWidth"), QStringLiteral("590"));
    EXPECT_EQ(Stored("P2FprmsHeight"), QStringLiteral("886"));
    EXPECT_EQ(Stored("P2FprmsResolution"), QStringLiteral("150"));
}

TEST_F(CanvasWindowTest, EnterInASideMovesOnAndOKStoresTheUnits)
{
    auto w = Open(1, &frmPrintToFileParams::txtWidth);
    w->txtWidth->setText(QStringLiteral("10,5"));
    // The keypad's Enter key, where the test above uses Return; both must check the box and move
    // on.
    QTest::keyClick(w->txtWidth, Qt::Key_Enter);
    EXPECT_EQ(QApplication::focusWidget(), w->txtHeight);
    // The added zero shows that the check ran and rewrote the text.
    EXPECT_EQ(w->txtWidth->text(), QStringLiteral("10,50"));
    QTest::mouseClick(w->btnOK, Qt::LeftButton);
    EXPECT_TRUE(w->Accepted());
    EXPECT_EQ(gP2FprmsWidth, 1240);
    EXPECT_EQ(Stored("PTFUnits"), QStringLiteral("1"));
    EXPECT_EQ(Stored("P2FprmsWidth"), QStringLiteral("1240"));
}

TEST_F(CanvasWindowTest, CancelStoresNothing)
{
    auto w = Open(2, &frmPrintToFileParams::txtWidth);
    w->txtWidth->setText(QStringLiteral("5"));
    ui::MoveFocusOn(w->txtWidth);
    w->txtResolution->setText(QStringLiteral("150"));
    ui::MoveFocusOn(w->txtResolution);
    // 5 inches at 300 dpi are 1500 pixels, and halving the resolution leaves 750. Asserting it
    // proves there were changes to drop, so the unchanged globals below mean something.
    ASSERT_EQ(w->mWidthPx, 750);
    QTest::mouseClick(w->btnCancel, Qt::LeftButton);
    EXPECT_FALSE(w->Accepted());
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(gP2FprmsWidth, 1181);
    EXPECT_EQ(gP2FprmsHeight, 1772);
    EXPECT_EQ(gP2FprmsResolution, 300);
    for (const char* key : {"PTFUnits", "P2FprmsWidth", "P2FprmsHeight", "P2FprmsResolution"})
        EXPECT_EQ(Stored(key), QStringLiteral("-")) << key;
}

TEST_F(CanvasWindowTest, ShowReturnsWhetherOKClosedTheWindow)
{
    // The order counts. The OK pass leaves 100 dpi and 1181 * 100 / 300 = 394 pixels in the
    // globals, so the Cancel pass opens with 394 and still finds 100 afterwards.
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        QString shownWidth;
        // Show() blocks while the window is open, so the driver acts on it from inside and hands
        // the width it saw out through this variable.
        ui::ModalDriverScope driver([&](QWidget* window) {
            auto* w = qobject_cast<frmPrintToFileParams*>(window);
            // Inside the lambda a failed assertion leaves just the lambda, not the test.
            ASSERT_NE(w, nullptr);
            shownWidth = w->txtWidth->text();
            w->txtResolution->setText(QStringLiteral("100"));
            ui::MoveFocusOn(w->txtResolution);
            (ok ? w->btnOK : w->btnCancel)->click();
        });
        EXPECT_EQ(frmPrintToFileParams::Show(nullptr), ok);
        EXPECT_EQ(shownWidth, ok ? QStringLiteral("1181") : QStringLiteral("394"));
        EXPECT_EQ(gP2FprmsResolution, 100);
    }
}

TEST(PrintWindowHelpers, CommaToPointReplacesEveryCommaInPlace)
{
    struct Case {
        const char* in;
        const char* out;
    };
    for (const Case c : {Case{"", "0"}, Case{"1,2,3", "1.2.3"}, Case{"12", "12"}, Case{",", "."}, Case{"10,50 см", "10.50 см"}}) {
        QString text = QString::fromUtf8(c.in);
        // The argument itself is changed and also returned, so both are checked. Empty text
        // becomes "0", and other characters, such as a unit after the number, stay as they are.
        const QString returned = CommaToPoint(text);
        EXPECT_EQ(text, QString::fromUtf8(c.out)) << c.in;
        EXPECT_EQ(returned, text);
    }
}

TEST(PrintWindowHelpers, NonZeroOrTakesTheFirstValueThatIsNotZero)
{
    struct Case {
        std::int32_t a, b, result;
    };
    // Negative numbers count as non-zero. When both values are zero the result is 1, so these
    // cases never yield 0.
    for (const Case c : {Case{5, 7, 5}, Case{0, 7, 7}, Case{0, 0, 1}, Case{-3, 0, -3}, Case{0, -2, -2}})
        EXPECT_EQ(NonZeroOr(c.a, c.b), c.result) << c.a << " " << c.b;
}
