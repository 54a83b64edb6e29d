/*
 * Pins the arithmetic that scales a page measured in twips to preview units at a zoom percentage,
 * together with the page line, button states and size texts derived from the same records. Plain
 * records go in and computed values come out, so no print backend is installed.
 */
#include "print/PreviewGeometry.h"

#include <gtest/gtest.h>

using namespace vt::print;

TEST(PreviewGeometry, FortyPerCentOfAnA4Page)
{
    PageParams page;
    page.PaperWidth = 11906;
    page.PaperHeight = 16838;
    page.OffsetX = 100;
    page.OffsetY = 50;
    page.PrintableWidth = 11706;
    page.PrintableHeight = 16738;
    const QSizeF paper = PreviewPaperSize(40, page);
    EXPECT_DOUBLE_EQ(paper.width(), 4762.4);
    EXPECT_DOUBLE_EQ(paper.height(), 6735.2);
    ItemPlacement item;
    item.Left = 1000;
    item.Top = 0;
    item.Width = 1701;
    item.Height = 2268;
    // Item positions are relative to the printable area, so the page offset is added before
    // scaling: (100 + 1000) * 0.4 = 440 and (50 + 0) * 0.4 = 20.
    const QRectF r = PreviewItemRect(40, page, item);
    EXPECT_DOUBLE_EQ(r.left(), 440);
    EXPECT_DOUBLE_EQ(r.top(), 20);
    EXPECT_DOUBLE_EQ(r.width(), 680.4);
    EXPECT_EQ(PreviewPrintableRect(40, page), QRectF(40, 20, 4682.4, 6695.2));
}

TEST(PreviewGeometry, PageLineAndButtons)
{
    EXPECT_EQ(PageLabel(0, 0), QString::fromUtf8("Лист 0 из 0"));
    EXPECT_EQ(PageLabel(2, 3), QString::fromUtf8("Лист 2 из 3"));
    struct Case { int page, count; bool next, previous; };
    for (const Case c : {Case{0, 0, false, false}, {1, 1, false, false}, {1, 3, true, false}, {2, 3, true, true},
                         {3, 3, false, true}}) {
        const PageButtons b = PageButtonsFor(c.page, c.count);
        EXPECT_EQ(b.next, c.next) << c.page << "/" << c.count;
        EXPECT_EQ(b.previous, c.previous) << c.page << "/" << c.count;
    }
    // Entry 0 is not a sheet, so three entries mean two sheets and a request for sheet 5 falls
    // back to 2.
    SheetList two(3);
    EXPECT_EQ(SheetToShow(5, two), 2);
    EXPECT_EQ(SheetToShow(0, EmptySheetList()), 0);
}

TEST(PreviewGeometry, SizeLabelsShowMillimetresWithoutThePrintScale)
{
    ItemPlacement item;
    item.Width = 2098;   // 37 mm
    item.Height = 2665;  // 47 mm
    EXPECT_EQ(SizeLabelText(item, 1.0f), "37x47");
    // 2307 twips are 40.7 mm on paper; divided by the scale 1.1 they give 37 again.
    item.Width = 2307;   // 10 % larger
    item.Height = 2931;
    EXPECT_EQ(SizeLabelText(item, 1.1f), "37x47");
}

TEST(PreviewGeometry, ProportionsWarning)
{
    ItemPlacement item;
    item.Width = 1701;
    item.Height = 2268;  // 0.75
    EXPECT_FALSE(ProportionsDiffer(item, 0.75f));
    EXPECT_FALSE(ProportionsDiffer(item, 0.7549f));
    EXPECT_TRUE(ProportionsDiffer(item, 0.78f));
}
