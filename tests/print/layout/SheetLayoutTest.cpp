/*
 * Checks where photos, signatures and blocks land on paper, with figures that can be reckoned by
 * hand: lengths are in twips, pages come from Page and text sizes from FixedMeasure. The tests go
 * from the choice of orientation, through the placing of blocks, to RebuildLayout, which works
 * from a picture or a register. Sheets, blocks and items are counted from 1; entry 0 is a filler.
 * LayoutCursor carries the place for the next block from call to call, so a fresh list needs a
 * fresh cursor. Tests that place photos hold a PrompterScope for the messages.
 */
#include "print/SheetLayout.h"

#include "ScriptedPrompter.h"

#include <gtest/gtest.h>

using namespace vt::print;

namespace {

// Text as wide as 20 twips per point per character, as high as 20 twips per point.
class FixedMeasure final : public TextMeasure {
public:
    QSizeF Extent(const QString& text, const SignatureFont& font) override
    {
        // "Sign" at 12 points is 4 * 240 = 960 wide and 240 high on whatever machine, since no
        // installed font is asked.
        return QSizeF(20.0 * font.Size * text.size(), 20.0 * font.Size);
    }
};

// Paper and printable area are the same here, so no unprintable edge enters the expected numbers.
// One margin serves left and top, one gap both directions; blockSpace is the distance between
// blocks.
PageParams Page(std::int32_t width, std::int32_t height, std::int32_t margin = 0, std::int32_t gap = 0,
                std::int32_t blockSpace = 0)
{
    PageParams p;
    p.PrintableWidth = width;
    p.PrintableHeight = height;
    p.PaperWidth = width;
    p.PaperHeight = height;
    p.MarginLeft = p.MarginTop = margin;
    p.SpaceHor = p.SpaceVer = gap;
    p.BlockSpace = blockSpace;
    return p;
}

struct Placed {
    int sheet, block, item;
    ItemPlacement at;
};

// Flattens the layout in the order of sheets, blocks and items, so that a test can index photos as
// they were placed. LastIndex is 0 for a list with just the filler, and the loop then does not
// run.
std::vector<Placed> All(const SheetList& sheets)
{
    std::vector<Placed> out;
    for (int s = 1; s <= LastIndex(sheets); ++s)
        for (int b = 1; b <= LastIndex(sheets[s].Blocks); ++b)
            for (int i = 1; i <= LastIndex(sheets[s].Blocks[b].Items); ++i)
                out.push_back({s, b, i, sheets[s].Blocks[b].Items[i]});
    return out;
}

}  // namespace

TEST(ChooseLayoutOrientation, DecidesByThePaperLengthEachOrientationUses)
{
    // expected is 0 for unturned, 1 for turned and -1 when the photo cannot be placed in a
    // permitted way.
    struct Case {
        const char* what;
        std::int32_t w, h;
        std::int16_t qty;
        std::int32_t gap, areaW, areaH;
        bool allowRotate;
        std::int16_t expected;
    };
    // The limits count as fitting: 10000 on 10000 stays, 10001 does not. Three photos 3000 wide
    // with two gaps of 500 fill 10000 exactly; a gap behind the last would break the row. At 3300
    // they need 10900, so the third goes into a second row, and 4000 + 500 + 4000 = 8500 still
    // fits.
    const Case cases[] = {
        // Unturned uses 8000 (2 rows of 3), turned 9000 (3 rows of 2): stays unturned.
        {"3000x4000 x6", 3000, 4000, 6, 0, 10000, 15000, true, 0},
        {"too wide unturned, fits turned", 12000, 3000, 1, 0, 10000, 15000, true, 1},
        {"too wide and turning forbidden", 12000, 3000, 1, 0, 10000, 15000, false, -1},
        {"fits in neither orientation", 20000, 20000, 1, 0, 10000, 15000, true, -1},
        {"exactly the area's width and height", 10000, 15000, 1, 0, 10000, 15000, true, 0},
        {"one twip wider than the area, turned fits", 10001, 9000, 1, 0, 10000, 15000, true, 1},
        // Equal extents keep the photo unturned (square photo).
        {"square", 3000, 3000, 4, 0, 10000, 15000, true, 0},
        {"gaps count between photos only", 3000, 4000, 3, 500, 10000, 15000, false, 0},
        {"gap pushes the third photo out but it still fits", 3300, 4000, 3, 500, 10000, 15000, false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseLayoutOrientation(c.w, c.h, c.qty, c.gap, c.gap, c.areaW, c.areaH, c.allowRotate), c.expected)
            << c.what;
    }
}

