// The start-up's restore of the profiles a demonstration kept, from damaged backups.

#include "guide/GuideBackup.h"

#include "workspace/AppGlobals.h"
#include "workspace/SettingsLoader.h"

#include "settings/Settings.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

const QString kSection = QStringLiteral("ImAdjustment");

class GuideBackupRestore : public ::testing::Test {
protected:
    // The order of these saves matters: the tests read the section back by index, so the colour
    // profile is entry 0, the operator's own is 1 and the black-and-white one is 2. The digits 1,
    // 2 and 3 tell the entries apart and differ from the zero profile.
    void SetUp() override
    {
        settings::SetStoreFolder(QString::fromStdString(vt::test::MakeTempDir("store").string()));
        gAppName = QStringLiteral("Vantorel");
        settings::SaveSetting(gAppName, kSection, kCurrentProfile, QStringLiteral("1s1s1s1s1s1s1s1s1s"));
        settings::SaveSetting(gAppName, kSection, QStringLiteral("Беж"), QStringLiteral("2s2s2s2s2s2s2s2s2s"));
        settings::SaveSetting(gAppName, kSection, kCurrentProfileBW, QStringLiteral("3s3s3s3s3s3s3s3s3s"));
    }
};

}  // namespace

TEST_F(GuideBackupRestore, AKeptTextThatIsNoProfileComesBackAsTheZeroProfile)
{
    struct Case {
        const char* kept;
        const char* restored;
    };
    // A kept text counts as a profile when it is nine whole numbers of 16 bits, each closed by
    // "s". The second row holds both limits, -32768 and 32767; 32768 is one too many and turns the
    // whole text into zeros, not just that value.
    const Case cases[] = {
        {"5s-3s0s0s0s0s0s0s0s", "5s-3s0s0s0s0s0s0s0s"},
        {"-32768s32767s0s0s0s0s0s0s0s", "-32768s32767s0s0s0s0s0s0s0s"},
        {"xyz", "0s0s0s0s0s0s0s0s0s"},
        {"", "0s0s0s0s0s0s0s0s0s"},
        {"0", "0s0s0s0s0s0s0s0s0s"},                        // kept while the profile was missing
        {"1s2s3s4s5s6s7s8s", "0s0s0s0s0s0s0s0s0s"},         // eight values
        {"1s2s3s4s5s6s7s8s9s10s", "0s0s0s0s0s0s0s0s0s"},    // ten
        {"1s2s3s4s5s6s7s8s9", "0s0s0s0s0s0s0s0s0s"},        // the last "s" missing
        {"32768s0s0s0s0s0s0s0s0s", "0s0s0s0s0s0s0s0s0s"},   // beyond 16 bits
        {"1.5s0s0s0s0s0s0s0s0s", "0s0s0s0s0s0s0s0s0s"},
        {" 1s0s0s0s0s0s0s0s0s", "0s0s0s0s0s0s0s0s0s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kept);
        // The same text is kept for both profiles, so one row covers the colour and the
        // black-and-white restore.
        vt::guide::WriteGuideBackup(QString::fromUtf8(c.kept), QString::fromUtf8(c.kept));
        RestoreGuideBackup();
        const auto profiles = settings::GetAllSettings(gAppName, kSection);
        ASSERT_EQ(profiles.size(), 3u);
        EXPECT_EQ(profiles[0], (settings::Pair{kCurrentProfile, QString::fromUtf8(c.restored)}));
        // This profile was not in the backup, so the restore must leave its value and its place
        // alone.
        EXPECT_EQ(profiles[1], (settings::Pair{"Беж", "2s2s2s2s2s2s2s2s2s"}));
        EXPECT_EQ(profiles[2], (settings::Pair{kCurrentProfileBW, QString::fromUtf8(c.restored)}));
        EXPECT_TRUE(settings::GetAllSettings(gAppName, vt::guide::kGuideBackupSection).empty());
    }
}

TEST_F(GuideBackupRestore, OnlyTheTwoKeptProfilesComeBackFromAnOverfullBackup)
{
    // A backup section of two thousand keys: none of them but the two profiles is restored, and
    // the section goes as a whole.
    std::vector<settings::Pair> junk;
    for (int i = 0; i < 2000; ++i) junk.emplace_back(QStringLiteral("Профиль %1").arg(i), QStringLiteral("9s"));
    // The key is in lower case and still has to reach the black-and-white profile. No colour
    // profile is kept here, so entry 0 stays at the 1s of SetUp.
    junk.emplace_back(QStringLiteral("текущие-чб"), QStringLiteral("0s0s0s0s0s0s0s0s7s"));
    settings::SaveSettings(gAppName, vt::guide::kGuideBackupSection, junk);
    RestoreGuideBackup();
    const auto profiles = settings::GetAllSettings(gAppName, kSection);
    ASSERT_EQ(profiles.size(), 3u);
    EXPECT_EQ(profiles[0], (settings::Pair{kCurrentProfile, "1s1s1s1s1s1s1s1s1s"}));
    EXPECT_EQ(profiles[2], (settings::Pair{kCurrentProfileBW, "0s0s0s0s0s0s0s0s7s"}));
    EXPECT_TRUE(settings::GetAllSettings(gAppName, vt::guide::kGuideBackupSection).empty());
}
