// The editor's settings, colours, floating panels and fitted zoom, on the window.

#include "EditorFixture.h"

#include "settings/Settings.h"

namespace {

// The tests call this before LoadedEditor(), because the editor takes its stored values while it
// loads; a value put later would not reach its fields.
void Put(const char* section, const QString& key, const QString& value)
{
    settings::SaveSetting(gAppName, QString::fromLatin1(section), key, value);
}

QString Get(const char* section, const char* key)
{
    return settings::GetSetting(gAppName, QString::fromLatin1(section), QString::fromLatin1(key), QStringLiteral("<none>"));
}

// The colour is read from the label's dynamic property, not from rendered pixels; a label without
// the property would read as 0, the same number as black.
long SwatchColour(QLabel* swatch)
{
    return long(swatch->property("BackColor").toLongLong());
}

}  // namespace

TEST_F(EditorTest, WithoutStoredSettingsEveryToolHasItsDefault)
{
    // The window gets its size before the editor loads, since the panels' places are checked
    // against the view, and the pending events let the resize take effect first.
    main->resize(1600, 1000);
    QCoreApplication::processEvents();
    frmEditor& e = LoadedEditor();
    for (int i = 0; i < 14; ++i) {
        // Two tools leave the common defaults: tool 10 starts with a diameter of 20 instead of
        // 100, and tool 4 keeps its intensity on a negative scale that starts at -1000.
        EXPECT_EQ(e.ToolDiameter[std::size_t(i)], i == 10 ? 20 : 100) << i;
        EXPECT_EQ(e.ToolIntensity[std::size_t(i)], i == 4 ? -1000 : 50) << i;
        EXPECT_EQ(e.ToolHardness[std::size_t(i)], 50) << i;
    }
    EXPECT_EQ(ws::Left(e.frTools), 60);
    EXPECT_EQ(ws::Top(e.frTools), 1440);
    EXPECT_EQ(ws::Left(e.frPanWin), 1440);
    EXPECT_EQ(ws::Top(e.frPanWin), 2880);
    EXPECT_TRUE(e.chkPanWin->isChecked());
    EXPECT_TRUE(e.NavigatorWanted);
    // 16777215 is 0xffffff, white, and 0 is black. The swatches are checked next to the fields
    // because they hold their own copy of the colour.
    EXPECT_EQ(e.PenColor, 16777215);
    EXPECT_EQ(e.BackgroundColor, 0);
    EXPECT_EQ(SwatchColour(e.lblForeColorIn), 16777215);
    EXPECT_EQ(SwatchColour(e.lblBackColorIn), 0);
    EXPECT_EQ(e.CurrentTool, 0);
    EXPECT_TRUE(e.optTool(0)->isChecked());
    EXPECT_EQ(e.LeadMain->ViewMode(), 4);
    EXPECT_EQ(e.LEADDlg1.DialogInitialFolder, gAppPath + QStringLiteral("/Dress"));
    EXPECT_FALSE(e.btnUndo->isEnabled());
    EXPECT_FALSE(e.btnRedo->isEnabled());
}

