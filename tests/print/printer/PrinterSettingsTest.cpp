/*
 * Checks how a printer's mode bytes are loaded, saved, applied and read, and how device
 * measurements become the page record used for layout. Most tests install a fake backend first,
 * because the current printer, its mode and its device contexts come from that global backend. A
 * mode is fetched, possibly changed, then applied to a context, whose measurements are combined
 * with the page settings. Failures are checked twice: by the message queued in a scripted
 * prompter, and by the result, error number or untouched record the caller is left with.
 */
#include "print/PageParameters.h"
#include "print/PrinterModeStore.h"

#include "ScriptedPrompter.h"
#include "TestEnvironment.h"
#include "core/NumberedError.h"
#include "core/RecordFile.h"
#include "printing/FakePrintBackend.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace vt::print;
using printing::FakePrintBackend;

namespace {

// Installs a fake backend for one test and puts the previous one back afterwards.
class FakeScope {
public:
    FakeScope()
    {
        auto fake = std::make_unique<FakePrintBackend>();
        // The raw pointer is taken before ownership moves to the installed backend; it stays
        // usable only while that backend is installed.
        fake_ = fake.get();
        previous_ = printing::InstallBackend(std::move(fake));
    }
    // Putting the previous backend back also ends the installation of the fake, so printers added
    // in one test cannot leak into the next.
    ~FakeScope() { printing::InstallBackend(std::move(previous_)); }
    FakePrintBackend* operator->() { return fake_; }
    FakePrintBackend& operator*() { return *fake_; }

private:
    FakePrintBackend* fake_;
    std::unique_ptr<printing::PrintBackend> previous_;
};

// At 600 dpi one pixel is 1440 / 600 = 2.4 twips, the factor behind the twip values expected
// below; the 100 pixel edge becomes 240.
printing::DeviceCaps Caps600()
{
    // 4960 x 7016 pixels at 600 dpi, printable area 4760 x 6816 from (100, 100).
    return printing::DeviceCaps{4960, 7016, 4760, 6816, 100, 100, 600, 600};
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

TEST(LoadPrinterSettings, NoPrinterGivesTheTwoByteEmptyMode)
{
    FakeScope fake;
    const auto folder = vt::test::MakeTempDir();
    // A stored file is present on purpose: without a printer it must not be loaded, and the old
    // contents of the mode must go as well.
    WriteFile(folder / kPrinterModeFile, std::string(512, 'x'));
    ModeBytes mode{1, 2, 3};
    LoadPrinterSettings(mode, folder);
    EXPECT_EQ(mode, (ModeBytes{0, 0}));
    EXPECT_EQ(GetDevModeDeviceName(mode), "");
}

TEST(LoadPrinterSettings, StoredFileWinsOverTheCurrentPrinter)
{
    FakeScope fake;
    fake->AddPrinter("Lab");
    const auto folder = vt::test::MakeTempDir();
    // The text is no valid mode and has another length, so equality shows that loading passes
    // stored bytes on without checking or converting them.
    const std::string stored = "raw mode bytes of another printer";
    WriteFile(folder / kPrinterModeFile, stored);
    ModeBytes mode;
    LoadPrinterSettings(mode, folder);
    EXPECT_EQ(std::string(mode.begin(), mode.end()), stored);
}

TEST(LoadPrinterSettings, MissingOrEmptyFileTakesTheCurrentPrintersMode)
{
    // An empty file counts as a missing one. Two printers are added and the second made default,
    // so the name check tells the current printer from the first one in the list.
    for (bool emptyFile : {false, true}) {
        FakeScope fake;
        fake->AddPrinter("Lab");
        fake->AddPrinter("Office");
        fake->SetDefault("Office");
        const auto folder = vt::test::MakeTempDir();
        if (emptyFile) WriteFile(folder / kPrinterModeFile, "");
        ModeBytes mode;
        LoadPrinterSettings(mode, folder);
        EXPECT_EQ(mode.size(), printing::kModeSize) << emptyFile;
        EXPECT_EQ(GetDevModeDeviceName(mode), "Office") << emptyFile;
    }
}

TEST(SavePrinterSettings, ReplacesTheFileWholeAndRoundTrips)
{
    FakeScope fake;
    fake->AddPrinter("Lab");
    const auto folder = vt::test::MakeTempDir();
    WriteFile(folder / kPrinterModeFile, std::string(2000, 'o'));  // longer than the new mode
    ModeBytes mode;
    ASSERT_TRUE(GetPrinterSettings("Lab", mode));
    SavePrinterSettings(mode, folder);
    ModeBytes back;
    LoadPrinterSettings(back, folder);
    EXPECT_EQ(back, mode);
    // No temporary file is left beside it.
    int files = 0;
    // The bool counts as 0 or 1, so the sum is the number of regular files; a leftover temporary
    // file would make it 2.
    for (const auto& e : std::filesystem::directory_iterator(folder)) files += e.is_regular_file();
    EXPECT_EQ(files, 1);
}

TEST(SetPrinterSettings, SizeCheckRefusesAModeOfAnotherSize)
{
    FakeScope fake;
    fake->AddPrinter("Lab");
    ModeBytes good;
    ASSERT_TRUE(GetPrinterSettings("Lab", good));
    // One byte too few and one too many are both refused, so the size has to match exactly and not
    // merely reach a minimum.
    for (int delta : {-1, +1}) {
        vt::test::PrompterScope prompts;
        prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Ошибка записи параметров принтера Lab."
                                                                 "Попробуйте восстановить свойства принтера"));
        ModeBytes other = good;
        // The sum is done in int so that a delta of -1 really subtracts before the conversion back
        // to an unsigned size.
        other.resize(std::size_t(int(good.size()) + delta), 0);
        auto dc = fake->CreateContext("Lab");
        ModeBytes applied = other;
        EXPECT_FALSE(SetPrinterSettings("Lab", applied, *dc));
        EXPECT_EQ(prompts->Log()[0].icon, ui::MsgIcon::Critical);
        EXPECT_EQ(prompts->Log()[0].title, "Vantorel");
    }
    // The right size is applied to the device context.
    vt::test::PrompterScope prompts;
    // Starting from the printer's own default mode keeps the encoded size right, so only the
    // orientation differs from what the printer already has.
    printing::PrinterMode landscape = fake->Find("Lab")->defaultMode;
    landscape.orientation = printing::Orientation::Landscape;
    ModeBytes turned = printing::EncodeMode(landscape);
    auto dc = fake->CreateContext("Lab");
    EXPECT_TRUE(SetPrinterSettings("Lab", turned, *dc));
    EXPECT_EQ(ModeOrientation(turned), 2);
    // The fake's page is upright by default, so a width above the height proves that the mode
    // reached the context and was not just accepted.
    EXPECT_GT(dc->Caps().physicalWidth, dc->Caps().physicalHeight);
}

