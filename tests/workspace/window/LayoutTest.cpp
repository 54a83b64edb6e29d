// The layout computed at load, in twips, for chosen client sizes and pixel sizes.

#include "WorkspaceFixture.h"

#include <QAbstractButton>
#include <QGroupBox>

namespace {
// These short names read geometry in twips. Qt's own width(), geometry() and rect() count pixels,
// so a value from these helpers compares with one of those only after multiplying the pixels by
// the injected twips per pixel.
long L(QWidget* w) { return ws::Left(w); }
long T(QWidget* w) { return ws::Top(w); }
long Wd(QWidget* w) { return ws::Width(w); }
long Ht(QWidget* w) { return ws::Height(w); }
}  // namespace

// The client size in pixels times the twips per pixel gives the window size: 1280 x 15 = 19200 and
// 1600 x 12 = 19200. The first and third cases therefore expect the same split, which shows that
// it depends on twips and not on pixels.
TEST_F(WorkspaceTest, WindowFillsTheClientAreaAndSplitsItSixtyTwoToThirtyEight) {
    struct Case {
        QSize client;
        double pixel;
        long W, H, display, preview;
    };
    // 19275 x 0.62 = 11950.5 and x 0.38 = 7324.5: both halves go to the even neighbour, so the two
    // areas together are one twip narrower than the window.
    for (const Case c : {Case{{1280, 720}, 15, 19200, 10800, 11904, 7296}, Case{{1285, 720}, 15, 19275, 10800, 11950, 7324},
                         Case{{1600, 900}, 12, 19200, 10800, 11904, 7296}}) {
        SCOPED_TRACE(c.client.width());
        // The pixel size has to be injected before Load, since the layout is worked out during the
        // load with the value in force at that moment.
        ui::InjectTwipsPerPixel(ui::TwipsPerPixel{c.pixel, c.pixel});
        TrimAndRotate& w = Load(c.client);
        EXPECT_EQ(L(&w), 0);
        EXPECT_EQ(T(&w), 0);
        EXPECT_EQ(Wd(&w), c.W);
        EXPECT_EQ(Ht(&w), c.H);
        // The bar's height is read from the window instead of being written down here. Both areas
        // must start exactly at that height and give up the same amount of their own, so a bar of
        // another height does not upset the test.
        const long bar = Ht(w.frToolsBar);
        EXPECT_EQ(Wd(w.frToolsBar), c.W);
        EXPECT_EQ(w.lnToolBar(0)->X2(), c.W);
        EXPECT_EQ(w.lnToolBar(1)->X2(), c.W);
        EXPECT_EQ(L(w.frDisplay), 0);
        EXPECT_EQ(T(w.frDisplay), bar);
        EXPECT_EQ(Wd(w.frDisplay), c.display);
        EXPECT_EQ(Ht(w.frDisplay), c.H - bar);
        EXPECT_EQ(L(w.frPrintPreview), c.display);
        EXPECT_EQ(T(w.frPrintPreview), bar);
        EXPECT_EQ(Wd(w.frPrintPreview), c.preview);
        EXPECT_EQ(Ht(w.frPrintPreview), c.H - bar);
        EXPECT_TRUE(w.shpDisplArea->isHidden());
        EXPECT_TRUE(w.VScroll->isHidden());
        EXPECT_TRUE(w.HScroll->isHidden());
    }
}

