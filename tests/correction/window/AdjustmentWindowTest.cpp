// The adjustment window opened from the workspace: panes, sliders and the profile list,
// saving and deleting profiles, and every way the window ends.

#include "AdjustmentWindowFixture.h"

#include "ui/Events.h"

#include <QLocale>

namespace {

using vt::correction::AdjustmentValues;
using vt::correction::ReadAdjustmentString;

// Reads what the nine sliders hold. Comparing this with EditValues shows whether the window works
// with the same numbers it displays.
AdjustmentValues SliderValues(const ImageAdjustment& a)
{
    AdjustmentValues v{};
    for (int i = 0; i < 9; ++i) v[std::size_t(i)] = std::int16_t(a.Slider(i)->value());
    return v;
}

// Lets a test write expected values in the stored text form, so the same string can serve for
// sliders, gImageAdj and store.
AdjustmentValues Values(const char* text)
{
    return ReadAdjustmentString(text);
}

// Keeps the list's order, so comparisons with it check the order of the profiles as well as their
// names.
QStringList Items(const QComboBox& list)
{
    QStringList out;
    for (int i = 0; i < list.count(); ++i) out << list.itemText(i);
    return out;
}

// Changing the index sends the list's usual signals, as a choice by the operator does. A missing
// name fails the test but ends just this helper; the calling code goes on.
void Choose(QComboBox& list, const QString& name)
{
    const int index = list.findText(name);
    ASSERT_GE(index, 0) << name.toStdString();
    list.setCurrentIndex(index);
}

TEST_F(AdjustmentWindowTest, OpensOverTheHiddenWorkspaceWithThePanesAndTheCurrentProfile)
{
    StoreProfile(QStringLiteral("ЯРКО"), QStringLiteral("100s0s0s0s0s0s0s0s0s"));
    // The name is set before the workspace loads, so the workspace itself reads the profile. The
    // assertion below makes sure its values are in force before the window opens.
    gSelectedImParamName = QStringLiteral("ЯРКО");
    // A monitor value other than zero makes the source pane differ from the bare photo, so the
    // checks can tell which adjustment each pane carries.
    gDisplayAdj = {30, 0, 0, 0, 0, 0, 0, 0, 0};
    TrimAndRotate& w = WithPhoto();
    ASSERT_EQ(gImageAdj, Values("100s0s0s0s0s0s0s0s0s"));

    const bool shown = Open(w, [&](ImageAdjustment& a) {
        EXPECT_EQ(a.windowTitle(), QStringLiteral("Корректировка изображения"));
        // The controls of an array carry their index in the object name. "lblDispl(9)" is the
        // opposite end of axis 5, since those labels sit four places above their slider.
        for (const char* name : {"leadSrc", "LeadDst", "LeadSample", "Slider(5)", "lblDispl(9)", "btnReset(8)",
                                 "Label(14)", "ParametersNameList", "chEyeDrop", "chPencil", "LeadTemp"})
            EXPECT_NE(a.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
        // Three panes of one size side by side.
        EXPECT_EQ(a.leadSrc->size(), a.LeadDst->size());
        EXPECT_EQ(a.leadSrc->size(), a.LeadSample->size());
        EXPECT_LT(a.leadSrc->geometry().right(), a.LeadDst->geometry().left());
        EXPECT_LT(a.LeadDst->geometry().right(), a.LeadSample->geometry().left());
        EXPECT_EQ(a.leadSrc->y(), a.LeadSample->y());
        // The photo fitted to the pane; the source pane carries the monitor adjustment only.
        const imaging::Picture& main = a.LeadMain->Picture();
        // The photo keeps its proportions, so it is enough that one side fills the pane.
        EXPECT_TRUE(main.Width() == a.leadSrc->width() || main.Height() == a.leadSrc->height());
        // Works on a copy, because LeadMain has to stay free of adjustments: every render starts
        // from it again.
        imaging::Picture monitorOnly = main;
        AdjustmentValues monitor = gDisplayAdj;
        vt::correction::AdjustmentForce none{};
        vt::correction::ApplyImageAdjustment(monitorOnly, monitor, none, false);
        EXPECT_EQ(Pixels(a.leadSrc->Picture()), Pixels(monitorOnly));
        // The corrected pane gets the profile's values first and the monitor's after them, in the
        // order ExpectedResult applies them.
        EXPECT_EQ(Pixels(a.LeadDst->Picture()), ExpectedResult(a, Values("100s0s0s0s0s0s0s0s0s")));
        // The list holds the colour profiles with the current one chosen.
        EXPECT_EQ(Items(*a.ParametersNameList), (QStringList{kCurrentProfile, QStringLiteral("ЯРКО")}));
        EXPECT_EQ(a.ParametersNameList->currentText(), QStringLiteral("ЯРКО"));
        EXPECT_EQ(a.Slider(0)->value(), 100);
        EXPECT_EQ(a.lblDispl(0)->text(), QStringLiteral("10"));
        // A named profile without edits has nothing to save and may be deleted. For the system
        // profile the two buttons are the other way round.
        EXPECT_FALSE(a.SaveCurrentParametersBtn->isEnabled());
        EXPECT_TRUE(a.DeleteCurrentParametersBtn->isEnabled());
        EXPECT_TRUE(a.Slider(4)->isEnabled());
        EXPECT_TRUE(a.chEyeDrop->isEnabled());
        EXPECT_FALSE(a.chPencil->isEnabled());
        // These are the limits and steps for colour work. Black-and-white work narrows the axes to
        // -100 to 100 with a step of 1.
        EXPECT_EQ(a.Slider(5)->minimum(), -500);
        EXPECT_EQ(a.Slider(5)->singleStep(), 10);
        EXPECT_EQ(a.Slider(5)->pageStep(), 50);
        EXPECT_EQ(a.OpenProfileName, QStringLiteral("ЯРКО"));
        QTest::mouseClick(a.CancelButton, Qt::LeftButton);
    });
    EXPECT_TRUE(shown);
    // The window hides the workspace while it is open, so Cancel has to bring back both the
    // workspace and its display.
    EXPECT_FALSE(w.isHidden());
    EXPECT_FALSE(w.LeadDispl->isHidden());
    EXPECT_EQ(w.AdjustNameList->currentText(), QStringLiteral("ЯРКО"));
}

TEST_F(AdjustmentWindowTest, AnEditTurnsANamedProfileIntoTheSystemProfileOfTheMode)
{
    // A profile whose name merely begins with the system name is a named profile too.
    for (const QString& name : {QStringLiteral("ЯРКО"), QStringLiteral("ТЕКУЩИЕ2")}) {
        SCOPED_TRACE(name.toStdString());
        // Clears what the round before stored, so the first name is not still in the list when the
        // second is tried.
        settings::DeleteSection(gAppName, QStringLiteral("ImAdjustment"));
        StoreProfile(kCurrentProfile, kZeroAdjustment);
        StoreProfile(kCurrentProfileBW, kZeroAdjustment);
        StoreProfile(name, QStringLiteral("100s20s0s0s0s0s0s0s0s"));
        gSelectedImParamName = name;
        TrimAndRotate& w = WithPhoto();
        Open(w, [&](ImageAdjustment& a) {
            // Counted from after the opening, which renders too; the test is about what the edit
            // adds.
            const int renders = a.RenderCount;
            // The first edit of a named profile moves the list to the system profile. That switch
            // must not load the system profile's stored zeros: 100 stays in slider 0 and 50
            // replaces 20 in slider 1.
            a.Slider(1)->setValue(50);
            EXPECT_EQ(a.ParametersNameList->currentText(), kCurrentProfile);
            EXPECT_EQ(gSelectedImParamName, kCurrentProfile);
            EXPECT_TRUE(a.SaveCurrentParametersBtn->isEnabled());
            EXPECT_FALSE(a.DeleteCurrentParametersBtn->isEnabled());
            EXPECT_EQ(SliderValues(a), Values("100s50s0s0s0s0s0s0s0s"));
            EXPECT_EQ(a.EditValues, Values("100s50s0s0s0s0s0s0s0s"));
            // The value change and the switch of the list together make one render, not two.
            EXPECT_EQ(a.RenderCount, renders + 1);
            EXPECT_EQ(Pixels(a.LeadDst->Picture()), ExpectedResult(a, Values("100s50s0s0s0s0s0s0s0s")));
            QTest::mouseClick(a.ApplyButton, Qt::LeftButton);
        });
        // The edits are kept as the system profile; the named one is untouched.
        EXPECT_EQ(StoredProfile(kCurrentProfile), QStringLiteral("100s50s0s0s0s0s0s0s0s"));
        EXPECT_EQ(StoredProfile(name), QStringLiteral("100s20s0s0s0s0s0s0s0s"));
        EXPECT_EQ(w.AdjustNameList->currentText(), kCurrentProfile);
        // After OK the workspace reads the system profile from the store again, so gImageAdj holds
        // the edited values.
        EXPECT_EQ(gImageAdj, Values("100s50s0s0s0s0s0s0s0s"));
    }
}

TEST_F(AdjustmentWindowTest, EachValueStepRendersOnceAndResetsRenderOnlyWhatChanged)
{
    TrimAndRotate& w = WithPhoto();
    Open(w, [&](ImageAdjustment& a) {
        // The reference for the counts below, which are given as the number of renders added since
        // this point.
        int renders = a.RenderCount;
        // A reset of a slider already at 0 changes nothing.
        QTest::mouseClick(a.btnReset(3), Qt::LeftButton);
        EXPECT_EQ(a.RenderCount, renders);
        // A key step, a page step and a reset: one render each.
        a.Slider(0)->setFocus();
        a.Slider(0)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        EXPECT_EQ(a.Slider(0)->value(), 10);
        // A page step is 50 units, so from 0 it leads to -50; the single step above moved by 10.
        a.Slider(2)->triggerAction(QAbstractSlider::SliderPageStepSub);
        EXPECT_EQ(a.Slider(2)->value(), -50);
        a.Slider(8)->setValue(250);
        EXPECT_EQ(a.RenderCount, renders + 3);
        // All three changes are in the picture together: 10 in the first place, -50 in the third
        // and 250 in the ninth.
        EXPECT_EQ(Pixels(a.LeadDst->Picture()), ExpectedResult(a, Values("10s0s-50s0s0s0s0s0s250s")));
        // Slider 2 stands at -50, so this reset does change something and costs one render, unlike
        // the reset of the slider at 0.
        QTest::mouseClick(a.btnReset(2), Qt::LeftButton);
        EXPECT_EQ(a.RenderCount, renders + 4);
        EXPECT_EQ(a.EditValues, Values("10s0s0s0s0s0s0s0s250s"));
        // Reset-all: every slider and label to 0, one render.
        a.Slider(5)->setValue(-70);
        // Taken again because the move to -70 has rendered once.
        renders = a.RenderCount;
        // Three sliders are away from 0 here: 10, -70 and 250. Resetting all of them must end in a
        // single render and not in one for each slider.
        QTest::mouseClick(a.btnResetAdjustments, Qt::LeftButton);
        EXPECT_EQ(a.RenderCount, renders + 1);
        EXPECT_EQ(SliderValues(a), AdjustmentValues{});
        EXPECT_EQ(a.EditValues, AdjustmentValues{});
        for (int i = 0; i < 9; ++i) EXPECT_EQ(a.lblDispl(i)->text(), QStringLiteral("0")) << i;
        // With all profile values at 0 and the monitor values zeroed by the fixture, the corrected
        // pane equals the unadjusted photo.
        EXPECT_EQ(Pixels(a.LeadDst->Picture()), Pixels(a.LeadMain->Picture()));
        QTest::mouseClick(a.CancelButton, Qt::LeftButton);
    });
}

TEST_F(AdjustmentWindowTest, ShortGarbledAndOutOfRangeProfilesOpenWithWhatTheSlidersHold)
{
    // Two things shape the expected values: the text reader fills missing or unreadable places
    // with 0, and the sliders then clip. So 900 and 777 become 500, and -5 in the ninth place
    // becomes 0, because that slider does not go below 0.
    const struct {
        const char* text;
        AdjustmentValues sliders;
    } cases[] = {
        {"12s", Values("12s0s0s0s0s0s0s0s0s")},
        {"abc", AdjustmentValues{}},
        {"900s0s0s0s0s777s0s0s-5s", Values("500s0s0s0s0s500s0s0s0s")},
        {"0s0s0s0s0s777s0s0s", Values("0s0s0s0s0s500s0s0s0s")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        StoreProfile(QStringLiteral("ЧУЖОЙ"), QString::fromLatin1(c.text));
        gSelectedImParamName = QStringLiteral("ЧУЖОЙ");
        TrimAndRotate& w = WithPhoto();
        Open(w, [&](ImageAdjustment& a) {
            EXPECT_EQ(a.ParametersNameList->currentText(), QStringLiteral("ЧУЖОЙ"));
            EXPECT_EQ(SliderValues(a), c.sliders);
            // What is rendered is what the sliders show.
            EXPECT_EQ(a.EditValues, c.sliders);
            // Compared with the clipped values, so a render that used the 900 of the text would
            // fail.
            EXPECT_EQ(Pixels(a.LeadDst->Picture()), ExpectedResult(a, c.sliders));
            a.close();
        });
    }
}

TEST_F(AdjustmentWindowTest, ValueLabelsShowTenthsAndTheOppositeEnd)
{
    // A default-constructed QLocale is the current default, kept here to be put back at the end,
    // since the default applies to the whole process.
    const QLocale previous;
    // The labels with a decimal comma, such as "0,5", depend on the locale, so the test fixes one.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    for (const bool colour : {true, false}) {
        TrimAndRotate& w = WithPhoto(colour);
        Open(w, [&](ImageAdjustment& a) {
            // Colour work rounds tenths down: -5 gives -1, 5 gives 0 and 125 gives 12. The
            // opposite end is the shown number negated, so 125 gives -12 there and not -13. In
            // black-and-white work the colour axes show the tenth itself, so 5 gives "0,5", while
            // brightness still gives "0".
            ExpectValueLabels(a, colour,
                              {{true, 0, -5, "-1", ""}, {true, 0, 5, "0", ""}, {true, 8, 1000, "100", ""},
                               {true, 5, -5, "-1", "1"}, {true, 7, 5, "0", "0"}, {true, 6, 125, "12", "-12"},
                               {false, 5, 5, "0,5", "-0,5"}, {false, 7, -100, "-10", "10"}, {false, 6, 10, "1", "-1"},
                               {false, 0, 5, "0", ""}});
            a.close();
        });
    }
    // Other tests in the process would otherwise run with the Russian number format.
    QLocale::setDefault(previous);
}

TEST_F(AdjustmentWindowTest, BlackAndWhiteWorkEditsTheGreyPhotoWithNarrowColourAxes)
{
    // This profile moves two colour axes, so on a grey photo its effect is a tint. The second
    // profile belongs to colour work and must not appear in the list.
    StoreProfile(QStringLiteral("ТЁПЛО-ЧБ"), QStringLiteral("0s0s0s0s0s20s0s-20s0s"));
    StoreProfile(QStringLiteral("ЯРКО"), QStringLiteral("100s0s0s0s0s0s0s0s0s"));
    TrimAndRotate& w = WithPhoto(false);
    Open(w, [&](ImageAdjustment& a) {
        EXPECT_EQ(Items(*a.ParametersNameList), (QStringList{kCurrentProfileBW, QStringLiteral("ТЁПЛО-ЧБ")}));
        // Saturation has no use on a grey photo, so its slider is off, yet its reset button stays
        // enabled.
        EXPECT_FALSE(a.Slider(4)->isEnabled());
        EXPECT_TRUE(a.btnReset(4)->isEnabled());
        EXPECT_FALSE(a.chEyeDrop->isEnabled());
        // The narrow range goes with the finer step: one step of 1 is a tenth on the label. The
        // page step stays at 50, as in colour work.
        for (int i = 5; i <= 7; ++i) {
            EXPECT_EQ(a.Slider(i)->minimum(), -100);
            EXPECT_EQ(a.Slider(i)->maximum(), 100);
            EXPECT_EQ(a.Slider(i)->singleStep(), 1);
            EXPECT_EQ(a.Slider(i)->pageStep(), 50);
        }
        const QImage main = Pixels(a.LeadMain->Picture());
        // The photo in the file is a colour gradient, so a grey LeadMain shows that the change to
        // grey happens before any adjustment. The tint of the result comes from the profile alone.
        EXPECT_TRUE(main.isGrayscale());
        Choose(*a.ParametersNameList, QStringLiteral("ТЁПЛО-ЧБ"));
        EXPECT_EQ(gSelectedImParamNameBW, QStringLiteral("ТЁПЛО-ЧБ"));
        EXPECT_EQ(Pixels(a.LeadDst->Picture()), ExpectedResult(a, Values("0s0s0s0s0s20s0s-20s0s")));
        // An edit in black-and-white work leads to the black-and-white system profile, and the 20
        // and -20 of the named profile stay in the sliders.
        a.Slider(3)->setValue(40);
        EXPECT_EQ(a.ParametersNameList->currentText(), kCurrentProfileBW);
        QTest::mouseClick(a.ApplyButton, Qt::LeftButton);
    });
    // The edited 40 and the two values carried over from the named profile are stored together;
    // the colour system profile keeps its zeros.
    EXPECT_EQ(StoredProfile(kCurrentProfileBW), QStringLiteral("0s0s0s40s0s20s0s-20s0s"));
    EXPECT_EQ(StoredProfile(kCurrentProfile), kZeroAdjustment);
    EXPECT_EQ(Stored("SelectedImParamNameBW"), kCurrentProfileBW);
    EXPECT_EQ(Stored("SamplePathBW"), gSamplePathBW);
    // OK writes the choice and the sample path under the keys of the current mode and leaves the
    // other mode's selected name alone.
    EXPECT_EQ(Stored("SelectedImParamName"), QStringLiteral("<missing>"));
}

// ---- Saving ----

struct SaveStep {
    bool input;                       // an input box (else a message box)
    std::optional<QString> answer;    // input box: the text typed, nothing for Cancel
    // OK is the default, so a step for an input box can leave this field out.
    ui::MsgResult button = ui::MsgResult::OK;  // message box: the button pressed
    const char* textContains = "";
};

// An empty text and no text are different answers: the first is OK with nothing typed, the second
// is Cancel.
SaveStep Type(std::optional<QString> text)
{
    return {true, std::move(text)};
}

// The text may be a part of the message, which lets a case check the piece that matters. The
// pointer is kept without copying, so it should be a literal.
SaveStep Press(ui::MsgResult button, const char* textContains)
{
    return {false, std::nullopt, button, textContains};
}

TEST_F(AdjustmentWindowTest, SaveNamesTheProfileInUpperCaseAfterTheNameRules)
{
    using R = ui::MsgResult;
    struct Case {
        const char* what;
        bool colour;
        // The dialogs in the order they have to appear; one left unused shows up in the pending
        // count.
        std::vector<SaveStep> steps;
        QString stored;  // empty: nothing new is stored
    };
    // The typed name is put in upper case first. In black-and-white work "-ЧБ" is added, so
    // "портрет" becomes "ПОРТРЕТ-ЧБ"; in colour work that ending is taken off after a message. The
    // name left is then checked for being empty or already in use, and OK on such a message leads
    // back to the input box, while Cancel there ends the saving.
    const Case cases[] = {
        {"colour", true, {Type(QStringLiteral("портрет"))}, QStringLiteral("ПОРТРЕТ")},
        {"black and white", false, {Type(QStringLiteral("портрет"))}, QStringLiteral("ПОРТРЕТ-ЧБ")},
        {"black-and-white ending in colour work", true,
         {Type(QStringLiteral("ПОРТРЕТ-ЧБ")),
          Press(R::OK, "Окончание названий цветных профилей на -ЧБ не допускается!\r\rНазвание нового профиля будет "
                       "\"ПОРТРЕТ\"")},
         QStringLiteral("ПОРТРЕТ")},
        {"ending refused, another name", true,
         {Type(QStringLiteral("лето-чб")), Press(R::Cancel, "будет \"ЛЕТО\""), Type(QStringLiteral("Осень"))},
         QStringLiteral("ОСЕНЬ")},
        {"nothing left but the ending", true,
         {Type(QStringLiteral("-ЧБ")), Press(R::OK, "будет \"\""),
          Press(R::OK, "Сохранение профилей без названий не допускается!"), Type(std::nullopt)},
         {}},
        {"existing name in another case, stop", true,
         {Type(QStringLiteral("Ярко")),
          Press(R::Cancel, "Профиль с названием ЯРКО уже существует.\rИспользуйте другое имя.")},
         {}},
        {"system name, then a new one", true,
         {Type(QStringLiteral("текущие")), Press(R::OK, "Профиль с названием ТЕКУЩИЕ уже существует."),
          Type(QStringLiteral("новый"))},
         QStringLiteral("НОВЫЙ")},
        {"slashes, brackets and quotes", true, {Type(QStringLiteral("a/b [\"c\"] 'd'"))},
         QStringLiteral("A/B [\"C\"] 'D'")},
        {"empty answer", true, {Type(QString())}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings::DeleteSection(gAppName, QStringLiteral("ImAdjustment"));
        StoreProfile(kCurrentProfile, kZeroAdjustment);
        StoreProfile(kCurrentProfileBW, kZeroAdjustment);
        // Stored in small letters, while the typed "Ярко" becomes "ЯРКО". The clash is still
        // found, so names that differ in case alone count as the same name when saving.
        StoreProfile(QStringLiteral("ярко"), QStringLiteral("5s0s0s0s0s0s0s0s0s"));
        TrimAndRotate& w = WithPhoto(c.colour);
        // Counted after the workspace has loaded, so that anything the loading writes to the store
        // is not taken for a new profile.
        const std::size_t before = Profiles().size();
        Open(w, [&](ImageAdjustment& a) {
            // The two edits make the system profile current, which is what enables the save
            // button, and give values that can be recognised in the store later.
            a.Slider(0)->setValue(70);
            a.Slider(3)->setValue(-30);
            // The answers are queued before the click, because the dialogs run inside it and the
            // test gets no turn between them.
            for (const SaveStep& s : c.steps) {
                if (s.input)
                    prompts->ExpectInput(s.answer, QStringLiteral("Введите название для нового профиля"));
                else
                    prompts->ExpectMessage(s.button, QString::fromUtf8(s.textContains));
            }
            QTest::mouseClick(a.SaveCurrentParametersBtn, Qt::LeftButton);
            // Nothing left over means that each expected dialog really came up.
            EXPECT_EQ(prompts->Pending(), 0u);
            if (!c.stored.isEmpty()) {
                EXPECT_EQ(a.ParametersNameList->currentText(), c.stored);
                // A new profile goes to the end of the list, as it is the last one added to the
                // store.
                EXPECT_EQ(a.ParametersNameList->itemText(a.ParametersNameList->count() - 1), c.stored);
                EXPECT_EQ(c.colour ? gSelectedImParamName : gSelectedImParamNameBW, c.stored);
                // The edits now belong to a named profile, so there is nothing to save and the
                // profile may be deleted.
                EXPECT_FALSE(a.SaveCurrentParametersBtn->isEnabled());
                EXPECT_TRUE(a.DeleteCurrentParametersBtn->isEnabled());
                EXPECT_EQ(SliderValues(a), Values("70s0s0s-30s0s0s0s0s0s"));
            } else {
                // A saving that was broken off leaves the edits on the system profile, and the
                // save button stays usable for another try.
                EXPECT_EQ(a.ParametersNameList->currentText(), c.colour ? kCurrentProfile : kCurrentProfileBW);
                EXPECT_TRUE(a.SaveCurrentParametersBtn->isEnabled());
            }
            // OK behaves differently for the two outcomes: with a new name it just makes that
            // profile current, otherwise it writes the edits to the system profile.
            QTest::mouseClick(a.ApplyButton, Qt::LeftButton);
        });
        if (c.stored.isEmpty()) {
            // The count stays the same although OK has stored 70 and -30, because the system
            // profile already had an entry and is overwritten.
            EXPECT_EQ(Profiles().size(), before);
            EXPECT_EQ(StoredProfile(QStringLiteral("ярко")), QStringLiteral("5s0s0s0s0s0s0s0s0s"));
        } else {
            EXPECT_EQ(Profiles().size(), before + 1);
            EXPECT_EQ(StoredProfile(c.stored), QStringLiteral("70s0s0s-30s0s0s0s0s0s"));
            // OK with a named profile chosen stores nothing under the system name.
            EXPECT_EQ(StoredProfile(c.colour ? kCurrentProfile : kCurrentProfileBW), kZeroAdjustment);
            EXPECT_EQ(w.AdjustNameList->currentText(), c.stored);
        }
    }
}

// ---- Endings ----

TEST_F(AdjustmentWindowTest, OkOnTheSystemProfileStoresTheSlidersAndTheChoice)
{
    TrimAndRotate& w = WithPhoto();
    // Kept to show later that the workspace really drew a new picture and did not just show the
    // old one again.
    const long displayed = w.LeadDispl->Bitmap();
    QString samplePath;
    Open(w, [&](ImageAdjustment& a) {
        a.Slider(0)->setValue(70);
        a.Slider(8)->setValue(250);
        // Copied while the window is still there; by the time Open returns the window may have
        // been deleted.
        samplePath = a.SamplePath;
        QTest::mouseClick(a.ApplyButton, Qt::LeftButton);
    });
    EXPECT_EQ(StoredProfile(kCurrentProfile), QStringLiteral("70s0s0s0s0s0s0s0s250s"));
    EXPECT_EQ(Stored("SelectedImParamName"), kCurrentProfile);
    EXPECT_EQ(Stored("SamplePathColor"), samplePath);
    // OK in colour work must not create the black-and-white choice.
    EXPECT_EQ(Stored("SelectedImParamNameBW"), QStringLiteral("<missing>"));
    EXPECT_EQ(gImageAdj, Values("70s0s0s0s0s0s0s0s250s"));
    // The workspace is back, showing the photo redrawn with the new values.
    EXPECT_FALSE(w.isHidden());
    EXPECT_FALSE(w.LeadDispl->isHidden());
    EXPECT_NE(w.LeadDispl->Bitmap(), displayed);
    EXPECT_EQ(w.AdjustNameList->currentText(), kCurrentProfile);
}

TEST_F(AdjustmentWindowTest, OkOnANamedProfileMakesItCurrentWithoutStoring)
{
    StoreProfile(QStringLiteral("ЯРКО"), QStringLiteral("100s0s0s0s0s0s0s0s0s"));
    // A value other than zero in the system profile, so that an unwanted write of 100 or of zeros
    // would be seen.
    StoreProfile(kCurrentProfile, QStringLiteral("5s0s0s0s0s0s0s0s0s"));
    TrimAndRotate& w = WithPhoto();
    Open(w, [&](ImageAdjustment& a) {
        Choose(*a.ParametersNameList, QStringLiteral("ЯРКО"));
        // The choice in the list takes effect in the global at once. What OK adds is the entry in
        // the store.
        EXPECT_EQ(gSelectedImParamName, QStringLiteral("ЯРКО"));
        QTest::mouseClick(a.ApplyButton, Qt::LeftButton);
    });
    EXPECT_EQ(StoredProfile(QStringLiteral("ЯРКО")), QStringLiteral("100s0s0s0s0s0s0s0s0s"));
    // No slider was moved, so the system profile is not involved and keeps its 5.
    EXPECT_EQ(StoredProfile(kCurrentProfile), QStringLiteral("5s0s0s0s0s0s0s0s0s"));
    EXPECT_EQ(Stored("SelectedImParamName"), QStringLiteral("ЯРКО"));
    EXPECT_EQ(gImageAdj, Values("100s0s0s0s0s0s0s0s0s"));
    EXPECT_EQ(w.AdjustNameList->currentText(), QStringLiteral("ЯРКО"));
}

TEST_F(AdjustmentWindowTest, CancelAfterDeletingTheOpeningProfileStoresItAgain)
{
    StoreProfile(QStringLiteral("ЯРКО"), QStringLiteral("100s0s0s0s0s0s0s0s0s"));
    gSelectedImParamName = QStringLiteral("ЯРКО");
    TrimAndRotate& w = WithPhoto();
    // Copied before the window opens, since the window and the workspace both work on gImageAdj.
    const AdjustmentValues inForce = gImageAdj;
    Open(w, [&](ImageAdjustment& a) {
        prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Профиль \"ЯРКО\" будет удален.\r\rПродолжить?"));
        QTest::mouseClick(a.DeleteCurrentParametersBtn, Qt::LeftButton);
        // Deleting takes effect in the store at once and does not wait for OK, which is why Cancel
        // has something to put back.
        EXPECT_EQ(StoredProfile(QStringLiteral("ЯРКО")), QStringLiteral("<missing>"));
        EXPECT_EQ(Items(*a.ParametersNameList), QStringList{kCurrentProfile});
        // With its profile gone the list falls back to the system profile, so saving becomes
        // possible and deleting does not.
        EXPECT_EQ(a.ParametersNameList->currentText(), kCurrentProfile);
        EXPECT_TRUE(a.SaveCurrentParametersBtn->isEnabled());
        EXPECT_FALSE(a.DeleteCurrentParametersBtn->isEnabled());
        // The deleted profile's values stay as unsaved edits.
        EXPECT_EQ(SliderValues(a), Values("100s0s0s0s0s0s0s0s0s"));
        QTest::mouseClick(a.CancelButton, Qt::LeftButton);
    });
    // Cancel writes the opening profile again under its old name with its old values, and makes it
    // current.
    EXPECT_EQ(StoredProfile(QStringLiteral("ЯРКО")), QStringLiteral("100s0s0s0s0s0s0s0s0s"));
    EXPECT_EQ(gSelectedImParamName, QStringLiteral("ЯРКО"));
    EXPECT_EQ(gImageAdj, inForce);
    EXPECT_EQ(w.AdjustNameList->currentText(), QStringLiteral("ЯРКО"));
    // The name is back in the global alone; Cancel does not store the choice.
    EXPECT_EQ(Stored("SelectedImParamName"), QStringLiteral("<missing>"));
}

TEST_F(AdjustmentWindowTest, DeleteAsksAndRefusesTheSystemProfile)
{
    StoreProfile(QStringLiteral("ЯРКО"), QStringLiteral("100s0s0s0s0s0s0s0s0s"));
    TrimAndRotate& w = WithPhoto();
    Open(w, [&](ImageAdjustment& a) {
        Choose(*a.ParametersNameList, QStringLiteral("ЯРКО"));
        // Cancel in the question must leave the store, the list and the choice as they were.
        prompts->ExpectMessage(ui::MsgResult::Cancel, QStringLiteral("будет удален"));
        QTest::mouseClick(a.DeleteCurrentParametersBtn, Qt::LeftButton);
        EXPECT_EQ(StoredProfile(QStringLiteral("ЯРКО")), QStringLiteral("100s0s0s0s0s0s0s0s0s"));
        EXPECT_EQ(a.ParametersNameList->currentText(), QStringLiteral("ЯРКО"));
        a.close();
    });
    // The system profile: the button is disabled for it, and pressed by code it refuses.
    Open(w, [&](ImageAdjustment& a) {
        prompts->ExpectMessage(ui::MsgResult::OK,
                               QStringLiteral("Профиль \"ТЕКУЩИЕ\" является системным и\rудалению не подлежит!"));
        Choose(*a.ParametersNameList, kCurrentProfile);
        EXPECT_FALSE(a.DeleteCurrentParametersBtn->isEnabled());
        // Called directly because a click on a disabled button does nothing. The handler has its
        // own check and does not rely on the button's state.
        a.DeleteCurrentParametersBtn_Click();
        EXPECT_EQ(StoredProfile(kCurrentProfile), kZeroAdjustment);
        a.close();
    });
    // The refusal is the last message shown, and it comes as an error rather than as a question.
    EXPECT_EQ(prompts->Log().back().icon, ui::MsgIcon::Critical);
}

TEST_F(AdjustmentWindowTest, CloseBoxAndCtrlEndStoreNothingAndTheWorkspaceReadsTheLastChoice)
{
    StoreProfile(QStringLiteral("ЯРКО"), QStringLiteral("100s0s0s0s0s0s0s0s0s"));
    StoreProfile(kCurrentProfile, QStringLiteral("5s0s0s0s0s0s0s0s0s"));
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Ctrl+End" : "close box");
        // Set again in each round, because the round before ends with the system profile as the
        // current name.
        gSelectedImParamName = QStringLiteral("ЯРКО");
        TrimAndRotate& w = WithPhoto();
        // Cleared first, so that a set flag at the end can come from Ctrl+End alone; the close box
        // must leave it clear.
        w.GuideStopRequested = false;
        Open(w, [&](ImageAdjustment& a) {
            a.Slider(0)->setValue(300);  // now the system profile's unsaved edit
            if (byKey) {
                // The key goes to the slider that would use End itself to jump to its end at 500.
                // The value staying at 300 shows that the window handled it first.
                QTest::keyClick(a.Slider(0), Qt::Key_End, Qt::ControlModifier);
                EXPECT_EQ(a.Slider(0)->value(), 300);  // the window took the key
            } else {
                a.close();
            }
            EXPECT_TRUE(a.Unloaded());
            // The pictures are already released when the window has unloaded, not just when the
            // object is deleted later.
            EXPECT_EQ(a.LeadMain->Bitmap(), 0);
            EXPECT_EQ(a.LeadDst->Bitmap(), 0);
        });
        EXPECT_EQ(w.GuideStopRequested, byKey);
        EXPECT_EQ(StoredProfile(kCurrentProfile), QStringLiteral("5s0s0s0s0s0s0s0s0s"));
        EXPECT_EQ(StoredProfile(QStringLiteral("ЯРКО")), QStringLiteral("100s0s0s0s0s0s0s0s0s"));
        EXPECT_EQ(Stored("SelectedImParamName"), QStringLiteral("<missing>"));
        // The list last showed the system profile: the workspace reads its stored values.
        EXPECT_EQ(w.AdjustNameList->currentText(), kCurrentProfile);
        // The 300 was never stored and is lost. The edit had changed the current name, though, so
        // the workspace reads the system profile's 5 and not the 100 of the profile the window
        // opened with.
        EXPECT_EQ(gImageAdj, Values("5s0s0s0s0s0s0s0s0s"));
    }
}

