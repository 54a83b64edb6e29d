// The photo-format editor: its cells, names, adding and deleting, and OK, which writes the
// file and replaces the table only when every row could be read and the file was written.

#include "FormatsFixture.h"

#include <QProcess>

namespace {

const QByteArray kPassport = "\xCF\xE0\xF1\xEF\xEE\xF0\xF2";  // "Паспорт" in Windows-1251

// Index 0 is the new row and the stored formats count from 1, so with two formats txtNu(0) shows
// 3.
TEST_F(FormatsTest, TheTableShowsEveryFormatAndANumberedNewRow)
{
    // The second entry traced into its row: width 35.5, height 45, quantity 4, not black and
    // white, shape 3 shown as "Овал", then A 5, B 24 and C 12. The final number is Reserved, which
    // has no cell checked here.
    WriteFormats({{"30x40", 30, 40, 6, 1, 0, 4, 20, 10, 1}, {kPassport, 35.5f, 45, 4, 0, 3, 5, 24, 12, 0}});
    frmPhotoFormats& e = Open();
    // Cancel is true from the start and turns false only when OK goes through, so a window left in
    // another way counts as cancelled.
    EXPECT_TRUE(e.Cancel);
    EXPECT_EQ(e.windowTitle(), QStringLiteral("Форматы фотографий"));
    EXPECT_EQ(e.txtNu(1)->text(), "1");
    EXPECT_EQ(e.txtNu(2)->text(), "2");
    EXPECT_EQ(e.txtNu(0)->text(), "3");
    EXPECT_EQ(e.txtName(2)->text(), QStringLiteral("Паспорт"));
    // Sizes with a point whatever the system's separator.
    EXPECT_EQ(e.txtWidth(2)->text(), "35.5");
    EXPECT_EQ(e.txtHeight(2)->text(), "45");
    EXPECT_EQ(e.txtQty(2)->text(), "4");
    EXPECT_FALSE(e.chkBW(2)->isChecked());
    EXPECT_TRUE(e.chkBW(1)->isChecked());
    EXPECT_EQ(e.cmbShape(2)->currentText(), QStringLiteral("Овал"));
    EXPECT_EQ(e.cmbShape(2)->count(), 6);
    EXPECT_EQ((std::vector<QString>{e.txtA(2)->text(), e.txtB(2)->text(), e.txtC(2)->text()}),
              (std::vector<QString>{"5", "24", "12"}));
    // The new row as designed; every row has its delete button, the new row its add button.
    for (QLineEdit* cell : {e.txtWidth(0), e.txtHeight(0), e.txtQty(0), e.txtA(0), e.txtB(0), e.txtC(0)})
        EXPECT_EQ(cell->text(), "1");
    EXPECT_TRUE(e.txtName(0)->text().isEmpty());
    EXPECT_EQ(e.cmbShape(0)->currentText(), QStringLiteral("Нет"));
    EXPECT_EQ(e.btnLoadErase(0)->toolTip(), QStringLiteral("Сохранить новый формат"));
    EXPECT_EQ(e.btnLoadErase(2)->toolTip(), QStringLiteral("Удалить формат"));
    EXPECT_EQ(e.txtB(2)->toolTip(), e.txtB(0)->toolTip());
    EXPECT_EQ(e.findChild<QLineEdit*>(QStringLiteral("txtName(2)")), e.txtName(2));
    // Two rows fit without scrolling; the test with twelve formats expects the bar to be visible.
    EXPECT_FALSE(e.scrDataV->isVisible());
    EXPECT_FALSE(e.pctFrame->pixmap().isNull());
}

// Checks what a cell makes of its text when it is left. Halves round to even, so 7.5 gives 8 but
// 2.5 gives 2. Text without a leading number and values below one become 1, and a quantity of 1500
// is cut to 1000. A height typed as 1234 keeps its first three digits instead.
TEST_F(FormatsTest, SizeAndQuantityCellsTakeALeadingWholeNumberWithinOneToAThousand)
{
    struct Case {
        const char* cell;
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {"txtWidth", "0", "1"},       {"txtWidth", "abc", "1"},     {"txtWidth", "", "1"},
        {"txtWidth", "7.5", "8"},     {"txtHeight", "2.5", "2"},    {"txtHeight", "1234", "123"},
        {"txtQty", "1500", "1000"},   {"txtQty", "99999", "1000"},  {"txtQty", "12.6", "13"},
        {"txtQty", "-5", "1"},        {"txtQty", "7abc", "7"},      {"txtWidth", ".9", "1"},
    };
    WriteNumbered(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cell) + " " + c.typed);
        frmPhotoFormats& e = Open();
        // The row number is part of the object name, for example "txtWidth(1)".
        auto* cell = e.findChild<QLineEdit*>(QString::fromLatin1(c.cell) + QStringLiteral("(1)"));
        ASSERT_NE(cell, nullptr);
        Type(cell, QString::fromLatin1(c.typed));
        QTest::keyClick(cell, Qt::Key_Tab);
        EXPECT_EQ(cell->text(), QString::fromLatin1(c.shown));
        EXPECT_NE(QApplication::focusWidget(), cell);  // never refused
    }
    // Bad sizes and quantities are corrected silently, unlike bad names, which bring up a message.
    EXPECT_TRUE(prompts->MessageTexts().isEmpty());
}

