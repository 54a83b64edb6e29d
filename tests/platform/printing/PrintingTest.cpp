/*
 * Checks the byte record that carries a printer mode, the choice of the current printer, a fake
 * backend that records jobs, and the Qt backend that writes a PDF. A PrinterMode is encoded to
 * bytes, given to a context by Reset, and then shows in the context's capabilities. A job runs
 * StartDoc, StartPage and EndPage for each sheet, then EndDoc, and its context is released before
 * the outcome is examined. The installed backend is shared state, so the test that replaces it
 * puts the previous one back.
 */
#include "printing/FakePrintBackend.h"
#include "printing/PrinterMode.h"
#include "printing/Printing.h"
#include "printing/QtPrintBackend.h"

#include "TestEnvironment.h"

#include <QFile>
#include <QPainter>
#include <gtest/gtest.h>

using namespace printing;

namespace {
PrinterMode SampleMode()
{
    PrinterMode m;
    // The name has 45 bytes; the first 32 end with "Second_", which is where the device name is
    // cut.
    m.queueName = "Photo_Lab_Printer_On_The_Second_Floor_Room_12";  // longer than 32 bytes
    // Two-sided printing is not among these bits although duplex is set below, and the round trip
    // must keep its value all the same.
    m.fields = ModeField::Orientation | ModeField::Paper | ModeField::Colour | ModeField::Resolution;
    m.orientation = Orientation::Landscape;
    m.colour = ColourMode::Monochrome;
    m.duplex = Duplex::ShortEdge;
    m.resolution = 1200;
    m.paperName = "A5";
    m.paperWidthUm = 148000;
    m.paperHeightUm = 210000;
    return m;
}
}  // namespace

TEST(PrinterModeRecord, KeepsTheClassicPlacesOfDeviceNameAndOrientation)
{
    const ModeBytes b = EncodeMode(SampleMode());
    ASSERT_EQ(b.size(), kModeSize);
    // Bytes 1..32 (1-based) hold the first 32 bytes of the name, no NUL when it fills them.
    EXPECT_EQ(std::string(b.begin(), b.begin() + 32), "Photo_Lab_Printer_On_The_Second_");
    EXPECT_EQ(ModeDeviceName(b), "Photo_Lab_Printer_On_The_Second_");
    // Byte 41: bit 0 says the orientation is valid; byte 45: 2 = landscape.
    EXPECT_EQ(b[40] & 1, 1);
    EXPECT_EQ(b[44], 2);
    // The full queue name survives in the private part.
    EXPECT_EQ(ModePrinterName(b), "Photo_Lab_Printer_On_The_Second_Floor_Room_12");
}

TEST(PrinterModeRecord, RoundTripsEveryField)
{
    const PrinterMode m = SampleMode();
    auto back = DecodeMode(EncodeMode(m));
    ASSERT_TRUE(back);
    // The whole struct is compared, but a field left at its default in SampleMode would pass even
    // if it were never encoded. Give new fields an unusual value there.
    EXPECT_EQ(*back, m);
}

TEST(PrinterModeRecord, ForeignOrOlderRecordsAreNotDecoded)
{
    ModeBytes good = EncodeMode(SampleMode());
    // One byte less or more is enough for refusal: the size has to match exactly.
    ModeBytes shorter(good.begin(), good.end() - 1);
    ModeBytes longer = good;
    longer.push_back(0);
    ModeBytes otherVersion = good;
    // Index 32 is the first byte after the 32-byte device name; a change there alone makes the
    // record foreign.
    otherVersion[32] = 0;
    ModeBytes noMagic = good;
    // One wrong byte at index 64 makes the private part unrecognised, and the name lookup then
    // falls back to the cut device name.
    noMagic[64] = 'X';
    for (const ModeBytes* b : {&shorter, &longer, &otherVersion, &noMagic}) EXPECT_FALSE(DecodeMode(*b));
    // Without the private part the device name is all there is.
    EXPECT_EQ(ModePrinterName(noMagic), "Photo_Lab_Printer_On_The_Second_");
}