TEST_F(AdjustmentWindowTest, AFailedCancelLeavesTheWindowOpenAndClosable)
{
    TrimAndRotate& w = WithPhoto();
    // Kept so that the real folder can be put back before the window closes and the store is read
    // again.
    const QString store = settings::StoreFolder();
    Open(w, [&](ImageAdjustment& a) {
        a.Slider(0)->setValue(40);
        // A plain file takes the place of a parent folder, so the settings folder below it cannot
        // be created and the access to the store during Cancel fails with error 75.
        WriteFile(QStringLiteral("blocked"), "a file where the store's folder would be");
        settings::SetStoreFolder(programDir + QStringLiteral("/blocked/settings"));
        prompts->ExpectMessage(ui::MsgResult::OK,
                               QStringLiteral("Ошибка выполнения процедуры обработки нажатия кнопки Отмена\rОшибка № 75\r"
                                              "Приложения Vantorel\r"));
        QTest::mouseClick(a.CancelButton, Qt::LeftButton);
        // After the message the window must be open and enabled, or the operator could neither try
        // again nor leave.
        EXPECT_FALSE(a.Unloaded());
        EXPECT_TRUE(a.isEnabled());
        // Put back before closing, so that the checks after Open read the real store.
        settings::SetStoreFolder(store);
        a.close();
        EXPECT_TRUE(a.Unloaded());
    });
    EXPECT_EQ(StoredProfile(kCurrentProfile), kZeroAdjustment);
    EXPECT_FALSE(w.isHidden());
}