TEST_F(FormatsTest, EnterMovesOnThroughTheRowAndLeavingChecksTheCell)
{
    WriteNumbered(2);
    frmPhotoFormats& e = Open();
    Type(e.txtWidth(1), QStringLiteral("0"));
    QTest::keyClick(e.txtWidth(1), Qt::Key_Return);
    EXPECT_EQ(e.txtWidth(1)->text(), "1");
    EXPECT_EQ(QApplication::focusWidget(), e.txtHeight(1));
    // Key_Enter is the keypad key and Key_Return the main one; both have to move the focus on.
    QTest::keyClick(e.txtHeight(1), Qt::Key_Enter);
    EXPECT_EQ(QApplication::focusWidget(), e.txtQty(1));
    // Enter in C goes on to the row's button, not to the next row: the tab order of the rows.
    e.txtC(1)->setFocus();
    QTest::keyClick(e.txtC(1), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), e.btnLoadErase(1));
    EXPECT_TRUE(e.isVisible());  // Enter is no OK
}

// Leaving an empty name is refused by each route: another cell of the row, OK, Cancel, another
// row's name and the Tab key. The message appears once per attempt and the focus returns to the
// name.
TEST_F(FormatsTest, AnEmptyNameHoldsTheFocusAndStopsOKAndCancel)
{
    WriteNumbered(2);
    const QByteArray before = FileBytes();
    frmPhotoFormats& e = Open();
    Type(e.txtName(1), QString());
    for (QWidget* leave : std::initializer_list<QWidget*>{e.txtWidth(1), e.btnOK, e.btnCancel, e.txtName(2)}) {
        SCOPED_TRACE(leave->objectName().toStdString());
        prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Вы забыли ввести название формата"));
        Click(leave);
        EXPECT_EQ(prompts->Pending(), 0u);
        EXPECT_EQ(QApplication::focusWidget(), e.txtName(1));
        EXPECT_TRUE(e.isVisible());
    }
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Вы забыли ввести название формата"));
    QTest::keyClick(e.txtName(1), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), e.txtName(1));
    EXPECT_EQ(prompts->Log().back().icon, ui::MsgIcon::Critical);
    EXPECT_TRUE(e.Cancel);
    // None of the refused attempts, OK included, may have touched the file.
    EXPECT_EQ(FileBytes(), before);

    // Named again, OK goes through.
    Type(e.txtName(1), QStringLiteral("Новый"));
    Click(e.btnOK);
    EXPECT_FALSE(e.isVisible());
    EXPECT_FALSE(e.Cancel);
    // Compared trimmed, so that padding around the stored name does not matter.
    EXPECT_EQ(gPhotoFormats[0].Name.trimmed(), QStringLiteral("Новый"));
}