// Both calls describe the same photo with its sides swapped, so the answers must be opposite. A
// sheet that is used up counts with its full height of 15000, which is why four turned rows cost
// 19000 and not 16000.
TEST(ChooseLayoutOrientation, PrefersTheOrientationThatUsesLessPaper)
{
    // 4000x6000 x4 on 10000x15000: unturned 2 per row, 2 rows: 12000; turned 6000x4000:
    // 1 per row, 4 rows = 16000 over one sheet (3 per column): 1 row on sheet 2 -> 4000+15000.
    EXPECT_EQ(ChooseLayoutOrientation(4000, 6000, 4, 0, 0, 10000, 15000, true), 0);
    // 6000x4000 x4: unturned 1 per row, 4 rows, 19000; turned 4000x6000: 12000.
    EXPECT_EQ(ChooseLayoutOrientation(6000, 4000, 4, 0, 0, 10000, 15000, true), 1);
}

TEST(ArrangePhotosOnSheets, PlacesRowsFromTheMarginWithGaps)
{
    vt::test::PrompterScope prompts;
    SheetList sheets = EmptySheetList();
    LayoutCursor cursor;
    LayoutContext ctx;
    ctx.Page = Page(10000, 15000);
    BlockRequest b{3000, 4000, 6, {}, {}, true};
    // The result is the number of the last sheet. The false at the end places the block at the
    // cursor instead of appending it.
    EXPECT_EQ(ArrangePhotosOnSheets(sheets, cursor, ctx, b, false), 1);
    const auto items = All(sheets);
    ASSERT_EQ(items.size(), 6u);
    const int lefts[] = {0, 3000, 6000, 0, 3000, 6000};
    const int tops[] = {0, 0, 0, 4000, 4000, 4000};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(items[i].at.Left, lefts[i]) << i;
        EXPECT_EQ(items[i].at.Top, tops[i]) << i;
        EXPECT_EQ(items[i].at.Width, 3000);
        EXPECT_EQ(items[i].at.Height, 4000);
        EXPECT_FALSE(items[i].at.Rotated);
        EXPECT_EQ(items[i].sheet, 1);
        EXPECT_EQ(items[i].block, 1);
    }
    // The next block starts below this one.
    EXPECT_EQ(cursor.Top, 8000);
    // Two rows of 4000 gave the 8000, with no block space to add. Block is the number the next
    // block will get.
    EXPECT_EQ(cursor.Block, 2);

    // With margins and gaps: margin 500, gap 200 on the same page.
    sheets = EmptySheetList();
    // Without the reset this block would start at 8000 as block 2 of an empty list.
    cursor = {};
    ctx.Page = Page(10000, 15000, 500, 200, 0);
    EXPECT_EQ(ArrangePhotosOnSheets(sheets, cursor, ctx, BlockRequest{3000, 4000, 4, {}, {}, false}, false), 1);
    const auto spaced = All(sheets);
    ASSERT_EQ(spaced.size(), 4u);
    // 500 + 3000 + 200 + 3000 + 200 + 3000 = 9900 <= 10000: three in the first row.
    EXPECT_EQ(spaced[2].at.Left, 500 + 2 * 3200);
    // A fourth photo in the row would end at 13100, so it goes back to the margin, one photo
    // height and one gap down, to 4700.
    EXPECT_EQ(spaced[3].at.Left, 500);
    EXPECT_EQ(spaced[3].at.Top, 500 + 4200);
}