// The cases probe both sides of each limit: diameters 2 to 200, intensities 1 to 100 and hardness
// 10 to 100 are kept. A value outside gives the tool's default and is not clamped: a diameter of
// 201 reads as 100, not 200, and tool 10 falls back to its own 20.
TEST_F(EditorTest, StoredToolValuesAreKeptWithinTheirRangesOnly)
{
    struct Case {
        const char* section;
        int tool;
        const char* stored;
        int read;
    };
    // One value per section and tool.
    const Case cases[] = {
        {"Diam", 5, "1", 100},       {"Diam", 6, "2", 2},          {"Diam", 7, "200", 200},
        {"Diam", 8, "201", 100},     {"Diam", 10, "1", 20},        {"Opacity", 5, "0", 50},
        {"Opacity", 6, "1", 1},      {"Opacity", 7, "100", 100},   {"Opacity", 2, "101", 50},
        {"Opacity", 4, "-1001", -1000}, {"Opacity", 9, "-1000", 50}, {"Hardness", 5, "9", 50},
        {"Hardness", 6, "10", 10},   {"Hardness", 7, "101", 50},   {"Hardness", 2, "100", 100},
        // Not a number: that value takes its default and the reading goes on.
        {"Diam", 3, "abc", 100},     {"Opacity", 3, "x1", 50},     {"Hardness", 3, "", 50},
    };
    // Everything is stored before the one load below, so good and bad values stand side by side in
    // the same reading.
    for (const Case& c : cases) Put(c.section, QString::number(c.tool), QString::fromLatin1(c.stored));
    // An unreadable value at the first tool, with good ones at the last tool and in another
    // section, shows that one bad entry does not cost the others.
    Put("Diam", QStringLiteral("0"), QStringLiteral("wide"));
    Put("Diam", QStringLiteral("13"), QStringLiteral("77"));
    Put("GrTool", QStringLiteral("FColor"), QStringLiteral("255"));
    frmEditor& e = LoadedEditor();
    for (const Case& c : cases) {
        const QString section = QString::fromLatin1(c.section);
        // Whatever is neither "Diam" nor "Opacity" is looked up in the hardness array, so a case
        // with a new section name needs a branch of its own here.
        const auto& values = section == QStringLiteral("Diam")      ? e.ToolDiameter
                             : section == QStringLiteral("Opacity") ? e.ToolIntensity
                                                                    : e.ToolHardness;
        EXPECT_EQ(values[std::size_t(c.tool)], c.read) << c.section << " " << c.tool << " " << c.stored;
    }
    EXPECT_EQ(e.ToolDiameter[0], 100);
    EXPECT_EQ(e.ToolDiameter[13], 77) << "values after a bad one are still read";
    EXPECT_EQ(e.PenColor, 255);
}

// The round trip: stored values are loaded, some fields are changed, the unload writes them out,
// and a second editor has to load what the first one left.
TEST_F(EditorTest, SettingsWrittenAtUnloadAreReadByTheNextEditor)
{
    Put("Diam", QStringLiteral("5"), QStringLiteral("33"));
    Put("Opacity", QStringLiteral("4"), QStringLiteral("-500"));
    Put("PanWinX", QStringLiteral("chkPanWin"), QStringLiteral("0"));
    frmEditor& e = LoadedEditor();
    // A QPointer turns null when its object is destroyed, which lets the test tell a deleted
    // editor from one that is merely closed.
    const QPointer<frmEditor> first(&e);
    EXPECT_FALSE(e.chkPanWin->isChecked());
    // The fields are set directly, with no box or handler involved, so what the unload stores must
    // come from the fields themselves.
    e.ToolHardness[2] = 75;
    e.PenColor = 0x123456;
    e.BackgroundColor = 0x654321;
    e.Unload();
    EXPECT_EQ(Get("Diam", "5"), QStringLiteral("33"));
    EXPECT_EQ(Get("Opacity", "4"), QStringLiteral("-500"));
    EXPECT_EQ(Get("Hardness", "2"), QStringLiteral("75"));
    // This value was not stored beforehand: the unload writes the defaults out too, not just what
    // was changed.
    EXPECT_EQ(Get("Hardness", "13"), QStringLiteral("50"));
    EXPECT_EQ(Get("GrTool", "FColor"), QString::number(0x123456));
    EXPECT_EQ(Get("GrTool", "BColor"), QString::number(0x654321));
    EXPECT_EQ(Get("PanWinX", "chkPanWin"), QStringLiteral("0"));
    // The panel's place is stored in twips; these are the default 60 and 1440, as nothing moved
    // the panel.
    EXPECT_EQ(Get("GrTool", "left"), QStringLiteral("60"));
    EXPECT_EQ(Get("GrTool", "top"), QStringLiteral("1440"));
    // Qt holds a deferred deletion back until its event is delivered, so it is sent explicitly
    // here. The reference e is dead afterwards and must not be used again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    frmEditor& next = LoadedEditor();
    EXPECT_EQ(next.ToolHardness[2], 75);
    EXPECT_EQ(next.PenColor, 0x123456);
}