TEST_F(FormatsTest, DuplicateNamesAreRefusedButLetterCaseMakesNamesDifferent)
{
    WriteFormats({{"30x40", 30, 40}, {"37x47", 37, 47}});
    frmPhotoFormats& e = Open();
    prompts->ExpectMessage(ui::MsgResult::OK,
                           QStringLiteral("Формат с названием \"30x40\" уже существут. Пожалуйста, выберите другое "
                                          "название для формата."));
    // Surrounding spaces do not make a name different: "  30x40 " still collides with "30x40" of
    // row 1.
    Type(e.txtName(2), QStringLiteral("  30x40 "));
    QTest::keyClick(e.txtName(2), Qt::Key_Tab);
    EXPECT_EQ(prompts->Pending(), 0u);
    EXPECT_EQ(QApplication::focusWidget(), e.txtName(2));

    Type(e.txtName(2), QStringLiteral("30X40"));
    QTest::keyClick(e.txtName(2), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), e.txtWidth(2));

    // Adding a name that exists: the message, nothing added.
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("\"30x40\" уже существут"));
    // The text is set and the handler called directly, without focus changes, so it is the adding
    // itself that has to find the duplicate.
    e.txtName(0)->setText(QStringLiteral("30x40"));
    e.btnLoadErase_Click(0);
    EXPECT_EQ(e.mWorkFormats.size(), 2u);
    // Still two formats and the new row.
    EXPECT_EQ(e.frFormat.Count(), 3);
    EXPECT_EQ(prompts->Pending(), 0u);
}

TEST_F(FormatsTest, NamesTakeOnlyWhatTheFileCanStore)
{
    WriteNumbered(1);
    frmPhotoFormats& e = Open();
    Type(e.txtName(1), QStringLiteral("Визa€✓ 3x4"));  // the euro sign is in the code page, the tick is not
    EXPECT_EQ(e.txtName(1)->text(), QStringLiteral("Визa€ 3x4"));
    // Thirty characters are cut to 25, the length of the name field in the file.
    Type(e.txtName(1), QString(30, QLatin1Char('n')));
    EXPECT_EQ(e.txtName(1)->text().size(), 25);
}