TEST(ArrangePhotosOnSheets, RowsAndSheetsFillUpToTheEdgeExactly)
{
    vt::test::PrompterScope prompts;
    struct Case {
        const char* what;
        std::int32_t pageW, pageH, gap;
        std::int16_t qty;
        int expectedSheets;
        int itemsInFirstRow;
        int rowsOnFirstSheet;
    };
    // A width of 8999 takes two across and two down, so 4 photos go on the first sheet and 2 on
    // the second. With a gap of 1, three across need 9002 and two down 8001, which leaves 2 photos
    // a sheet and makes 3 sheets. Seven photos are one more than the 3 * 2 of a full sheet.
    const Case cases[] = {
        {"three fill the width exactly", 9000, 8000, 0, 6, 1, 3, 2},
        {"one twip short pushes the third photo down", 8999, 8000, 0, 6, 2, 2, 2},
        {"a one-twip gap: two per row, one row per sheet", 9000, 8000, 1, 6, 3, 2, 1},
        {"two rows fill the height exactly", 9000, 8000, 0, 7, 2, 3, 2},
    };
    for (const Case& c : cases) {
        SheetList sheets = EmptySheetList();
        LayoutCursor cursor;
        LayoutContext ctx;
        ctx.Page = Page(c.pageW, c.pageH, 0, c.gap);
        const int last = ArrangePhotosOnSheets(sheets, cursor, ctx, BlockRequest{3000, 4000, c.qty, {}, {}, false}, false);
        EXPECT_EQ(last, c.expectedSheets) << c.what;
        EXPECT_EQ(LastIndex(sheets), c.expectedSheets) << c.what;
        int firstRow = 0, rows = 0;
        // No photo has a Top of -1, so the first row at 0 counts as a change. Counting changes
        // gives the rows because the photos of a row follow one another.
        std::int32_t lastTop = -1;
        for (const Placed& p : All(sheets)) {
            if (p.sheet != 1) continue;
            if (p.at.Top == 0) ++firstRow;
            if (p.at.Top != lastTop) ++rows, lastTop = p.at.Top;
            EXPECT_LE(p.at.Left + p.at.Width, c.pageW) << c.what;
            EXPECT_LE(p.at.Top + p.at.Height, c.pageH) << c.what;
        }
        EXPECT_EQ(firstRow, c.itemsInFirstRow) << c.what;
        EXPECT_EQ(rows, c.rowsOnFirstSheet) << c.what;
    }
}

// 12000 is too wide for 10000, so the photo has to be turned. Width and Height are then the sides
// as they lie on the paper, not as requested: 3000 across, 12000 down.
TEST(ArrangePhotosOnSheets, TurnedPhotosCarryTheirPaperSize)
{
    vt::test::PrompterScope prompts;
    SheetList sheets = EmptySheetList();
    LayoutCursor cursor;
    LayoutContext ctx;
    ctx.Page = Page(10000, 15000);
    ArrangePhotosOnSheets(sheets, cursor, ctx, BlockRequest{12000, 3000, 1, {}, {}, true}, false);
    const auto items = All(sheets);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[0].at.Rotated);
    EXPECT_EQ(items[0].at.Width, 3000);
    EXPECT_EQ(items[0].at.Height, 12000);
}