TEST_F(WorkspaceTest, StepFramesStandSideBySideCentredInTheBar) {
    // At 1285 pixels the window is 19275 twips wide with 15 twips per pixel and 15420 with 12, so
    // the overlap of the frames and the centring are both tried in two scales.
    for (double pixel : {15.0, 12.0}) {
        SCOPED_TRACE(pixel);
        ui::InjectTwipsPerPixel(ui::TwipsPerPixel{pixel, pixel});
        TrimAndRotate& w = Load(QSize(1285, 720));
        const long W = Wd(&w);
        const int last = w.frStep.UBound();
        // UBound is the highest index, so 8 means nine frames. The loop below starts at 1 because
        // frame 0 has no left neighbour.
        ASSERT_EQ(last, 8);
        for (int i = 1; i <= last; ++i) {
            // each frame overlaps its left neighbour by one pixel
            EXPECT_EQ(L(w.frStep(i)), L(w.frStep(i - 1)) + Wd(w.frStep(i - 1)) - long(pixel)) << i;
        }
        const long leftMargin = L(w.frStep(0));
        const long rightMargin = W - (L(w.frStep(last)) + Wd(w.frStep(last)));
        // The space left over may be an odd number of twips, and positions are whole numbers, so
        // one margin may be a twip wider: 101 twips would split into 50 and 51.
        EXPECT_LE(std::abs(leftMargin - rightMargin), 1);
    }
}

TEST_F(WorkspaceTest, CentringOffsetRoundsHalvesToEven) {
    // Designed row: first frame 60 twips in, widths summing to S. With W = 19275 twips and 15 twips
    // per pixel the offset is (19275 - (120 + S - 120)) / 2; with S even it ends in .5.
    TrimAndRotate probe;
    // The probe window is never loaded, so its frames still have their designed widths and
    // positions. These are the input of the centring sum worked out here by hand.
    long S = 0;
    probe.frStep.ForEach([&](int, ws::StepFrame* f) { S += Wd(f); });
    const long designedLeft = L(probe.frStep(0));
    // Nine frames have eight overlaps of one pixel each, 8 x 15 = 120 twips, so the row is S - 120
    // wide. Counting the designed left margin on both sides gives the width that is centred in
    // 19275 twips.
    const double exact = (19275.0 - (2.0 * designedLeft + S - 8 * 15)) / 2.0;
    // This guards the test itself. If the designed widths changed so that S became odd, the offset
    // would be a whole number and the rounding rule would no longer be exercised.
    ASSERT_EQ(exact - std::floor(exact), 0.5) << "the designed row no longer gives a half-way offset";
    // In the default rounding mode nearbyint sends a half to the even neighbour: 12.5 becomes 12
    // and 13.5 becomes 14. std::round would give 13 for the first.
    const long expectedOffset = long(std::nearbyint(exact));
    TrimAndRotate& w = Load(QSize(1285, 720));
    EXPECT_EQ(L(w.frStep(0)), designedLeft + expectedOffset);
    EXPECT_EQ(expectedOffset % 2, 0);
}

