/*
 * Tests the file that counts printed photos and the stored form of the password that goes with it.
 * Each file test books records in a temporary folder of its own, then checks the file's size and
 * what is read back. The password tests pass the text from HashCounterPassword, or one built by
 * hand, to CheckCounterPassword, which reports a match and, for an old clear-text value, a hashed
 * replacement.
 */
#include "print/CounterPassword.h"
#include "print/PrintCounter.h"

#include "TestEnvironment.h"
#include "core/OleDate.h"

#include <QStringList>
#include <fstream>
#include <gtest/gtest.h>

using namespace vt::print;
namespace fs = std::filesystem;

namespace {
// The time is fixed, so two calls with equal arguments give equal records. Colour is stored as -1
// and no colour as 0.
CounterRecord Rec(std::int16_t qty, std::int16_t w, std::int16_t h, bool colour)
{
    return CounterRecord{vt::ToOleDate({2024, 3, 15, 14, 30, 0}), qty, w, h, std::int16_t(colour ? -1 : 0)};
}
}  // namespace

TEST(CounterRecordLayout, SixteenLittleEndianBytes)
{
    const std::string b = EncodeCounterRecord(CounterRecord{1.5, 6, 30, 40, -1});
    ASSERT_EQ(b.size(), kCounterRecordSize);
    // The explicit length of 16 keeps the zero bytes; without it the string would end at the first
    // one and be empty. Low bytes come first: 30 is 1E 00, 40 is 28 00 and -1 is FF FF.
    const std::string expected("\x00\x00\x00\x00\x00\x00\xF8\x3F"   // 1.5 as a double
                               "\x06\x00\x1E\x00\x28\x00\xFF\xFF", 16);
    EXPECT_EQ(b, expected);
    EXPECT_EQ(DecodeCounterRecord(b), (CounterRecord{1.5, 6, 30, 40, -1}));
}

TEST(PrintCounter, AppendsInPrintingOrder)
{
    const fs::path folder = vt::test::MakeTempDir();
    std::vector<CounterRecord> recs;
    // True means there was no counter to read; a successful read returns false, hence the
    // ASSERT_FALSE further down.
    EXPECT_TRUE(ReadCounterRecords(recs, folder));  // no counter yet
    AppendCounterRecord(Rec(6, 30, 40, true), folder);
    EXPECT_EQ(fs::file_size(folder / kCounterFile), 16u);
    AppendCounterRecord(Rec(4, 35, 45, false), folder);
    AppendCounterRecord(Rec(2, 90, 120, true), folder);
    AppendCounterRecord(Rec(1, 25, 25, false), folder);
    // Four records of 16 bytes make 64: the file has no header or separators.
    EXPECT_EQ(fs::file_size(folder / kCounterFile), 64u);
    ASSERT_FALSE(ReadCounterRecords(recs, folder));
    ASSERT_EQ(recs.size(), 4u);
    EXPECT_EQ(recs[0], Rec(6, 30, 40, true));
    EXPECT_EQ(recs[3], Rec(1, 25, 25, false));
}

TEST(PrintCounter, EmptyFileIsAnEmptyCounter)
{
    const fs::path folder = vt::test::MakeTempDir();
    std::ofstream(folder / kCounterFile).close();
    // The vector starts with a record in it, to show that a read replaces the old contents even
    // when the file holds nothing.
    std::vector<CounterRecord> recs{Rec(1, 1, 1, true)};
    EXPECT_FALSE(ReadCounterRecords(recs, folder));
    EXPECT_TRUE(recs.empty());
}

TEST(PrintCounter, TornTailIsIgnoredAndTheNextBookingTakesItsPlace)
{
    const fs::path folder = vt::test::MakeTempDir();
    AppendCounterRecord(Rec(6, 30, 40, true), folder);
    AppendCounterRecord(Rec(3, 35, 45, true), folder);
    {
        std::ofstream f(folder / kCounterFile, std::ios::binary | std::ios::app);
        // The file is now 2 * 16 + 5 = 37 bytes long, which is two whole records and a torn one.
        f.write("\x01\x02\x03\x04\x05", 5);
    }
    std::vector<CounterRecord> recs;
    ASSERT_FALSE(ReadCounterRecords(recs, folder));
    EXPECT_EQ(recs.size(), 2u);
    AppendCounterRecord(Rec(9, 10, 15, false), folder);
    // 48 is 3 * 16: the new record was written at offset 32, over the five stray bytes. Appended
    // after them it would give 53 bytes and be read out of step.
    EXPECT_EQ(fs::file_size(folder / kCounterFile), 48u);
    ASSERT_FALSE(ReadCounterRecords(recs, folder));
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[1], Rec(3, 35, 45, true));
    EXPECT_EQ(recs[2], Rec(9, 10, 15, false));
}

TEST(PrintCounter, ClearReportsWhetherTheCounterIsGone)
{
    const fs::path folder = vt::test::MakeTempDir();
    EXPECT_TRUE(ClearCounter(folder));  // nothing to delete counts as reset
    AppendCounterRecord(Rec(6, 30, 40, true), folder);
    EXPECT_TRUE(ClearCounter(folder));
    EXPECT_FALSE(fs::exists(folder / kCounterFile));
    std::vector<CounterRecord> recs;
    EXPECT_TRUE(ReadCounterRecords(recs, folder));

    // Something that cannot be deleted stands where the counter is: the reset failed.
    fs::create_directories(folder / kCounterFile / "held");
    EXPECT_FALSE(ClearCounter(folder));
    // The folder's contents must survive, so clearing must not delete recursively.
    EXPECT_TRUE(fs::exists(folder / kCounterFile / "held"));
}

