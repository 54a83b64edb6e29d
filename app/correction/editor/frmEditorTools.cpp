// Tool selection: what each tool shows in the tool bar and the status bar, its pointer over the
// picture, its brush and its outline.

#include "correction/editor/frmEditor.h"

#include "correction/editor/ToolIcons.h"

#include "workspace/IntErrors.h"
#include "workspace/TrimAndRotate.h"

#include "core/Numbers.h"
#include "ui/Events.h"

#include <cmath>

namespace {

enum Boxes : unsigned { kDiameter = 1, kIntensity = 2, kHardness = 4 };
enum class Tip { Wheel, Empty, Kept };

constexpr int kBlur = 4;
constexpr int kRedEye = 10;
constexpr int kKeep = -1;  // a selection marking left as it is
constexpr long kWhite = 0xFFFFFF;

struct ToolSetup {
    unsigned boxes;
    const char* title;  // lblBrushTitle
    bool outline;       // ShowBrushOutline
    int pointer;        // LeadMain's PointerShape
    int marking;        // RegionMarking (ImagingProp104)
    int frame;          // RegionFrame (ImagingProp105)
    Tip tip;
};

const ToolSetup kTools[14] = {
    {0, "Координаты:", false, 0, kKeep, kKeep, Tip::Wheel},                              // 0 pointer
    {0, "Координаты:", false, 2, 1, 2, Tip::Empty},                                      // 1 rectangle
    {kDiameter | kIntensity | kHardness, "Клон:", true, 2, kKeep, 0, Tip::Wheel},        // 2 clone
    {kDiameter | kIntensity, "Ластик:", true, 2, kKeep, 0, Tip::Wheel},                  // 3 eraser
    {kDiameter | kIntensity, "Кисть:", true, 2, kKeep, 0, Tip::Empty},                   // 4 blur
    {kDiameter | kIntensity | kHardness, "Кисть:", true, 2, kKeep, 0, Tip::Wheel},       // 5 brush
    {kDiameter | kIntensity, "Кисть:", true, 2, kKeep, 0, Tip::Wheel},                   // 6 lighten
    {kDiameter | kIntensity, "Кисть:", true, 2, kKeep, 0, Tip::Wheel},                   // 7 darken
    {0, "Координаты:", false, 99, kKeep, kKeep, Tip::Empty},                             // 8 eyedropper
    {0, "Координаты:", false, 0, 4, 2, Tip::Empty},                                      // 9 free-form
    {kDiameter, "Кисть:", true, 2, kKeep, 0, Tip::Empty},                                // 10 red-eye
    {0, "Координаты:", false, 0, kKeep, kKeep, Tip::Empty},                              // 11 fill
    {0, "Координаты:", false, 0, kKeep, kKeep, Tip::Empty},                              // 12 costume fitting
    {0, "Координаты:", false, 0, kKeep, kKeep, Tip::Kept},                               // 13 apply costume
};

const QString kWheelTip = QStringLiteral("Для изменения масштаба отображения фотографии воспользуйтесь колесиком мышки");

using vt::editor::Whole;

// The tools whose brush outline is sized at selection (the selections and the costume tools
// leave it as it was).
bool SizesOutline(int tool)
{
    return tool != 1 && tool != 9 && tool != 12 && tool != 13;
}

}  // namespace

void frmEditor::SetToolValue(int index)
{
    optTool.At(index)->setChecked(true);
    optTool_Click(index);
}

void frmEditor::optTool_Click(int index)
{
    try {
        // 1.
        ui::SetMousePointer(ui::Pointer::Hourglass);
        if (index < 0 || index > 13) vt::RaiseError(vt::err::InvalidCall);
        // 2. Re-selecting the current tool keeps the clone source.
        if (index != CurrentTool) {
            CloneSourceSet = false;
            CurrentTool = std::int16_t(index);
        }
        // 3. Only the costume fitting enables these.
        optTool(13)->setEnabled(false);
        btnCancelSuit->setEnabled(false);
        scrTilt->setEnabled(false);
        // 4, 5.
        ShowParameterBoxes(index);
        // 6.
        shpRect->hide();
        // 7.
        SetUpTool(index);
        // 8. The brush outline, both sides with the horizontal zoom.
        if (SizesOutline(index)) {
            const double diameter = ToolDiameter[std::size_t(CurrentTool)];
            OutlineWidth = Whole(diameter * double(TwipsPerPixelX) * double(ZoomX));
            OutlineHeight = Whole(diameter * double(TwipsPerPixelY) * double(ZoomX));
            ws::SetWidth(shpAim, OutlineWidth);
            ws::SetHeight(shpAim, OutlineHeight);
            shpAim->setVisible(ShowBrushOutline);
            LeadMain->SetRegionMarking(0);
        }
        // A tool without a brush takes the brush's outline off the picture at once, not only
        // when the pointer next moves over the picture.
        if (!ShowBrushOutline) shpAim->hide();
        // 9.
        ui::SetMousePointer(ui::Pointer::Default);
    } catch (...) {
        // What the steps above already changed stays.
        ToolSelectionFailed(TakeCurrentException());
    }
}