TEST(PrinterModeRecord, DeviceNameOfShortModes)
{
    // The array may be shorter than the 32 bytes of the name field. Reading stops at a zero byte
    // or at the array's end, whichever comes first.
    EXPECT_EQ(ModeDeviceName(ModeBytes{0, 0}), "");
    EXPECT_EQ(ModeDeviceName(ModeBytes{'A', 'B'}), "AB");
    // The x stands behind the zero byte and must not appear in the name.
    ModeBytes cyrillic = {0xCF, 0xF0, 0xE8, 0, 'x'};  // "При" in Windows-1251
    EXPECT_EQ(ModeDeviceName(cyrillic), QString::fromUtf8("При"));
}

TEST(CurrentPrinter, IsTheDefaultUntilAnotherIsChosen)
{
    auto fake = std::make_unique<FakePrintBackend>();
    fake->AddPrinter("First");
    fake->AddPrinter("Second");
    // The default is not the first in the list, so taking the first printer would not pass.
    fake->SetDefault("Second");
    // InstallBackend hands back the backend it replaces. It is kept here because later tests would
    // otherwise run against this fake.
    auto previous = InstallBackend(std::move(fake));
    EXPECT_EQ(Backend().Printers(), (QStringList{"First", "Second"}));
    EXPECT_EQ(CurrentPrinter(), "Second");
    SetCurrentPrinter("First");
    EXPECT_EQ(CurrentPrinter(), "First");
    InstallBackend(std::move(previous));
}