TEST(SetPrinterSettings, PrinterThatCannotBeOpenedShowsItsCode)
{
    FakeScope fake;
    fake->AddPrinter("Lab");
    auto dc = fake->CreateContext("Lab");
    // Opening is blocked only after the context exists; otherwise the test could not get as far as
    // the call it is about. The mode has the right size, so the size check cannot be what fails.
    fake->Find("Lab")->canOpen = false;
    vt::test::PrompterScope prompts;
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Error changing Page settings. Error Code: 1801"));
    ModeBytes mode(printing::kModeSize, 0);
    EXPECT_FALSE(SetPrinterSettings("Lab", mode, *dc));
    EXPECT_EQ(prompts->Log()[0].title, "Print Error");
    EXPECT_EQ(prompts->Log()[0].icon, ui::MsgIcon::Exclamation);
}

// The byte numbers count from 1, so they are indexes 40 and 44. Bit 0 of the first says whether
// the orientation is filled in, and the second holds it. Without that bit, or with only 44 bytes,
// the answer is 0 and nothing is read past the end.
TEST(ModeOrientation, ReadsBytes41And45)
{
    ModeBytes m(45, 0);
    m[44] = 2;
    EXPECT_EQ(ModeOrientation(m), 0);  // bit 0 of byte 41 not set
    m[40] = 1;
    EXPECT_EQ(ModeOrientation(m), 2);
    ModeBytes shorter(44, 0);
    shorter[40] = 1;
    EXPECT_EQ(ModeOrientation(shorter), 0);
}

