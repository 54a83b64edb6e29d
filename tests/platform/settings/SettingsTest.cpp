/*
 * Checks a settings store that keeps key and value pairs by section in one INI file per
 * application, and the reading and writing of numbers as text. SaveSetting brings a value into the
 * file, GetSetting and GetAllSettings bring it back, and several tests also compare the file's
 * bytes or let QSettings read and write the same layout. The store folder is shared state, set
 * anew before each store test; moving it leads all later calls to another file. A damaged or
 * unreadable file is reported once through TakeDamageNotice, and the notice is gone when taken.
 */
#include "settings/Settings.h"

#include "settings/IniFile.h"

#include "core/NumberedError.h"
#include "core/RecordFile.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>
#include <algorithm>
#include <map>
#include <gtest/gtest.h>

using namespace settings;

namespace {

// The application name is the same throughout, so it is the fresh folder that keeps one test's
// file from showing up in the next.
class SettingsStore : public ::testing::Test {
protected:
    void SetUp() override { SetStoreFolder(QString::fromStdString(vt::test::MakeTempDir("settings").string())); }
    const QString app = QStringLiteral("Vantorel");
};

// Order and duplicates are kept, so comparing the list also checks the stored order.
QStringList Keys(const std::vector<Pair>& pairs)
{
    QStringList out;
    for (const auto& p : pairs) out << p.first;
    return out;
}

}  // namespace

TEST_F(SettingsStore, MissingKeysAndSectionsGiveTheDefault)
{
    EXPECT_EQ(GetSetting(app, "PARAMS", "FIXROTATE", "0"), "0");
    // Without a default argument a missing key gives an empty string.
    EXPECT_EQ(GetSetting(app, "PARAMS", "FIXROTATE"), "");
    EXPECT_TRUE(GetAllSettings(app, "ImAdjustment").empty());
    SaveSetting(app, "PARAMS", "FIXROTATE", "2");
    EXPECT_EQ(GetSetting(app, "PARAMS", "FIXROTATE", "0"), "2");
    // Another application has its own file, so the value just saved does not show there.
    EXPECT_EQ(GetSetting("OtherApp", "PARAMS", "FIXROTATE", "0"), "0");
}

TEST_F(SettingsStore, KeysAndSectionsMatchWithoutRegardToCase)
{
    SaveSetting(app, "PARAMS", "OPENPHOTOFOLDER", "/a/");
    SaveSetting(app, "params", "OpenPhotoFolder", "/b/");
    EXPECT_EQ(GetSetting(app, "PARAMS", "openphotofolder"), "/b/");
    const auto all = GetAllSettings(app, "Params");
    // One entry shows that the second write replaced the first instead of adding a second
    // spelling.
    ASSERT_EQ(all.size(), 1u);
    // The key keeps the spelling it was first written with.
    EXPECT_EQ(all[0].first, "OPENPHOTOFOLDER");
    // Cyrillic keys fold case too.
    SaveSetting(app, "ImAdjustment", "ТЕКУЩИЕ-ЧБ", "0s");
    EXPECT_EQ(GetSetting(app, "ImAdjustment", "текущие-чб"), "0s");
}

TEST_F(SettingsStore, SectionIsListedInStoredOrderAcrossRewritesAndDeletes)
{
    SaveSetting(app, "ImAdjustment", "ТЕКУЩИЕ", "0s0s0s0s0s0s0s0s0s");
    SaveSetting(app, "ImAdjustment", "ТЕКУЩИЕ-ЧБ", "1s");
    SaveSetting(app, "ImAdjustment", "Alpha", "2s");
    SaveSetting(app, "ImAdjustment", "Беж", "3s");
    // Rewriting an existing key must keep its second place, not move it to the end.
    SaveSetting(app, "ImAdjustment", "ТЕКУЩИЕ-ЧБ", "1s0s");
    EXPECT_EQ(Keys(GetAllSettings(app, "ImAdjustment")),
              (QStringList{"ТЕКУЩИЕ", "ТЕКУЩИЕ-ЧБ", "Alpha", "Беж"}));
    DeleteSetting(app, "ImAdjustment", "alpha");
    // Deleting a key that is not there is no error and changes nothing.
    DeleteSetting(app, "ImAdjustment", "missing");
    const auto all = GetAllSettings(app, "ImAdjustment");
    EXPECT_EQ(Keys(all), (QStringList{"ТЕКУЩИЕ", "ТЕКУЩИЕ-ЧБ", "Беж"}));
    EXPECT_EQ(all[1].second, "1s0s");
    DeleteSection(app, "IMADJUSTMENT");
    EXPECT_TRUE(GetAllSettings(app, "ImAdjustment").empty());
}