TEST_F(FormatsTest, AddingNumbersTheNewFormatAndScrollsToTheEnd)
{
    // Enough formats to need the scroll bar. One step and one page of it are both 360, the height
    // of a single row.
    WriteNumbered(12);
    frmPhotoFormats& e = Open();
    ASSERT_TRUE(e.scrDataV->isVisible());
    EXPECT_EQ(e.scrDataV->singleStep(), 360);
    EXPECT_EQ(e.scrDataV->pageStep(), 360);
    EXPECT_EQ(e.txtNu(0)->text(), "13");

    Type(e.txtName(0), QStringLiteral("35x45"));
    Type(e.txtWidth(0), QStringLiteral("35"));
    Type(e.txtHeight(0), QStringLiteral("45"));
    Type(e.txtA(0), QStringLiteral("3"));
    Click(e.btnLoadErase(0));
    ASSERT_EQ(e.mWorkFormats.size(), 13u);
    EXPECT_EQ(e.txtNu(13)->text(), "13");
    EXPECT_EQ(e.txtName(13)->text(), "35x45");
    EXPECT_EQ(e.txtWidth(13)->text(), "35");
    EXPECT_EQ(e.txtA(13)->text(), "3");
    // A format added by the operator gets Reserved 0, while the built-in ones are written with 1.
    EXPECT_EQ(e.mWorkFormats.back().Reserved, 0);
    EXPECT_EQ(e.txtNu(0)->text(), "14");
    // After adding, the new row is back at its starting values and no longer counts as edited, so
    // OK would not ask about it.
    EXPECT_TRUE(e.txtName(0)->text().isEmpty());
    EXPECT_EQ(e.txtWidth(0)->text(), "1");
    EXPECT_FALSE(e.mNewRowEdited);
    // Scrolled to the end: the last row's bottom is the visible area's bottom.
    EXPECT_EQ(e.scrDataV->value(), e.scrDataV->maximum());
    // The range covers the 13 formats, 13 x 360 = 4680, less the height that is visible. The new
    // row is not counted in it.
    EXPECT_EQ(e.scrDataV->maximum(), 13 * 360 - e.mDataHeight);
    // The position of the layer, plus that of the row within it, plus one row height, gives the
    // row's bottom edge.
    EXPECT_EQ(ws::Top(e.frDataLayer) + ws::Top(e.frFormat(13)) + 360, e.mDataTop + e.mDataHeight);
    // Scrolling back to the top shows the first row at the top.
    e.scrDataV->setValue(0);
    EXPECT_EQ(ws::Top(e.frDataLayer), e.mDataTop);
    EXPECT_EQ(ws::Height(e.frDataLayer), e.mDataHeight);
    // Nothing is written before OK.
    EXPECT_EQ(gPhotoFormats.size(), 12u);
    // Each format takes 54 bytes in the file, so the twelve stored ones still make 648.
    EXPECT_EQ(FileBytes().size(), 12 * 54);
}

TEST_F(FormatsTest, TheOnlyFormatCannotBeDeleted)
{
    WriteNumbered(1);
    frmPhotoFormats& e = Open();
    // The refusal is the only message expected: no question whether to delete comes first.
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Вы не можете удалить последний формат из списка."));
    Click(e.btnLoadErase(1));
    EXPECT_EQ(prompts->Log().back().icon, ui::MsgIcon::Exclamation);
    EXPECT_EQ(e.mWorkFormats.size(), 1u);
    EXPECT_TRUE(e.txtName.Exists(1));
}

TEST_F(FormatsTest, DeletingKeepsWhatWasTypedIntoTheOtherRows)
{
    WriteNumbered(3);
    frmPhotoFormats& e = Open();
    // Typed into the rows on both sides of the one to be deleted, to show that edits survive both
    // in a row that keeps its number and in one that moves up.
    Type(e.txtQty(1), QStringLiteral("9"));
    Type(e.txtName(3), QStringLiteral("Третий"));
    // Answering No leaves all three formats in place, so the same button can be clicked again
    // below.
    prompts->ExpectMessage(ui::MsgResult::No, QStringLiteral("Вы действительно хотите удалить формат \"F2\" из списка"));
    Click(e.btnLoadErase(2));
    EXPECT_EQ(e.mWorkFormats.size(), 3u);
    prompts->ExpectMessage(ui::MsgResult::Yes, QStringLiteral("формат \"F2\""));
    Click(e.btnLoadErase(2));
    ASSERT_EQ(e.mWorkFormats.size(), 2u);
    EXPECT_EQ(e.txtName(1)->text(), "F1");
    EXPECT_EQ(e.txtQty(1)->text(), "9");
    // The former row 3 is now row 2 and brings its typed name along; index 3 no longer exists and
    // the new row's number drops from 4 to 3.
    EXPECT_EQ(e.txtName(2)->text(), QStringLiteral("Третий"));
    EXPECT_EQ(e.txtNu(2)->text(), "2");
    EXPECT_FALSE(e.txtName.Exists(3));
    EXPECT_EQ(e.txtNu(0)->text(), "3");
    EXPECT_EQ(prompts->Log().back().icon, ui::MsgIcon::Question);
}