TEST_F(WorkspaceTest, DisplayAreaBorderAndInnerFrames) {
    TrimAndRotate& w = Load(QSize(1280, 720));  // D = 11904 x (10800 - bar), 15 twips per pixel
    const long Dw = Wd(w.frDisplay), Dh = Ht(w.frDisplay);
    struct LineCase {
        ws::LineControl* line;
        long x1, y1, x2, y2;
        int width;
    };
    // Coordinates are twips inside frDisplay, where 15 is one pixel, so Dw - 30 lies two pixels in
    // from the right edge. The last value is the line's BorderWidth, which is not multiplied by 15
    // as the coordinates are.
    for (const LineCase c : {LineCase{w.lnDisplH(0), 0, 15, Dw, 15, 3}, {w.lnDisplH(1), 15, 15, Dw, 15, 1},
                             {w.lnDisplH(2), 0, Dh - 30, Dw, Dh - 30, 2}, {w.lnDisplH(3), 15, Dh - 15, Dw, Dh - 15, 1},
                             {w.lnDisplW(0), 15, 0, 15, Dh, 3}, {w.lnDisplW(1), 15, 15, 15, Dh - 15, 1},
                             {w.lnDisplW(2), Dw - 30, 15, Dw - 30, Dh, 3}, {w.lnDisplW(3), Dw - 15, 0, Dw - 15, Dh - 15, 1}}) {
        SCOPED_TRACE(c.line->objectName().toStdString());
        EXPECT_EQ(c.line->parentWidget(), w.frDisplay);
        EXPECT_EQ(c.line->X1(), c.x1);
        EXPECT_EQ(c.line->Y1(), c.y1);
        EXPECT_EQ(c.line->X2(), c.x2);
        EXPECT_EQ(c.line->Y2(), c.y2);
        EXPECT_EQ(c.line->BorderWidth(), c.width);
    }
    // Inner rectangle: 3 pixels in from the left and top, 6 pixels narrower, 5 pixels lower.
    EXPECT_EQ(L(w.frDisplBack), 45);
    EXPECT_EQ(T(w.frDisplBack), 45);
    // Six pixels of 15 twips are 90, so with Dw = 11904 the inner frame is 11814 wide. The rulers,
    // their border lines and both tip boxes below must follow the same inner width or height.
    EXPECT_EQ(Wd(w.frDisplBack), Dw - 90);
    EXPECT_EQ(Ht(w.frDisplBack), Dh - 75);
    EXPECT_EQ(Wd(w.frDispRulH), Dw - 90);
    EXPECT_EQ(w.lnDisplRulHBorder->X2(), Dw - 90);
    EXPECT_EQ(Ht(w.frDispRulV), Dh - 75);
    EXPECT_EQ(w.lnDisplRulVBorder->Y2(), Dh - 75);
    // 195 twips are 13 pixels, and the 315 taken off the inner size below are 21 pixels: 11904 -
    // 90 - 315 = 11499 wide. The shape is hidden after a load but has its place and size already.
    EXPECT_EQ(L(w.shpDisplArea), 195);
    EXPECT_EQ(T(w.shpDisplArea), 195);
    EXPECT_EQ(Wd(w.shpDisplArea), Dw - 90 - 315);
    EXPECT_EQ(Ht(w.shpDisplArea), Dh - 75 - 315);
    EXPECT_EQ(L(w.txtTip), 0);
    EXPECT_EQ(T(w.txtTip), 0);
    EXPECT_EQ(Wd(w.txtTip), Dw - 90);
    // The lower tip box is tied to the bottom edge of the inner frame, so top and height are
    // checked as a sum and its height stays free to change.
    EXPECT_EQ(T(w.txtTip1) + Ht(w.txtTip1), Dh - 75);
    EXPECT_EQ(Wd(w.txtTip1), Dw - 90);
    // Border lines stay above the inner frame.
    const QObjectList& kids = w.frDisplay->children();
    // Qt paints sibling widgets in the order of the parent's child list, so a later index means
    // nearer the top. If the inner frame came after the line, it would cover it where the two
    // overlap.
    EXPECT_GT(kids.indexOf(w.lnDisplW(3)), kids.indexOf(w.frDisplBack));
}

TEST_F(WorkspaceTest, PreviewAreaToolsAndPaperBackground) {
    TrimAndRotate& w = Load(QSize(1280, 720));
    // With a window of 19200 twips the preview area is 7296 wide, which puts the right border line
    // at 7266 and makes the tool strip 7206 wide.
    const long Pw = Wd(w.frPrintPreview), Ph = Ht(w.frPrintPreview);
    EXPECT_EQ(w.lnPrvH(2)->BorderWidth(), 2);
    EXPECT_EQ(w.lnPrvW(2)->BorderWidth(), 3);
    EXPECT_EQ(w.lnPrvW(2)->X1(), Pw - 30);
    EXPECT_EQ(w.lnPrvH(3)->Y1(), Ph - 15);
    EXPECT_EQ(L(w.frPrvTools), 45);
    EXPECT_EQ(T(w.frPrvTools), 45);
    EXPECT_EQ(Wd(w.frPrvTools), Pw - 90);
    EXPECT_EQ(L(w.lblPrvHead), 0);
    EXPECT_EQ(Wd(w.lblPrvHead), Pw - 90);
    // The button layer starts two pixels, 30 twips, below the heading, whatever the heading's
    // height is.
    EXPECT_EQ(T(w.frPrvToolsBtnLayer), Ht(w.lblPrvHead) + 30);
    // The centre is taken within the tool strip, not within the whole preview frame. Dividing by
    // 2.0 keeps a possible half, which nearbyint then sends to the even neighbour, the same rule
    // as for the step frames.
    const double centred = (Pw - 90 - Wd(w.frPrvToolsBtnLayer)) / 2.0;
    EXPECT_EQ(L(w.frPrvToolsBtnLayer), long(std::nearbyint(centred)));
    // The paper background starts under the tools and ends 3 pixels above the frame's bottom.
    EXPECT_EQ(L(w.frPrvBack), 45);
    // The tool strip begins at 45 and the paper background directly at its lower edge, so no gap
    // and no overlap may appear between them.
    EXPECT_EQ(T(w.frPrvBack), 45 + Ht(w.frPrvTools));
    EXPECT_EQ(Wd(w.frPrvBack), Pw - 90);
    EXPECT_EQ(T(w.frPrvBack) + Ht(w.frPrvBack), Ph - 45);
}

