/*
 * Checks how LoadSettings turns the stored strings into the program's global settings. A test
 * saves raw strings under PARAMS or ImAdjustment, calls LoadSettings and reads the globals, or
 * reads the store again where loading also writes to it. A value that cannot be used costs only
 * its own key, which takes its default. The adjustment profiles are brought up to nine values
 * during the load, and a damaged store is reported by an exception after the readable values have
 * been taken over. The globals survive from test to test, so each check relies on a new
 * LoadSettings call.
 */
#include "workspace/AppGlobals.h"
#include "workspace/SettingsLoader.h"

#include "core/NumberedError.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"

#include "TestEnvironment.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Gives each test an empty store in a new folder. The program folder is only a text from which the
// default paths are built, so it need not exist.
class Loader : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings::SetStoreFolder(QString::fromStdString(vt::test::MakeTempDir("store").string()));
        gAppPath = QStringLiteral("/opt/vantorel");
    }
    void Save(const char* key, const QString& value) { settings::SaveSetting("Vantorel", "PARAMS", key, value); }
    void SaveProfile(const QString& key, const QString& value) { settings::SaveSetting("Vantorel", "ImAdjustment", key, value); }
    // Returns the profiles in the order in which they were stored, which the tests below rely on
    // when they index the list.
    static std::vector<settings::Pair> Profiles() { return settings::GetAllSettings("Vantorel", "ImAdjustment"); }
};

using Adj = std::array<std::int16_t, 9>;

}  // namespace

// With nothing stored, each global gets its default, and paths are built from gAppPath. Loading
// also writes: the two current profiles are missing, so they are created with nine zeros each.
TEST_F(Loader, EmptyStoreGivesEveryDefaultAndTheTwoCurrentProfiles)
{
    LoadSettings("Vantorel");
    EXPECT_EQ(gOpenPhotoFrom, "0");
    EXPECT_EQ(gOpenPhotoFolder, "/opt/vantorel/SampPhot/");
    EXPECT_EQ(gOpenPhotoFileName, "/opt/vantorel/SampPhot/Obrazec.bmp");
    EXPECT_EQ(gAutFoldOpen, 1);
    EXPECT_EQ(gFixRotate, 0);
    EXPECT_EQ(gAimingFrameType, "1");
    EXPECT_EQ(gAimingFrameColor, "16776960");
    EXPECT_EQ(gTwainName, "");
    EXPECT_EQ(gTwainPreview, 0.0f);
    EXPECT_TRUE(gColorMode);
    EXPECT_EQ(gSamplePathColor, "/opt/vantorel/SampPhot/SampleCol.jpg");
    EXPECT_EQ(gSamplePathBW, "/opt/vantorel/SampPhot/SampleBW.jpg");
    EXPECT_TRUE(gOptimizePrint);
    EXPECT_EQ(gOutEditorExe, "");
    EXPECT_EQ(gOutEditorPrompt, 1);
    EXPECT_FALSE(gPrintToFile);
    EXPECT_EQ(gPrvZoom, "40%");
    EXPECT_EQ(gOvalShape, 10);
    EXPECT_EQ(gOvalBlur, 8);
    EXPECT_EQ(gPrintScale, 1.0f);
    EXPECT_EQ(gPhOffsetLeft, 57);
    EXPECT_EQ(gPhOffsetTop, 57);
    EXPECT_EQ(gPhSpaceVer, 57);
    EXPECT_EQ(gPhSpaceHor, 57);
    EXPECT_EQ(gBlockSpaceVer, 285);
    EXPECT_EQ(gBlSgFontName, "Times New Roman");
    EXPECT_EQ(gBlSgFontSize, 10);
    EXPECT_FALSE(gBlSgFontBold);
    EXPECT_FALSE(gBlSgFontItalic);
    EXPECT_EQ(gBlSgType, 0);
    EXPECT_EQ(gBlSgText, "");
    EXPECT_EQ(gP2FprmsWidth, 1181);
    EXPECT_EQ(gP2FprmsHeight, 1772);
    EXPECT_EQ(gP2FprmsResolution, 300);
    EXPECT_EQ(gDisplayAdj, Adj{});
    EXPECT_EQ(gSelectedImParamName, "ТЕКУЩИЕ");
    EXPECT_EQ(gSelectedImParamNameBW, "ТЕКУЩИЕ-ЧБ");
    const auto profiles = Profiles();
    ASSERT_EQ(profiles.size(), 2u);
    EXPECT_EQ(profiles[0], (settings::Pair{"ТЕКУЩИЕ", "0s0s0s0s0s0s0s0s0s"}));
    EXPECT_EQ(profiles[1], (settings::Pair{"ТЕКУЩИЕ-ЧБ", "0s0s0s0s0s0s0s0s0s"}));
}

