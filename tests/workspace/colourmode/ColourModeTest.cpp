// The workspace's colour-mode switch: the mode, the menu checks, the button's picture, the
// profile list, the already-sent marks, the batch box and the paper preview, with and
// without the workspace's busy flags and for a grey photo; and the correction entries.

#include "PhotoFixture.h"

#include "correction/ImageAdjustment.h"
#include "correction/frmAdjust.h"
#include "correction/frmDisplAdjustment.h"

#include "ui/Events.h"
#include "ui/Windows.h"

namespace {

QImage Pixels(const imaging::Picture& p)
{
    return p.Image().convertToFormat(QImage::Format_RGB32);
}

// Grey means equal red, green and blue in each pixel; the first coloured pixel ends the scan. An
// image without pixels counts as grey.
bool AllGrey(const QImage& img)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            if (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c)) return false;
        }
    return true;
}

QStringList Items(const QComboBox& list)
{
    QStringList out;
    for (int i = 0; i < list.count(); ++i) out << list.itemText(i);
    return out;
}

QImage GreyPhoto(int w, int h)
{
    QImage img(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y) {
        uchar* row = img.scanLine(y);
        // A diagonal ramp that wraps at 256: pixel (0, 0) is 0, and pixel (199, 259) of a 200 x
        // 260 photo is 458 % 256 = 202.
        for (int x = 0; x < w; ++x) row[x] = uchar((x + y) % 256);
    }
    return img;
}

class ColourModeTest : public PhotoTest {
protected:
    // Stores one profile for each mode before a test loads the workspace. SwitchTable expects
    // "ЯРКО" in the colour list and "ТЁМНО-ЧБ" in the black-and-white one, and finds the leading
    // -100 of the latter in gImageAdj[0].
    void SetUp() override
    {
        PhotoTest::SetUp();
        for (const auto& [name, text] : {std::pair{"ЯРКО", "100s0s0s0s0s0s0s0s0s"}, std::pair{"ТЁМНО-ЧБ", "-100s0s0s0s0s0s0s0s0s"}})
            settings::SaveSetting(gAppName, QStringLiteral("ImAdjustment"), QString::fromUtf8(name), QString::fromUtf8(text));
    }
};

// The flag a case raises around the click: none, WorkspaceBusy or FormatChanging.
enum class Busy { None, Workspace, Format };