TEST_F(WorkspaceTest, ControlsCarryTheirNamesCaptionsAndTips) {
    Load();
    struct Case {
        const char* name;
        const char* text;
        const char* tip;
    };
    // A nullptr for the text or the tip means that it is not compared. It does not mean that it is
    // expected to be empty.
    for (const Case c : {
             Case{"frStep(0)", "Загрузка", nullptr},
             {"frStep(2)", "Форматы фотографий", nullptr},
             {"frStep(6)", "Профили корректировок", nullptr},
             {"frStep(8)", "Печать", nullptr},
             {"ShootBtn", nullptr, "Загрузка изображения"},
             {"btnFixRotate", "90°", "Поворот фотографии на 90 град."},
             {"lblRotValue", "0", nullptr},
             {"PhSizeCmb", nullptr,
              "Для добавления нового формата воспользуйтесь меню \"Сервис\", \"Форматы фотографий\""},
             {"PhQtyText", nullptr, "Количеств фотографий в блоке"},
             {"btnCut", nullptr, "Кадрировать - вырезать область, ограниченную рамкой кадрирования"},
             {"chkMultiPrint", "Да", "Переключатель обычная/пакетная печать фотографий"},
             {"PrintBtn", nullptr, "Отправить в печать"},
             {"frStepShapes", "Углы и растушевка", nullptr},
             {"optShapeType(0)", "Без углов и растушевки", nullptr},
             {"optShapeType(5)", "Левая четверть круга", nullptr},
             {"txtTip1", "Для завершения демонстрации нажмите одновременно клавиши Ctrl и End", nullptr},
             {"lblPageNo", "Лист 0 из 0", nullptr},
             {"chkAllowPhRotate", "Запретить поворот", nullptr},
             {"chkPhBorder", "Границы", "Показать границы фотографий. При печати не выводятся."},
             {"cmbZoomPrv", nullptr, "Масштаб предварительного просмотра печати"},
         }) {
        SCOPED_TRACE(c.name);
        QWidget* wdg = Find(c.name);
        ASSERT_NE(wdg, nullptr);
        if (c.text) {
            // QWidget has no text accessor common to these classes, so each kind is tried in turn.
            // A widget of another kind leaves the text empty and fails against the expected
            // caption.
            QString text;
            if (auto* b = qobject_cast<QAbstractButton*>(wdg)) text = b->text();
            if (auto* g = qobject_cast<QGroupBox*>(wdg)) text = g->title();
            if (auto* l = qobject_cast<QLabel*>(wdg)) text = l->text();
            if (auto* e = qobject_cast<QLineEdit*>(wdg)) text = e->text();
            EXPECT_EQ(text, QString::fromUtf8(c.text));
        }
        if (c.tip) {
            EXPECT_EQ(wdg->toolTip(), QString::fromUtf8(c.tip));
        }
    }
    // These widgets are looked up by name only. EXPECT instead of ASSERT lets the loop go on, so
    // one run reports every missing name. Elements of a control array have their index in the
    // name.
    for (const char* name : {"frToolsBar", "frDisplay", "frDisplBack", "frDispRulH", "frDispRulV", "LeadDispl",
                             "shpDisplArea", "txtTip", "frPrintPreview", "frPrvTools", "lblPrvHead",
                             "frPrvToolsBtnLayer", "btnPrevious", "btnNext", "chkPhSize", "frPrvBack", "pctPaper",
                             "PhLead(0)", "shpPhBorder(0)", "shpPageMargin", "frRulH(0)", "frRulV(0)", "lnRulH10",
                             "lnRulV0", "lblRulH(0)", "txtRulV(0)", "VScroll", "HScroll", "LeadSource", "LeadTemp",
                             "LeadShape", "LeadDst", "LeadDisplTemp", "LeadTwain", "lnDisplRulHMark(2)",
                             "lnDisplRulVSep", "lblDispRulH(0)", "lblDispRulV(0)", "lnDisplH(3)", "lnPrvW(3)"}) {
        EXPECT_NE(Find(name), nullptr) << name;
    }
}

