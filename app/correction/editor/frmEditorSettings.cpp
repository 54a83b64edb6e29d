// The editor's settings (tool parameters, panel places, the navigator box, the colours),
// read when the window is created and written when it is destroyed, and the two colours:
// their swatches, the swap button and the colour chooser.

#include "correction/editor/frmEditor.h"

#include "workspace/IntErrors.h"

#include "core/Numbers.h"
#include "settings/Settings.h"

#include <QSignalBlocker>

using vt::editor::StoredInteger;
using vt::editor::StoredLong;
using vt::editor::StoredSingle;

namespace {

const QString kDiam = QStringLiteral("Diam");
const QString kOpacity = QStringLiteral("Opacity");
const QString kHardness = QStringLiteral("Hardness");
const QString kGrTool = QStringLiteral("GrTool");
const QString kPanWinX = QStringLiteral("PanWinX");

constexpr int kBlur = 4;
constexpr int kRedEye = 10;
constexpr long kWhite = 16777215;

// The fallback values for one tool, with the lowest intensity accepted for it when the settings
// are read.
struct ToolDefaults {
    std::int16_t diameter, intensity, hardness;
    long intensityMin;
};

// Blur keeps its intensity as -100 x √percent, so its default of -1000 stands for 100 percent.
// With the other tools' minimum of 1, a stored blur value would count as out of range.
ToolDefaults DefaultsOf(int tool)
{
    return ToolDefaults{std::int16_t(tool == kRedEye ? 20 : 100), std::int16_t(tool == kBlur ? -1000 : 50), 50,
                        tool == kBlur ? -1000L : 1L};
}

using vt::editor::Whole;

// Colours the label through its palette and also keeps the number itself in the BackColor
// property.
void SetSwatch(QLabel* swatch, long colour)
{
    QPalette pal = swatch->palette();
    pal.setColor(QPalette::Window, QColor(vt::RedOf(colour), vt::GreenOf(colour), vt::BlueOf(colour)));
    swatch->setPalette(pal);
    swatch->setProperty("BackColor", qlonglong(colour));
}

}  // namespace

// Fills the tool arrays, panel places and colours from the stored texts. The panels and chkPanWin
// must exist by then. The swatches are not touched here; ShowColours paints them from the two
// colour fields.
void frmEditor::LoadEditorSettings(const QString& appName)
{
    auto get = [&](const QString& section, const QString& key, const QString& def) {
        return settings::GetSetting(appName, section, key, def);
    };
    // A value that is not a number, or lies outside its range, takes its default; the
    // reading goes on with the next value.
    for (int i = 0; i < 14; ++i) {
        // The tool's number is the key in all three sections, so the blur's intensity is key 4
        // under Opacity.
        const QString key = QString::number(i);
        const ToolDefaults d = DefaultsOf(i);
        ToolIntensity[std::size_t(i)] =
            StoredInteger(get(kOpacity, key, QString::number(d.intensity)), d.intensity, d.intensityMin, 100);
        // The limits 2 and 200 are those of the diameter box, so a diameter committed there is
        // accepted again on the next load.
        ToolDiameter[std::size_t(i)] = StoredInteger(get(kDiam, key, QString::number(d.diameter)), d.diameter, 2, 200);
        ToolHardness[std::size_t(i)] = StoredInteger(get(kHardness, key, QString::number(d.hardness)), d.hardness, 10, 100);
    }
    // Only the position is stored; the panel keeps its present size. Whether the place fits the
    // view is left to CheckPanelPlacement.
    ws::Place(frTools, Whole(StoredSingle(get(kGrTool, QStringLiteral("left"), QStringLiteral("60")), 60)),
              Whole(StoredSingle(get(kGrTool, QStringLiteral("top"), QStringLiteral("1440")), 1440)),
              ws::Width(frTools), ws::Height(frTools));
    ws::Place(frPanWin, Whole(StoredSingle(get(kPanWinX, QStringLiteral("X"), QStringLiteral("1440")), 1440)),
              Whole(StoredSingle(get(kPanWinX, QStringLiteral("Y"), QStringLiteral("2880")), 2880)),
              ws::Width(frPanWin), ws::Height(frPanWin));
    {
        // Signals are held back while the box is set, so no connected handler runs halfway
        // through.
        const QSignalBlocker block(chkPanWin);
        chkPanWin->setChecked(StoredLong(get(kPanWinX, QStringLiteral("chkPanWin"), QStringLiteral("1")), 1) != 0);
    }
    // Called directly so that the navigator's fields and visibility follow the box even when its
    // state did not change.
    chkPanWin_Click();
    PenColor = StoredLong(get(kGrTool, QStringLiteral("FColor"), QString::number(kWhite)), kWhite);
    BackgroundColor = StoredLong(get(kGrTool, QStringLiteral("BColor"), QStringLiteral("0")), 0);
}