TEST_F(EditorTest, SwappingTwiceRestoresBothColours)
{
    frmEditor& e = LoadedEditor();
    // Two different colours, neither of them a default, so a swap that lost one or copied it over
    // the other would show.
    e.PenColor = 0x0000ff;
    e.BackgroundColor = 0x00ff00;
    // Assigning the fields does not go through the swatches; this call belongs between the
    // assignment and the first click.
    e.ShowColours();
    e.btnForebackColorCng_Click();
    EXPECT_EQ(e.PenColor, 0x00ff00);
    EXPECT_EQ(e.BackgroundColor, 0x0000ff);
    EXPECT_EQ(SwatchColour(e.lblForeColorIn), 0x00ff00);
    EXPECT_EQ(SwatchColour(e.lblBackColorIn), 0x0000ff);
    e.btnForebackColorCng_Click();
    EXPECT_EQ(e.PenColor, 0x0000ff);
    EXPECT_EQ(e.BackgroundColor, 0x00ff00);
    EXPECT_EQ(SwatchColour(e.lblForeColorIn), 0x0000ff);
}

TEST_F(EditorTest, TheChooserStartsFromTheSwatchAndACancelChangesNothing)
{
    frmEditor& e = LoadedEditor();
    e.PenColor = 0x112233;
    // The answer is queued before the double click that opens the chooser; std::nullopt further
    // down plays the user's cancel.
    prompts->ExpectColour(0x445566);
    e.lblForeColorIn_DblClick();
    EXPECT_EQ(e.PenColor, 0x445566);
    EXPECT_EQ(SwatchColour(e.lblForeColorIn), 0x445566);
    prompts->ExpectColour(std::nullopt);
    e.lblBackColorIn_DblClick();  // no message
    // 0 is the background's default, so the cancelled chooser left it alone.
    EXPECT_EQ(e.BackgroundColor, 0);
    EXPECT_EQ(prompts->MessageTexts().size(), 0);
    EXPECT_EQ(e.CommDlg.CommonDialogProp7, 1);
    EXPECT_TRUE(e.CommDlg.CommonDialogProp18);
}

TEST_F(EditorTest, PanelsStoredFarAwayOrBeforeTheViewAreBroughtBack)
{
    main->resize(1200, 800);
    QCoreApplication::processEvents();
    Put("GrTool", QStringLiteral("left"), QStringLiteral("-900"));
    Put("GrTool", QStringLiteral("top"), QStringLiteral("99999"));
    Put("PanWinX", QStringLiteral("X"), QStringLiteral("-30"));
    Put("PanWinX", QStringLiteral("Y"), QStringLiteral("100"));
    frmEditor& e = LoadedEditor();
    // The tool panel returns to the view's upper left corner, 120 twips (8 pixels of 15) inside it
    // on both axes, although only one of its stored values was negative and the other far too
    // large.
    EXPECT_EQ(ws::Left(e.frTools), e.ViewArea.Left + 120);
    EXPECT_EQ(ws::Top(e.frTools), e.ViewArea.Top + 120);
    // The navigator goes to the other side: its right edge ends 1440 twips, or 96 pixels, short of
    // the view's width, with its top flush with the view.
    EXPECT_EQ(ws::Left(e.frPanWin), e.ViewArea.Width - ws::Width(e.frPanWin) - 1440);
    EXPECT_EQ(ws::Top(e.frPanWin), e.ViewArea.Top);
}

