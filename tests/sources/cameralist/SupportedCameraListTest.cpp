/*
 * Checks the built-in list of supported camera models, the model groups that must agree with it,
 * and the copy of the list kept in the machine-wide registry hive. The fixture points that hive at
 * a new temporary folder, so a test begins with nothing stored there. SetSupportedCameras compares
 * the stored value with the built-in list and writes only on a difference; the tests spoil the
 * value first and read it back afterwards. The remaining cases cover a folder that cannot be
 * written and the default returned when a setting cannot be read as text.
 */
#include "sources/ForKorvell.h"

#include "registry/Registry.h"

#include "ScriptedPrompter.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace sources;
using vt::reg::Hive;

namespace {

const std::string kKey = "Software\\Korvell\\Qev\\SupportedCamera";

class SupportedCameraListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = vt::test::MakeTempDir("program");
        vt::reg::SetMachineFolder(folder_);
    }
    // Empty when the value is missing, which lets a test tell "nothing written" from an empty
    // text.
    std::optional<std::string> Stored() { return vt::reg::GetString(Hive::LocalMachine, kKey, "Type_S"); }
    // The hive's modification time serves as proof that no write took place. The file must already
    // exist, because last_write_time throws otherwise.
    std::filesystem::file_time_type HiveTime() { return std::filesystem::last_write_time(vt::reg::HiveFile(Hive::LocalMachine)); }
    std::filesystem::path folder_;
};

}  // namespace

TEST_F(SupportedCameraListTest, TheBuiltInListHasTheAgreedForm)
{
    const QString list = SupportedCameraList();
    EXPECT_EQ(list.split(QLatin1Char(',')).size(), 26);
    // 26 entries need 25 commas, so the names themselves take 198 of the 223 characters.
    EXPECT_EQ(list.size(), 223);
    EXPECT_FALSE(list.contains(QLatin1Char(' ')));
    EXPECT_FALSE(list.startsWith(QLatin1Char(',')) || list.endsWith(QLatin1Char(',')) || list.contains(QStringLiteral(",,")));
}

// A camera reports at most 16 characters of product identification; a model group
// identifier is a whole model name, so it must fit there and be a supported model.
TEST_F(SupportedCameraListTest, EveryModelGroupIdentifierCanBeACameraOfTheList)
{
    const QStringList supported = SupportedCameraList().split(QLatin1Char(','));
    QString groups;
    for (const CameraModelGroup& g : CameraModelGroups()) {
        // Builds a short signature of letter and identifier count per group, so C3 stands for
        // three identifiers in group C; comparing it below fixes the groups, their sizes and their
        // order at once.
        groups += QLatin1Char(g.group) + QString::number(g.ids.size());
        for (const QString& id : g.ids) {
            EXPECT_LE(id.size(), 16) << id.toStdString();
            EXPECT_FALSE(id.contains(QLatin1Char(' '))) << id.toStdString();
            // A list entry only has to occur within the identifier, so the identifier may be
            // longer than the entry that supports it.
            EXPECT_TRUE(std::any_of(supported.begin(), supported.end(), [&](const QString& m) { return id.contains(m); }))
                << id.toStdString();
            EXPECT_EQ(CameraModelGroupOf(id), g.group) << id.toStdString();
        }
    }
    EXPECT_EQ(groups, QStringLiteral("A1B1C3D1E1F2G1"));
    // A model that belongs to no group gives 0 instead of a letter.
    EXPECT_EQ(CameraModelGroupOf(QStringLiteral("kq-3000ex")), 0);  // letter case counts
    // Membership texts are searched without regard to letter case.
    EXPECT_TRUE(CameraModelAmong(QStringLiteral("kqv-m1/m2"), "ABF"));
    // B is the letter missing here, so it was group B that matched above; an empty model matches
    // no group.
    EXPECT_FALSE(CameraModelAmong(QStringLiteral("KQV-M1/M2"), "ACF"));
    EXPECT_FALSE(CameraModelAmong(QString(), "ABF"));
}

TEST_F(SupportedCameraListTest, WritesTheListWhenMissingOrDifferentAndOnlyThen)
{
    vt::test::PrompterScope prompts;  // no message is expected anywhere here
    const std::string builtIn = SupportedCameraList().toStdString();
    // Missing key, another type, one character off, another letter case: all rewritten.
    const std::vector<std::function<void()>> before = {
        [] {},
        [] { vt::reg::SetDword(Hive::LocalMachine, kKey, "Type_S", 7); },
        [&] { vt::reg::SetString(Hive::LocalMachine, kKey, "Type_S", builtIn.substr(0, builtIn.size() - 1) + "X"); },
        [&] { vt::reg::SetString(Hive::LocalMachine, kKey, "Type_S", QString::fromStdString(builtIn).toLower().toStdString()); },
    };
    for (std::size_t i = 0; i < before.size(); ++i) {
        // Every round starts without the key, which is why the first preparation can be empty: it
        // is the case of the missing value.
        vt::reg::DeleteKey(Hive::LocalMachine, kKey);
        before[i]();
        SetSupportedCameras();
        EXPECT_EQ(Stored(), builtIn) << i;
    }
    // An equal list is left untouched.
    const auto stamp = HiveTime();
    // The stored list now equals the built-in one, so this call must leave the hive file's time
    // unchanged.
    SetSupportedCameras();
    EXPECT_EQ(HiveTime(), stamp);
    // The value name is given in lower case on purpose: it must find what was stored as Type_S.
    EXPECT_EQ(GetSettingsMy(kHiveLocalMachine, QString::fromLatin1(kSupportedCameraKey), "type_s", "0").toStdString(), builtIn);
}

TEST_F(SupportedCameraListTest, AFolderTheUserCannotWriteShowsThePutMessageAtEveryStart)
{
    // Root may write regardless of the permission bits, so the failure could not be provoked.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    ::chmod(folder_.c_str(), 0555);
    {
        vt::test::PrompterScope prompts;
        // Two messages are expected for two calls: the failed write stores nothing, so the second
        // call finds the list missing and tries again.
        prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Ошибка PutSettingsMy"));
        prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Ошибка PutSettingsMy"));
        SetSupportedCameras();
        SetSupportedCameras();
    }
    ::chmod(folder_.c_str(), 0755);
    EXPECT_FALSE(Stored());
}

TEST_F(SupportedCameraListTest, GetSettingsMyFallsBackToTheDefault)
{
    const QString key = QString::fromLatin1(kSupportedCameraKey);
    EXPECT_EQ(GetSettingsMy(kHiveLocalMachine, key, "Type_S", "0"), "0");
    // A number stored under the name is not converted to text; the default is returned instead.
    vt::reg::SetDword(Hive::CurrentUser, kKey, "Type_S", 1);
    EXPECT_EQ(GetSettingsMy(kHiveCurrentUser, key, "Type_S", "dflt"), "dflt");
    // The explicit length of 5 keeps the embedded NUL in the string; reading must stop there and
    // return AB.
    vt::reg::SetString(Hive::CurrentUser, kKey, "Type_S", std::string("AB\0CD", 5));
    EXPECT_EQ(GetSettingsMy(kHiveCurrentUser, key, "Type_S", "dflt"), "AB");
    // A hive number other than the two constants used above also gives the default.
    EXPECT_EQ(GetSettingsMy(0x80000003L, key, "Type_S", "dflt"), "dflt");
}