TEST(UseStoredModePrinter, SwitchesToTheStoredPrinterOnlyWhenInstalled)
{
    FakeScope fake;
    fake->AddPrinter("Lab");
    // The mode must give back the whole queue name, because a name cut at 32 bytes would match no
    // installed printer and the switch would fail.
    fake->AddPrinter("A_Queue_Name_That_Is_Longer_Than_Thirty_Two_Bytes");
    ModeBytes mode;
    ASSERT_TRUE(GetPrinterSettings("A_Queue_Name_That_Is_Longer_Than_Thirty_Two_Bytes", mode));
    EXPECT_TRUE(UseStoredModePrinter(mode));
    EXPECT_EQ(printing::CurrentPrinter(), "A_Queue_Name_That_Is_Longer_Than_Thirty_Two_Bytes");
    printing::SetCurrentPrinter("Lab");
    // The two-byte empty mode names no printer, so the call reports false and leaves the current
    // printer alone.
    EXPECT_FALSE(UseStoredModePrinter(ModeBytes{0, 0}));
    EXPECT_EQ(printing::CurrentPrinter(), "Lab");
}

TEST(GetPrinterPageParameters, TwipsAndPixels)
{
    vt::test::PrompterScope prompts;
    PrinterPageParams twips;
    ASSERT_EQ(PageParametersFromCaps(Caps600(), twips, kScaleTwips), 1);
    EXPECT_EQ(twips.TwipsPerPixelX, 2.4f);
    EXPECT_EQ(twips.PhysWidth, 11904);    // 4960 * 2.4 (as a 32-bit float)
    // Lengths go to the nearest whole twip: 16838.4 drops to 16838, while 33676.8 further down
    // rises to 33677.
    EXPECT_EQ(twips.PhysHeight, 16838);   // 7016 * 2.4 = 16838.4
    EXPECT_EQ(twips.HorzRes, 11424);
    EXPECT_EQ(twips.OffsetX, 240);
    EXPECT_EQ(twips.DpiX, 600);
    PrinterPageParams pixels;
    ASSERT_EQ(PageParametersFromCaps(Caps600(), pixels, kScalePixels), 1);
    EXPECT_EQ(pixels.PhysWidth, 4960);
    EXPECT_EQ(pixels.OffsetY, 100);
    // The factor is filled in for pixel mode too, although the lengths are then left unscaled.
    EXPECT_EQ(pixels.TwipsPerPixelY, 2.4f);
    // An unequal resolution: each axis by its own factor.
    printing::DeviceCaps odd = Caps600();
    // Only the vertical factor changes, to 1440 / 300 = 4.8; the same height in pixels therefore
    // covers twice as many twips.
    odd.dpiY = 300;
    ASSERT_EQ(PageParametersFromCaps(odd, twips, kScaleTwips), 1);
    EXPECT_EQ(twips.PhysHeight, 33677);   // 7016 * 4.8 = 33676.8
}

TEST(GetPrinterPageParameters, OtherScaleModesAreRefusedWithoutTouchingTheRecord)
{
    vt::test::PrompterScope prompts;
    prompts->ExpectMessage(ui::MsgResult::OK,
                           QStringLiteral("Недопустимое значение ScaleMode в функции GetPrinterPageParameters"));
    PrinterPageParams p;
    // The odd value acts as a marker: a record cleared or partly filled before the scale mode was
    // checked would lose it.
    p.PhysWidth = 77;
    EXPECT_EQ(PageParametersFromCaps(Caps600(), p, 2), 0);
    EXPECT_EQ(p.PhysWidth, 77);
}