TEST_F(WorkspaceTest, ScrollBarRangesAndZoomList) {
    TrimAndRotate& w = Load();
    EXPECT_EQ(w.RotateSlider->minimum(), -15);
    EXPECT_EQ(w.RotateSlider->maximum(), 15);
    EXPECT_EQ(w.RotateSlider->value(), 0);
    EXPECT_EQ(w.PhQtySlider->minimum(), 1);
    EXPECT_EQ(w.PhQtySlider->maximum(), 50);
    EXPECT_EQ(w.PhQtySlider->value(), 2);  // the chosen format's quantity, taken over at load
    EXPECT_EQ(w.VScroll->singleStep(), 50);
    EXPECT_EQ(w.VScroll->pageStep(), 100);
    QStringList zooms;
    for (int i = 0; i < w.cmbZoomPrv->count(); ++i) zooms << w.cmbZoomPrv->itemText(i);
    // The order counts as well as the entries: the entry at index n stands for (n + 1) x 10 per
    // cent, and the stored zoom is restored by selecting such an index.
    EXPECT_EQ(zooms, QStringList({"10%", "20%", "30%", "40%", "50%", "60%", "70%", "80%", "90%", "100%"}));
}

TEST_F(WorkspaceTest, UpperArrowOfTheQuantityBarRaisesTheQuantity) {
    TrimAndRotate& w = Load();
    // The window is shown so that the clicks below go to a visible bar, whose size on screen
    // decides where the arrows are.
    w.show();
    QScrollBar* bar = w.PhQtySlider;
    bar->setValue(10);
    // QScrollBar keeps its own initStyleOption protected, so the option is filled in by hand. It
    // has to mirror the bar's range, value and direction, because the style works out the arrow
    // rectangles from it.
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.orientation = Qt::Vertical;
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->value();
    opt.sliderValue = bar->value();
    opt.upsideDown = bar->invertedAppearance();
    opt.subControls = QStyle::SC_All;
    // The sub-line arrow is the one at the top of a vertical bar. Qt by default lowers the value
    // there, so going from 10 to 11 shows that this bar counts the other way.
    const QRect up = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSubLine, bar);
    ASSERT_TRUE(up.isValid());
    // A style may put both arrows at one end or leave them out. The checks before each click stop
    // the test then, instead of letting it click on something else.
    ASSERT_LT(up.center().y(), bar->height() / 2);
    QTest::mouseClick(bar, Qt::LeftButton, {}, up.center());
    EXPECT_EQ(bar->value(), 11);
    const QRect down = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarAddLine, bar);
    ASSERT_GT(down.center().y(), bar->height() / 2);
    // Two clicks on the lower arrow take 11 down to 9, one below the value the test began with.
    QTest::mouseClick(bar, Qt::LeftButton, {}, down.center());
    QTest::mouseClick(bar, Qt::LeftButton, {}, down.center());
    EXPECT_EQ(bar->value(), 9);
}

