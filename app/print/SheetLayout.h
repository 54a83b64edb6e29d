#pragma once
// Laying photo blocks out on sheets. A block is a number of identical copies of one photo
// at one size; the result is a sheet list of placements that the paper preview, printing
// and printing to files read without computing positions again.
//
// Lists are 1-based as the rest of the program reads them: entry 0 of a sheet list, of a
// sheet's Blocks and of a block's Items holds nothing. An empty sheet list is one entry 0
// whose Blocks has only entry 0.

#include "print/PageParameters.h"

#include "core/NumberedError.h"

#include <QSizeF>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

class QWidget;

namespace vt::print {

struct ItemPlacement {
    std::int32_t Left = 0;       // twips from the printable area's top-left corner
    std::int32_t Top = 0;
    std::int32_t Width = 0;      // on paper: a turned photo has its height here
    std::int32_t Height = 0;
    QWidget* PreviewControl = nullptr;  // set by the preview drawing
    bool Rotated = false;        // turned by 90 degrees on paper
    bool IsSignature = false;    // the block's signature line
    std::int16_t ControlIndex = 0;      // preview control showing the item; 0 = none

    bool operator==(const ItemPlacement&) const = default;
};

struct BlockPlan {
    std::vector<ItemPlacement> Items{1};  // photos, then the signature item
    QString ImagePath;                    // block picture file; empty for the current photo
    std::int32_t SignatureFontSize = 0;
    QString SignatureText;
};

struct SheetPlan {
    std::vector<BlockPlan> Blocks{1};
};

using SheetList = std::vector<SheetPlan>;

SheetList EmptySheetList();
// Index of the last entry (0 for an empty list).
template <typename T>
int LastIndex(const std::vector<T>& v) { return int(v.size()) - 1; }

// Where the next block goes.
struct LayoutCursor {
    std::int16_t Sheet = 0;    // the sheet being filled
    std::int64_t Top = 0;      // top of the row being filled, twips (past the sheet after an oversized block)
    std::int16_t Block = 1;    // position the next block gets on that sheet
};

struct SignatureFont {
    QString Name;
    std::int32_t Size = 10;    // points
    bool Bold = false;
    bool Italic = false;
};

// Measures text in twips (1440 per inch) in a font.
class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    virtual QSizeF Extent(const QString& text, const SignatureFont& font) = 0;
};

// Text measured with Qt's font metrics at 1440 dots per inch.
class QtTextMeasure final : public TextMeasure {
public:
    QSizeF Extent(const QString& text, const SignatureFont& font) override;
};

// -1: fits in neither allowed orientation; 0: keep; 1: turn by 90 degrees.
std::int16_t ChooseLayoutOrientation(std::int32_t width, std::int32_t height, std::int16_t quantity,
                                     std::int32_t spaceHor, std::int32_t spaceVer, std::int32_t areaWidth,
                                     std::int32_t areaHeight, bool allowRotate);

// What stays the same for every block of one layout.
struct LayoutContext {
    PageParams Page;
    float PrintScale = 1.0f;
    SignatureFont Font;        // Size: the signature font size before the print scale
    TextMeasure* Measure = nullptr;
    bool BatchMode = false;
};

struct BlockRequest {
    std::int32_t Width = 0;    // twips
    std::int32_t Height = 0;
    std::int16_t Quantity = 0;
    QString SignatureText;
    QString ImagePath;
    bool AllowRotate = true;
};

// Places one block behind `cursor` and returns the sheet the cursor ends on. A photo that
// fits in no allowed orientation gets "Фотография не умещается на листе" and is placed
// unturned all the same. `append` in batch mode first moves the cursor behind everything
// on the last sheet. A position that no 32-bit number holds raises error 6 (overflow).
std::int16_t ArrangePhotosOnSheets(SheetList& sheets, LayoutCursor& cursor, const LayoutContext& context,
                                   const BlockRequest& block, bool append);

// --- The rebuild of the active mode's layout ---

// One record of the batch register, as far as the layout reads it.
struct BatchBlock {
    QString FileName;          // 8 characters, without ".stp"
    std::int32_t Width = 0;    // twips, before the print scale
    std::int32_t Height = 0;
    std::int16_t Qty = 0;
    QString PhotoFileTitle;
};

struct LayoutState {
    SheetList SingleSheets = EmptySheetList();
    SheetList BatchSheets = EmptySheetList();
    std::int16_t SheetCount = 0;
    std::int16_t SingleSheetCount = 0;
    std::int16_t BatchSheetCount = 0;
    std::int16_t SingleCurrentSheet = 0;
    std::int16_t BatchCurrentSheet = 0;
    std::int16_t ShowPageNu = 0;
    LayoutCursor Cursor;
    QString LastAddedBlockName;
    // The batch register changed since the batch layout was last built (set by whoever
    // changes the register without rebuilding): switching to batch mode rebuilds it then
    // instead of showing sheets that no longer match the register. A full batch rebuild
    // clears it.
    bool BatchLayoutStale = false;
};

struct LayoutInputs {
    bool PrinterAvailable = false;
    bool PrintToFile = false;
    bool BatchMode = false;
    bool OptimizePrint = true;  // turning photos on paper is allowed
    PageParams Page;
    float PrintScale = 1.0f;
    SignatureFont Font;
    std::int16_t BlSgType = 0;  // 0 none, 1 the text BlSgText, 2 the photo's file name
    QString BlSgText;
    QString AppPath;            // program folder
    // Batch mode: the register's records; empty when it is missing or empty.
    std::vector<BatchBlock> Register;
    // Single mode: the trimmed display picture and the chosen format.
    bool HasPicture = false;
    int PictureWidth = 0;       // pixels
    int PictureHeight = 0;
    float FormatWidthMM = 0;
    std::int16_t PhotoQty = 0;
    QString PhotoFileTitle;
    TextMeasure* Measure = nullptr;
};

// Rebuilds the active mode's layout (or, with `append`, extends the batch layout by the
// newest register record) and returns the sheet the preview must draw: 0 draws an empty
// paper; std::nullopt draws nothing (no printer and no file target, or nothing was added).
// A register block that cannot be laid out (its size overflows) is left out, the others are
// laid out; `blockFailure`, when given, receives the first such failure (number 0: none).
std::optional<std::int16_t> RebuildLayout(LayoutState& state, const LayoutInputs& in, bool append,
                                          ErrorInfo* blockFailure = nullptr);

// The path of a batch block's picture; empty for a register name that is no block name
// (IsBlockName, BatchRegister.h), whose block has no picture.
QString BatchImagePath(const QString& appPath, const QString& fileName);

}  // namespace vt::print