TEST_F(ColourModeTest, SwitchTable)
{
    const QStringList colourList{kCurrentProfile, QStringLiteral("ЯРКО")};
    const QStringList bwList{kCurrentProfileBW, QStringLiteral("ТЁМНО-ЧБ")};
    struct Case {
        const char* name;
        bool colourBefore;
        bool greyPhoto;
        std::int16_t index;
        Busy busy;
        // results
        bool colourAfter;
        bool listSwitched;    // the list shows the profiles of the mode after
        bool batchCleared;    // the batch box was unchecked
        bool previewRedrawn;
        bool photoGrey;
        bool message;
    };
    const Case cases[] = {
        {"to black and white", true, false, 0, Busy::None, false, true, true, true, true, false},
        {"to colour", false, false, 1, Busy::None, true, true, true, true, false, false},
        {"any nonzero index is colour", false, false, 7, Busy::None, true, true, true, true, false, false},
        {"the mode in force again", true, false, 1, Busy::None, true, true, true, true, false, false},
        {"grey photo refuses colour", false, true, 1, Busy::None, false, false, false, false, true, true},
        {"grey photo to black and white", false, true, 0, Busy::None, false, true, true, true, true, false},
        {"while a format is applied", true, false, 0, Busy::Format, false, true, false, false, false, false},
        {"while the workspace updates", true, false, 0, Busy::Workspace, false, true, false, false, false, false},
        {"grey photo under a format change", false, true, 1, Busy::Format, false, false, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case leaves its own mode and profile names in these globals, so they are
        // set again each time.
        gColorMode = c.colourBefore;
        gSelectedImParamName = kCurrentProfile;
        gSelectedImParamNameBW = QStringLiteral("ТЁМНО-ЧБ");
        TrimAndRotate& w = Load();
        LoadFile(w, c.greyPhoto ? Write(QStringLiteral("grey.png"), GreyPhoto(200, 260))
                                : Write(QStringLiteral("colour.png"), ColourPhoto(200, 260)));
        // Brings the workspace into the starting mode. The rows with a grey photo start in black
        // and white, so this click passes index 0 for them and no refusal message is due yet.
        w.mnuImageColBWType_Click(c.colourBefore ? 1 : 0);
        ASSERT_EQ(gColorMode, c.colourBefore);
        const QStringList listBefore = Items(*w.AdjustNameList);
        const bool wasGrey = AllGrey(Pixels(w.LeadDispl->Picture()));
        // Each effect needs a starting state that shows it: a checked box to be cleared, marks to
        // be dropped, and a "-" that a redrawn preview replaces.
        w.chkMultiPrint->setChecked(true);
        w.BlockPrinted = w.BlockSentToBatch = true;
        w.lblPageNo->setText(QStringLiteral("-"));
        if (c.message)
            prompts->ExpectMessage(ui::MsgResult::OK,
                                   QStringLiteral("Загруженная фотография черно-белая, ее невозможно преобразовать в цветную"));

        // When the case raises no flag, the reference names WorkspaceBusy, so the check of
        // flagAfter also proves that the switch did not leave it raised.
        bool& flag = c.busy == Busy::Format ? w.FormatChanging : w.WorkspaceBusy;
        if (c.busy != Busy::None) flag = true;
        w.mnuImageColBWType_Click(c.index);
        const bool flagAfter = flag;
        flag = false;

        EXPECT_EQ(gColorMode, c.colourAfter);
        EXPECT_EQ(flagAfter, c.busy != Busy::None);
        EXPECT_EQ(w.mnuImageColBWType[0]->isChecked(), !c.colourAfter);
        EXPECT_EQ(w.mnuImageColBWType[1]->isChecked(), c.colourAfter);
        EXPECT_EQ(w.btnColorMode->property("Picture").toInt(), c.colourAfter ? 5 : 4);
        // A refused switch has to leave the list exactly as it was before the click.
        EXPECT_EQ(Items(*w.AdjustNameList), c.listSwitched ? (c.colourAfter ? colourList : bwList) : listBefore);
        EXPECT_EQ(w.AdjustNameList->currentText(),
                  c.colourAfter ? kCurrentProfile : QStringLiteral("ТЁМНО-ЧБ"));
        // In colour the system profile is selected and gives 0; in black and white "ТЁМНО-ЧБ" is
        // selected and gives -100.
        EXPECT_EQ(gImageAdj[0], c.colourAfter ? 0 : -100);
        EXPECT_FALSE(w.BlockPrinted);
        EXPECT_FALSE(w.BlockSentToBatch);
        EXPECT_EQ(w.chkMultiPrint->isChecked(), !c.batchCleared);
        EXPECT_EQ(w.lblPageNo->text() != QStringLiteral("-"), c.previewRedrawn);
        // Only a click that is neither refused nor made under a busy flag may change the photo. In
        // "while a format is applied" gColorMode turns false, yet the colour photo stays coloured.
        EXPECT_EQ(AllGrey(Pixels(w.LeadDispl->Picture())), c.busy == Busy::None && !c.message ? c.photoGrey : wasGrey);
        EXPECT_EQ(prompts->Log().size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(prompts->Log()[0].icon, ui::MsgIcon::Information);
            EXPECT_EQ(prompts->Log()[0].title, gAppName);
        }
        EXPECT_EQ(ui::MousePointer(), ui::Pointer::Default);
        // The prompter below starts anew as well, because each case counts the messages in its own
        // log.
        window.reset();
        *prompts = vt::test::ScriptedPrompter();
    }
}

TEST_F(ColourModeTest, ARememberedProfileThatIsGoneGivesWayToTheSystemProfile)
{
    TrimAndRotate& w = Load();
    LoadFile(w, Write(QStringLiteral("colour.png"), ColourPhoto(200, 260)));
    // No profile is stored under this name, so the switch cannot select it.
    gSelectedImParamNameBW = QStringLiteral("УДАЛЁН-ЧБ");
    w.mnuImageColBWType_Click(0);
    EXPECT_EQ(w.AdjustNameList->currentText(), kCurrentProfileBW);
    // The remembered name is replaced too, not just the choice shown in the list.
    EXPECT_EQ(gSelectedImParamNameBW, kCurrentProfileBW);
}

TEST_F(ColourModeTest, AListWithoutTheSystemProfileIsReportedAndTheWorkspaceIsNotLeftBusy)
{
    TrimAndRotate& w = Load();
    LoadFile(w, Write(QStringLiteral("colour.png"), ColourPhoto(200, 260)));
    settings::DeleteSection(gAppName, QStringLiteral("ImAdjustment"));
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("20605"));
    // Raised by hand beforehand. In SwitchTable a raised flag is still up after the click; on this
    // error path it has to come down.
    w.WorkspaceBusy = true;
    w.mnuImageColBWType_Click(0);
    EXPECT_EQ(prompts->Pending(), 0u);
    EXPECT_FALSE(w.WorkspaceBusy);
    EXPECT_EQ(ui::MousePointer(), ui::Pointer::Default);
}

TEST_F(ColourModeTest, TheButtonTogglesAndTheEntriesOpenTheirWindows)
{
    TrimAndRotate& w = Load();
    LoadFile(w, Write(QStringLiteral("colour.png"), ColourPhoto(200, 260)));
    ASSERT_TRUE(gColorMode);
    QTest::mouseClick(w.btnColorMode, Qt::LeftButton);
    EXPECT_FALSE(gColorMode);
    QTest::mouseClick(w.btnColorMode, Qt::LeftButton);
    EXPECT_TRUE(gColorMode);

    QStringList shown;
    // Records each window that opens and closes it, so that the click or trigger which opened it
    // can return.
    ui::ModalDriverScope driver([&](QWidget* window) {
        shown << window->objectName();
        if (window->objectName() == QStringLiteral("frmDisplAdjustment")) {
            EXPECT_EQ(window->parentWidget(), nullptr);
        }
        EXPECT_EQ(window->windowModality(), Qt::ApplicationModal);
        window->close();
    });
    QTest::mouseClick(w.btnAdjust, Qt::LeftButton);
    w.mnuImageAdjustBtn->trigger();
    w.mnuViewAdjustMonitor->trigger();
    // Deferred deletes are normally delivered by an event loop, which the test body does not run,
    // so they are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("frmAdjust"), QStringLiteral("frmAdjust"),
                                  QStringLiteral("frmDisplAdjustment")}));
}

}  // namespace