// Writes under the same sections and keys that LoadEditorSettings reads, so a key changed in one
// must change in the other. Values go out unchecked; ranges are applied on loading.
void frmEditor::SaveEditorSettings(const QString& appName)
{
    // A value that cannot be written is reported; the writing goes on with the next one.
    auto put = [&](const QString& section, const QString& key, const QString& value) {
        // Each value has its own ShowErrors call, which is what lets the next one be written after
        // a failure.
        ShowErrors([&] { settings::SaveSetting(appName, section, key, value); });
    };
    put(kGrTool, QStringLiteral("top"), settings::NumberText(double(ws::Top(frTools))));
    put(kGrTool, QStringLiteral("left"), settings::NumberText(double(ws::Left(frTools))));
    put(kPanWinX, QStringLiteral("X"), settings::NumberText(double(ws::Left(frPanWin))));
    put(kPanWinX, QStringLiteral("Y"), settings::NumberText(double(ws::Top(frPanWin))));
    put(kPanWinX, QStringLiteral("chkPanWin"), QString::number(chkPanWin->isChecked() ? 1 : 0));
    // Pairs each section with a pointer to its array, so the arrays are not copied; three sections
    // of 14 tools make 42 values.
    for (const auto& [section, values] : {std::pair{kOpacity, &ToolIntensity}, {kDiam, &ToolDiameter}, {kHardness, &ToolHardness}})
        for (int i = 0; i < 14; ++i) put(section, QString::number(i), QString::number((*values)[std::size_t(i)]));
    put(kGrTool, QStringLiteral("FColor"), QString::number(PenColor));
    put(kGrTool, QStringLiteral("BColor"), QString::number(BackgroundColor));
}

// The swatches do not follow PenColor and BackgroundColor by themselves; code that sets a field
// directly, as EyedropperMouseDown does, calls this afterwards.
void frmEditor::ShowColours()
{
    SetSwatch(lblForeColorIn, PenColor);
    SetSwatch(lblBackColorIn, BackgroundColor);
    CommDlg.CommonDialogProp7 = 1;
    CommDlg.CommonDialogProp18 = true;
}

namespace {

// Chooses `colour` with the chooser; a cancel leaves everything as it was, silently.
template <class Rebuild>
void ChooseColour(EditorColourDialog& dialog, QWidget* owner, long& colour, QLabel* swatch, Rebuild rebuild)
{
    try {
        // The chooser starts from the current colour. A cancel arrives as an exception, which
        // skips the assignment, the swatch and the rebuild.
        dialog.ChosenColor = colour;
        dialog.ShowColorChooser(owner);
        colour = dialog.ChosenColor;
        SetSwatch(swatch, colour);
        // Runs after the colour is stored, because the callback chooses the tool again and its
        // brush has to be made with the new value.
        rebuild();
    } catch (...) {
        const vt::ErrorInfo info = TakeCurrentException();
        // A cancel is recognised by its error number and dropped; other errors are shown.
        if (info.number != vt::err::ColourDialogCancelled)
            IntErrorMsg(info.number, QString::fromStdString(info.description));
    }
}

}  // namespace

void frmEditor::lblForeColorIn_DblClick()
{
    ChooseColour(CommDlg, this, PenColor, lblForeColorIn, [this] {
        // Only tools 3 and 5 are chosen again; the others keep their present brush.
        if (CurrentTool == 3 || CurrentTool == 5) optTool_Click(CurrentTool);
    });
}

void frmEditor::lblBackColorIn_DblClick()
{
    ChooseColour(CommDlg, this, BackgroundColor, lblBackColorIn, [this] {
        if (CurrentTool == 3 || CurrentTool == 5) optTool_Click(CurrentTool);
    });
}

void frmEditor::btnForebackColorCng_Click()
{
    ShowErrors([&] {
        // The swatches take the values crosswise while the fields are still unswapped. With pen
        // 16777215 and background 0, the front swatch gets 0 and the back one 16777215, and the
        // swap then brings the fields in line.
        SetSwatch(lblForeColorIn, BackgroundColor);
        SetSwatch(lblBackColorIn, PenColor);
        std::swap(PenColor, BackgroundColor);
        // The eraser and the brush paint with these colours: their brush is made anew.
        if (CurrentTool == 3 || CurrentTool == 5) optTool_Click(CurrentTool);
    });
}