// Both answers close the window and write the file; they differ only in whether the new row is
// added. Yes gives 3 formats and 162 bytes, No gives 2 formats and 108 bytes.
TEST_F(FormatsTest, OKAsksAboutAnEditedNewRowAndAddsItOnYes)
{
    for (const ui::MsgResult answer : {ui::MsgResult::Yes, ui::MsgResult::No}) {
        SCOPED_TRACE(answer == ui::MsgResult::Yes ? "Yes" : "No");
        // Written afresh for each answer, since the Yes round leaves three formats behind.
        WriteNumbered(2);
        frmPhotoFormats& e = Open();
        Type(e.txtName(0), QStringLiteral("35x45"));
        Type(e.txtWidth(0), QStringLiteral("35"));
        prompts->ExpectMessage(answer, QStringLiteral("Вы не сохранили новый формат фотографий.\rСохранить?"));
        Click(e.btnOK);
        EXPECT_EQ(prompts->Pending(), 0u);
        EXPECT_EQ(prompts->Log().back().icon, ui::MsgIcon::Exclamation);
        EXPECT_FALSE(e.isVisible());
        const std::size_t n = answer == ui::MsgResult::Yes ? 3 : 2;
        EXPECT_EQ(gPhotoFormats.size(), n);
        EXPECT_EQ(FileBytes().size(), qsizetype(n * 54));
        if (n == 3) {
            EXPECT_EQ(gPhotoFormats[2].Width, 35.f);
        }
    }
}

TEST_F(FormatsTest, AChangedNameAloneIsWrittenWithoutAQuestion)
{
    WriteNumbered(2);
    frmPhotoFormats& e = Open();
    Type(e.txtName(2), QStringLiteral("Второй"));
    Click(e.btnOK);
    // The question is about an edited new row only; a change in an existing row is saved without
    // asking.
    EXPECT_TRUE(prompts->Log().empty());
    EXPECT_FALSE(e.isVisible());
    EXPECT_FALSE(e.Cancel);
    const QByteArray bytes = FileBytes();
    ASSERT_EQ(bytes.size(), 2 * 54);
    // The second record starts at byte 54 with its name field: six Windows-1251 bytes followed by
    // 19 spaces.
    EXPECT_EQ(bytes.mid(54, 25), QByteArray("\xC2\xF2\xEE\xF0\xEE\xE9").leftJustified(25, ' '));
    EXPECT_EQ(gPhotoFormats[1].Name.trimmed(), QStringLiteral("Второй"));
}

TEST_F(FormatsTest, ANewRowWithAWidthButNoNameKeepsTheWindowOpen)
{
    WriteNumbered(2);
    const QByteArray before = FileBytes();
    frmPhotoFormats& e = Open();
    // The width alone marks the new row as edited. As it has no name, the missing name is reported
    // and OK stops before anything is written.
    Type(e.txtWidth(0), QStringLiteral("35"));
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Вы забыли ввести название формата"));
    Click(e.btnOK);
    EXPECT_EQ(prompts->Pending(), 0u);
    EXPECT_TRUE(e.isVisible());
    EXPECT_TRUE(e.Cancel);
    EXPECT_EQ(FileBytes(), before);
}

TEST_F(FormatsTest, OKWithoutEditsWritesTheFileAsItWas)
{
    // Built-in and added formats, a size with a fraction, every shape field in use.
    WriteFormats({{"30x40", 30, 40, 6, 1, 0, 4, 20, 10, 1},
                  {kPassport, 35.5f, 45, 4, 0, 3, 5, 24, 12, 0},
                  {"Visa", 50, 50, 1000, 1, 5, 3, 10, 20, 0}});  // A + B - C below zero
    const QByteArray before = FileBytes();
    frmPhotoFormats& e = Open();
    Click(e.btnOK);
    EXPECT_FALSE(e.isVisible());
    // Compared byte for byte. The width 35.5 has to come back with its fraction, although a size
    // cell that is typed into and left would be rounded.
    EXPECT_EQ(FileBytes(), before);
    EXPECT_EQ(gPhotoFormats[1].Width, 35.5f);
    // Reserved has to pass through the editor unchanged for both kinds of format.
    EXPECT_EQ(gPhotoFormats[1].Reserved, 0);
    EXPECT_EQ(gPhotoFormats[0].Reserved, 1);
}

