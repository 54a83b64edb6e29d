/*
 * Turns photo blocks into sheets of rectangles measured in twips. RebuildLayout picks single or
 * batch mode, scales the sizes and hands one BlockRequest per picture to ArrangePhotosOnSheets,
 * which chooses the orientation, fills rows and sheets and adds the signature under the last row.
 * The LayoutCursor inside LayoutState carries the position from one block to the next, so blocks
 * must be placed in order, and a rebuild without `append` resets it first. Text sizes come from a
 * TextMeasure, which is needed only when a block has a signature.
 */
#include "print/SheetLayout.h"

#include "print/BatchRegister.h"

#include "core/NumberedError.h"
#include "core/Numbers.h"
#include "ui/Prompter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <algorithm>
#include <cmath>

namespace vt::print {

SheetList EmptySheetList() { return SheetList(1); }

// The font's point size is converted at the surface's resolution, so 10 points become about 200
// pixels, which are 200 twips. The height is that of the font's line and does not depend on the
// text.
QSizeF QtTextMeasure::Extent(const QString& text, const SignatureFont& font)
{
    // A surface of 1440 dots per inch: its pixels are twips.
    static QImage surface = [] {
        // One pixel is enough because nothing is drawn here; only the resolution counts. 1440 /
        // 0.0254 gives 56693 dots per metre.
        QImage img(1, 1, QImage::Format_RGB32);
        img.setDotsPerMeterX(int(std::lround(1440 / 0.0254)));
        img.setDotsPerMeterY(int(std::lround(1440 / 0.0254)));
        return img;
    }();
    QFont f(font.Name);
    // Qt does not accept a point size of 0 or less, and scaling can bring a small size down to 0.
    f.setPointSizeF(std::max(1, font.Size));
    f.setBold(font.Bold);
    f.setItalic(font.Italic);
    QFontMetricsF m(f, &surface);
    return QSizeF(m.horizontalAdvance(text), m.height());
}

namespace {

// Estimates how much paper height `quantity` copies use, so that two orientations can be compared;
// -1 means one copy does not fit. With photos of 2000 x 3000, gaps of 100, an area of 10000 x
// 15000 and 24 copies: 4 per row, 4 per column, 6 rows, 2 sheets, so (6 - 4) * 3000 + 15000 =
// 21000.
std::int32_t Extent(std::int32_t w, std::int32_t h, std::int16_t quantity, std::int32_t spaceHor,
                    std::int32_t spaceVer, std::int32_t areaWidth, std::int32_t areaHeight)
{
    if (w > areaWidth || h > areaHeight) return -1;
    // The steps are added in 64 bits so that a large size plus its gap cannot overflow before the
    // checks below.
    const std::int64_t stepX = std::int64_t(w) + spaceHor;
    const std::int64_t stepY = std::int64_t(h) + spaceVer;
    if (stepX <= 0 || stepY <= 0 || areaHeight <= 0) RaiseError(err::DivisionByZero);
    const std::int16_t perRow = ToInt16(IntPart(double(std::int64_t(areaWidth) + spaceHor) / double(stepX)));
    const std::int16_t perColumn = ToInt16(IntPart(double(std::int64_t(areaHeight) + spaceVer) / double(stepY)));
    if (perRow <= 0) RaiseError(err::DivisionByZero);
    // Rounds up, so a row that is only partly filled counts as a whole one: 5 copies at 4 per row
    // take 2 rows.
    const long long rows = (quantity + perRow - 1) / perRow;
    const long long sheets = (rows * h + areaHeight - 1) / areaHeight;
    return ToInt32(double((rows - (sheets - 1) * perColumn) * h + (sheets - 1) * areaHeight));
}

// Never shrinks, and new entries are default ones. Growing can move the entries in memory, so a
// reference into the vector must not be kept across a call.
template <typename T>
void GrowTo(std::vector<T>& v, int index)
{
    if (LastIndex(v) < index) v.resize(std::size_t(index) + 1);
}

}  // namespace

std::int16_t ChooseLayoutOrientation(std::int32_t width, std::int32_t height, std::int16_t quantity,
                                     std::int32_t spaceHor, std::int32_t spaceVer, std::int32_t areaWidth,
                                     std::int32_t areaHeight, bool allowRotate)
{
    // Example with no gaps, an area of 10000 x 15000 and two photos of 6000 x 4000: unturned they
    // need two rows (8000), turned they share one row (6000), so the result is 1.
    const std::int32_t e0 = Extent(width, height, quantity, spaceHor, spaceVer, areaWidth, areaHeight);
    const std::int32_t e1 =
        allowRotate ? Extent(height, width, quantity, spaceHor, spaceVer, areaWidth, areaHeight) : 0;
    // Without permission to turn, e1 is 0 and not negative, so the check for both orientations
    // below would miss this case.
    if (e0 < 0 && !allowRotate) return -1;
    if (e0 < 0 && e1 < 0) return -1;
    // Requiring at least 1 keeps out both the 0 of a forbidden turn and the -1 of a turn that does
    // not fit. On a tie the photo stays unturned.
    return (e1 >= 1 && (e0 < 0 || e1 < e0)) ? 1 : 0;
}

std::int16_t ArrangePhotosOnSheets(SheetList& sheets, LayoutCursor& cursor, const LayoutContext& context,
                                   const BlockRequest& block, bool append)
{
    // Nothing to place: the cursor stays where it is (0 for a layout not yet begun), so a
    // block without copies cannot hide the sheets of the blocks before it.
    if (block.Quantity <= 0) return cursor.Sheet;
    const PageParams& p = context.Page;
    std::int32_t width = block.Width;
    std::int32_t height = block.Height;
    bool rotated = false;

    // Positions start at the left and top margins and are tested against the full printable size
    // further down, so the area offered here is what lies between the two.
    const std::int16_t orientation =
        ChooseLayoutOrientation(width, height, block.Quantity, p.SpaceHor, p.SpaceVer,
                                p.PrintableWidth - p.MarginLeft, p.PrintableHeight - p.MarginTop, block.AllowRotate);
    if (orientation == 1) {
        std::swap(width, height);
        rotated = true;
    } else if (orientation == -1) {
        ui::MsgBox(QStringLiteral("Фотография не умещается на листе"), ui::MsgButtons::OK, ui::MsgIcon::Exclamation);
    }

    if (sheets.empty()) sheets = EmptySheetList();
    // The position is worked out from the placements themselves, signatures included, and not from
    // the saved cursor. If the lowest item ends at 4000 and BlockSpace is 200, the new block
    // starts at 4200. An empty list gives sheet 0, which the next step turns into sheet 1.
    if (append && context.BatchMode) {
        cursor.Sheet = ToInt16(LastIndex(sheets));
        std::int64_t lowest = 0;
        const SheetPlan& last = sheets[std::size_t(cursor.Sheet)];
        for (int b = 1; b <= LastIndex(last.Blocks); ++b)
            for (int i = 1; i <= LastIndex(last.Blocks[std::size_t(b)].Items); ++i) {
                const ItemPlacement& it = last.Blocks[std::size_t(b)].Items[std::size_t(i)];
                lowest = std::max(lowest, std::int64_t(it.Top) + it.Height);
            }
        cursor.Top = p.BlockSpace + lowest;
        cursor.Block = ToInt16(LastIndex(last.Blocks) + 1);
    }

    // Sheet 0 is the unused entry, so the first block must always open a new sheet. The height is
    // not tested again after the change, which lets a photo taller than the sheet still be placed.
    if (height > p.PrintableHeight - cursor.Top || cursor.Sheet == 0) {
        cursor.Sheet = ToInt16(cursor.Sheet + 1);
        cursor.Block = 1;
        cursor.Top = p.MarginTop;
    }
    GrowTo(sheets, cursor.Sheet);
    GrowTo(sheets[std::size_t(cursor.Sheet)].Blocks, cursor.Block);

    // Looks the block up afresh on each call, because growing the sheets or their blocks can move
    // it.
    auto current = [&]() -> BlockPlan& {
        return sheets[std::size_t(cursor.Sheet)].Blocks[std::size_t(cursor.Block)];
    };

    // Lengths are added in 64 bits: an oversized photo runs past every sheet, and only what
    // is stored in a placement must fit 32 bits.
    std::int32_t quantity = block.Quantity;
    // `n` is the number of the next item within the current block entry, while `quantity` counts
    // the copies meant for this sheet and the ones after it.
    std::int32_t n = 1;
    std::int64_t bottom = 0;
    std::int64_t rowWidth = 0;
    for (;;) {
        // Row start.
        std::int64_t x = p.MarginLeft;
        // Set at every row start because a change of sheet begins a new block entry. RebuildLayout
        // later reads the path of the last block to see what was laid out last.
        current().ImagePath = block.ImagePath;
        bool complete = false;
        // An item is placed before the width is tested, so each row gets at least one photo and
        // the loop moves on even when the photo is wider than the sheet.
        for (;;) {
            BlockPlan& b = current();
            GrowTo(b.Items, n);
            ItemPlacement& item = b.Items[std::size_t(n)];
            item = ItemPlacement{};
            item.Left = ToInt32(double(x));
            item.Top = ToInt32(double(cursor.Top));
            item.Width = width;
            item.Height = height;
            item.Rotated = rotated;
            x += std::int64_t(width) + p.SpaceHor;
            // The gap after the last photo is taken off again: two photos of 2000 with a gap of 50
            // give 4050. The value is not reset on a new sheet, so it is the widest row of the
            // whole block.
            rowWidth = std::max(rowWidth, x - p.MarginLeft - p.SpaceHor);
            bottom = std::max(bottom, cursor.Top + height);
            ++n;
            if (n > quantity) {
                complete = true;
                break;
            }
            if (x + width > p.PrintableWidth) break;
        }
        if (complete) break;
        // New row, on this sheet when it still fits, else on the next one.
        cursor.Top += std::int64_t(height) + p.SpaceVer;
        if (height <= p.PrintableHeight - cursor.Top) continue;
        // The rest of the block continues as block 1 of the next sheet, with items counted from 1
        // again.
        cursor.Sheet = ToInt16(cursor.Sheet + 1);
        GrowTo(sheets, cursor.Sheet);
        cursor.Block = 1;
        GrowTo(sheets[std::size_t(cursor.Sheet)].Blocks, 1);
        // Must run before `n` is reset. With 10 copies and 6 placed, `n` is 7 and 10 - 7 + 1 = 4
        // remain.
        quantity = quantity - n + 1;
        n = 1;
        bottom = 0;
        cursor.Top = p.MarginTop;
    }

    std::int32_t signatureHeight = 0;
    // Only the block entry on the last sheet gets the signature. The scaled font shrinks by one
    // point at a time until the text is no wider than the widest row.
    if (!block.SignatureText.isEmpty()) {
        if (!context.Measure) RaiseError(err::InvalidCall);
        SignatureFont font = context.Font;
        font.Size = ToInt16(double(context.Font.Size) * double(context.PrintScale));
        while (context.Measure->Extent(block.SignatureText, font).width() > double(rowWidth)) {
            // Ends the search at 1 point even if the text is still too wide.
            if (font.Size < 2) {
                font.Size = 1;
                break;
            }
            --font.Size;
        }
        // The extra dash only widens the area; the stored text does not contain it.
        const QSizeF extent = context.Measure->Extent(QStringLiteral("-") + block.SignatureText, font);
        const std::int32_t sigWidth = ToInt32(extent.width());
        signatureHeight = ToInt32(extent.height());
        BlockPlan& b = current();
        ItemPlacement sig;
        // Centres the area under the row: 1000 wide under a row of 4000 starts 1500 to the right
        // of the margin.
        sig.Left = ToInt32((double(rowWidth) - sigWidth) / 2.0 + p.MarginLeft);
        sig.Top = ToInt32(double(bottom));
        sig.Width = sigWidth;
        sig.Height = signatureHeight;
        sig.IsSignature = true;
        // The signature has to stay behind the photos, because RenderBlock releases the picture
        // when it reaches it.
        b.Items.push_back(sig);
        b.SignatureFontSize = font.Size;
        b.SignatureText = block.SignatureText;
    }

    // The cursor still stands at the top of the last row, so that row's height is added along with
    // the gap and the signature. `height` is already the height on paper after a turn.
    cursor.Top += std::int64_t(height) + p.BlockSpace + signatureHeight;
    cursor.Block = ToInt16(cursor.Block + 1);
    return cursor.Sheet;
}

QString BatchImagePath(const QString& appPath, const QString& fileName)
{
    if (!IsBlockName(fileName)) return {};
    return appPath + QStringLiteral("/Photos/") + BlockNameOf(fileName) + QStringLiteral(".stp");
}

std::optional<std::int16_t> RebuildLayout(LayoutState& state, const LayoutInputs& in, bool append,
                                          ErrorInfo* blockFailure)
{
    if (blockFailure) *blockFailure = ErrorInfo{};
    // Leaves before the state is touched, so the previous layout and cursor stay as they were.
    if (!in.PrinterAvailable && !in.PrintToFile) return std::nullopt;
    if (!append) state.Cursor = LayoutCursor{};

    LayoutContext context;
    context.Page = in.Page;
    context.PrintScale = in.PrintScale;
    context.Font = in.Font;
    context.Measure = in.Measure;
    context.BatchMode = in.BatchMode;

    if (in.BatchMode) {
        if (!append) {
            state.BatchLayoutStale = false;
            state.BatchSheets = EmptySheetList();
            state.BatchSheetCount = 0;
            state.SheetCount = 0;
        }
        // An empty register falls through to the end with a count of 0, also with `append`, so an
        // empty paper is drawn.
        if (in.Register.empty()) {
            state.BatchSheets = EmptySheetList();
            state.SheetCount = 0;
        } else {
            std::size_t first = 0;
            if (append) {
                QString lastPath;
                const SheetList& s = state.BatchSheets;
                if (!s.empty() && LastIndex(s) > 0) {
                    const SheetPlan& sheet = s.back();
                    if (LastIndex(sheet.Blocks) > 0) lastPath = sheet.Blocks.back().ImagePath;
                }
                // If the last block on the last sheet already shows the newest picture, it was
                // laid out before, and adding it again would print it twice.
                if (state.LastAddedBlockName.isEmpty() ||
                    lastPath.compare(BatchImagePath(in.AppPath, state.LastAddedBlockName), Qt::CaseInsensitive) == 0)
                    return std::nullopt;
                first = in.Register.size() - 1;
            }
            // Guarantees an entry for the back() calls below.
            if (state.BatchSheets.empty()) state.BatchSheets = EmptySheetList();
            for (std::size_t r = first; r < in.Register.size(); ++r) {
                const BatchBlock& rec = in.Register[r];
                // A block whose size overflows is left out whole: the layout goes back to where
                // it stood before it.
                const std::size_t sheetsBefore = state.BatchSheets.size();
                const std::size_t blocksBefore = state.BatchSheets.back().Blocks.size();
                const LayoutCursor cursorBefore = state.Cursor;
                try {
                    BlockRequest b;
                    b.ImagePath = BatchImagePath(in.AppPath, rec.FileName);
                    b.Width = ToInt32(double(rec.Width) * double(in.PrintScale));
                    b.Height = ToInt32(double(rec.Height) * double(in.PrintScale));
                    b.Quantity = rec.Qty;
                    b.SignatureText = in.BlSgType == 1 ? in.BlSgText
                                      : in.BlSgType == 2 ? rec.PhotoFileTitle.trimmed()
                                                         : QString();
                    b.AllowRotate = in.OptimizePrint;
                    // Assigned only when the block was placed. After a failure the count of the
                    // last successful block remains and is what SheetCount receives.
                    state.BatchSheetCount = ArrangePhotosOnSheets(state.BatchSheets, state.Cursor, context, b, append);
                } catch (const NumberedError&) {
                    // Has to be read inside the handler, while the error is still the current one.
                    const ErrorInfo failure = CurrentErrorInfo();
                    if (blockFailure && blockFailure->number == 0) *blockFailure = failure;
                    // Sheets are cut back first, so that back() is again the sheet whose number of
                    // blocks was noted.
                    state.BatchSheets.resize(sheetsBefore);
                    state.BatchSheets.back().Blocks.resize(blocksBefore);
                    state.Cursor = cursorBefore;
                }
                state.SheetCount = state.BatchSheetCount;
            }
        }
    } else {
        if (!append) {
            state.SingleSheets = EmptySheetList();
            state.SheetCount = 0;
        }
        // The width is the divisor of the height calculation below.
        if (!in.HasPicture || in.PictureWidth <= 0) return std::int16_t(0);
        BlockRequest b;
        // At scale 1 a format 30 mm wide gives 1701 twips. The height then follows the picture's
        // proportions with the fraction cut off: for 300 x 400 pixels, 400 * 1701 / 300 = 2268.
        b.Width = ToInt32(double(in.FormatWidthMM) * 1440.0 / 25.4 * double(in.PrintScale));
        b.Height = ToInt32(double(IntPart(double(in.PictureHeight) * b.Width / in.PictureWidth)));
        b.Quantity = in.PhotoQty;
        b.SignatureText = in.BlSgType == 1 ? in.BlSgText : in.BlSgType == 2 ? in.PhotoFileTitle : QString();
        b.AllowRotate = in.OptimizePrint;
        state.SingleSheetCount = ArrangePhotosOnSheets(state.SingleSheets, state.Cursor, context, b, append);
        state.SheetCount = state.SingleSheetCount;
    }

    // The preview moves to the last sheet, where the newest placements are, and each mode
    // remembers its own current sheet.
    state.ShowPageNu = state.SheetCount;
    (in.BatchMode ? state.BatchCurrentSheet : state.SingleCurrentSheet) = state.SheetCount;
    return state.ShowPageNu;
}

}  // namespace vt::print
