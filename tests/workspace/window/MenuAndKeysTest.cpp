// The menu bar, the key handling and the glue handlers of the workspace.

#include "WorkspaceFixture.h"
#include "ui/Windows.h"

#include <QClipboard>
#include <QImage>

namespace {

// Drives a loaded workspace window through menu lookups, key presses and mouse clicks, and checks
// what each one reaches. Menu items are found by object name among the children of the menu bar.
// FileFromCommandLine serves several tests as a probe: it is set to true beforehand, and the
// photo-loading and camera handlers leave it false, so its value tells whether one of them ran.
// Dialogs are queued on prompts before the action that raises them, and a Pending() of 0
// afterwards shows that they were used up.
QAction* ActionOf(QMenuBar* bar, const char* name) { return bar->findChild<QAction*>(QString::fromLatin1(name)); }

// The menu that holds an action directly.
QString ParentMenuOf(QMenuBar* bar, QAction* a) {
    // The search for menus is recursive but the test for the action is not, so the innermost menu
    // is reported: mnuImageRotate90 gives "mnuImageRotate", not "mnuImage".
    for (QMenu* m : bar->findChildren<QMenu*>())
        if (m->actions().contains(a)) return m->objectName();
    return {};
}

}  // namespace

TEST_F(WorkspaceTest, MenuItemsHaveTheirCaptionsShortcutsAndPlaces) {
    TrimAndRotate& w = Load();
    struct Case {
        const char* name;
        const char* caption;
        const char* parent;
        QKeySequence key;
    };
    // An empty parent means that the item sits on the bar itself, and an empty key means that it
    // must have no shortcut. The ampersands belong to the expected text, since text() returns the
    // caption with its mnemonic mark.
    const Case cases[] = {
        {"mnuFile", "&Файл", "", {}},
        {"mnuFileOpen", "&Выбрать и открыть файл", "mnuFile", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {"mnuDefaultFileOpen", "&Открыть файл выгрузки", "mnuFile", QKeySequence(Qt::CTRL | Qt::Key_F)},
        {"mnuFileCamera", "С&фотографировать", "mnuFile", QKeySequence(Qt::CTRL | Qt::Key_C)},
        {"mnuFileTwain", "О&ткрыть из Twain", "mnuFile", QKeySequence(Qt::CTRL | Qt::Key_T)},
        {"mnuFileSave", "&Сохранить как ...", "mnuFile", {}},
        {"mnuFilePrinterSetup", "&Настройка печати", "mnuFile", {}},
        {"mnuFilePrint", "&Печать", "mnuFile", QKeySequence(Qt::CTRL | Qt::Key_P)},
        {"mnuFileExit", "&Выход", "mnuFile", {}},
        {"mnuImageRotate90", "&90 град.", "mnuImageRotate", {}},
        {"mnuImageColBWType(0)", "&Черно-белая", "mnuImageColBW", {}},
        {"mnuImageColBWType(1)", "&Цветная", "mnuImageColBW", {}},
        {"mnuImageShapeType(4)", "П&равая четверь круга", "mnuImageShape", {}},
        {"mnuImageProportionBtn", "&Изменить пропорции", "mnuImage", {}},
        {"mnuViewRuler", "Линейки", "mnuView", {}},
        {"mnuViewFrameMem", "Как &последняя", "mnuViewFrame", {}},
        {"mnuViewAdjustMonitor", "П&одстройка монитора", "mnuView", {}},
        {"mnuOptionsCounterReset", "О&бнулить", "mnuOptionsCounter", {}},
        {"mnuOptionsOval", "&Растушевки", "mnuOptionsAdjust", {}},
        {"mnuOptionsStartGuide", "&Запустить демонстрационный Гид", "mnuOptions", {}},
        {"mnuUndoFraming", "&Кадрирование", "mnuUndo", {}},
        {"mnuHelpContents", "&Вызов справки     F1", "mnuHelp", {}},
        {"mnuAbout", "&О программе", "mnuHelp", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QAction* a = ActionOf(w.MenuBar(), c.name);
        // Stops the whole test on a missing item, because the lines below dereference the pointer.
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), QString::fromUtf8(c.caption));
        EXPECT_EQ(a->shortcut(), c.key);
        // Looks at the first character of the parent name: the empty string of mnuFile takes the
        // else branch, where the item must be among the bar's own actions.
        if (*c.parent) EXPECT_EQ(ParentMenuOf(w.MenuBar(), a), QString::fromLatin1(c.parent));
        else EXPECT_TRUE(w.MenuBar()->actions().contains(a));
    }
    // Top-level order and separators.
    QStringList top;
    for (QAction* a : w.MenuBar()->actions()) top << a->objectName();
    EXPECT_EQ(top, QStringList({"mnuFile", "mnuImage", "mnuView", "mnuOptions", "mnuUndo", "mnuHelp"}));
    QStringList file;
    for (QAction* a : w.mnuFile->actions()) file << a->objectName();
    // Compares the complete list, so an added, lost or moved item fails here even if it has no row
    // in the table above.
    EXPECT_EQ(file, QStringList({"mnuFileOpen", "mnuDefaultFileOpen", "mnuFileCamera", "mnuFileTwain", "mnuFileBar0",
                                 "mnuFileSave", "mnuFileBar1", "mnuFilePrinterSetup", "mnuFilePrint", "mnuFileBar2",
                                 "mnuFileExit"}));
    EXPECT_TRUE(w.mnuFileBar0->isSeparator());
}