TEST(PrintCounter, AppendFailureIsRaisedAndBooksNothing)
{
    // The program folder is a plain file: nothing can be written below it.
    const fs::path notAFolder = vt::test::MakeTempDir() / "file";
    std::ofstream(notAFolder) << "x";
    EXPECT_THROW(AppendCounterRecord(Rec(6, 30, 40, true), notAFolder), vt::NumberedError);
    EXPECT_EQ(fs::file_size(notAFolder), 1u);
}

TEST(CounterPassword, StoredTextIsSaltedSlowAndHoldsItsParameters)
{
    const QString a = HashCounterPassword("secret");
    const QString b = HashCounterPassword("secret");
    EXPECT_NE(a, b);  // a fresh salt each time
    EXPECT_FALSE(a.contains("secret"));
    const QStringList parts = a.split('$');
    // The parts are scheme, iteration count, salt and hash. Base64 has no '$', so the split is
    // unambiguous. The hash is 32 bytes, the output length of SHA-256.
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[0], "pbkdf2-sha256");
    EXPECT_GE(parts[1].toInt(), 100000);
    EXPECT_GE(QByteArray::fromBase64(parts[2].toLatin1()).size(), 16);
    EXPECT_EQ(QByteArray::fromBase64(parts[3].toLatin1()).size(), 32);
    EXPECT_TRUE(IsHashedCounterPassword(a));
}

TEST(CounterPassword, ChecksExactlyAsTyped)
{
    const QString stored = HashCounterPassword("Kod 12");
    struct Case { const char* typed; bool match; };
    for (const Case c : {Case{"Kod 12", true}, {"kod 12", false}, {" Kod 12", false}, {"Kod 12 ", false},
                         {"", false}, {"Kod 1", false}}) {
        const auto check = CheckCounterPassword(QString::fromUtf8(c.typed), stored);
        // Case and outer blanks count, so the typed text must reach the hash untrimmed and
        // unfolded.
        EXPECT_EQ(check.match, c.match) << c.typed;
        // A value that is already hashed needs no rewriting, whether or not the password matched.
        EXPECT_FALSE(check.replacement) << c.typed;
    }
    const QString cyrillic = HashCounterPassword(QString::fromUtf8("пароль"));
    EXPECT_TRUE(CheckCounterPassword(QString::fromUtf8("пароль"), cyrillic).match);
    EXPECT_FALSE(CheckCounterPassword(QString::fromUtf8("Пароль"), cyrillic).match);
}

TEST(CounterPassword, KnownVectorOfTheStoredForm)
{
    // PBKDF2-HMAC-SHA-256("password", "salt", 1 iteration), the published test vector.
    const QString stored = QStringLiteral("pbkdf2-sha256$1$") + QString::fromLatin1(QByteArray("salt").toBase64()) +
                           '$' +
                           QString::fromLatin1(QByteArray::fromHex("120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805"
                                                                   "987cb70be17b")
                                                   .toBase64());
    // A fixed vector catches a change that hashing and checking would share, and which would lock
    // out passwords already stored. It also shows that the count is taken from the text: 1 is
    // accepted here, though new hashes use at least 100000.
    EXPECT_TRUE(CheckCounterPassword("password", stored).match);
    EXPECT_FALSE(CheckCounterPassword("Password", stored).match);
}

TEST(CounterPassword, LegacyClearTextIsAcceptedOnceAndReplaced)
{
    // The typed text comes first, the stored one second.
    const auto wrong = CheckCounterPassword("1234", "4321");
    EXPECT_FALSE(wrong.match);
    EXPECT_FALSE(wrong.replacement);
    const auto right = CheckCounterPassword("4321", "4321");
    ASSERT_TRUE(right.match);
    // The replacement is optional and is dereferenced below, so the test has to stop here if it is
    // empty.
    ASSERT_TRUE(right.replacement);
    EXPECT_TRUE(IsHashedCounterPassword(*right.replacement));
    EXPECT_TRUE(CheckCounterPassword("4321", *right.replacement).match);
    EXPECT_FALSE(CheckCounterPassword("4321", *right.replacement).replacement);
}

TEST(CounterPassword, DamagedHashedValuesNeverMatch)
{
    const QString good = HashCounterPassword("x");
    QStringList parts = good.split('$');
    // Each case spoils one thing: missing fields, a count of zero, a huge count, an empty salt, a
    // hash of 3 bytes ("AAAA" decoded), a hash that is not Base64, and a fifth field.
    const QString cases[] = {
        QStringLiteral("pbkdf2-sha256$"),
        parts[0] + "$0$" + parts[2] + '$' + parts[3],
        parts[0] + "$999999999$" + parts[2] + '$' + parts[3],
        parts[0] + '$' + parts[1] + "$$" + parts[3],
        parts[0] + '$' + parts[1] + '$' + parts[2] + "$AAAA",
        parts[0] + '$' + parts[1] + '$' + parts[2] + "$%%%%",
        good + "$extra",
    };
    for (const QString& stored : cases) {
        EXPECT_FALSE(CheckCounterPassword("x", stored).match) << stored.toStdString();
        // Typing the stored text itself must fail too: a damaged value that fell back to the
        // clear-text comparison would match here.
        EXPECT_FALSE(CheckCounterPassword(stored, stored).match) << stored.toStdString();
    }
}