TEST_F(SettingsStore, ValuesKeepSpecialCharactersAndLiveInTheStoreFile)
{
    // Outer blanks, the equals sign, semicolon, backslash, quotes and comma can all be misread in
    // an INI file when written bare, so they test the quoting.
    const QString tricky = QStringLiteral(" a=b;c\\d \"q\" , ё ");
    SaveSetting(app, "PARAMS", "BlSgText", tricky);
    SaveSetting(app, "PARAMS", "Empty", "");
    EXPECT_EQ(GetSetting(app, "PARAMS", "BlSgText"), tricky);
    // A stored empty value is not a missing one, so the default must not step in.
    EXPECT_EQ(GetSetting(app, "PARAMS", "Empty", "default"), "");
    EXPECT_TRUE(QFile::exists(StoreFile(app)));
}

TEST_F(SettingsStore, AWriteThatCannotBeStoredRaisesAnError)
{
    const auto dir = vt::test::MakeTempDir("blocked");
    const QString blocker = QString::fromStdString((dir / "file").string());
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The store folder would have to be created beneath a plain file, which fails for root as
    // well; taking away permissions would not stop root.
    SetStoreFolder(blocker + "/inside");
    try {
        // A failed write must throw rather than be lost silently. If it does not, FAIL ends the
        // test as failed.
        SaveSetting(app, "PARAMS", "FIXROTATE", "1");
        FAIL() << "no error";
    } catch (const vt::NumberedError& e) {
        EXPECT_EQ(e.Number(), vt::err::PathFileAccess);
    }
}

TEST(SettingsNumbers, WrittenLocaleFreeAndReadWithEitherSeparator)
{
    // A default-constructed QLocale takes on the current default, so this keeps the old setting
    // for restoring it below.
    const QLocale previous;
    // Russian uses a decimal comma, so text formed through the locale would come out as "1,5" and
    // fail here.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_EQ(NumberText(1.5), "1.5");
    EXPECT_EQ(NumberText(-0.25), "-0.25");
    EXPECT_EQ(NumberText(1181.0), "1181");
    // As a double, 1.1f is about 1.10000002; seven significant digits bring it back to 1.1.
    EXPECT_EQ(NumberText(static_cast<double>(1.1f), 7), "1.1");
    EXPECT_EQ(IntegerText(-1), "-1");
    QLocale::setDefault(previous);

    struct Case { const char* text; std::optional<double> value; };
    // Comma and point are equal, but one separator is the limit, and the whole text must be a
    // number. Blanks are allowed around it and not inside: " -2 " gives -2, while "- 1" and "1
    // 000" give no value. An empty text is no value either, not zero.
    const Case cases[] = {
        {"1.5", 1.5}, {"1,5", 1.5}, {" -2 ", -2.0}, {"+3", 3.0}, {"0", 0.0}, {",5", 0.5}, {"7.", 7.0},
        {"1e3", 1000.0}, {"2,5E-1", 0.25}, {"", std::nullopt}, {"abc", std::nullopt}, {"1.2.3", std::nullopt},
        {"1,5,0", std::nullopt}, {"12px", std::nullopt}, {"- 1", std::nullopt}, {"1 000", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadNumber(QString::fromUtf8(c.text)), c.value) << '"' << c.text << '"';
}

// ---- The file: damaged lines, the file's layout, other processes ----

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE leaves this function and not its caller, so after a failed open the test goes on
// with the failure noted. The folder must exist already.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// What QSettings itself reads from a section of the file, in the layout the store writes.
std::vector<Pair> ReadWithQSettings(const QString& path, const QString& section)
{
    QSettings s(path, QSettings::IniFormat);
    std::vector<Pair> out;
    s.beginGroup(section);
    // QSettings takes the number of entries from the size line, so a wrong count in the file shows
    // up as missing or empty pairs.
    const int n = s.beginReadArray("entries");
    for (int i = 0; i < n; ++i) {
        // The index counts from 0 here and from 1 in the file: index 0 reads entries\1\key.
        s.setArrayIndex(i);
        out.emplace_back(s.value("key").toString(), s.value("value").toString());
    }
    s.endArray();
    s.endGroup();
    return out;
}

// Other sections already in the file are kept, which lets callers add one section after another or
// play a second process.
void WriteWithQSettings(const QString& path, const QString& section, const std::vector<Pair>& entries)
{
    QSettings s(path, QSettings::IniFormat);
    s.beginGroup(section);
    s.beginWriteArray("entries", int(entries.size()));
    for (int i = 0; i < int(entries.size()); ++i) {
        s.setArrayIndex(i);
        s.setValue("key", entries[std::size_t(i)].first);
        s.setValue("value", entries[std::size_t(i)].second);
    }
    s.endArray();
    s.endGroup();
    // sync puts the changes on disk before the caller opens the file by other means.
    s.sync();
}

// [PARAMS] of three keys and [CamPar] of one, as the store writes them.
const QByteArray kWellFormed =
    "[PARAMS]\n"
    "entries\\1\\key=FIXROTATE\n"
    "entries\\1\\value=2\n"
    "entries\\2\\key=PrvZoom\n"
    "entries\\2\\value=60%\n"
    "entries\\3\\key=BlSgText\n"
    "entries\\3\\value=\"a, b\"\n"
    "entries\\size=3\n"
    "\n"
    "[CamPar]\n"
    "entries\\1\\key=RotAngle\n"
    "entries\\1\\value=1\n"
    "entries\\size=1\n";

}  // namespace