// All values are saved before a single load, so a bad one has the chance to disturb its
// neighbours. Rounding goes to the even number on a half: 7.5 becomes 8 and 2.5 becomes 2. 70000
// is above 32767, the largest 16-bit value.
TEST_F(Loader, StoredValuesAreConvertedAndABadValueTakesOnlyItsOwnDefault)
{
    Save("FIXROTATE", "abc");          // bad: default 0
    Save("AimingFrameColor", "255");
    Save("TwainPreview", "1,5");       // either decimal separator
    Save("pColorMode", "0");
    Save("OptimizePrint", "1");        // any non-zero number is true
    Save("PrintToFile", "yes");        // bad: default false
    Save("mOvalShape", "7.5");         // halves go to the even neighbour
    Save("mOvalBlur", "2.5");          // written with the other spelling
    Save("PrintScale", "0.95");
    Save("BlSgFontSize", "70000");     // does not fit 16 bits: default 10
    Save("PhOffsetLeft", "113");
    Save("P2FprmsWidth", "");          // empty: default
    Save("P2FprmsHeight", "2000");
    Save("OpenPhotoFolder", "/media/usb/Фото/");  // the shutdown spelling replaces the start-up one
    LoadSettings("Vantorel");
    EXPECT_EQ(gFixRotate, 0);
    EXPECT_EQ(gAimingFrameColor, "255");
    EXPECT_EQ(gTwainPreview, 1.5f);
    EXPECT_FALSE(gColorMode);
    EXPECT_TRUE(gOptimizePrint);
    EXPECT_FALSE(gPrintToFile);
    EXPECT_EQ(gOvalShape, 8);
    EXPECT_EQ(gOvalBlur, 2);
    EXPECT_EQ(gPrintScale, 0.95f);
    EXPECT_EQ(gBlSgFontSize, 10);
    EXPECT_EQ(gPhOffsetLeft, 113);
    EXPECT_EQ(gP2FprmsWidth, 1181);
    EXPECT_EQ(gP2FprmsHeight, 2000);
    EXPECT_EQ(gOpenPhotoFolder, "/media/usb/Фото/");
    EXPECT_EQ(gSelectedImParamNameBW, "ТЕКУЩИЕ-ЧБ");  // keys after the bad ones still load
}

// The three values are judged one by one, not as a set. In the row 2000, 0, 1001 the width stays
// 2000 while the height falls back to 1772 and the resolution to 300, as 1000 is the highest one
// accepted.
TEST_F(Loader, CanvasThatCannotBeAPageIsTakenAsTheDefault)
{
    struct Case {
        const char* width;
        const char* height;
        const char* resolution;
        std::int32_t w, h;
        std::int16_t dpi;
    };
    const Case cases[] = {
        {"1", "1", "1", 1, 1, 1},           {"800", "600", "1000", 800, 600, 1000},
        {"0", "-5", "0", 1181, 1772, 300},  {"2000", "0", "1001", 2000, 1772, 300},
        {"-1", "3000", "-300", 1181, 3000, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resolution);
        // Each pass overwrites all three keys, so nothing is left from the row before.
        Save("P2FprmsWidth", QString::fromUtf8(c.width));
        Save("P2FprmsHeight", QString::fromUtf8(c.height));
        Save("P2FprmsResolution", QString::fromUtf8(c.resolution));
        LoadSettings("Vantorel");
        EXPECT_EQ(gP2FprmsWidth, c.w);
        EXPECT_EQ(gP2FprmsHeight, c.h);
        EXPECT_EQ(gP2FprmsResolution, c.dpi);
    }
}