TEST(FakeBackend, RecordsJobsPagesAndPictures)
{
    FakePrintBackend fake;
    fake.AddPrinter("Lab");
    auto dc = fake.CreateContext("Lab");
    ASSERT_TRUE(dc);
    EXPECT_EQ(fake.OpenContexts(), 1);
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(dc->StartDoc("Job"));
    ASSERT_TRUE(dc->StartPage());
    dc->DrawImage(red, QRectF(10, 20, 300, 400));
    ASSERT_TRUE(dc->EndPage());
    // The second page gets no drawing: a page is recorded for its StartPage and EndPage, not for
    // what is on it.
    ASSERT_TRUE(dc->StartPage());
    ASSERT_TRUE(dc->EndPage());
    ASSERT_TRUE(dc->EndDoc());
    // Releasing the context lowers the count of open ones to 0, while the recorded job stays with
    // the backend.
    dc.reset();
    EXPECT_EQ(fake.OpenContexts(), 0);
    ASSERT_EQ(fake.Jobs().size(), 1u);
    const RecordedJob& job = fake.Jobs()[0];
    EXPECT_EQ(job.documentName, "Job");
    EXPECT_TRUE(job.ended);
    ASSERT_EQ(job.pages.size(), 2u);
    ASSERT_EQ(job.pages[0].draws.size(), 1u);
    EXPECT_EQ(job.pages[0].draws[0].twips, QRectF(10, 20, 300, 400));
    EXPECT_EQ(job.pages[0].draws[0].image.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_TRUE(job.pages[1].draws.empty());
}

TEST(FakeBackend, RefusesTheStepsATestChooses)
{
    // The pointer to member lets a single loop switch on a different refusal in each round.
    struct Case { const char* what; bool FakePrinter::*flag; };
    for (const Case c : {Case{"doc", &FakePrinter::refuseStartDoc}, {"page", &FakePrinter::refuseStartPage},
                         {"endpage", &FakePrinter::refuseEndPage}, {"enddoc", &FakePrinter::refuseEndDoc}}) {
        FakePrintBackend fake;
        // AddPrinter returns a reference to the printer held by the backend, so the flag takes
        // effect for the context created next.
        fake.AddPrinter("Lab").*c.flag = true;
        auto dc = fake.CreateContext("Lab");
        // The chain stops at the first refused step. In the "page" case StartDoc succeeds,
        // StartPage returns false and the two later calls are not made.
        const bool ok = dc->StartDoc("Job") && dc->StartPage() && dc->EndPage() && dc->EndDoc();
        EXPECT_FALSE(ok) << c.what;
    }
    FakePrintBackend fake;
    // A known printer that refuses and an unknown one look the same to the caller: no context.
    fake.AddPrinter("Lab").refuseContext = true;
    EXPECT_FALSE(fake.CreateContext("Lab"));
    EXPECT_FALSE(fake.CreateContext("Missing"));
}

TEST(FakeBackend, LandscapeModeTurnsTheCapabilities)
{
    FakePrintBackend fake;
    DeviceCaps caps{4960, 7016, 4760, 6816, 100, 100, 600, 600};
    // The offsets must differ, or a swap could not be seen: 100 and 120 upright become 120 on the
    // left when turned.
    caps.offsetY = 120;
    fake.AddPrinter("Lab", caps);
    auto dc = fake.CreateContext("Lab");
    EXPECT_EQ(dc->Caps().physicalWidth, 4960);
    // Starting from the printer's default mode leaves the orientation as the one difference.
    PrinterMode m = fake.Find("Lab")->defaultMode;
    m.orientation = Orientation::Landscape;
    ASSERT_TRUE(dc->Reset(EncodeMode(m)));
    const DeviceCaps turned = dc->Caps();
    EXPECT_EQ(turned.physicalWidth, 7016);
    // The printable height when turned is the upright printable width, 4760.
    EXPECT_EQ(turned.printableHeight, 4760);
    EXPECT_EQ(turned.offsetX, 120);
}

TEST(QtBackend, PrintsANamedJobWithOnePagePerSheetIntoPdf)
{
    const QString pdf = QString::fromStdString((vt::test::MakeTempDir("pdf") / "out.pdf").string());
    QtPrintBackend qt(pdf);
    EXPECT_EQ(qt.Printers(), QStringList{kPdfPrinterName});
    ASSERT_EQ(qt.ModeSize(kPdfPrinterName), int(kModeSize));
    auto mode = qt.CurrentMode(kPdfPrinterName);
    ASSERT_TRUE(mode);
    EXPECT_EQ(ModePrinterName(*mode), kPdfPrinterName);
    // The backend must accept the very bytes it has just handed out.
    ASSERT_TRUE(qt.MergeMode(kPdfPrinterName, *mode));

    auto dc = qt.CreateContext(kPdfPrinterName);
    ASSERT_TRUE(dc);
    ASSERT_TRUE(dc->Reset(*mode));
    const DeviceCaps caps = dc->Caps();
    EXPECT_EQ(caps.dpiX, 600);
    // 210 / 25.4 * 600 is 4960.6 and 297 / 25.4 * 600 is 7015.7, so a few dots of slack cover the
    // rounding.
    EXPECT_NEAR(caps.physicalWidth, 4960, 3);   // A4 at 600 dpi
    EXPECT_NEAR(caps.physicalHeight, 7016, 3);

    QImage blue(8, 8, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(dc->StartDoc("Vantorel Print"));
    for (int page = 0; page < 3; ++page) {
        ASSERT_TRUE(dc->StartPage());
        // One inch from the left and top, and about 30 by 40 mm in size: 1700 / 1440 * 25.4 is
        // 29.99.
        dc->DrawImage(blue, QRectF(1440, 1440, 1700, 2268));
        ASSERT_TRUE(dc->EndPage());
    }
    ASSERT_TRUE(dc->EndDoc());
    dc.reset();

    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray data = f.readAll();
    EXPECT_TRUE(data.startsWith("%PDF"));
    // The character after the word matters: without it the page tree's "/Type /Pages" would be
    // counted as well.
    EXPECT_EQ(data.count("/Type /Page\n") + data.count("/Type /Page\r") + data.count("/Type /Page "), 3);
    // The job's name is the document title, in UTF-16 with a byte order mark.
    QByteArray title("\xFE\xFF", 2);
    // Each character becomes two bytes, the high one first, so V (0x56) is written as 00 56.
    for (QChar ch : QStringLiteral("Vantorel Print")) title.append(char(ch.unicode() >> 8)).append(char(ch.unicode() & 0xFF));
    EXPECT_TRUE(data.contains(title));
}

TEST(QtBackend, UnknownPrinterCannotBeOpened)
{
    QtPrintBackend qt(QStringLiteral("/nonexistent/never.pdf"));
    long error = 0;
    EXPECT_FALSE(qt.CanOpen("No Such Queue", error));
    EXPECT_EQ(error, kErrorInvalidPrinterName);
    // Zero and negative sizes both count as failure, so a caller has to test for less than 1.
    EXPECT_LT(qt.ModeSize("No Such Queue"), 1);
    EXPECT_FALSE(qt.CreateContext("No Such Queue"));
}