TEST_F(WorkspaceTest, ANewClientAreaLaysTheWindowOutAsALoadAtThatSizeWould) {
    // The main window's client area changes after the load (a window manager frames and
    // maximises it): the layout follows, and the preview's scroll bars keep to the area.
    auto geometryOf = [](TrimAndRotate& w) {
        // The result is a list of name and rectangle pairs that can be compared as a whole.
        // Unnamed widgets are left out, and so are the paper and the PhLead and shpPhBorder
        // widgets, because the paper keeps what the load gave it and is checked separately below.
        std::vector<std::pair<QString, QRect>> all;
        for (QWidget* c : w.findChildren<QWidget*>()) {
            if (c->objectName().isEmpty() || c->objectName().startsWith(QStringLiteral("PhLead")) ||
                c->objectName().startsWith(QStringLiteral("shpPhBorder")) || c == w.pctPaper)
                continue;
            // A hidden widget is entered with a null rectangle. Its leftover geometry then does
            // not matter, while a widget hidden in one window and showing in the other still makes
            // the lists differ.
            all.emplace_back(c->objectName(), c->isHidden() ? QRect() : c->geometry());
        }
        // The order in which children are found follows the stacking order, which may differ
        // between the two windows, so the lists are sorted by name before they are compared.
        std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        return all;
    };
    gPrvZoom = QStringLiteral("100%");
    struct Case {
        QSize from, to;
    };
    // The first two cases take only height away, 44 and 68 pixels, and the third makes the window
    // larger in both directions.
    for (const Case c : {Case{{1600, 1181}, {1600, 1137}}, Case{{1366, 768}, {1366, 700}}, Case{{1280, 720}, {1920, 1040}}}) {
        // The trace packs the size into one number: 1600 x 1137 shows as 16001137.
        SCOPED_TRACE(c.to.width() * 10000 + c.to.height());
        // The wanted geometry is copied out as plain values before the second Load, so the
        // comparison does not depend on the first window still being there.
        const auto wanted = geometryOf(Load(c.to));
        TrimAndRotate& w = Load(c.from);
        const QRect paper = w.pctPaper->geometry();
        w.FitToHostClient(c.to);
        EXPECT_EQ(Wd(&w), long(c.to.width()) * 15);
        EXPECT_EQ(Ht(&w), long(c.to.height()) * 15);
        EXPECT_EQ(geometryOf(w), wanted);
        // The paper itself is not drawn again.
        EXPECT_EQ(w.pctPaper->geometry(), paper);
        // At 100 % an A4 sheet is larger than the area: both scroll bars show, inside it.
        const QRect area = w.frPrvBack->rect();
        // A bar's geometry is relative to its parent, so comparing it with the rect() of
        // frPrvBack, which starts at 0,0, takes the bars to be children of that frame.
        for (QScrollBar* bar : {w.HScroll, w.VScroll}) {
            EXPECT_FALSE(bar->isHidden()) << bar->objectName().toStdString();
            EXPECT_TRUE(area.contains(bar->geometry())) << bar->objectName().toStdString();
        }
    }
}

TEST(RowWidthsTest, DesignedWhereTheyFitElseNarrowedByOneFactorNoneBelowItsLeast)
{
    // The designed widths add up to 600 and the least ones to 300. A room of 540 gives the factor
    // 0.9, and 450 gives 0.75, at which the middle part comes out at exactly its least 150. In a
    // room of 400 the middle would get 133 and is held at 150, so the others share 250 over 400, a
    // factor of 0.625: 62.5 and 187.5 are cut to 62 and 187.
    const std::vector<long> design{100, 200, 300}, least{50, 150, 100};
    struct Case {
        long room;
        std::vector<long> widths;
    };
    for (const Case& c : {Case{700, {100, 200, 300}}, Case{600, {100, 200, 300}}, Case{540, {90, 180, 270}},
                          Case{450, {75, 150, 225}},
                          // The middle part is held at its least width; the others take the rest.
                          Case{400, {62, 150, 187}},
                          // Not even the least widths fit.
                          Case{250, {50, 150, 100}}}) {
        // With a room of 250 the least widths come back although they add up to 300, so a caller
        // cannot count on the result fitting when the room is below that sum.
        EXPECT_EQ(ws::FitWidths(design, least, c.room), c.widths) << c.room;
    }
}