TEST_F(EditorTest, TheLayoutFollowsTheMainWindow)
{
    // Each pass resizes first and then loads a new editor, so both layouts are made from scratch
    // and not adjusted from the one before.
    for (int width : {1280, 800}) {
        main->resize(width, 700);
        QCoreApplication::processEvents();
        frmEditor& e = LoadedEditor();
        // The editor has to fill the viewport of the main window's area, which is smaller than the
        // 1280 or 800 pixels asked for if frames or bars take room.
        const QSize client = main->Area()->viewport()->size();
        EXPECT_EQ(e.size(), client);
        EXPECT_EQ(e.ViewArea.Top, ws::Height(e.frToolBar));
        EXPECT_EQ(e.ViewArea.Width, client.width() * 15);
        // The view is what the two bars leave over, in twips at 15 to the pixel; the next check
        // pins the status bar to the lower edge.
        EXPECT_EQ(e.ViewArea.Height, client.height() * 15 - ws::Height(e.frToolBar) - ws::Height(e.frStatusBar));
        EXPECT_EQ(ws::Top(e.frStatusBar) + ws::Height(e.frStatusBar), client.height() * 15);
        // Room right of the navigator box at 1280 pixels, none at 800.
        EXPECT_EQ(e.btnOK->parentWidget(), width == 1280 ? e.frToolBar : e.frStatusBar) << width;
        EXPECT_EQ(ws::Left(e.btnCancel), client.width() * 15 - ws::Width(e.btnCancel) - 300);
        // The editor of this pass must be gone before the next LoadedEditor(), or the second width
        // could meet the old window.
        e.Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(EditorTest, ToolButtonsStandInTwoColumnsWithTheirTips)
{
    frmEditor& e = LoadedEditor();
    struct Case {
        int index;
        long left, top;
        const char* tip;
    };
    // The columns stand 360 twips apart while a button is 375 wide, so neighbours overlap by one
    // pixel: 60 + 375 = 435 against 420. The leading Case{...} gives the list its element type;
    // the bare braces after it rely on it.
    for (const Case c : {Case{1, 60, 600, "Выбор прямоугольной области"}, {9, 60, 960, "Выбор произвольной области"},
                         {10, 60, 1560, "Исправление красных глаз"}, {2, 60, 1920, "Клон"}, {3, 60, 2280, "Ластик"},
                         {4, 60, 2640, "Размытие"}, {12, 60, 3240, "Примерка одежды"}, {0, 420, 600, "Курсор-указатель"},
                         {5, 420, 1560, "Кисть"}, {11, 420, 1920, "Заливка"}, {6, 420, 2280, "Осветление"},
                         {7, 420, 2640, "Затемнение"}, {13, 420, 3240, "Применить смену одежды"},
                         {8, 420, 4200, "Взять пробу цвета"}}) {
        QToolButton* b = e.optTool(c.index);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->objectName(), QStringLiteral("optTool(%1)").arg(c.index));
        EXPECT_EQ(ws::Left(b), c.left) << c.index;
        EXPECT_EQ(ws::Top(b), c.top) << c.index;
        EXPECT_EQ(ws::Width(b), 375);
        EXPECT_EQ(b->toolTip(), QString::fromUtf8(c.tip));
        EXPECT_FALSE(b->icon().isNull());
    }
    EXPECT_FALSE(e.optTool(13)->isEnabled());
    // Selecting a tool again by code runs its handler again.
    e.CurrentTool = 7;
    // Button 0 is still the checked one, as the line before changed just the field. Checking it
    // again would raise no toggle in Qt, so CurrentTool returning to 0 shows that the handler ran
    // regardless.
    e.SetToolValue(0);
    EXPECT_EQ(e.CurrentTool, 0);
}

TEST_F(EditorTest, APanelDropsWhereTheControlUnderThePointerTakesIt)
{
    LoadPhoto(800, 600);
    EXPECT_TRUE(EditThroughButton([&](frmEditor& e) {
        // DropPanelAt takes a screen position, so every target point is converted from the
        // widget's own pixels first.
        auto global = [](QWidget* w, QPoint p) { return w->mapToGlobal(p); };
        const long toolsLeft = ws::Left(e.frTools), toolsTop = ws::Top(e.frTools);
        // Grabbed 30 x 45 twips into the caption.
        e.lblToolsCap_MouseDown(1, 0, 30, 45);
        // Dropped onto the picture at its pixel (20, 10).
        e.DropPanelAt(global(e.LeadMain, QPoint(20, 10)));
        // New place = the target's place + the drop point in twips - the grab offset: 20 * 15 - 30
        // = 270 twips right of the picture's left edge, and 10 * 15 - 45 = 105 below its top.
        EXPECT_EQ(ws::Left(e.frTools), long(e.LeadMain->Left()) + 20 * 15 - 30);
        EXPECT_EQ(ws::Top(e.frTools), long(e.LeadMain->Top()) + 10 * 15 - 45);
        EXPECT_TRUE(e.frTools->isVisible());
        // The tool bar, the status bar and a label take no panel.
        for (QWidget* refusing : {static_cast<QWidget*>(e.frToolBar), static_cast<QWidget*>(e.lblDocSize)}) {
            // Measured anew in each pass, since the panel has already moved once and a refused
            // drop must leave it exactly there.
            const long left = ws::Left(e.frTools), top = ws::Top(e.frTools);
            e.lblToolsCap_MouseDown(1, 0, 30, 45);
            e.DropPanelAt(global(refusing, QPoint(2, 2)));
            EXPECT_EQ(ws::Left(e.frTools), left) << refusing->objectName().toStdString();
            EXPECT_EQ(ws::Top(e.frTools), top);
        }
        // Onto one of its own tool buttons: moved by the offset within the button.
        const long left = ws::Left(e.frTools), top = ws::Top(e.frTools);
        e.lblToolsCap_MouseDown(2, 0, 30, 45);
        e.DropPanelAt(global(e.optTool(5), QPoint(4, 6)));
        // The button stands at (420, 1560) inside the panel, so its place counts as well: 420 + 60
        // - 30 = 450 twips to the right and 1560 + 90 - 45 = 1605 down.
        EXPECT_EQ(ws::Left(e.frTools), left + 420 + 4 * 15 - 30);
        EXPECT_EQ(ws::Top(e.frTools), top + 1560 + 6 * 15 - 45);
        // The navigator panel is refused by the tool panel.
        const long navLeft = ws::Left(e.frPanWin);
        e.lblPanWinCaps_MouseDown(1, 0, 0, 0);
        e.DropPanelAt(global(e.optTool(0), QPoint(1, 1)));
        EXPECT_EQ(ws::Left(e.frPanWin), navLeft);
        // Onto the window itself (a spot no control covers).
        e.LeadMain->hide();
        e.lblToolsCap_MouseDown(1, 0, 0, 0);
        e.DropPanelAt(global(&e, QPoint(e.width() - 5, e.height() / 2)));
        // With a grab offset of 0 the drop point itself, in twips, becomes the panel's left edge.
        EXPECT_EQ(ws::Left(e.frTools), (e.width() - 5) * 15);
        (void)toolsLeft;
        (void)toolsTop;
        e.btnCancel_Click();
    }));
}

TEST_F(EditorTest, AFittedPictureAsHighAsTheViewCountsAsExceedingIt)
{
    TrimAndRotate& w = LoadPhoto();
    w.LeadSource->SetBitmap(imaging::Picture(ColourPhoto(1000, 1000)));
    EXPECT_TRUE(EditThroughButton([&](frmEditor& e) {
        // Round numbers replace the real view: 9000 x 6000 twips are 600 x 400 pixels. The
        // 1000-pixel square is limited by the height, 400 / 1000 = 40 %, and is centred across
        // with (9000 - 6000) / 2 = 1500.
        e.ViewArea = vt::editor::TwipsRect{0, 480, 9000, 6000};
        e.ZoomToFit();
        EXPECT_EQ(e.txtZoom->text(), QStringLiteral("40%"));
        EXPECT_EQ(e.LeadMain->Zoom(), 40);
        EXPECT_DOUBLE_EQ(e.LeadMain->Height(), 6000);
        EXPECT_DOUBLE_EQ(e.LeadMain->Width(), 6000);
        EXPECT_DOUBLE_EQ(e.LeadMain->Left(), 1500);
        // The picture's 6000 twips equal the view's height without passing it, so this pins the
        // comparison as "at least", not "more than".
        EXPECT_TRUE(e.PictureExceedsView);
        EXPECT_TRUE(e.chkPanWin->isEnabled());
        EXPECT_TRUE(e.NavigatorShown);
        EXPECT_FLOAT_EQ(e.ZoomX, 0.4f);
        EXPECT_EQ(e.ZoomedWidth, 400);
        // At 200 % a 50-pixel brush shows a 100-pixel outline.
        e.ToolDiameter[0] = 50;
        e.ApplyZoom(200);
        EXPECT_EQ(e.OutlineWidth, 100 * 15);
        EXPECT_EQ(e.OutlineHeight, 100 * 15);
        EXPECT_TRUE(e.PictureExceedsView);
        // Small again: the navigator goes and its box is disabled.
        e.ApplyZoom(10);
        // At 10 % the picture is 100 pixels square, well inside 600 x 400.
        EXPECT_FALSE(e.PictureExceedsView);
        EXPECT_FALSE(e.chkPanWin->isEnabled());
        EXPECT_TRUE(e.frPanWin->isHidden());
        e.btnCancel_Click();
    }));
}