TEST_F(WorkspaceTest, PhotoToolsAreOffBeforeAPhotoAndOnAfterIt) {
    const QString photo = programDir + QStringLiteral("/photo.png");
    QImage picture(60, 80, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(photo));
    // With source "1" and a file name the load button takes this picture directly, which is why no
    // file dialog is queued.
    gOpenPhotoFrom = QStringLiteral("1");
    gOpenPhotoFileName = photo;
    TrimAndRotate& w = Load();

    struct Tool {
        const char* name;
        // The state expected once a photo is loaded. Before that, every listed tool must be
        // disabled, so a false here means that the photo alone does not enable it.
        bool withPhoto;
    };
    const Tool menuTools[] = {{"mnuFileSave", true},          {"mnuFilePrint", true},        {"mnuImageShape", true},
                              {"mnuImageRotate", true},       {"mnuImageColBW", true},       {"mnuImageOutEditor", true},
                              {"mnuImageInEditor", true},     {"mnuViewAdjustMonitor", true}, {"mnuImageAdjustBtn", true},
                              {"mnuImageProfile", true},      {"mnuUndoFraming", false},     {"mnuImageProportionBtn", false}};
    const Tool buttons[] = {{"btnCut", true},        {"btnFixRotate", true},   {"RotateSlider", true},
                            {"btnOutEditor", true},  {"BtnInEditor", true},    {"btnColorMode", true},
                            {"btnAdjust", true},     {"AdjustNameList", true}, {"btnUndoFraming", false},
                            {"btnAccum", false}};
    for (const Tool& t : menuTools) EXPECT_FALSE(ActionOf(w.MenuBar(), t.name)->isEnabled()) << t.name;
    for (const Tool& t : buttons) EXPECT_FALSE(Find(t.name)->isEnabled()) << t.name;
    // Kept out of the tables because this item depends on gShapeType, which the fixture sets to 0.
    EXPECT_FALSE(w.mnuOptionsOval->isEnabled());

    FileFromCommandLine = true;
    QTest::mouseClick(w.ShootBtn, Qt::LeftButton);
    EXPECT_FALSE(FileFromCommandLine);
    // The states checked below mean nothing without a picture, so a failed load ends the test
    // here.
    ASSERT_TRUE(w.LeadSource->Bitmap() != 0);
    EXPECT_TRUE(w.NotFramed);
    for (const Tool& t : menuTools) EXPECT_EQ(ActionOf(w.MenuBar(), t.name)->isEnabled(), t.withPhoto) << t.name;
    for (const Tool& t : buttons) EXPECT_EQ(Find(t.name)->isEnabled(), t.withPhoto) << t.name;

    // Back to the no-photo state.
    w.EnableImageTools();
    // The call without arguments selects the no-photo state even though a picture was loaded.
    // These two lists are not the tables again: PrintBtn is added, while mnuImageAdjustBtn,
    // btnAdjust and a few others are not checked.
    for (const char* name : {"mnuFileSave", "mnuFilePrint", "mnuImageShape", "mnuImageRotate", "mnuImageColBW",
                             "mnuImageOutEditor", "mnuImageInEditor", "mnuViewAdjustMonitor"})
        EXPECT_FALSE(ActionOf(w.MenuBar(), name)->isEnabled()) << name;
    for (const char* name : {"btnCut", "btnFixRotate", "RotateSlider", "PrintBtn", "btnAccum", "btnOutEditor",
                             "BtnInEditor", "btnUndoFraming"})
        EXPECT_FALSE(Find(name)->isEnabled()) << name;
}

