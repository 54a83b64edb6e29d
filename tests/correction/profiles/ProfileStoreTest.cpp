/*
 * Checks how adjustment profiles are kept in the settings store, listed in a combo box and made
 * current. Profiles are name and text pairs in one settings section; the name's ending decides
 * whether a profile belongs to colour or black-and-white work. The usual path is to fill a list
 * for one kind, select a name in it, and then have the chosen profile's text read into gImageAdj.
 * The functions share the globals for the mode, the two current names and the values, so the
 * fixture resets these and empties the section before each test.
 */
#include "correction/AdjustmentProfiles.h"
#include "correction/ImageAdjustment.h"

#include "workspace/AppGlobals.h"
#include "workspace/SettingsLoader.h"

#include "settings/Settings.h"

#include "core/NumberedError.h"

#include <gtest/gtest.h>

using namespace vt::correction;

namespace {

QStringList Items(const QComboBox& list)
{
    QStringList out;
    for (int i = 0; i < list.count(); ++i) out << list.itemText(i);
    return out;
}

// Starts each test with an empty section, colour mode, the system names as current and all values
// zero. A test that needs profiles has to store them itself.
class ProfileStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings::DeleteSection(gAppName, kAdjustmentSection);
        gColorMode = true;
        gSelectedImParamName = kCurrentProfile;
        gSelectedImParamNameBW = kCurrentProfileBW;
        gImageAdj = {};
    }
    // Writes the text as it stands, without going through StoreProfile, so that short or odd texts
    // can be put in the store.
    void Store(const QString& name, const QString& text) { settings::SaveSetting(gAppName, kAdjustmentSection, name, text); }
    void StoreMixedKinds()
    {
        // The kinds are stored in mixed order so that a list which sorted or regrouped them would
        // fail. The name ending in small "-чб" counts as a colour profile, since the ending must
        // match exactly.
        Store(QStringLiteral("ПОРТРЕТ-ЧБ"), QStringLiteral("1s0s0s0s0s0s0s0s0s"));
        Store(kCurrentProfile, QStringLiteral("0s0s0s0s0s0s0s0s0s"));
        Store(QStringLiteral("ЯРКО"), QStringLiteral("100s0s0s0s0s0s0s0s0s"));
        Store(QStringLiteral("ТЁПЛО-чб"), QStringLiteral("2s0s0s0s0s0s0s0s0s"));
        Store(kCurrentProfileBW, QStringLiteral("0s0s0s0s0s0s0s0s0s"));
    }

    QComboBox list;
    int clicks = 0;
    // Stands in for the list's click handler, and the count shows how often a function ran it.
    std::function<void()> click = [this] { ++clicks; };
};

TEST_F(ProfileStoreTest, ListsHoldOneKindInStoredOrder)
{
    StoreMixedKinds();
    // Filling has to remove what the list held before; this entry must not show up in either
    // result.
    list.addItem(QStringLiteral("old entry"));
    FillProfileList(list, true);
    EXPECT_EQ(Items(list), (QStringList{kCurrentProfile, QStringLiteral("ЯРКО"), QStringLiteral("ТЁПЛО-чб")}));
    FillProfileList(list, false);
    EXPECT_EQ(Items(list), (QStringList{QStringLiteral("ПОРТРЕТ-ЧБ"), kCurrentProfileBW}));
}

TEST_F(ProfileStoreTest, SelectionFallsBackToTheCurrentProfileOfTheKind)
{
    StoreMixedKinds();
    struct Case {
        bool colour;
        QString name;
        QString selected;
    } cases[] = {
        {true, QStringLiteral("ЯРКО"), QStringLiteral("ЯРКО")},
        {true, QStringLiteral("УДАЛЁННЫЙ"), kCurrentProfile},
        {true, QStringLiteral("ярко"), kCurrentProfile},  // names compare case-sensitively
        {false, QStringLiteral("ПОРТРЕТ-ЧБ"), QStringLiteral("ПОРТРЕТ-ЧБ")},
        {false, QStringLiteral("УДАЛЁННЫЙ-ЧБ"), kCurrentProfileBW},
    };
    for (const Case& c : cases) {
        FillProfileList(list, c.colour);
        // Set back for each row, so that a selection that falls back to the system profile is also
        // seen to click exactly once.
        clicks = 0;
        SelectProfileInList(list, c.name, c.colour, click);
        EXPECT_EQ(list.currentText(), c.selected) << c.name.toStdString();
        EXPECT_EQ(clicks, 1) << c.name.toStdString();
    }
}

