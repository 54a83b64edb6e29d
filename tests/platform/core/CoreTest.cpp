/*
 * Checks the core helpers against fixed examples: rounding with range checks, number parsing, OLE
 * dates, code page text, and files of fixed-size records. Each test that touches the disk makes
 * its own temporary folder, so no files pass from one test to another. Expected failures arrive as
 * NumberedError, and where the kind of failure matters the test compares its number. The file
 * tests also use permissions, a size limit and advisory locks of the operating system to bring
 * about conditions that plain calls would not reach.
 */
#include "core/Cp1251.h"
#include "core/NumberedError.h"
#include "core/Numbers.h"
#include "core/OleDate.h"
#include "core/RecordFile.h"

#include "FileSizeLimit.h"
#include "TestEnvironment.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <optional>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vt;

TEST(Rounding, HalvesGoToTheEvenNeighbour)
{
    struct Case { double in; long long out; };
    for (const Case c : {Case{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {446.5, 446}, {0.49999, 0}, {1.5000001, 2}}) {
        EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
    }
    // IntPart goes down, not toward zero: a plain cast would turn -0.5 into 0.
    EXPECT_EQ(IntPart(-0.5), -1);
    EXPECT_EQ(IntPart(7.99), 7);
}

TEST(Rounding, SixteenBitFieldsOverflowWithErrorSix)
{
    // The range is applied to the rounded value: 32767.4 becomes 32767 and fits, while 32767.6
    // below becomes 32768 and does not.
    EXPECT_EQ(ToInt16(32767.4), 32767);
    EXPECT_EQ(ToInt16(-32768.0), -32768);
    try {
        ToInt16(32767.6);
        FAIL() << "no overflow";
    } catch (const NumberedError& e) {
        EXPECT_EQ(e.Number(), err::Overflow);
    }
    // NaN compares false with both limits, so a check that only asks "too small or too large"
    // would let it through.
    EXPECT_THROW(ToInt32(NAN), NumberedError);
}

TEST(LeadingNumber, ReadsTheLeadingDecimalNumberOfAText)
{
    struct Case { const char* text; double value; };
    // Blanks are skipped even between digits, so "1 2 3" is 123. A comma or second point ends the
    // number, and an exponent without digits is dropped: "2e" is 2, but "2e3x" is 2000.
    const Case cases[] = {
        {"", 0}, {"abc", 0}, {"  12", 12}, {"12 mm", 12}, {"-5s", -5}, {"+5s", 5}, {"3.25", 3.25},
        {"3,25", 3}, {".5", 0.5}, {"1 2 3", 123}, {"1.2.3", 1.2}, {"-", 0}, {"- 7", -7}, {"2e3x", 2000},
        {"2e", 2}, {"0.1", 0.1},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(LeadingNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(OleDate, KnownDatesBothWays)
{
    const DateTimeParts p{2004, 5, 6, 7, 8, 8};
    const double d = ToOleDate(p);
    // 07:08:08 is 25688 seconds, and 25688 / 86400 gives the fraction .297314814 after the whole
    // day 38113.
    EXPECT_NEAR(d, 38113.297314814, 1e-8);
    EXPECT_EQ(FromOleDate(d), p);
    // Day 0 is 1899-12-30, which puts the first day of 1900 at 2.
    EXPECT_EQ(ToOleDate({1899, 12, 30, 0, 0, 0}), 0.0);
    EXPECT_EQ(ToOleDate({1900, 1, 1, 0, 0, 0}), 2.0);
    // Before the epoch the fraction still counts forward from midnight.
    EXPECT_DOUBLE_EQ(ToOleDate({1899, 12, 29, 6, 0, 0}), -1.25);
    EXPECT_EQ(FromOleDate(-1.25), (DateTimeParts{1899, 12, 29, 6, 0, 0}));
    // A value a hair below midnight rounds into the next day.
    EXPECT_EQ(FromOleDate(1.9999999), (DateTimeParts{1900, 1, 1, 0, 0, 0}));
}

TEST(OleDate, NegativeDatesTakeTheDayTowardZeroAndTheTimeForward)
{
    // The whole part, cut toward zero, picks the day and the size of the fraction gives the time.
    // So -36522.75 is day -36522 at 0.75 of a day, 18:00, and -0.5 is the same moment as 0.5.
    struct Case { double date; DateTimeParts parts; };
    const Case cases[] = {
        // Just before midnight of 1899-12-29: rounds into the following day.
        {-1.99999999, {1899, 12, 30, 0, 0, 0}},
        {-1.5, {1899, 12, 29, 12, 0, 0}},
        {-0.5, {1899, 12, 30, 12, 0, 0}},
        {-2.25, {1899, 12, 28, 6, 0, 0}},
        {-1.000001, {1899, 12, 29, 0, 0, 0}},
        {-3.9999999, {1899, 12, 28, 0, 0, 0}},
        {-36522.75, {1800, 1, 1, 18, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(FromOleDate(c.date), c.parts) << c.date;
}

TEST(Cp1251, RussianTextRoundTripsAndUnknownCharactersBecomeQuestionMarks)
{
    const std::string ru = "ТЕКУЩИЕ-ЧБ ёЁ";
    const std::string bytes = Utf8ToCp1251(ru);
    // Thirteen characters become thirteen bytes, though eleven of them are Cyrillic letters that
    // take two bytes each in UTF-8.
    EXPECT_EQ(bytes.size(), 13u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xD2);  // Т
    EXPECT_EQ(Cp1251ToUtf8(bytes), ru);
    // The three bytes of one character give one question mark, not three. The literal is split
    // because the hex escape would otherwise take the letter b as another digit.
    EXPECT_EQ(Utf8ToCp1251("a\xE2\x98\x83" "b"), "a?b");  // snowman
}

TEST(RecordFile, WholeRecordsAreReadAndAPartialTailIsReplacedByTheNextAppend)
{
    const auto dir = test::MakeTempDir("rec");
    const auto file = dir / "Counter.str";
    EXPECT_TRUE(rec::ReadRecords(file, 16).empty());
    rec::AppendRecord(file, std::string(16, 'A'), 16);
    rec::AppendRecord(file, std::string(16, 'B'), 16);
    {
        // Seven stray bytes bring the file to 39: two whole records and a tail too short to be a
        // third.
        std::ofstream f(file, std::ios::binary | std::ios::app);
        f << "partial";
    }
    auto records = rec::ReadRecords(file, 16);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1], std::string(16, 'B'));
    rec::AppendRecord(file, std::string(16, 'C'), 16);
    records = rec::ReadRecords(file, 16);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0], std::string(16, 'A'));
    EXPECT_EQ(records[2], std::string(16, 'C'));
    // 48 is three records of 16, so the new record began at offset 32 over the tail. Appending at
    // the old end would give 55 bytes and shift the record.
    EXPECT_EQ(std::filesystem::file_size(file), 48u);
}

// An append that runs out of room: error 61, and the file holds the records it held.
TEST(RecordFile, AnAppendThatFailsLeavesTheRecordsAsTheyWere)
{
    const auto dir = test::MakeTempDir("rec");
    const auto file = dir / "Counter.str";
    rec::AppendRecord(file, std::string(16, 'A'), 16);
    {
        // The limit is confined to this block, so it no longer applies when the file is read back
        // below.
        test::FileSizeLimit limit(24);  // room for half of the next record
        try {
            rec::AppendRecord(file, std::string(16, 'B'), 16);
            FAIL() << "no error";
        } catch (const NumberedError& e) {
            EXPECT_EQ(e.Number(), err::DiskFull);
            EXPECT_NE(e.Description().find(file.string()), std::string::npos) << e.Description();
        }
    }
    // The eight bytes that still fitted under the limit must not remain after the first record.
    EXPECT_EQ(*rec::ReadWholeFile(file), std::string(16, 'A'));
}

// A rewrite keeps the file's permissions; a file the user may not write is not replaced.
TEST(RecordFile, ARewriteKeepsThePermissionsAndSparesAReadOnlyFile)
{
    const auto dir = test::MakeTempDir("rewrite");
    const auto file = dir / "PhFormat.str";
    rec::RewriteFile(file, "first");
    // A mode narrower than new files commonly get, so a replacement created with default
    // permissions would be noticed.
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    rec::RewriteFile(file, "second");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    if (::geteuid() == 0) return;  // permissions do not bind the superuser
    // Replacing a file by renaming needs write permission on the folder only, so the mode of the
    // file itself has to be respected separately.
    ASSERT_EQ(::chmod(file.c_str(), 0400), 0);
    EXPECT_THROW(rec::RewriteFile(file, "third"), NumberedError);
    EXPECT_EQ(*rec::ReadWholeFile(file), "second");
}

TEST(RecordFile, FieldsPackLittleEndianWithPaddedSingleByteText)
{
    rec::Writer w;
    w.Text("ФОТО", 6).I16(-2).I32(0x01020304).F32(1.5f).F64(38113.5).U8(7);
    // The fields lie side by side without alignment gaps, 25 bytes in all: text at 0, then 6, 8,
    // 12, 16 and 24.
    ASSERT_EQ(w.Size(), 6u + 2 + 4 + 4 + 8 + 1);
    EXPECT_EQ(w.Data().substr(4, 2), "  ");
    // -2 is 0xFFFE in sixteen bits, and its low byte comes first.
    EXPECT_EQ(static_cast<unsigned char>(w.Data()[6]), 0xFE);
    EXPECT_EQ(w.Data()[8], 0x04);
    // The calls must follow the order and widths used for writing. They consume all 25 bytes, so
    // the extra U8 below has nothing left to read.
    rec::Reader r(w.Data());
    EXPECT_EQ(r.TrimmedText(6), "ФОТО");
    EXPECT_EQ(r.I16(), -2);
    EXPECT_EQ(r.I32(), 0x01020304);
    EXPECT_EQ(r.F32(), 1.5f);
    EXPECT_EQ(r.F64(), 38113.5);
    EXPECT_EQ(r.U8(), 7);
    try {
        r.U8();
        FAIL() << "read past the end";
    } catch (const NumberedError& e) {
        EXPECT_EQ(e.Number(), err::InputPastEnd);
    }
}

TEST(RecordFile, RewriteReplacesWholeAndLeavesNoTemporaryFiles)
{
    const auto dir = test::MakeTempDir("rewrite");
    const auto file = dir / "PrntrIni.STR";
    rec::RewriteFile(file, "first");
    rec::RewriteFile(file, "second version");
    EXPECT_EQ(*rec::ReadWholeFile(file), "second version");
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++entries;
    EXPECT_EQ(entries, 1);
    // A folder that does not exist: error 76 or 53, and nothing is created.
    try {
        rec::RewriteFile(dir / "missing" / "x.str", "x");
        FAIL() << "no error";
    } catch (const NumberedError& e) {
        EXPECT_TRUE(e.Number() == err::PathNotFound || e.Number() == err::FileNotFound) << e.Number();
    }
    rec::RemoveFileIfPresent(file);
    // The second call finds no file and must still return without an error.
    rec::RemoveFileIfPresent(file);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(RecordFile, LeftoversOfInterruptedRewritesGoAndNothingElse)
{
    namespace fs = std::filesystem;
    const auto dir = test::MakeTempDir("leftovers");
    fs::create_directories(dir / "Photos");
    // A leftover must carry the name of one of these files, lie in the same folder and end in .tmp
    // with one to nine digits.
    const std::vector<fs::path> targets{dir / "PhFormat.str", dir / "Photos" / "Pictreg.str"};
    auto make = [](const fs::path& p) { std::ofstream(p) << "x"; };
    const char* gone[] = {"PhFormat.str.tmp123456789", "PhFormat.str.tmp1", "Photos/Pictreg.str.tmp000000042"};
    const char* kept[] = {
        "PhFormat.str",
        "PhFormat.str.tmp",             // no digits
        "PhFormat.str.tmp1234567890",   // ten digits
        "PhFormat.str.tmp12a",
        "phformat.str.tmp123",          // another file's name
        "Other.str.tmp123",
        "PhFormat.str.tmp7",            // a rewrite in progress holds it
        "Photos/photo.jpg.tmp1",
        "Photos/PhFormat.str.tmp5",     // not beside its file
    };
    for (const char* name : gone) make(dir / name);
    for (const char* name : kept) make(dir / name);
    fs::create_directory(dir / "PhFormat.str.tmp8");  // not a file
    fs::create_symlink(dir / "PhFormat.str", dir / "PhFormat.str.tmp9");
    // flock belongs to the open file, not to the process, so a second open in this same process
    // still meets the lock. The descriptor must therefore stay open until the cleanup has run.
    const int held = ::open((dir / "PhFormat.str.tmp7").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    EXPECT_EQ(rec::RemoveLeftoverTemporaries(targets), std::size(gone));
    ::close(held);
    for (const char* name : gone) EXPECT_FALSE(fs::exists(dir / name)) << name;
    for (const char* name : kept) EXPECT_TRUE(fs::exists(dir / name)) << name;
    EXPECT_TRUE(fs::is_directory(dir / "PhFormat.str.tmp8"));
    EXPECT_TRUE(fs::is_symlink(dir / "PhFormat.str.tmp9"));
    // A folder that is missing is no failure.
    EXPECT_EQ(rec::RemoveLeftoverTemporaries({dir / "missing" / "x.str"}), 0u);
}

TEST(RecordFile, AStampChangesWithEveryRewriteAndMatchesWhatWasRead)
{
    const auto file = test::MakeTempDir("stamp") / "Vantorel.ini";
    EXPECT_FALSE(rec::StampOf(file).exists);
    rec::FileStamp written;
    // The stamp reported by the write must equal one taken from the disk afterwards; otherwise a
    // program would take its own write for somebody else's change.
    rec::RewriteFile(file, "abc", &written);
    EXPECT_EQ(rec::StampOf(file), written);
    rec::FileStamp read;
    EXPECT_EQ(*rec::ReadWholeFile(file, &read), "abc");
    EXPECT_EQ(read, written);
    // The same bytes written again are another file.
    rec::RewriteFile(file, "abc");
    EXPECT_NE(rec::StampOf(file), written);
}

TEST(OleDate, ValuesThatAreNoDatesGiveNothing)
{
    struct Case {
        double date;
        std::optional<DateTimeParts> parts;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The accepted days run from -657434, the first of January 100, to 2958465, the last day of
    // 9999. The limit also applies after rounding to seconds: .99998 of a day is about 1.7 seconds
    // short of midnight and stays at 23:59:58. Huge values must be refused before conversion to an
    // integer, which C++ leaves undefined when the value does not fit.
    const Case cases[] = {
        {std::nan(""), std::nullopt},
        {inf, std::nullopt},
        {-inf, std::nullopt},
        {1e308, std::nullopt},
        {-1e308, std::nullopt},
        {9.3e18, std::nullopt},  // beyond a 64-bit whole number
        {-657435.0, std::nullopt},
        {-657434.5, DateTimeParts{100, 1, 1, 12, 0, 0}},
        {-657434.0, DateTimeParts{100, 1, 1, 0, 0, 0}},
        {2958465.5, DateTimeParts{9999, 12, 31, 12, 0, 0}},
        {2958465.99998, DateTimeParts{9999, 12, 31, 23, 59, 58}},
        {2958465.999999, std::nullopt},  // rounds to the first second of 10000
        {2958466.0, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(FromOleDate(c.date), c.parts) << c.date;
}