TEST(GetPrinterInfo, DriverAndPortOrTheMessages)
{
    FakeScope fake;
    fake->AddPrinter("Lab");
    PrinterInfo info;
    GetPrinterInfo("Lab", info);
    EXPECT_EQ(info.DriverName, "Fake Driver");
    EXPECT_EQ(info.PortName, "fake:");

    vt::test::PrompterScope prompts;
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Невозможно открыть принтер Gone, Ошибка: 1801"));
    PrinterInfo empty;
    GetPrinterInfo("Gone", empty);
    EXPECT_TRUE(empty.DriverName.isEmpty());
    // The printer still opens but its details cannot be read, which is a separate failure with its
    // own message; the record stays empty in both cases.
    fake->Find("Lab")->detailsReadable = false;
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Ошибка обращения к принтеру Lab.\rПроверьте"));
    GetPrinterInfo("Lab", empty);
    EXPECT_TRUE(empty.DriverName.isEmpty());
}

TEST(PrinterHelpers, SmallConversions)
{
    struct Case { double in; std::int16_t out; };
    // Any fraction above zero goes up to the next whole number, while negative values and NaN give
    // 0. 32767 is the largest result that fits; 32767.5 would become 32768, so the line below
    // expects an error instead of a wrapped value.
    for (const Case c : {Case{0, 0}, {0.0001, 1}, {2, 2}, {-3, 0}, {NAN, 0}, {32767, 32767}})
        EXPECT_EQ(RoundUp(c.in), c.out) << c.in;
    EXPECT_THROW(RoundUp(32767.5), vt::NumberedError);

    // A null pointer gives one space, not an empty string, so callers cannot detect it with
    // isEmpty().
    EXPECT_EQ(PtrToStr(nullptr), " ");
    EXPECT_EQ(PtrToStr("HP LaserJet"), "HP LaserJet");
    EXPECT_EQ(PtrToStr("\xCF\xF0\xE8\xED\xF2\xE5\xF0"), QString::fromUtf8("Принтер"));
    QString s = QStringLiteral("abc") + QChar(0) + QStringLiteral("def");
    // The text is cut at the first null character both in the result and in the argument itself,
    // which the next check confirms.
    EXPECT_EQ(TrimNull(s), "abc");
    EXPECT_EQ(s, "abc");

    std::array<std::int16_t, 8> bits{};
    // The lowest bit comes first: 5 = 1 + 4 sets entries 0 and 2, and 0x80 sets entry 7.
    ByteToBits(5, bits);
    EXPECT_EQ(bits, (std::array<std::int16_t, 8>{1, 0, 1, 0, 0, 0, 0, 0}));
    ByteToBits(0x80, bits);
    EXPECT_EQ(bits[7], 1);
}

TEST(PageParameters, PrinterTargetTakesOffTheUnprintableEdge)
{
    PrinterPageParams measured;
    ASSERT_EQ(PageParametersFromCaps(Caps600(), measured, kScaleTwips), 1);
    struct Case {
        const char* what;
        float scale;
        std::int32_t offsetLeft, offsetTop, space;
        std::int32_t marginLeft, marginTop, spaceHor;
    };
    // The printer cannot print the outer 240 twips, so that edge is taken off before scaling:
    // (1000 - 240) * 2 = 1520. A result below zero becomes 0. With scale 0.5, 245 leaves 5 * 0.5 =
    // 2.5, rounded to 2, and 247 leaves 7 * 0.5 = 3.5, rounded to 4.
    const Case cases[] = {
        {"offsets beyond the edge", 1.0f, 1000, 500, 100, 760, 260, 100},
        {"edge wider than the offsets: no negative margin", 1.0f, 100, 0, 100, 0, 0, 100},
        {"scale 2 doubles margins and gaps", 2.0f, 1000, 500, 100, 1520, 520, 200},
        {"halves go to even", 0.5f, 245, 247, 5, 2, 4, 2},
    };
    for (const Case& c : cases) {
        PageSettings s;
        s.PrintScale = c.scale;
        s.PhOffsetLeft = c.offsetLeft;
        s.PhOffsetTop = c.offsetTop;
        // All three gaps get the same value, which is why the block gap can be compared with the
        // expected horizontal one.
        s.PhSpaceHor = s.PhSpaceVer = s.BlockSpaceVer = c.space;
        const PageParams p = PrinterPageParameters(s, measured);
        EXPECT_EQ(p.MarginLeft, c.marginLeft) << c.what;
        EXPECT_EQ(p.MarginTop, c.marginTop) << c.what;
        EXPECT_EQ(p.SpaceHor, c.spaceHor) << c.what;
        EXPECT_EQ(p.BlockSpace, c.spaceHor) << c.what;
        // The paper and the printable area are the printer's, whatever the scale.
        EXPECT_EQ(p.PaperWidth, 11904) << c.what;
        EXPECT_EQ(p.PrintableWidth, 11424) << c.what;
        EXPECT_EQ(p.OffsetX, 240) << c.what;
    }
}