TEST(ArrangePhotosOnSheets, OverflowContinuesOnTheNextSheetWithTheSignatureOnlyAtTheEnd)
{
    vt::test::PrompterScope prompts;
    FixedMeasure measure;
    SheetList sheets = EmptySheetList();
    LayoutCursor cursor;
    LayoutContext ctx;
    ctx.Page = Page(10000, 15000);
    ctx.Measure = &measure;
    ctx.Font.Size = 10;
    // Three across and three down (12000 of 15000, a fourth row would need 16000) make 9 photos on
    // the first sheet and leave 3 for the second.
    BlockRequest b{3000, 4000, 12, QStringLiteral("Ivanov"), QStringLiteral("/p/Photos/AB.stp"), false};
    EXPECT_EQ(ArrangePhotosOnSheets(sheets, cursor, ctx, b, false), 2);
    ASSERT_EQ(LastIndex(sheets), 2);
    const BlockPlan& first = sheets[1].Blocks[1];
    const BlockPlan& second = sheets[2].Blocks[1];
    ASSERT_EQ(LastIndex(sheets[2].Blocks), 1);
    EXPECT_EQ(LastIndex(first.Items), 9);      // 3 rows of 3
    for (int i = 1; i <= 9; ++i) EXPECT_FALSE(first.Items[i].IsSignature);
    EXPECT_TRUE(first.SignatureText.isEmpty());
    EXPECT_EQ(first.ImagePath, "/p/Photos/AB.stp");
    EXPECT_EQ(second.ImagePath, "/p/Photos/AB.stp");
    ASSERT_EQ(LastIndex(second.Items), 4);     // 3 photos and the signature
    EXPECT_EQ(second.Items[1].Top, 0);
    EXPECT_EQ(second.Items[1].Left, 0);
    const ItemPlacement& sig = second.Items[4];
    EXPECT_TRUE(sig.IsSignature);
    // The plan keeps the text without the dash, which the width below includes.
    EXPECT_EQ(second.SignatureText, "Ivanov");
    EXPECT_EQ(second.SignatureFontSize, 10);
    // "-Ivanov" at 10 points: 7 * 200 wide, 200 high, centred under the 9000 wide row.
    EXPECT_EQ(sig.Width, 1400);
    EXPECT_EQ(sig.Height, 200);
    EXPECT_EQ(sig.Left, (9000 - 1400) / 2);
    EXPECT_EQ(sig.Top, 4000);
    EXPECT_EQ(cursor.Top, 0 + 4000 + 0 + 200);
}

TEST(ArrangePhotosOnSheets, SignatureShrinksPointByPointButNotBelowOne)
{
    vt::test::PrompterScope prompts;
    FixedMeasure measure;
    struct Case {
        const char* what;
        std::int32_t photoWidth;
        float scale;
        std::int32_t fontSize;
        int expectedSize;
    };
    // On a row 800 wide the size goes from 12 (960) over 11 (880) to 10 (800), which fits. A row
    // of 10 is too narrow even for one point, yet 1 is the floor. The print scale comes first: 12
    // * 1.5 = 18, while 10 * 1.25 = 12.5 goes to the even 12. The dash is left out of the fit:
    // five characters would allow just 8 points on 800.
    const Case cases[] = {
        // "Sign" is 4 characters: 80 twips per point.
        {"fits at its size", 3000, 1.0f, 12, 12},
        {"fitted to the row", 800, 1.0f, 12, 10},
        {"never below 1", 10, 1.0f, 12, 1},
        {"print scale enlarges the font", 3000, 1.5f, 12, 18},
        {"halves of the scaled size go to even", 3000, 1.25f, 10, 12},
    };
    for (const Case& c : cases) {
        SheetList sheets = EmptySheetList();
        LayoutCursor cursor;
        LayoutContext ctx;
        ctx.Page = Page(10000, 15000);
        ctx.Measure = &measure;
        ctx.Font.Size = c.fontSize;
        ctx.PrintScale = c.scale;
        ArrangePhotosOnSheets(sheets, cursor, ctx, BlockRequest{c.photoWidth, 1000, 1, "Sign", {}, false}, false);
        EXPECT_EQ(sheets[1].Blocks[1].SignatureFontSize, c.expectedSize) << c.what;
    }
}