// Unlike sizes and quantities, a head value is not corrected on leaving its cell: it is refused
// when the rows are read. 12.5 is a type mismatch rather than being rounded, and 40000 overflows
// because a signed sixteen-bit number ends at 32767.
TEST_F(FormatsTest, AHeadValueThatIsNoWholeSixteenBitNumberChangesNothing)
{
    const std::pair<const char*, const char*> cases[] = {
        {"abc", "Несоответствие типа"}, {"12.5", "Несоответствие типа"}, {"", "Несоответствие типа"}, {"40000", "Переполнение"}};
    for (const auto& [typed, message] : cases) {
        SCOPED_TRACE(typed);
        WriteNumbered(2);
        const QByteArray before = FileBytes();
        const auto table = gPhotoFormats;
        frmPhotoFormats& e = Open();
        // A valid change in another row, which must not reach the table either: one unreadable
        // cell holds back all the rows.
        e.txtName(2)->setText(QStringLiteral("changed"));
        Type(e.txtB(1), QString::fromLatin1(typed));

        // OK: the message, the focus in that cell, nothing written.
        prompts->ExpectMessage(ui::MsgResult::OK, QString::fromUtf8(message));
        Click(e.btnOK);
        EXPECT_EQ(prompts->Pending(), 0u);
        EXPECT_TRUE(e.isVisible());
        EXPECT_TRUE(e.Cancel);
        EXPECT_EQ(QApplication::focusWidget(), e.txtB(1));
        EXPECT_EQ(FileBytes(), before);
        EXPECT_EQ(gPhotoFormats.size(), table.size());
        EXPECT_EQ(gPhotoFormats[1].Name, table[1].Name);

        // Adding and deleting read the rows first: nothing is added or deleted either.
        prompts->ExpectMessage(ui::MsgResult::OK, QString::fromUtf8(message));
        // Given a name so that the bad cell in row 1 is the only reason left to refuse the adding.
        e.txtName(0)->setText(QStringLiteral("new"));
        Click(e.btnLoadErase(0));
        prompts->ExpectMessage(ui::MsgResult::OK, QString::fromUtf8(message));
        // The unreadable cell is reported instead of the usual question about deleting.
        Click(e.btnLoadErase(2));
        EXPECT_EQ(prompts->Pending(), 0u);
        EXPECT_EQ(e.mWorkFormats.size(), 2u);
        // The new row keeps its text, so adding can be tried again once the bad cell is corrected.
        EXPECT_EQ(e.txtName(0)->text(), "new");
    }
}

// Here the unreadable value is in the new row itself; the focus goes to that cell and the typed
// name stays for another attempt.
TEST_F(FormatsTest, ABadHeadValueInTheNewRowAddsNothing)
{
    WriteNumbered(1);
    frmPhotoFormats& e = Open();
    Type(e.txtName(0), QStringLiteral("35x45"));
    Type(e.txtC(0), QStringLiteral("x"));
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Несоответствие типа"));
    Click(e.btnLoadErase(0));
    EXPECT_EQ(e.mWorkFormats.size(), 1u);
    EXPECT_EQ(QApplication::focusWidget(), e.txtC(0));
    EXPECT_EQ(e.txtName(0)->text(), "35x45");
}

