// The workspace's load: settings read, printer check, batch state, format list and zoom.

#include "WorkspaceFixture.h"

#include "print/BatchRegister.h"

TEST_F(WorkspaceTest, EmptyStoreTurnsTheThreeOptionsOnAndSelectsTheFirstFormat) {
    TrimAndRotate& w = Load();
    EXPECT_TRUE(w.mnuViewFrameMem->isChecked());
    // FrameWidth goes with the frame memory option: 1440000 when it is on and 0 when it is off, as
    // the next test shows for stored values.
    EXPECT_EQ(w.FrameWidth, 1440000);
    EXPECT_TRUE(w.ShadeOutside);
    EXPECT_TRUE(w.mnuViewFrameShadow->isChecked());
    EXPECT_TRUE(w.RulersVisible);
    EXPECT_TRUE(w.mnuViewRuler->isChecked());
    EXPECT_FALSE(w.frDispRulH->isHidden());
    EXPECT_FALSE(w.frDispRulV->isHidden());
    EXPECT_EQ(w.FormatIndex, 0);
    EXPECT_EQ(w.PhSizeCmb->currentIndex(), 0);
    // Both flags must be down again once the load has finished, and an empty store must not lead
    // to any message.
    EXPECT_FALSE(w.WorkspaceBusy);
    EXPECT_FALSE(w.SuppressRotateOption);
    EXPECT_TRUE(prompts->Log().empty());
}

TEST_F(WorkspaceTest, StoredOptionValuesDecideTheChecks) {
    struct Case {
        const char* stored;
        bool on;
        bool error;
    };
    // Any number other than 0 counts as on, so -1, 1 and 7 act alike. Text that is not a number
    // raises a message and leaves the option off, and the load still runs to its end.
    for (const Case c : {Case{"0", false, false}, {"-1", true, false}, {"1", true, false}, {"7", true, false},
                         {"nonsense", false, true}}) {
        SCOPED_TRACE(c.stored);
        // The same value goes into all three keys, which is why the unreadable one needs three
        // expected messages, one for each option. They are queued before Load because the messages
        // come up while it runs.
        Store("AimFrameMem", c.stored);
        Store("ShadowNotFramed", c.stored);
        Store("RulVis", c.stored);
        if (c.error)
            for (int i = 0; i < 3; ++i) prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("13"));
        TrimAndRotate& w = Load();
        EXPECT_EQ(w.mnuViewFrameMem->isChecked(), c.on);
        EXPECT_EQ(w.FrameWidth, c.on ? 1440000 : 0);
        EXPECT_EQ(w.ShadeOutside, c.on);
        EXPECT_EQ(w.mnuViewFrameShadow->isChecked(), c.on);
        EXPECT_EQ(w.RulersVisible, c.on);
        EXPECT_EQ(w.mnuViewRuler->isChecked(), c.on);
        EXPECT_EQ(w.frDispRulH->isHidden(), !c.on);
        // Nothing may be left in the queue, which shows that all three expected messages really
        // appeared.
        EXPECT_EQ(prompts->Pending(), 0u);
    }
}

// An index on either side of the list falls back to 0, so the combo box is not left without a
// selection. FormatIndex has to agree with the box in every case.
TEST_F(WorkspaceTest, StoredFormatIndexOutsideTheListSelectsTheFirstFormat) {
    struct Case {
        const char* stored;
        int selected;
    };
    // Three formats: 2 is the last index.
    for (const Case c : {Case{"2", 2}, {"1", 1}, {"3", 0}, {"-1", 0}, {"500", 0}}) {
        SCOPED_TRACE(c.stored);
        Store("FormatInd", c.stored);
        TrimAndRotate& w = Load();
        EXPECT_EQ(w.PhSizeCmb->currentIndex(), c.selected);
        EXPECT_EQ(w.FormatIndex, c.selected);
    }
}

// The order matters because the stored FormatInd is a position in this list, not a name.
TEST_F(WorkspaceTest, FormatListHoldsTheTrimmedNamesInTableOrder) {
    TrimAndRotate& w = Load();
    ASSERT_EQ(w.PhSizeCmb->count(), 3);
    EXPECT_EQ(w.PhSizeCmb->itemText(0), QStringLiteral("3x4"));
    EXPECT_EQ(w.PhSizeCmb->itemText(1), QStringLiteral("Паспорт РФ"));
    EXPECT_EQ(w.PhSizeCmb->itemText(2), QStringLiteral("Виза 50x50"));
}