TEST(ArrangePhotosOnSheets, PhotoLargerThanThePageIsReportedAndPlacedUnturned)
{
    vt::test::PrompterScope prompts;
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Фотография не умещается на листе"));
    SheetList sheets = EmptySheetList();
    LayoutCursor cursor;
    LayoutContext ctx;
    ctx.Page = Page(10000, 15000);
    // Turned, the photo would be 16000 across and still too wide for 10000, so the permission to
    // turn does not help. It is placed regardless, one copy a sheet because 16000 exceeds the
    // height of the page. Two copies give one message, not two.
    EXPECT_EQ(ArrangePhotosOnSheets(sheets, cursor, ctx, BlockRequest{20000, 16000, 2, {}, {}, true}, false), 2);
    ASSERT_EQ(prompts->Log().size(), 1u);
    EXPECT_EQ(prompts->Log()[0].icon, ui::MsgIcon::Exclamation);
    const auto items = All(sheets);
    ASSERT_EQ(items.size(), 2u);
    for (const Placed& p : items) {
        EXPECT_FALSE(p.at.Rotated);
        EXPECT_EQ(p.at.Width, 20000);
        EXPECT_EQ(p.at.Top, 0);
    }
    EXPECT_EQ(items[1].sheet, 2);
}

TEST(ArrangePhotosOnSheets, QuantityZeroPlacesNothing)
{
    vt::test::PrompterScope prompts;
    SheetList sheets = EmptySheetList();
    LayoutCursor cursor;
    LayoutContext ctx;
    ctx.Page = Page(10000, 15000);
    // No photos means no sheet and no signature either, though a text is given. What remains is
    // the filler sheet with an empty block list.
    EXPECT_EQ(ArrangePhotosOnSheets(sheets, cursor, ctx, BlockRequest{3000, 4000, 0, "Sign", {}, true}, false), 0);
    EXPECT_EQ(LastIndex(sheets), 0);
    EXPECT_EQ(LastIndex(sheets[0].Blocks), 0);
}

TEST(ArrangePhotosOnSheets, ABlockWithoutCopiesKeepsTheSheetsBeforeIt)
{
    vt::test::PrompterScope prompts;
    SheetList sheets = EmptySheetList();
    LayoutCursor cursor;
    LayoutContext ctx;
    ctx.Page = Page(10000, 15000);
    ArrangePhotosOnSheets(sheets, cursor, ctx, BlockRequest{3000, 4000, 12, {}, {}, false}, false);
    // The first call fills two sheets with 9 and 3 photos. The result is the last sheet of the
    // whole list, so it stays 2 and is not 0 as on an empty list.
    EXPECT_EQ(ArrangePhotosOnSheets(sheets, cursor, ctx, BlockRequest{3000, 4000, 0, {}, {}, false}, false), 2);
}

TEST(ArrangePhotosOnSheets, BlocksFollowEachOtherWithTheBlockSpace)
{
    vt::test::PrompterScope prompts;
    SheetList sheets = EmptySheetList();
    LayoutCursor cursor;
    LayoutContext ctx;
    ctx.Page = Page(10000, 15000, 0, 0, 300);
    ctx.BatchMode = true;
    ArrangePhotosOnSheets(sheets, cursor, ctx, BlockRequest{3000, 4000, 3, {}, "/a.stp", false}, false);
    ArrangePhotosOnSheets(sheets, cursor, ctx, BlockRequest{2000, 3000, 2, {}, "/b.stp", false}, false);
    ASSERT_EQ(LastIndex(sheets[1].Blocks), 2);
    EXPECT_EQ(sheets[1].Blocks[2].Items[1].Top, 4300);
    EXPECT_EQ(sheets[1].Blocks[2].ImagePath, "/b.stp");
    // A block that no longer fits below starts a new sheet at block position 1.
    ArrangePhotosOnSheets(sheets, cursor, ctx, BlockRequest{3000, 8000, 1, {}, "/c.stp", false}, false);
    // The second block ends at 7300, so the third would run from 7600 to 15600 on a page of 15000.
    // The block space is not added at the top of the new sheet.
    ASSERT_EQ(LastIndex(sheets), 2);
    EXPECT_EQ(sheets[2].Blocks[1].ImagePath, "/c.stp");
    EXPECT_EQ(sheets[2].Blocks[1].Items[1].Top, 0);
}