// Needs no store, as the parser works on the text alone. A number out of range discards the whole
// text: in "99999s4s" the 4 is lost as well.
TEST(AdjustmentString, NineValuesEachFollowedByS)
{
    struct Case { const char* text; Adj values; };
    const Case cases[] = {
        {"10s-5s0s0s0s0s0s0s3s", {10, -5, 0, 0, 0, 0, 0, 0, 3}},
        {"0s0s0s0s0s0s0s0s0s", {}},
        {"1s2s3s", {1, 2, 3, 0, 0, 0, 0, 0, 0}},  // fewer than nine: the missing ones are 0
        {"", {}},
        {"99999s4s", {}},  // a value out of range: the key's default, all zeros
    };
    for (const auto& c : cases) EXPECT_EQ(ParseAdjustmentString(QString::fromUtf8(c.text)), c.values) << c.text;
}

// A load appends at most one "0s" to a profile with fewer than nine values. Seven values therefore
// need two starts to become nine, and a profile that has nine is left alone.
TEST_F(Loader, ShortProfilesGainOneValuePerStart)
{
    SaveProfile("ТЕКУЩИЕ", "0");                         // reset to nine zeros
    SaveProfile("Семь", "1s2s3s4s5s6s7s");
    SaveProfile("Восемь-ЧБ", "1s2s3s4s5s6s7s8s");
    SaveProfile("Девять", "1s2s3s4s5s6s7s8s9s");
    LoadSettings("Vantorel");
    auto profiles = Profiles();
    ASSERT_EQ(profiles.size(), 5u);
    EXPECT_EQ(profiles[0], (settings::Pair{"ТЕКУЩИЕ", "0s0s0s0s0s0s0s0s0s"}));
    EXPECT_EQ(profiles[1], (settings::Pair{"Семь", "1s2s3s4s5s6s7s0s"}));
    EXPECT_EQ(profiles[2], (settings::Pair{"Восемь-ЧБ", "1s2s3s4s5s6s7s8s0s"}));
    EXPECT_EQ(profiles[3], (settings::Pair{"Девять", "1s2s3s4s5s6s7s8s9s"}));
    // The missing current profile is added behind the stored ones, so the indexes of the others do
    // not move.
    EXPECT_EQ(profiles[4], (settings::Pair{"ТЕКУЩИЕ-ЧБ", "0s0s0s0s0s0s0s0s0s"}));

    // The second load works on what the first one wrote back. The profile that had eight values is
    // complete by now and must not grow to ten.
    LoadSettings("Vantorel");
    profiles = Profiles();
    ASSERT_EQ(profiles.size(), 5u);
    EXPECT_EQ(profiles[1].second, "1s2s3s4s5s6s7s0s0s");
    EXPECT_EQ(profiles[2].second, "1s2s3s4s5s6s7s8s0s");
    EXPECT_EQ(profiles[3].second, "1s2s3s4s5s6s7s8s9s");
}

// The trailing slash is cut off, which leaves an empty text for the root. Appending "/SampPhot/"
// to it then gives one leading slash and not two.
TEST_F(Loader, ProgramFolderAtTheRootGivesSamplesDirectlyBelowIt)
{
    gAppPath = ProgramFolderFrom("/");
    EXPECT_EQ(gAppPath, "");
    LoadSettings("Vantorel");
    EXPECT_EQ(gOpenPhotoFolder, "/SampPhot/");
    EXPECT_EQ(ProgramFolderFrom("/opt/vantorel/"), "/opt/vantorel");
    EXPECT_EQ(ProgramFolderFrom("/opt/vantorel"), "/opt/vantorel");
}