TEST(PageParameters, CanvasTargetUsesTheHorizontalFactorForBothLengths)
{
    PageSettings s;
    s.PrintToFile = true;
    s.P2FprmsWidth = 1181;
    s.P2FprmsHeight = 1772;
    s.P2FprmsResolution = 300;
    s.PhOffsetLeft = -100;  // not clamped on the canvas
    s.PhOffsetTop = 300;
    const PageParams p = CanvasPageParameters(s);
    // 1440 / 300 = 4.8 twips per pixel, so 1181 pixels become 5668.8, rounded to 5669, and 1772
    // become 8505.6, rounded to 8506. A canvas has no unprintable edge: both areas are equal and
    // the offsets are 0.
    EXPECT_EQ(p.TwipsPerPixelX, 4.8f);
    EXPECT_EQ(p.PaperWidth, 5669);
    EXPECT_EQ(p.PaperHeight, 8506);
    EXPECT_EQ(p.PrintableWidth, 5669);
    EXPECT_EQ(p.PrintableHeight, 8506);
    EXPECT_EQ(p.OffsetX, 0);
    EXPECT_EQ(p.OffsetY, 0);
    EXPECT_EQ(p.MarginLeft, -100);
    EXPECT_EQ(p.DpiY, 300);
}

TEST(PageParameters, SwitchingTargetsRecomputesEveryField)
{
    FakeScope fake;
    fake->AddPrinter("Lab", Caps600());
    vt::test::PrompterScope prompts;
    ModeBytes mode;
    ASSERT_TRUE(GetPrinterSettings("Lab", mode));
    PageSettings s;
    s.PhOffsetLeft = 1000;
    // The canvas values are filled in from the start, so the first result also shows that they are
    // ignored while printing to a printer.
    s.P2FprmsWidth = 1181;
    s.P2FprmsHeight = 1772;
    s.P2FprmsResolution = 300;
    PageParams page;
    ComputePageParameters(s, "Lab", mode, page);
    // This copy is compared after the round trip; a field that one target sets and the other skips
    // would keep its canvas value and break the equality.
    const PageParams printerPage = page;
    EXPECT_EQ(page.PaperWidth, 11904);
    s.PrintToFile = true;
    ComputePageParameters(s, "Lab", mode, page);
    EXPECT_EQ(page, CanvasPageParameters(s));
    s.PrintToFile = false;
    ComputePageParameters(s, "Lab", mode, page);
    EXPECT_EQ(page, printerPage);
}

TEST(PageParameters, FailuresLeaveThePageUnchanged)
{
    FakeScope fake;
    fake->AddPrinter("Lab", Caps600());
    PageSettings s;
    PageParams page;
    page.PaperWidth = 1234;
    // 100 bytes is not the size the printer expects, so applying the mode is refused and the page
    // calculation stops with an error.
    ModeBytes foreign(100, 0);
    {
        vt::test::PrompterScope prompts;
        prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Ошибка записи параметров принтера"));
        try {
            ComputePageParameters(s, "Lab", foreign, page);
            // Without this line the test would pass when nothing is thrown. The explicit catch is
            // there because the error number is checked as well as the type.
            FAIL() << "no error";
        } catch (const vt::NumberedError& e) {
            EXPECT_EQ(e.Number(), kErrPrinterLink);
        }
    }
    {
        vt::test::PrompterScope prompts;
        prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Error Code: 1801"));
        ModeBytes mode(printing::kModeSize, 0);
        EXPECT_THROW(ComputePageParameters(s, "Gone", mode, page), vt::NumberedError);
    }
    // The marker survives both failures, so the page is written only once the whole calculation
    // has succeeded.
    EXPECT_EQ(page.PaperWidth, 1234);
}