TEST(ArrangePhotosOnSheets, AppendStartsBelowEverythingOnTheLastSheet)
{
    vt::test::PrompterScope prompts;
    FixedMeasure measure;
    SheetList sheets = EmptySheetList();
    LayoutCursor cursor;
    LayoutContext ctx;
    ctx.Page = Page(10000, 15000, 100, 0, 250);
    ctx.BatchMode = true;
    ctx.Measure = &measure;
    ctx.Font.Size = 10;
    ArrangePhotosOnSheets(sheets, cursor, ctx, BlockRequest{3000, 4000, 2, "Sig", "/a.stp", false}, false);
    // The cursor is lost (a new window state); the append recomputes it from the sheets.
    LayoutCursor fresh;
    // A position far below the page: if it were used, the block would go to a second sheet and the
    // check for one sheet below would fail.
    fresh.Top = 99999;
    ArrangePhotosOnSheets(sheets, fresh, ctx, BlockRequest{3000, 4000, 1, {}, "/b.stp", false}, true);
    ASSERT_EQ(LastIndex(sheets), 1);
    ASSERT_EQ(LastIndex(sheets[1].Blocks), 2);
    // Lowest item: the signature under the photos, at 100 + 4000 with 200 height.
    EXPECT_EQ(sheets[1].Blocks[2].Items[1].Top, 100 + 4000 + 200 + 250);
}

TEST(RebuildLayout, SingleModeSizesThePhotoFromTheFormatAndThePicture)
{
    vt::test::PrompterScope prompts;
    LayoutState state;
    LayoutInputs in;
    in.PrinterAvailable = true;
    in.Page = Page(11000, 16000);
    in.HasPicture = true;
    in.PictureWidth = 300;
    in.PictureHeight = 400;
    // The format gives just the width; the height follows from the picture's 300 to 400. Six
    // photos of 1701 take 10206 of the 11000, so one row on one sheet is enough.
    in.FormatWidthMM = 30;
    in.PhotoQty = 6;
    in.OptimizePrint = true;
    auto page = RebuildLayout(state, in, false);
    ASSERT_EQ(page, 1);
    EXPECT_EQ(state.SheetCount, 1);
    EXPECT_EQ(state.SingleSheetCount, 1);
    EXPECT_EQ(state.SingleCurrentSheet, 1);
    EXPECT_EQ(state.ShowPageNu, 1);
    const ItemPlacement& it = state.SingleSheets[1].Blocks[1].Items[1];
    // 30 mm = 1700.787 -> 1701 twips; height = int(400 * 1701 / 300) = 2268.
    EXPECT_EQ(it.Width, 1701);
    EXPECT_EQ(it.Height, 2268);
    EXPECT_EQ(LastIndex(state.SingleSheets[1].Blocks[1].Items), 6);
    EXPECT_TRUE(state.SingleSheets[1].Blocks[1].ImagePath.isEmpty());
}

// The stages share one state and change one input at a time. std::nullopt says that nothing was
// touched, so the 5 put in beforehand survives; 0 says that the layout was rebuilt and is empty.
TEST(RebuildLayout, NothingToLayOut)
{
    vt::test::PrompterScope prompts;
    LayoutState state;
    LayoutInputs in;
    in.Page = Page(11000, 16000);
    // Neither a printer nor a file target: nothing happens at all.
    state.SheetCount = 5;
    EXPECT_EQ(RebuildLayout(state, in, false), std::nullopt);
    EXPECT_EQ(state.SheetCount, 5);
    // No picture in single mode: an empty list and an empty paper.
    in.PrintToFile = true;
    EXPECT_EQ(RebuildLayout(state, in, false), 0);
    EXPECT_EQ(state.SheetCount, 0);
    EXPECT_EQ(LastIndex(state.SingleSheets), 0);
    // A missing or empty register in batch mode: an empty batch layout, no message.
    in.BatchMode = true;
    EXPECT_EQ(RebuildLayout(state, in, false), 0);
    EXPECT_EQ(LastIndex(state.BatchSheets), 0);
    EXPECT_EQ(state.BatchCurrentSheet, 0);
}