TEST_F(SettingsStore, DamagedLinesReadAsMissingWithOneNoticeAndTheNextWriteRepairsTheFile)
{
    struct Case {
        const char* name;
        // An empty `to` removes the text altogether.
        QByteArray from, to;               // the damage: `from` in the well-formed file becomes `to`
        std::vector<const char*> missing;  // keys of [PARAMS] that then read as missing
    };
    // A wrong count costs no entry, since the entries are found by their own lines; huge counts,
    // even one too big for 64 bits, must be harmless too. An entry that lacks its key or its value
    // is lost alone. Of two equal keys or repeated lines the first stands: "fixrotate" at position
    // 2 is dropped, and the later value=7 does not replace 2.
    const Case cases[] = {
        {"count -1", "entries\\size=3", "entries\\size=-1", {}},
        {"count 2147483647", "entries\\size=3", "entries\\size=2147483647", {}},
        {"count 10000000", "entries\\size=3", "entries\\size=10000000", {}},
        {"count beyond int", "entries\\size=3", "entries\\size=99999999999999999999", {}},
        {"count not a number", "entries\\size=3", "entries\\size=three", {}},
        {"count too small", "entries\\size=3", "entries\\size=1", {}},
        {"count missing", "entries\\size=3\n", "", {}},
        {"value without its key", "entries\\2\\key=PrvZoom\n", "", {"PrvZoom"}},
        {"key without its value", "entries\\2\\value=60%\n", "", {"PrvZoom"}},
        {"empty key", "entries\\2\\key=PrvZoom", "entries\\2\\key=", {"PrvZoom"}},
        {"key repeated in another case", "entries\\2\\key=PrvZoom", "entries\\2\\key=fixrotate", {"PrvZoom"}},
        {"position zero", "entries\\1\\", "entries\\0\\", {"FIXROTATE"}},
        {"position not a number", "entries\\1\\key", "entries\\x\\key", {"FIXROTATE"}},
        {"line without equals", "entries\\size=3", "garbage line\nentries\\size=3", {}},
        {"line of no known form", "entries\\size=3", "FIXROTATE=9\nentries\\size=3", {}},
        {"line repeated", "entries\\size=3", "entries\\1\\value=7\nentries\\size=3", {}},
        {"line before any section", "[PARAMS]", "stray=1\n[PARAMS]", {}},
        {"section header without bracket", "[CamPar]", "[CamPar", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder per case gives a fresh file and lets the notice appear again.
        SetStoreFolder(QString::fromStdString(vt::test::MakeTempDir("damaged").string()));
        QByteArray damaged = kWellFormed;
        // Guards the table itself: a misspelt `from` would leave the file sound and the case
        // without meaning.
        ASSERT_TRUE(damaged.contains(c.from));
        // Just the first occurrence is changed. For "position zero" that is the key line of entry
        // 1, so its value is left without a key, and the equal text in [CamPar] stays as it was.
        damaged.replace(damaged.indexOf(c.from), c.from.size(), c.to);
        QDir().mkpath(StoreFolder());
        WriteBytes(StoreFile(app), damaged);

        const std::map<QString, QString> expected{{"FIXROTATE", "2"}, {"PrvZoom", "60%"}, {"BlSgText", "a, b"}};
        for (const auto& [key, value] : expected) {
            // A key listed as missing must give the caller's default; the others must keep their
            // values despite the damage nearby.
            const bool missing = std::any_of(c.missing.begin(), c.missing.end(), [&](const char* k) { return key == k; });
            EXPECT_EQ(GetSetting(app, "PARAMS", key, "default"), missing ? QString("default") : value) << key.toStdString();
        }
        // This holds even when the header reads "[CamPar" without its bracket: the section still
        // begins there.
        EXPECT_EQ(GetSetting(app, "CamPar", "RotAngle"), "1");
        // The size also rules out extra entries. With PrvZoom lost it is 2, and stray lines add
        // nothing.
        EXPECT_EQ(GetAllSettings(app, "PARAMS").size(), expected.size() - c.missing.size());
        // One notice per start, whatever is read afterwards.
        EXPECT_EQ(TakeDamageNotice(), std::optional<QString>(StoreFile(app)));
        GetSetting(app, "PARAMS", "FIXROTATE");
        EXPECT_EQ(TakeDamageNotice(), std::nullopt);

        // Even a write that changes no value leaves a well-formed file with everything readable.
        SaveSetting(app, "CamPar", "RotAngle", "1");
        // The damage counts as repaired when the store's own parser finds none in the rewritten
        // file.
        EXPECT_FALSE(settings::ini::Parse(FileBytes(StoreFile(app))).damaged) << FileBytes(StoreFile(app)).constData();
        // QSettings goes by the count and the running positions, so equality shows both were
        // renewed: after the loss of entry 2 the remaining two must stand at 1 and 2 with size 2.
        EXPECT_EQ(ReadWithQSettings(StoreFile(app), "PARAMS"), GetAllSettings(app, "PARAMS"));
        EXPECT_EQ(ReadWithQSettings(StoreFile(app), "CamPar"), (std::vector<Pair>{{"RotAngle", "1"}}));
    }
}

TEST_F(SettingsStore, AWellFormedFileGivesNoNoticeAndAnUnchangedValueIsNotWritten)
{
    QDir().mkpath(StoreFolder());
    WriteBytes(StoreFile(app), kWellFormed);
    EXPECT_EQ(GetSetting(app, "params", "blsgtext"), "a, b");
    // An equal stamp before and after is the sign that saving the same value did not touch the
    // file.
    const vt::rec::FileStamp before = vt::rec::StampOf(StoreFile(app).toStdString());
    SaveSetting(app, "PARAMS", "FIXROTATE", "2");
    EXPECT_EQ(vt::rec::StampOf(StoreFile(app).toStdString()), before);
    EXPECT_EQ(TakeDamageNotice(), std::nullopt);
    // The store writes the same layout.
    SaveSetting(app, "PARAMS", "FIXROTATE", "3");
    SaveSetting(app, "PARAMS", "FIXROTATE", "2");
    // The value went to 3 and back to 2, so the file really was rewritten, and must match byte for
    // byte.
    EXPECT_EQ(FileBytes(StoreFile(app)), kWellFormed);
}

TEST_F(SettingsStore, FilesReadTheSameInQSettingsAndInTheStore)
{
    // These values probe the escaping. QSettings gives a leading @ a meaning of its own, a bare
    // comma would split a value into a list, and a hex digit right after an escaped control
    // character could be read as part of the escape. The emoji takes two UTF-16 units.
    const QString values[] = {
        "", " lead", "trail ", " both ", "a=b", "a;b", "a,b", "a, b", "q\"uote", "back\\slash", "@at", "@@twice",
        "@String(x)", "@Invalid()", "line\nbreak\r", "tab\tx", QString(QChar(1)) + "7", QString(QChar(0)) + "1f",
        "ё Ж ТЕКУЩИЕ-ЧБ", QString::fromUtf8("\xF0\x9F\x98\x80 emoji"), "%U0041 %41", "#hash", "[x]", "\"quoted\"",
        "0s200s0s0s0s0s0s0s0s", "C:\\Photos\\", "\x7f",
    };
    // General has a special role in QSettings, and the names with Cyrillic letters, a blank or a
    // percent sign need escaping in the header.
    const QString sections[] = {"PARAMS", "ImAdjustment", "General", "Раздел", "a b", "x%y"};
    std::vector<Pair> entries;
    int n = 0;
    for (const QString& v : values) {
        ++n;
        // The number keeps the keys distinct. Every third key also has a slash, which QSettings
        // would take for a group separator in a real key name; in this layout the key is itself
        // stored as a value, so it must come through unchanged.
        entries.emplace_back("k" + QString::number(n) + (n % 3 ? "" : " ТЕКУЩИЕ/ЧБ"), v);
    }

    // The store's file, read by QSettings.
    for (const QString& section : sections)
        for (const auto& [key, value] : entries) SaveSetting(app, section, key, value);
    for (const QString& section : sections) EXPECT_EQ(ReadWithQSettings(StoreFile(app), section), entries) << section.toStdString();

    // A file of QSettings, read by the store.
    const QString other = QString::fromStdString((vt::test::MakeTempDir("qsettings") / "Other.ini").string());
    for (const QString& section : sections) WriteWithQSettings(other, section, entries);
    // The store builds the file name from the application's name, so "Other" in this folder leads
    // to Other.ini.
    SetStoreFolder(QFileInfo(other).absolutePath());
    for (const QString& section : sections) EXPECT_EQ(GetAllSettings("Other", section), entries) << section.toStdString();
    EXPECT_EQ(TakeDamageNotice(), std::nullopt);
}

TEST_F(SettingsStore, AChangeByAnotherProcessIsSeenAtTheNextAccess)
{
    SaveSetting(app, "PARAMS", "FIXROTATE", "1");
    EXPECT_EQ(GetSetting(app, "PARAMS", "FIXROTATE"), "1");
    // Another process of the program rewrites the file: same size, same second.
    QByteArray bytes = FileBytes(StoreFile(app));
    // One digit replaces another, so the length stays the same and a check by size could not
    // notice the change.
    bytes.replace("value=1", "value=3");
    vt::rec::RewriteFile(StoreFile(app).toStdString(), bytes.toStdString());
    EXPECT_EQ(GetSetting(app, "PARAMS", "FIXROTATE"), "3");
    // A write goes on from what the file holds then, and keeps the other process's change.
    WriteWithQSettings(StoreFile(app), "CamPar", {{"RotAngle", "2"}});
    // If this write started from values read earlier, the RotAngle just added by the other process
    // would be lost.
    SaveSetting(app, "PARAMS", "PrvZoom", "50%");
    EXPECT_EQ(ReadWithQSettings(StoreFile(app), "CamPar"), (std::vector<Pair>{{"RotAngle", "2"}}));
    // The 3 from the other process also survives, and the new key goes behind it.
    EXPECT_EQ(ReadWithQSettings(StoreFile(app), "PARAMS"), (std::vector<Pair>{{"FIXROTATE", "3"}, {"PrvZoom", "50%"}}));
    // A file deleted by hand starts the store afresh.
    QFile::remove(StoreFile(app));
    // Values read before must not outlive the file.
    EXPECT_EQ(GetSetting(app, "PARAMS", "FIXROTATE", "0"), "0");
}

TEST_F(SettingsStore, AFileThatCannotBeReadIsReportedAndNeverWrittenOver)
{
    // A folder where the file should be.
    ASSERT_TRUE(QDir().mkpath(StoreFile(app)));
    // Reading does not throw: the caller gets the default and the trouble is left to the notice.
    EXPECT_EQ(GetSetting(app, "PARAMS", "FIXROTATE", "0"), "0");
    EXPECT_EQ(TakeDamageNotice(), std::optional<QString>(StoreFile(app)));
    try {
        // A write would replace contents the store has never seen, so it must be refused with an
        // error instead.
        SaveSetting(app, "PARAMS", "FIXROTATE", "1");
        FAIL() << "no error";
    } catch (const vt::NumberedError& e) {
        EXPECT_EQ(e.Number(), vt::err::PathFileAccess);
    }
    EXPECT_TRUE(QFileInfo(StoreFile(app)).isDir());
}