TEST_F(ProfileStoreTest, SelectingTheSelectedEntryAgainStillRunsTheClickOnce)
{
    StoreMixedKinds();
    FillProfileList(list, true);
    // The signal and the callback add to the same count. Selecting the chosen entry again changes
    // no index and so emits no signal, so the second click has to come from the callback, while
    // the first selection must not count twice.
    QObject::connect(&list, &QComboBox::currentIndexChanged, [this] { ++clicks; });
    SelectProfileInList(list, QStringLiteral("ЯРКО"), true, click);
    SelectProfileInList(list, QStringLiteral("ЯРКО"), true, click);
    EXPECT_EQ(clicks, 2);
}

TEST_F(ProfileStoreTest, NeitherNameListedRaises20605)
{
    Store(QStringLiteral("ЯРКО"), QStringLiteral("100s0s0s0s0s0s0s0s0s"));
    FillProfileList(list, true);
    // The store holds neither the wanted name nor the system profile to fall back on. The
    // exception is caught by hand because its number is checked, not just its type.
    try {
        SelectProfileInList(list, QStringLiteral("УДАЛЁННЫЙ"), true, click);
        FAIL() << "no error raised";
    } catch (const vt::NumberedError& e) {
        EXPECT_EQ(e.Number(), 20605);
    }
    EXPECT_EQ(clicks, 0);
}

TEST_F(ProfileStoreTest, ChosenProfileGivesAllNineValuesEvenFromAShortText)
{
    // A text cut short must not leave values of the profile chosen before.
    Store(QStringLiteral("КОРОТКИЙ"), QStringLiteral("5s-6s"));
    Store(QStringLiteral("ПЛЮС"), QStringLiteral("+5s7s1s1s1s1s1s1s1s"));
    // Nine different non-zero values, so any place left over from before would be recognised.
    gImageAdj = {11, 12, 13, 14, 15, 16, 17, 18, 19};

    EXPECT_TRUE(MakeChosenProfileCurrent(QStringLiteral("КОРОТКИЙ")));
    // "5s" and "-6s" use up the whole text, and an empty rest reads as 0 for the seven places
    // left.
    EXPECT_EQ(gImageAdj, (AdjustmentValues{5, -6, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(gSelectedImParamName, QStringLiteral("КОРОТКИЙ"));

    EXPECT_TRUE(MakeChosenProfileCurrent(QStringLiteral("ПЛЮС")));
    // "+5s" reads as 5 but loses two characters, leaving "s7s1s...". That reads as 0 and again
    // loses two, so each later read also starts at an "s" and gives 0.
    EXPECT_EQ(gImageAdj, (AdjustmentValues{5, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(ProfileStoreTest, UnknownNameKeepsTheValuesButBecomesTheCurrentNameOfTheMode)
{
    // In black-and-white mode the name goes to the black-and-white global, and the colour name
    // must stay as it was.
    gColorMode = false;
    gImageAdj = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_FALSE(MakeChosenProfileCurrent(QStringLiteral("НЕТ-ЧБ")));
    EXPECT_EQ(gImageAdj, (AdjustmentValues{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(gSelectedImParamNameBW, QStringLiteral("НЕТ-ЧБ"));
    EXPECT_EQ(gSelectedImParamName, kCurrentProfile);
}

TEST_F(ProfileStoreTest, StoredProfileRoundTripsAndLostFocusPicksTheFirstEntry)
{
    StoreProfile(QStringLiteral("НОВЫЙ"), {-120, 0, 0, 0, 0, 0, 0, 0, 250});
    EXPECT_EQ(settings::GetSetting(gAppName, kAdjustmentSection, QStringLiteral("НОВЫЙ")),
              QStringLiteral("-120s0s0s0s0s0s0s0s250s"));

    FillProfileList(list, true);
    {
        const QSignalBlocker quiet(list);
        // Index -1 leaves the box without text, which is the state that losing the focus has to
        // repair.
        list.setCurrentIndex(-1);
    }
    ProfileListLostFocus(list, click);
    EXPECT_EQ(list.currentIndex(), 0);
    EXPECT_EQ(clicks, 1);
    ProfileListLostFocus(list, click);  // a text is shown: nothing happens
    EXPECT_EQ(clicks, 1);
}

}  // namespace
