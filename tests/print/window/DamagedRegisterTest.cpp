// The paper preview of a batch register with damaged records: sizes nobody could print and
// records without a size. The program starts, says what it cannot show, and shows the rest.

#include "PrintWindowFixture.h"

#include <QLabel>
#include <QPushButton>

using vt::print::LastIndex;

TEST_F(PrintWindowTest, ARegisterWithAbsurdAndSizelessBlocksShowsItsMessagesAndTheRest)
{
    AddBatchBlock(QStringLiteral("AAAAAAAA"), 1701, 2268, 2, -1);
    AddBatchBlock(QStringLiteral("BBBBBBBB"), 1701, 2000000000, 2, -1);  // two thousand million twips high
    AddBatchBlock(QStringLiteral("CCCCCCCC"), -1701, 2268, 2, -1);
    AddBatchBlock(QStringLiteral("DDDDDDDD"), 1701, 0, 2, -1);
    AddBatchBlock(QStringLiteral("EEEEEEEE"), 1701, 2268, 2, -1);
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Фотография не умещается на листе"));
    prompts->ExpectMessage(ui::MsgResult::OK,
                           QStringLiteral("Ошибка № 20617\rОшибка чтения файла фотографии из папки пакетной печати."));
    TrimAndRotate& w = Load();
    EXPECT_EQ(prompts->Pending(), 0u);
    ASSERT_TRUE(w.BatchMode);
    // A on sheet 1, the absurd block alone on sheet 2, E on sheet 3, which is shown.
    ASSERT_EQ(w.Layout.SheetCount, 3);
    EXPECT_EQ(w.CurrentSheet, 3);
    EXPECT_EQ(w.PhLead.UBound(), 2);
    EXPECT_EQ(w.lblPageNo->text(), QStringLiteral("Лист 3 из 3"));

    // The absurd block's picture cannot be made: its message, and nothing of it is drawn.
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Ошибка № 20001\rНедостаточно памяти"));
    w.btnPrevious->click();
    EXPECT_EQ(prompts->Pending(), 0u);
    EXPECT_EQ(w.CurrentSheet, 2);
    EXPECT_EQ(w.PhLead.UBound(), 0);
    for (const auto& item : w.Layout.BatchSheets[2].Blocks[1].Items) EXPECT_EQ(item.PreviewControl, nullptr);
    EXPECT_EQ(w.lblPageNo->text(), QStringLiteral("Лист 2 из 3"));

    // The other sheets as usual.
    w.btnPrevious->click();
    EXPECT_EQ(w.PhLead.UBound(), 2);
    EXPECT_FALSE(w.PhLead(1)->Picture().IsEmpty());
    EXPECT_TRUE(w.PrintBtn->isEnabled());
}

TEST_F(PrintWindowTest, AnItemLargerThanThePaperIsDrawnFromAPictureNoLargerThanThePaper)
{
    AddBatchBlock(QStringLiteral("AAAAAAAA"), 1701, 500000000, 1, -1);
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Фотография не умещается на листе"));
    gPrvZoom = QStringLiteral("10%");
    TrimAndRotate& w = Load();
    EXPECT_EQ(prompts->Pending(), 0u);
    ASSERT_EQ(w.PhLead.UBound(), 1);
    // The item stands at its size; its picture is at most the paper's height on screen.
    const imaging::Picture& picture = w.PhLead(1)->Picture();
    EXPECT_FALSE(picture.IsEmpty());
    EXPECT_LE(picture.Height(), w.pctPaper->height() + 1);
    EXPECT_EQ(picture.Width(), int(vt::RoundHalfEven(0.1 * 1701 / 15)));
    EXPECT_GT(w.PhLead(1)->height(), w.pctPaper->height());
}