TEST_F(WorkspaceTest, InANarrowWindowTheStepFramesNarrowAndKeepCaptionsAndControls)
{
    std::vector<long> designed;
    // The widths found in a window of 1600 pixels serve as the designed ones. They are stored as
    // numbers before the narrow window is loaded.
    Load(QSize(1600, 900)).frStep.ForEach([&](int, ws::StepFrame* f) { designed.push_back(Wd(f)); });
    TrimAndRotate& w = Load(QSize(1000, 600));
    const long W = Wd(&w);
    const int last = w.frStep.UBound();
    EXPECT_GE(L(w.frStep(0)), 0);
    EXPECT_LE(L(w.frStep(last)) + Wd(w.frStep(last)), W);
    bool narrowed = false;
    for (int i = 0; i <= last; ++i) {
        ws::StepFrame* f = w.frStep(i);
        SCOPED_TRACE(f->title().toStdString());
        if (i > 0) {
            // Narrowing must not loosen the row: neighbours still overlap by one pixel of 15
            // twips.
            EXPECT_EQ(L(f), L(w.frStep(i - 1)) + Wd(w.frStep(i - 1)) - 15);
        }
        EXPECT_LE(Wd(f), designed[std::size_t(i)]);
        // One narrower frame is enough to set this. A frame already at its least width may keep
        // its designed one, so it is not demanded of each frame.
        narrowed |= Wd(f) < designed[std::size_t(i)];
        // The caption, set in from the frame's edge, is whole.
        EXPECT_LE(f->fontMetrics().horizontalAdvance(f->title()) + 8, f->width());
        // Only direct children are taken, since a widget's geometry is relative to its own parent.
        // The comparisons with rect() and width() here are in pixels, not twips.
        for (QWidget* c : f->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            EXPECT_TRUE(f->rect().contains(c->geometry())) << c->objectName().toStdString();
            EXPECT_GE(c->width(), 10) << c->objectName().toStdString();
        }
    }
    EXPECT_TRUE(narrowed);
}

TEST_F(WorkspaceTest, AtItsLeastSizeEveryControlIsWithinTheWindowAndItsFrames)
{
    // The least size is a client size in pixels, so it can be handed straight back to Load for the
    // window that is examined below.
    const QSize least = Load().MinimumClientSize();
    // A screen 1024 x 768 pixels holds it with a window manager's frame and the menu bar.
    EXPECT_LE(least.width(), 1000);
    EXPECT_LE(least.height(), 600);
    TrimAndRotate& w = Load(least);
    int checked = 0;
    for (QWidget* c : w.findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(c) || qobject_cast<QComboBox*>(c) ||
                             qobject_cast<QLineEdit*>(c) || qobject_cast<QGroupBox*>(c);
        // isHidden() covers just the widget's own state. isVisibleTo(&w) also drops controls
        // inside a hidden frame, and it works although the window itself has not been shown.
        if (!control || c->isHidden() || c->objectName().isEmpty() || !c->isVisibleTo(&w)) continue;
        ++checked;
        // The walk climbs from the control to the window and checks each step, because a control
        // can lie wholly inside its frame while that frame is itself cut off by the one around it.
        for (QWidget* p = c; p != &w; p = p->parentWidget()) {
            const QRect inParent(p->pos(), p->size());
            EXPECT_TRUE(p->parentWidget()->rect().contains(inParent))
                << c->objectName().toStdString() << " cut off by " << p->parentWidget()->objectName().toStdString();
        }
    }
    // Without this count the test would pass with nothing examined, for instance if the filter
    // above dropped every widget.
    EXPECT_GE(checked, 30);
}