TEST_F(WorkspaceTest, OvalOptionsItemFollowsTheShapeInTheNoPhotoState) {
    TrimAndRotate& w = Load();
    // One window serves all shapes, so the step from 3 to 4 also checks that the item is switched
    // off again, not just switched on.
    for (std::int16_t shape = 0; shape <= 5; ++shape) {
        gShapeType = shape;
        w.EnableImageTools();
        EXPECT_EQ(w.mnuOptionsOval->isEnabled(), shape == 3) << shape;
    }
}

TEST_F(WorkspaceTest, CtrlEndAskstheGuideToStop) {
    TrimAndRotate& w = Load();
    w.show();
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool stops;
    };
    // End needs Ctrl and tolerates Shift or Alt beside it, whereas Delete counts only with both
    // Ctrl and Alt. Only the first entry has to name Case, as the element type of the list is
    // deduced from it.
    for (const Case c : {Case{Qt::Key_End, Qt::ControlModifier, true},
                         {Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier, true},
                         {Qt::Key_End, Qt::ControlModifier | Qt::AltModifier, true},
                         {Qt::Key_End, Qt::NoModifier, false},
                         {Qt::Key_End, Qt::ShiftModifier, false},
                         {Qt::Key_Home, Qt::ControlModifier, false},
                         {Qt::Key_Delete, Qt::ControlModifier, false},
                         {Qt::Key_Delete, Qt::ControlModifier | Qt::AltModifier, true}}) {
        SCOPED_TRACE(QKeySequence(c.key | c.mods).toString().toStdString());
        // Cleared for each row, since the first three rows leave the flag true and would spoil the
        // later rows that expect false.
        w.GuideStopRequested = false;
        // The key goes to a child control, yet the window has to notice it.
        QTest::keyClick(w.PhQtyText, c.key, c.mods);
        EXPECT_EQ(w.GuideStopRequested, c.stops);
    }
}

TEST_F(WorkspaceTest, KeyStillReachesTheFocusedControl) {
    TrimAndRotate& w = Load();
    w.show();
    w.PhQtyText->setText(QStringLiteral("1"));
    // Starts at the front so that End has a visible effect, moving the cursor from 0 to 1.
    w.PhQtyText->setCursorPosition(0);
    QTest::keyClick(w.PhQtyText, Qt::Key_End);
    EXPECT_EQ(w.PhQtyText->cursorPosition(), 1);
    QTest::keyClick(w.PhQtyText, Qt::Key_Delete, Qt::ControlModifier | Qt::AltModifier);
    // Typed at the end, the 2 turns "1" into "12". Had End been swallowed on its way to the box,
    // the cursor would still be at 0 and the text would become "21".
    QTest::keyClick(w.PhQtyText, Qt::Key_2);
    EXPECT_TRUE(w.GuideStopRequested);
    EXPECT_EQ(w.PhQtyText->text(), QStringLiteral("12"));
}