TEST_F(AdjustmentWindowTest, AWindowThatCannotBePreparedIsNeverShownAndWritesNothing)
{
    TrimAndRotate& w = WithPhoto();
    // No system profile left in the store.
    settings::DeleteSetting(gAppName, QStringLiteral("ImAdjustment"), kCurrentProfile);
    StoreProfile(QStringLiteral("ЯРКО"), QStringLiteral("100s0s0s0s0s0s0s0s0s"));
    // Together with the missing system profile this leaves no name to select, which raises error
    // 20605 while the window is being prepared.
    gSelectedImParamName = QStringLiteral("УДАЛЁННЫЙ");
    // A copy of the whole section, to show that the failed opening neither adds, removes nor
    // changes an entry.
    const auto profiles = Profiles();
    // The messages are queued in the order they appear: first the window's own error with its
    // number, then the one from the workspace.
    prompts->ExpectMessage(ui::MsgResult::OK,
                           QStringLiteral("Ошибка активации формы ImageAdjustment\rОшибка № 20605\r"
                                          "Ошибка чтения реестра корректировок изображения"));
    // The workspace's own refresh meets the same gap in the store.
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Ошибка чтения реестра корректировок изображения"));
    // The empty function is enough, because the driver is not called when no window comes up.
    const bool shown = Open(w, [](ImageAdjustment&) {});
    EXPECT_FALSE(shown);
    EXPECT_EQ(prompts->Pending(), 0u);
    EXPECT_EQ(Profiles(), profiles);
    EXPECT_EQ(gSelectedImParamName, QStringLiteral("УДАЛЁННЫЙ"));
    EXPECT_EQ(Stored("SelectedImParamName"), QStringLiteral("<missing>"));
    // The failure must not leave the operator without a window: the workspace and its display are
    // visible again.
    EXPECT_FALSE(w.isHidden());
    EXPECT_FALSE(w.LeadDispl->isHidden());
    // The busy pointer also has to be taken back on the way out through an error.
    EXPECT_EQ(ui::MousePointer(), ui::Pointer::Default);
}