TEST_F(FormatsTest, AFailedWriteKeepsTheTableAndTheWindow)
{
    // PhFormat.str is a folder: no file can replace it, whoever runs the test.
    ASSERT_TRUE(QDir().mkpath(FilePath()));
    // Set in memory, as there is no file to read the formats from.
    gPhotoFormats = BuiltInPhotoFormats();
    frmPhotoFormats& e = Open();
    Type(e.txtName(1), QStringLiteral("renamed"));
    // Just the start of the message is given, so the test does not depend on a particular error
    // number.
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Ошибка № "));
    Click(e.btnOK);
    EXPECT_EQ(prompts->Pending(), 0u);
    EXPECT_TRUE(e.isVisible());
    EXPECT_TRUE(e.Cancel);
    // The table still has the old name while the cell keeps the typed one, so the user can try OK
    // again or cancel.
    EXPECT_EQ(gPhotoFormats[0].Name.trimmed(), "30x40");
    EXPECT_TRUE(QFileInfo(FilePath()).isDir());
    EXPECT_EQ(e.txtName(1)->text(), "renamed");
}

TEST_F(FormatsTest, CancelAfterAddingAndDeletingChangesNothing)
{
    WriteNumbered(3);
    const QByteArray before = FileBytes();
    const auto table = gPhotoFormats;
    frmPhotoFormats& e = Open();
    Type(e.txtName(0), QStringLiteral("added"));
    Click(e.btnLoadErase(0));
    prompts->ExpectMessage(ui::MsgResult::Yes, QStringLiteral("\"F1\""));
    Click(e.btnLoadErase(1));
    // One added and one deleted leaves three again, the size the table had at the start.
    ASSERT_EQ(e.mWorkFormats.size(), 3u);
    Click(e.btnCancel);
    EXPECT_FALSE(e.isVisible());
    EXPECT_TRUE(e.Cancel);
    EXPECT_EQ(FileBytes(), before);
    ASSERT_EQ(gPhotoFormats.size(), table.size());
    // The size alone would not reveal a table replaced by the edited list, which has three formats
    // as well; the first name would, because F1 was deleted there.
    EXPECT_EQ(gPhotoFormats[0].Name, table[0].Name);
}

// The table the editor writes for the built-in formats is the one the build lays into the
// program folder of a new installation, written there by the program's own writer.
TEST_F(FormatsTest, AMissingFileIsCreatedOnOKAsTheBuildLaysItIntoANewInstallation)
{
    ASSERT_FALSE(QFile::exists(FilePath()));
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Файл форматов фотографий не найден"));
    // Loading without a file reports that and leaves formats for the editor to show; OK then
    // writes them as three records of 54 bytes.
    LoadPhotoFormats();
    frmPhotoFormats& e = Open();
    Click(e.btnOK);
    EXPECT_EQ(FileBytes(), (FormatBytes{"30x40", 30, 40, 6, 1, 0, 4, 20, 10, 1}.Bytes() +
                            FormatBytes{"37x47", 37, 47, 4, 1, 0, 5, 24, 12, 1}.Bytes() +
                            FormatBytes{"40x60", 40, 60, 6, 1, 0, 6, 29, 15, 1}.Bytes()));
    const QString fresh = QString::fromStdString(vt::test::MakeTempDir("new-install").string());
    // Runs the build's own program on an empty folder, so its output can be compared with what the
    // editor has just written.
    ASSERT_EQ(QProcess::execute(QStringLiteral(VT_MAKE_FORMAT_TABLE), {fresh}), 0);
    QFile laid(fresh + QStringLiteral("/PhFormat.str"));
    ASSERT_TRUE(laid.open(QIODevice::ReadOnly));
    EXPECT_EQ(laid.readAll(), FileBytes());
}

// A table the program folder holds is the operator's own: the build leaves it as it is.
TEST_F(FormatsTest, TheBuildReplacesNoTable)
{
    WriteNumbered(1);
    const QByteArray own = FileBytes();
    // Finding a table already in place is no error: the program still has to exit with 0.
    ASSERT_EQ(QProcess::execute(QStringLiteral(VT_MAKE_FORMAT_TABLE), {programDir}), 0);
    EXPECT_EQ(FileBytes(), own);
}

}  // namespace