void frmEditor::ToolSelectionFailed(const vt::ErrorInfo& info)
{
    if (Workspace && Workspace->GuideRunning) {
        Workspace->GuideStopRequested = true;
        Workspace->GuideRunning = false;
    }
    // An operation the operator cancelled (the costume dialog) brings the pointer tool back.
    if (info.number == errnum::KitCancelled)
        SetToolValue(0);
    else
        IntErrorMsg(info.number, QString::fromStdString(info.description));
    // A costume fitting that could not start leaves the pointer tool current, whatever failed.
    if (info.number != errnum::KitCancelled && CurrentTool == 12) SetToolValue(0);
    ui::SetMousePointer(ui::Pointer::Default);
}

void frmEditor::ShowParameterBoxes(int index)
{
    const unsigned boxes = kTools[index].boxes;
    txtDiametr->setVisible(boxes & kDiameter);
    btnGetDiameter->setVisible(boxes & kDiameter);
    txtOpacity->setVisible(boxes & kIntensity);
    btnOpacity->setVisible(boxes & kIntensity);
    lblHardness->setVisible(boxes & kHardness);
    txtHardness->setVisible(boxes & kHardness);
    btnHardness->setVisible(boxes & kHardness);
    lblDiametr->setVisible(true);
    lblOpacity->setVisible(index != kRedEye);
    if (boxes == 0) {
        // The two captions become the pointer's coordinates.
        lblDiametr->setText(QStringLiteral("X: 0px"));
        lblOpacity->setText(QStringLiteral("Y: 0px"));
        lblDiametr->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        lblOpacity->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    const std::size_t i = std::size_t(index);
    txtDiametr->setText(QString::number(ToolDiameter[i]) + QStringLiteral(" px"));
    txtHardness->setText(QString::number(ToolHardness[i]) + QLatin1Char('%'));
    // The blur keeps -100 x √p: the box shows p again.
    const long intensity =
        index == kBlur ? Whole(std::pow(ToolIntensity[i] / 100.0, 2)) : long(ToolIntensity[i]);
    txtOpacity->setText(QString::number(intensity) + QLatin1Char('%'));
}

void frmEditor::SetUpTool(int index)
{
    const ToolSetup& t = kTools[index];
    if (t.boxes != 0) {
        lblDiametr->setText(QStringLiteral("диаметр: "));
        lblOpacity->setText(QStringLiteral("интенсивность: "));
        lblDiametr->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lblOpacity->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    lblBrushTitle->setText(QString::fromUtf8(t.title));
    ShowBrushOutline = t.outline;
    if (t.pointer == 99) LeadMain->SetPointerIcon(vt::editor::EyedropperPointer());
    LeadMain->SetPointerShape(t.pointer);
    if (t.marking != kKeep) LeadMain->SetRegionMarking(t.marking);
    if (t.frame != kKeep) LeadMain->SetRegionFrame(t.frame);
    // The brush.
    const std::size_t i = std::size_t(index);
    std::int16_t scratch = 0;
    switch (index) {
    case 2: BuildBrush(LeadMain, ToolDiameter[i], ToolIntensity[i], ToolHardness[i], kWhite); break;
    case 3:
        scratch = -1;  // always hard: the eraser's own hardness is never used
        BuildBrush(LeadMain, ToolDiameter[i], ToolIntensity[i], scratch, BackgroundColor);
        break;
    case 5: BuildBrush(LeadMain, ToolDiameter[i], ToolIntensity[i], ToolHardness[i], PenColor); break;
    case 6:
    case 7:
        scratch = 50;
        BuildBrush(LeadMain, ToolDiameter[i], int(Whole(ToolIntensity[i] / 3.0)), scratch, index == 6 ? kWhite : 0);
        break;
    case kBlur:
    case kRedEye: MakeSquareBrush(); break;
    case 12: StartCostumeFitting(); break;
    case 13: ApplyCostume(); break;
    default: break;
    }
    if (t.tip == Tip::Wheel)
        lblTip->setText(kWheelTip);
    else if (t.tip == Tip::Empty)
        lblTip->clear();
}

void frmEditor::MakeSquareBrush()
{
    // Blur and red-eye cut the picture under the brush into this square and treat it there.
    const int side = ToolDiameter[std::size_t(CurrentTool)];
    if (LeadBrush->Bitmap() != 0) LeadBrush->FreeRegion();
    LeadBrush->CreateBitmap(side, side, 24);
    LeadBrush->FillBitmap(0);
    SetBrushGeometry();
}

void frmEditor::SetBrushGeometry()
{
    BrushWidth = Whole(LeadBrush->BitmapWidth());
    BrushHeight = Whole(LeadBrush->BitmapHeight());
    BrushHalfWidth = BrushWidth / 2;
    BrushHalfHeight = BrushHeight / 2;
    OutlineWidthPix = Whole(double(ZoomX) * double(BrushWidth + 2));
    OutlineHeightPix = Whole(double(ZoomY) * double(BrushHeight + 2));
}