// The accepted range is 0.5 to 2 with both ends included. A value outside it is not moved to the
// nearest end: 2.01 reads as 1, not as 2. 1e39 is too large for a float, and nan fails as well.
TEST_F(Loader, PrintScaleOutsideTheSetupWindowsRangeReadsAsOne)
{
    struct Case { const char* stored; float scale; };
    const Case cases[] = {
        {"1000", 1.0f}, {"2.01", 1.0f}, {"0.49", 1.0f}, {"0", 1.0f}, {"-1", 1.0f}, {"1e39", 1.0f},
        {"nan", 1.0f},  {"0.5", 0.5f},  {"2", 2.0f},    {"1.5", 1.5f},
    };
    for (const Case& c : cases) {
        Save("PrintScale", QString::fromUtf8(c.stored));
        LoadSettings("Vantorel");
        EXPECT_EQ(gPrintScale, c.scale) << c.stored;
    }
}

TEST_F(Loader, ADamagedStoreLoadsWhatItCanSaysSoOnceAndIsWrittenWellFormedAgain)
{
    // The entry counts a damaged [PARAMS] may claim, each with one entry that lost its key.
    for (const char* count : {"-1", "2147483647", "10000000"}) {
        SCOPED_TRACE(count);
        // Each count gets a store of its own, because the load repairs the file and would hide the
        // damage of the next pass.
        settings::SetStoreFolder(QString::fromStdString(vt::test::MakeTempDir("store").string()));
        // The order of these saves matters: PrvZoom is the second of three entries, and the
        // replacements below look for exactly "entries\size=3" and "entries\2\key=PrvZoom".
        Save("FIXROTATE", "2");
        Save("PrvZoom", "70%");
        Save("PrintScale", "1.5");
        SaveProfile("ТЕКУЩИЕ", "1s2s3s4s5s6s7s8s9s");
        const QString path = settings::StoreFile("Vantorel");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        f.close();
        bytes.replace("entries\\size=3", "entries\\size=" + QByteArray(count));
        // Removes only the line with the key, so the value stays in the file without a name.
        bytes.replace("entries\\2\\key=PrvZoom\n", "");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();

        // The exception comes at the end of the load, not in place of it, which is why the globals
        // can be checked after the catch. If the replacements matched nothing, no exception would
        // come and FAIL would report it.
        try {
            LoadSettings("Vantorel");
            FAIL() << "no message";
        } catch (const vt::NumberedError& e) {
            EXPECT_EQ(e.Number(), 13);
            EXPECT_EQ(QString::fromStdString(e.Description()),
                      "Файл настроек поврежден или не читается: " + path +
                          "\rНепрочитанные параметры заменены значениями по умолчанию.");
        }
        // Every other value loaded; only the entry without a key took its default.
        EXPECT_EQ(gFixRotate, 2);
        EXPECT_EQ(gPrvZoom, "40%");
        EXPECT_EQ(gPrintScale, 1.5f);
        EXPECT_EQ(Profiles().front(), (settings::Pair{"ТЕКУЩИЕ", "1s2s3s4s5s6s7s8s9s"}));
        // The second current profile was added although the store was damaged, so the repair and
        // the usual completion happen in the same load.
        EXPECT_EQ(Profiles().size(), 2u);
        // The file is well-formed again and the next start says nothing.
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_FALSE(settings::ini::Parse(f.readAll()).damaged);
        f.close();
        // Setting the same folder again stands for a new start of the program on the rewritten
        // file.
        settings::SetStoreFolder(settings::StoreFolder());
        EXPECT_NO_THROW(LoadSettings("Vantorel"));
        EXPECT_EQ(gFixRotate, 2);
    }
}