TEST(RebuildLayout, BatchModeLaysOutEveryRecordAndAppendsOnlyTheNewOne)
{
    vt::test::PrompterScope prompts;
    LayoutState state;
    LayoutInputs in;
    in.PrinterAvailable = true;
    in.BatchMode = true;
    in.Page = Page(10000, 15000, 0, 0, 100);
    in.PrintScale = 1.0f;
    in.AppPath = "/prog";
    in.BlSgType = 2;
    FixedMeasure measure;
    in.Measure = &measure;
    in.Font.Size = 8;
    // With BlSgType 2 the signature is the record's own text, without the outer spaces. A block
    // takes 4000 plus a signature of 20 * 8 = 160 and then 100 of space, so blocks start at 0,
    // 4260 and 8520. The third ends at 12680, which keeps the appended one on the same sheet.
    in.Register = {{"AAAAAAAA", 3000, 4000, 3, "  first  "}, {"BBBBBBBB", 3000, 4000, 3, "second"}};
    ASSERT_EQ(RebuildLayout(state, in, false), 1);
    ASSERT_EQ(LastIndex(state.BatchSheets[1].Blocks), 2);
    EXPECT_EQ(state.BatchSheets[1].Blocks[1].ImagePath, "/prog/Photos/AAAAAAAA.stp");
    EXPECT_EQ(state.BatchSheets[1].Blocks[1].SignatureText, "first");
    EXPECT_EQ(state.BatchSheetCount, 1);

    // The newest block is already laid out: nothing is added.
    state.LastAddedBlockName = "bbbbbbbb";
    // The case of the name does not matter: the layout already ends with BBBBBBBB, so bbbbbbbb
    // counts as laid out.
    EXPECT_EQ(RebuildLayout(state, in, true), std::nullopt);
    EXPECT_EQ(LastIndex(state.BatchSheets[1].Blocks), 2);

    // A third record appended to the register joins the layout behind the others.
    in.Register.push_back({"CCCCCCCC", 3000, 4000, 3, "third"});
    state.LastAddedBlockName = "CCCCCCCC";
    ASSERT_EQ(RebuildLayout(state, in, true), 1);
    ASSERT_EQ(LastIndex(state.BatchSheets[1].Blocks), 3);
    EXPECT_EQ(state.BatchSheets[1].Blocks[3].ImagePath, "/prog/Photos/CCCCCCCC.stp");
    // The last item of the block is its signature, so the sum below starts from the bottom of the
    // block. The reference is taken after the rebuild, which may have moved the items in memory.
    const ItemPlacement& lastOfSecond = state.BatchSheets[1].Blocks[2].Items.back();
    EXPECT_EQ(state.BatchSheets[1].Blocks[3].Items[1].Top, lastOfSecond.Top + lastOfSecond.Height + 100);
    // The single layout is untouched by batch rebuilds.
    EXPECT_EQ(LastIndex(state.SingleSheets), 0);
}

TEST(RebuildLayout, ARegisterNameThatIsNoBlockNameGivesItsBlockNoPicturePath)
{
    vt::test::PrompterScope prompts;
    LayoutState state;
    LayoutInputs in;
    in.PrinterAvailable = true;
    in.BatchMode = true;
    in.Page = Page(10000, 15000, 0, 0, 100);
    in.AppPath = "/prog";
    FixedMeasure measure;
    in.Measure = &measure;
    // The first name would lead out of the Photos folder, so no path is built from it, but its
    // photo still gets its place. The spaces that pad the second name to eight characters are cut
    // off.
    in.Register = {{"../../ab", 3000, 4000, 1, ""}, {"AB      ", 3000, 4000, 1, ""}};
    ASSERT_EQ(RebuildLayout(state, in, false), 1);
    ASSERT_EQ(LastIndex(state.BatchSheets[1].Blocks), 2);
    EXPECT_TRUE(state.BatchSheets[1].Blocks[1].ImagePath.isEmpty());
    // The filler entry and one photo; the empty text gives no signature.
    EXPECT_EQ(state.BatchSheets[1].Blocks[1].Items.size(), 2u);
    EXPECT_EQ(state.BatchSheets[1].Blocks[2].ImagePath, "/prog/Photos/AB.stp");
}