TEST_F(AdjustmentWindowTest, TheProfileButtonOpensTheWindowAndTheGuideGetsItModeless)
{
    TrimAndRotate& w = WithPhoto();
    bool shown = false;
    {
        // Open calls the menu handler, so this test needs a driver of its own to go through the
        // button. The inner block ends the driver before the guide part, where no modal window is
        // expected.
        ui::ModalDriverScope driver([&](QWidget* window) {
            shown = qobject_cast<ImageAdjustment*>(window) != nullptr;
            window->close();
        });
        QTest::mouseClick(w.btnImageProfile, Qt::LeftButton);
    }
    EXPECT_TRUE(shown);
    EXPECT_FALSE(w.isHidden());
    // Closed windows are deleted later by an event. Handling it here keeps the first window from
    // being found in the search for the second.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // While the guide runs the window stays open beside the hidden workspace.
    w.GuideRunning = true;
    // With the guide running this call returns while the window is still open. That is why the
    // checks can follow it directly, without a driver.
    w.mnuImageProfile_Click();
    // Opening the window clears the flag, so a later opening is modal again unless the guide sets
    // it.
    EXPECT_FALSE(w.GuideRunning);
    EXPECT_TRUE(w.isHidden());
    ImageAdjustment* open = nullptr;
    // The call gives no pointer back, so the window is looked up among the application's top-level
    // widgets.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* a = qobject_cast<ImageAdjustment*>(top)) open = a;
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->isVisible());
    // No driver closes this window, so the test does, and then has it deleted so that it does not
    // last into the next test.
    open->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