TEST_F(WorkspaceTest, ShortcutsRunTheirItemsButCtrlCCopiesInATextBox) {
    TrimAndRotate& w = Load();
    w.show();
    // Qt matches a window's shortcuts only while that window is active, so showing it is not
    // enough.
    QApplication::setActiveWindow(&w);
    // Ctrl+O opens the file dialog through the File menu's item.
    prompts->ExpectOpenFile(std::nullopt);
    FileFromCommandLine = true;
    QTest::keyClick(w.btnCut, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(prompts->Pending(), 0u);
    // The flag is cleared although the dialog returned no file, so it marks that the handler ran,
    // not that a photo was opened.
    EXPECT_FALSE(FileFromCommandLine);

    // Ctrl+C in the quantity box copies its text and leaves the camera item alone.
    FileFromCommandLine = true;
    w.PhQtyText->setText(QStringLiteral("7"));
    w.PhQtyText->setFocus();
    // A text box copies only its selection. The clipboard is emptied next, so a "7" found there
    // later must come from this key press.
    w.PhQtyText->selectAll();
    QApplication::clipboard()->clear();
    QTest::keyClick(w.PhQtyText, Qt::Key_C, Qt::ControlModifier);
    // Still true, so the box took the key before the menu shortcut could.
    EXPECT_TRUE(FileFromCommandLine);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("7"));

    // Elsewhere Ctrl+C runs the camera item (no camera here: its start-up reports the failure).
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("фотокамер"));
    QTest::keyClick(w.btnCut, Qt::Key_C, Qt::ControlModifier);
    EXPECT_FALSE(FileFromCommandLine);
    EXPECT_EQ(prompts->Pending(), 0u);
}

TEST_F(WorkspaceTest, StepFrameClicksActOnTheirButtons) {
    TrimAndRotate& w = Load();
    w.show();
    // The print step while PrintBtn is disabled, and a step without an action: nothing.
    ASSERT_FALSE(w.PrintBtn->isEnabled());
    FileFromCommandLine = true;
    // The click lands near the lower left corner: in a frame 40 pixels high the point is (3, 37).
    // Without a position QTest would click the centre.
    for (int i : {8, 1, 4}) QTest::mouseClick(w.frStep(i), Qt::LeftButton, {}, QPoint(3, w.frStep(i)->height() - 3));
    EXPECT_TRUE(FileFromCommandLine);
    // The load step runs the load button: the default source 0 is the file dialog.
    prompts->ExpectOpenFile(std::nullopt);
    // The same corner click on step 0 now has an effect, and the queued dialog proves that it went
    // through the load button's code.
    QTest::mouseClick(w.frStep(0), Qt::LeftButton, {}, QPoint(3, w.frStep(0)->height() - 3));
    EXPECT_FALSE(FileFromCommandLine);
    EXPECT_EQ(prompts->Pending(), 0u);
}

TEST_F(WorkspaceTest, RightClickOnTheLoadButtonShowsTheDefaultSourceAgain) {
    TrimAndRotate& w = Load();
    w.show();
    // The button carries the number of its photo source in this property, here the fixture's "0".
    EXPECT_EQ(w.ShootBtn->property("Picture").toInt(), 0);
    QStringList shown;
    // The driver must exist before the click, because a modal window holds up the click until it
    // closes. Its callback changes the source while the window is open.
    ui::ModalDriverScope driver([&](QWidget* window) {
        shown << window->objectName();
        gOpenPhotoFrom = QStringLiteral("3");  // as the loading parameters would leave it
    });
    QTest::mouseClick(w.ShootBtn, Qt::RightButton);
    EXPECT_EQ(shown, QStringList{QStringLiteral("FrmParameters")});
    // The new source was set behind the button's back, so a 3 here shows that the handler reads
    // gOpenPhotoFrom again after the window closes.
    EXPECT_EQ(w.ShootBtn->property("Picture").toInt(), 3);
    EXPECT_TRUE(prompts->Log().empty());
}

TEST_F(WorkspaceTest, AboutItemShowsTheAboutWindowModally) {
    TrimAndRotate& w = Load();
    QStringList shown;
    ui::ModalDriverScope driver([&](QWidget* window) { shown << window->objectName(); });
    ActionOf(w.MenuBar(), "mnuAbout")->trigger();
    // Comparing the whole list also catches a window that opens twice or a second one that
    // follows.
    EXPECT_EQ(shown, QStringList{QStringLiteral("frmAbout")});
}