TEST(RebuildLayout, ABlockWhoseSizeOverflowsIsLeftOutAndTheOthersAreLaidOut)
{
    struct Case {
        const char* what;
        std::int32_t height;
        float scale;
        long failure;   // 0: the block is laid out
        int messages;   // "Фотография не умещается на листе"
    };
    // The largest 32-bit number is 2147483647. Two thousand million plus the margin of 1000 stays
    // below it, so that block is laid out after the message. 2147483000 + 1000 is 2147484000, so
    // the top of the signature has no room, though the photo was already reported. 1500000000 * 2
    // is too large before placing starts, so no message comes.
    const Case cases[] = {
        {"sane", 4000, 1.0f, 0, 0},
        {"two thousand million twips", 2000000000, 1.0f, 0, 1},
        {"its signature would lie past 32 bits", 2147483000, 1.0f, 6, 1},
        {"the print scale takes it past 32 bits", 1500000000, 2.0f, 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vt::test::PrompterScope prompts;
        for (int i = 0; i < c.messages; ++i) prompts->ExpectMessage(ui::MsgResult::OK, "Фотография не умещается на листе");
        LayoutState state;
        LayoutInputs in;
        in.PrinterAvailable = true;
        in.BatchMode = true;
        in.Page = Page(10000, 15000, 1000, 0, 100);
        in.PrintScale = c.scale;
        in.OptimizePrint = false;
        in.AppPath = "/prog";
        FixedMeasure measure;
        in.Measure = &measure;
        in.Font.Size = 8;
        in.BlSgType = 1;
        in.BlSgText = "S";
        in.Register = {{"AAAAAAAA", 1500, 2000, 3, ""}, {"BBBBBBBB", 1500, c.height, 3, ""}, {"CCCCCCCC", 1500, 2000, 3, ""}};
        vt::ErrorInfo failure;
        // A failed block does not fail the rebuild: a sheet number still comes back, and the
        // failure is told through the last argument.
        ASSERT_TRUE(RebuildLayout(state, in, false, &failure));
        EXPECT_EQ(failure.number, c.failure);
        EXPECT_EQ(prompts->Pending(), 0u);

        QStringList blocks;
        const BlockPlan* second = nullptr;
        for (int s = 1; s <= LastIndex(state.BatchSheets); ++s)
            for (int b = 1; b <= LastIndex(state.BatchSheets[s].Blocks); ++b) {
                const BlockPlan& plan = state.BatchSheets[s].Blocks[b];
                // "/prog/Photos/" has 13 characters, so mid(13, 1) is the first letter of the
                // name: "1:A" is block A on sheet 1.
                blocks << QString::number(s) + ":" + plan.ImagePath.mid(13, 1);
                if (plan.ImagePath.endsWith("B.stp")) second = &plan;
            }
        if (c.failure != 0) {
            // As if the block were not in the register.
            EXPECT_EQ(blocks, (QStringList{"1:A", "1:C"}));
            // C moves up to position 2 and starts one block space below A's signature, so the
            // failed block has left neither a hole nor a moved cursor behind.
            const ItemPlacement& signature = state.BatchSheets[1].Blocks[1].Items.back();
            EXPECT_EQ(state.BatchSheets[1].Blocks[2].Items[1].Top, signature.Top + signature.Height + 100);
        } else {
            EXPECT_EQ(blocks.size(), 3);
            ASSERT_NE(second, nullptr);
            // Reckoned in double and compared in 64 bits, so the expected value itself cannot
            // overflow.
            EXPECT_EQ(second->Items[1].Height, std::int64_t(double(c.height) * c.scale));
        }
        EXPECT_EQ(state.BatchSheetCount, LastIndex(state.BatchSheets));
    }
}
