#include "settings/Settings.h"

#include "core/NumberedError.h"

#include "TestEnvironment.h"

#include <QFile>
#include <QLocale>
#include <gtest/gtest.h>

using namespace settings;

namespace {

class SettingsStore : public ::testing::Test {
protected:
    void SetUp() override { SetStoreFolder(QString::fromStdString(vt::test::MakeTempDir("settings").string())); }
    const QString app = QStringLiteral("Vantorel");
};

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
    EXPECT_EQ(GetSetting(app, "PARAMS", "FIXROTATE"), "");
    EXPECT_TRUE(GetAllSettings(app, "ImAdjustment").empty());
    SaveSetting(app, "PARAMS", "FIXROTATE", "2");
    EXPECT_EQ(GetSetting(app, "PARAMS", "FIXROTATE", "0"), "2");
    EXPECT_EQ(GetSetting("OtherApp", "PARAMS", "FIXROTATE", "0"), "0");
}

TEST_F(SettingsStore, KeysAndSectionsMatchWithoutRegardToCase)
{
    SaveSetting(app, "PARAMS", "OPENPHOTOFOLDER", "/a/");
    SaveSetting(app, "params", "OpenPhotoFolder", "/b/");
    EXPECT_EQ(GetSetting(app, "PARAMS", "openphotofolder"), "/b/");
    const auto all = GetAllSettings(app, "Params");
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
    SaveSetting(app, "ImAdjustment", "ТЕКУЩИЕ-ЧБ", "1s0s");
    EXPECT_EQ(Keys(GetAllSettings(app, "ImAdjustment")),
              (QStringList{"ТЕКУЩИЕ", "ТЕКУЩИЕ-ЧБ", "Alpha", "Беж"}));
    DeleteSetting(app, "ImAdjustment", "alpha");
    DeleteSetting(app, "ImAdjustment", "missing");
    const auto all = GetAllSettings(app, "ImAdjustment");
    EXPECT_EQ(Keys(all), (QStringList{"ТЕКУЩИЕ", "ТЕКУЩИЕ-ЧБ", "Беж"}));
    EXPECT_EQ(all[1].second, "1s0s");
    DeleteSection(app, "IMADJUSTMENT");
    EXPECT_TRUE(GetAllSettings(app, "ImAdjustment").empty());
}

TEST_F(SettingsStore, ValuesKeepSpecialCharactersAndLiveInTheStoreFile)
{
    const QString tricky = QStringLiteral(" a=b;c\\d \"q\" , ё ");
    SaveSetting(app, "PARAMS", "BlSgText", tricky);
    SaveSetting(app, "PARAMS", "Empty", "");
    EXPECT_EQ(GetSetting(app, "PARAMS", "BlSgText"), tricky);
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
    SetStoreFolder(blocker + "/inside");
    try {
        SaveSetting(app, "PARAMS", "FIXROTATE", "1");
        FAIL() << "no error";
    } catch (const vt::NumberedError& e) {
        EXPECT_EQ(e.Number(), vt::err::PathFileAccess);
    }
}

TEST(SettingsNumbers, WrittenLocaleFreeAndReadWithEitherSeparator)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_EQ(NumberText(1.5), "1.5");
    EXPECT_EQ(NumberText(-0.25), "-0.25");
    EXPECT_EQ(NumberText(1181.0), "1181");
    EXPECT_EQ(NumberText(static_cast<double>(1.1f), 7), "1.1");
    EXPECT_EQ(IntegerText(-1), "-1");
    QLocale::setDefault(previous);

    struct Case { const char* text; std::optional<double> value; };
    const Case cases[] = {
        {"1.5", 1.5}, {"1,5", 1.5}, {" -2 ", -2.0}, {"+3", 3.0}, {"0", 0.0}, {",5", 0.5}, {"7.", 7.0},
        {"1e3", 1000.0}, {"2,5E-1", 0.25}, {"", std::nullopt}, {"abc", std::nullopt}, {"1.2.3", std::nullopt},
        {"1,5,0", std::nullopt}, {"12px", std::nullopt}, {"- 1", std::nullopt}, {"1 000", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadNumber(QString::fromUtf8(c.text)), c.value) << '"' << c.text << '"';
}