TEST_F(WorkspaceTest, BatchRegisterWithBlocksStartsInBatchMode) {
    struct Case {
        const char* what;
        std::optional<QByteArray> content;
        bool batch;
    };
    // One block of two 15 x 20 mm photos with its picture beside the register.
    vt::print::BatchPrintRecord block;
    // The sizes are in twips, 1440 to the inch of 25.4 mm: 15 mm are 850.4, kept as 850, and 20 mm
    // are 1133.9, kept as 1134.
    block.FileName = QStringLiteral("BLOCK001");
    block.Width = 850;
    block.Height = 1134;
    block.Qty = 2;
    const std::string record = vt::print::EncodeBatchRecord(block);
    QImage picture(30, 40, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    QDir().mkpath(programDir + QStringLiteral("/Photos"));
    // Qt cannot tell the image format from the .stp ending, so BMP is named explicitly.
    ASSERT_TRUE(picture.save(programDir + QStringLiteral("/Photos/BLOCK001.stp"), "BMP"));
    // An empty register counts the same as a missing one. The record is passed with its length,
    // since QByteArray would otherwise stop at the first zero byte.
    for (const Case& c : {Case{"missing", std::nullopt, false}, Case{"empty", QByteArray(), false},
                          Case{"with a block", QByteArray(record.data(), qsizetype(record.size())), true}}) {
        SCOPED_TRACE(c.what);
        // The register is removed first, so that each case starts without the one written by the
        // case before.
        QFile::remove(programDir + QStringLiteral("/Photos/Pictreg.str"));
        if (c.content) WriteFile(QStringLiteral("Photos/Pictreg.str"), *c.content);
        TrimAndRotate& w = Load();
        EXPECT_EQ(w.chkMultiPrint->isChecked(), c.batch);
        EXPECT_EQ(w.btnShowAccum->isEnabled(), c.batch);
        EXPECT_EQ(w.lblPrvHead->text(), c.batch ? QStringLiteral("Пакетная печать") : QStringLiteral("Одиночная печать"));
        // The first preview lays the register's block out on one sheet.
        EXPECT_EQ(w.Layout.BatchSheets.size(), c.batch ? 2u : 1u);
        EXPECT_EQ(w.Layout.SingleSheets.size(), 1u);
        EXPECT_FALSE(w.WorkspaceBusy);
    }
}

TEST_F(WorkspaceTest, NoPrinterInstalledMeansPrintingToFilesWithoutAMessage) {
    // A printer name is stored on purpose: with no printer installed at all, its absence must not
    // be reported.
    StorePrinterName(QStringLiteral("Office Laser"));
    InstallPrinters({});
    TrimAndRotate& w = Load();
    EXPECT_TRUE(gPrintToFile);
    // The picture on the print button tells the two modes apart: 7 when printing goes to files, 6
    // when it goes to a printer.
    EXPECT_EQ(w.PrintBtn->property("Picture").toInt(), 7);
    EXPECT_TRUE(prompts->Log().empty());
}

TEST_F(WorkspaceTest, StoredPrinterIsMadeCurrentOrReportedMissing) {
    struct Case {
        const char* stored;
        int current;  // current printer after the load
        bool warned;
    };
    // An empty name means no choice was stored, so nothing is reported. The lower-case "photo jet"
    // is not taken for "Photo Jet": names must match in case too, otherwise the current printer
    // stays and the warning appears.
    for (const Case c : {Case{"", 0, false}, {"Office Laser", 0, false}, {"Photo Jet", 1, false},
                         {"photo jet", 0, true}, {"Gone Printer", 0, true}}) {
        SCOPED_TRACE(c.stored);
        // The current printer is set back for every case. Otherwise the choice of "Photo Jet"
        // would carry over into the cases after it, which expect index 0.
        printing::SetCurrentPrinter(QStringLiteral("Office Laser"));
        StorePrinterName(QString::fromUtf8(c.stored));
        if (c.warned) prompts->ExpectMessage(ui::MsgResult::OK);
        TrimAndRotate& w = Load();
        EXPECT_EQ(printing::CurrentPrinter(), printers->Printers().at(c.current));
        EXPECT_EQ(w.PrintBtn->property("Picture").toInt(), 6);
        EXPECT_FALSE(gPrintToFile);
        if (c.warned) {
            ASSERT_FALSE(prompts->Log().empty());
            const auto& m = prompts->Log().back();
            EXPECT_EQ(m.text, QStringLiteral("Принтер ") + QString::fromUtf8(c.stored) +
                                  QStringLiteral(", ранее выбранный Вами для печати фотографий, в системе не "
                                                 "обнаружен.\rУстановите драйвер этого принтера, или выберите "
                                                 "другой принтер."));
            EXPECT_EQ(m.icon, ui::MsgIcon::Exclamation);
            EXPECT_EQ(m.buttons, ui::MsgButtons::OK);
            EXPECT_EQ(m.title, QStringLiteral("Vantorel"));
        }
        EXPECT_EQ(prompts->Pending(), 0u);
    }
}

TEST_F(WorkspaceTest, PrintingToFilesSkipsThePrinterCheck) {
    gPrintToFile = true;
    // This same name brings up the warning in the test above, so the empty log here shows that the
    // check was not made.
    StorePrinterName(QStringLiteral("Gone Printer"));
    TrimAndRotate& w = Load();
    EXPECT_EQ(w.PrintBtn->property("Picture").toInt(), 7);
    EXPECT_TRUE(prompts->Log().empty());
}

TEST_F(WorkspaceTest, StoredZoomSelectsItsEntryOrFortyPerCent) {
    struct Case {
        const char* stored;
        int index;
        int zoom;
        const char* kept;
    };
    // The stored text must equal an entry exactly. "75%" is not in the list and "70" lacks the per
    // cent sign, so both select index 3, and gPrvZoom is overwritten with "40%".
    for (const Case c : {Case{"10%", 0, 10, "10%"}, {"70%", 6, 70, "70%"}, {"100%", 9, 100, "100%"},
                         {"75%", 3, 40, "40%"}, {"70", 3, 40, "40%"}}) {
        SCOPED_TRACE(c.stored);
        gPrvZoom = QString::fromLatin1(c.stored);
        TrimAndRotate& w = Load();
        EXPECT_EQ(w.cmbZoomPrv->currentIndex(), c.index);
        EXPECT_EQ(w.PreviewZoom, c.zoom);
        EXPECT_EQ(gPrvZoom, QString::fromLatin1(c.kept));
    }
}

TEST_F(WorkspaceTest, LoadSetsPicturesFrameTypeAndRotationOption) {
    struct Case {
        const char* frameType;
        bool simple, oval, colourItem;
        bool optimize;
        const char* source;
    };
    // Type "5" checks neither the simple nor the oval item yet leaves the colour item enabled, so
    // of these three only "0" disables it.
    for (const Case c : {Case{"0", true, false, false, true, "3"}, Case{"1", false, true, true, false, "1"},
                         Case{"5", false, false, true, false, "2"}}) {
        SCOPED_TRACE(c.frameType);
        gAimingFrameType = QString::fromLatin1(c.frameType);
        gOptimizePrint = c.optimize;
        gOpenPhotoFrom = QString::fromLatin1(c.source);
        TrimAndRotate& w = Load();
        EXPECT_EQ(w.mnuViewFrameSimple->isChecked(), c.simple);
        EXPECT_EQ(w.mnuViewFrameOval->isChecked(), c.oval);
        EXPECT_EQ(w.mnuViewFrameOvalColor->isEnabled(), c.colourItem);
        // Checked means turning photos on paper is forbidden.
        EXPECT_EQ(w.chkAllowPhRotate->isChecked(), !c.optimize);
        // The box shows the opposite of gOptimizePrint. Setting it during the load must not write
        // back into the option and turn it over.
        EXPECT_EQ(gOptimizePrint, c.optimize);
        EXPECT_EQ(w.ShootBtn->property("Picture").toInt(), QString::fromLatin1(c.source).toInt());
    }
}

TEST_F(WorkspaceTest, LoadedWindowIsInTheNoPhotoState) {
    TrimAndRotate& w = Load();
    for (const char* name : {"RotateSlider", "btnShowAccum", "btnColorMode", "btnAdjust", "btnImageProfile",
                             "AdjustNameList", "btnPrevious", "btnNext", "PrintBtn", "btnAccum", "btnCut",
                             "btnFixRotate", "btnUndoFraming", "btnOutEditor", "BtnInEditor"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(Find(name), nullptr);
        // isEnabled() is also false when a parent is disabled, so this holds whether the control
        // itself or the frame around it was switched off.
        EXPECT_FALSE(Find(name)->isEnabled());
    }
    EXPECT_TRUE(w.ShootBtn->isEnabled());
    EXPECT_TRUE(w.LeadDispl->isHidden());
    ASSERT_TRUE(w.AimFrame);
    EXPECT_FALSE(w.AimFrame->Visible());
    EXPECT_EQ(w.AimFrame->BorderColor(), 255.0);
    EXPECT_EQ(w.AimFrame->DrawMode(), 13);
    EXPECT_EQ(w.AimFrame->Parent(), w.LeadDispl->window());
    // The & marks the key that works with Alt, so the texts are compared with it in place.
    EXPECT_EQ(w.LEADDlg1.DialogText(1), QStringLiteral("Отме&на"));
    EXPECT_EQ(w.LEADDlg1.DialogText(373), QStringLiteral("С&жатие"));
    EXPECT_EQ(w.ComDlg.colorChooserFlags, 1);
    EXPECT_TRUE(w.ComDlg.cancelRaisesError);
}
