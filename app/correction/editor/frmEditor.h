#pragma once
// The built-in graphic editor: a child of the main window covering its client area, created
// at the first hand-in and then only hidden. The workspace hands it a copy of its untrimmed
// photo (LoadImage) while the workspace itself is disabled; OK writes the edited picture back
// into the workspace's LeadSource and has the workspace reload it, Cancel leaves it untouched.
//
// The member functions are split by concern: frmEditor.cpp (controls and their handlers'
// connections), frmEditorEdit.cpp (load, hand-in, wait, hand-back, keys, unload),
// frmEditorZoom.cpp, frmEditorSettings.cpp (settings and colours), frmEditorPanels.cpp
// (floating panels), frmEditorTools.cpp (tool selection), BrushBuilder.cpp (the brush),
// frmEditorPaint.cpp (the mouse on the picture, dabs, the end of an action), frmEditorUndo.cpp
// (the undo store), frmEditorPending.cpp (call sites of the remaining tools and the navigator).

#include "correction/editor/EditorGeometry.h"

#include "core/NumberedError.h"

#include "imaging/LeadControl.h"
#include "imaging/LeadDialog.h"
#include "workspace/WorkspaceControls.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QWidget>

#include <array>
#include <cstdint>

class QAction;
class QButtonGroup;
class QEventLoop;
class QMdiSubWindow;
class QMenu;
class QMouseEvent;
class QRubberBand;
class TrimAndRotate;

// One side of an undo step: the values of the step's region pixels before (LeadUndo) or after
// (LeadRedo) the action.
class StepPixels : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    imaging::RegionValues Values;
};

// The editor's colour chooser: starts from ChosenColor, leaves the choice there, and raises
// 32755 when the operator cancels.
struct EditorColourDialog {
    long ChosenColor = 0;
    int CommonDialogProp7 = 0;
    bool CommonDialogProp18 = false;
    void ShowColorChooser(QWidget* owner);
};

class frmEditor : public QWidget {
    Q_OBJECT
public:
    explicit frmEditor(QWidget* parent = nullptr);
    ~frmEditor() override;

    // ---- Public state and operations ----
    // True while the demonstration guide drives the editor: LoadImage does not wait.
    bool GuideMode = false;
    // The workspace that handed the picture in (set by the workspace before LoadImage).
    QPointer<TrimAndRotate> Workspace;

    // Copies the picture of `source`, prepares and shows the editor and, unless GuideMode is
    // set, returns only when the edit ends (OK, Cancel, unloading).
    void LoadImage(imaging::LeadControl* source);
    // Ends the edit and hands the picture back to the workspace.
    void btnOK_Click();
    // Ends the edit without handing anything back.
    void btnCancel_Click();
    void mnuFileApply_Click();
    void mnuFileExit_Click();
    // Selects tool `index`: the option button's value set by code, which runs optTool_Click
    // even when the button is already the selected one.
    void SetToolValue(int index);
    void optTool_Click(int index);
    // The end of a tool selection that failed: the guide is stopped, a cancel selects the
    // pointer tool silently, any other failure is shown.
    void ToolSelectionFailed(const vt::ErrorInfo& info);
    // Destroys the window: Form_Unload (an open edit ends as on Cancel, the settings are
    // written), then the window goes. Safe to call more than once.
    void Unload();

    // ---- Handlers ----
    void Form_Load();
    void Form_Deactivate();
    void Form_Unload();
    void Form_KeyDown(int keyCode, int shift);
    void ClearEditorImages();
    void LoadEditorSettings(const QString& appName);
    void SaveEditorSettings(const QString& appName);
    void CheckPanelPlacement();
    void ShowColours();
    void lblForeColorIn_DblClick();
    void lblBackColorIn_DblClick();
    void btnForebackColorCng_Click();
    void chkPanWin_Click();
    void lblToolsCap_MouseDown(int button, int shift, double x, double y);
    void lblPanWinCaps_MouseDown(int button, int shift, double x, double y);
    // Ends a panel drag where the button was released (global screen position): the control
    // under that point receives the drop.
    void DropPanelAt(const QPoint& globalPos);
    void ApplyZoom(int z);
    void ZoomToFit();
    // One notch of the mouse wheel: toward the operator (zoomIn) or away.
    void WheelZoomStep(bool zoomIn);

    // ---- The brush, the mouse on the picture and the undo store ----
    // Builds the brush pictures; a negative hardness asks for a hard brush and becomes 100.
    void BuildBrush(imaging::LeadControl* picture, int diameter, int intensity, std::int16_t& hardness, long colour);
    void LeadMain_MouseDown(int button, int shift, double x, double y);
    void LeadMain_MouseMove(int button, int shift, double x, double y);
    // Ends every action on the picture; also called with (1, 0, 0, 0) after a costume is applied.
    void LeadMain_MouseUp(int button, int shift, double x, double y);
    void LeadMain_KeyDown(int keyCode, int shift);
    void RecordUndoStep();
    void btnUndo_Click();
    void btnRedo_Click();

    // ---- What every dab shares (the painting tools of frmEditorPaint.cpp and the others) ----
    // The stroke buffers of a new stroke: LeadDark white, LeadLight black, picture-sized.
    void CreateStrokeBuffers();
    bool StrokeBuffersReady() const;
    // Whether a dab is due while moving: one `divisor`-th of the outline's width travelled.
    bool DabDue(int divisor) const;
    // After a dab: its screen rectangle is redrawn and its brush rectangle kept as changed.
    void ShowDab();

    // ---- Call sites of the remaining tools, the navigator and the costume ----
    void LeadMain_Scroll();
    void LayoutNavigator(int panelWidth);
    void RefreshNavigator();
    void btnCancelSuit_Click();
    void PlaceCostumeOutline();
    void StartCostumeFitting();  // optTool_Click(12) after the common part
    void ApplyCostume();         // optTool_Click(13) after the common part
    void CloneMouseDown(int shift);
    void CloneMouseMove(int button, int shift);
    void PatchMouseDown();  // blur and red-eye
    void PatchMouseMove();
    void EyedropperMouseDown();
    void FillMouseDown();
    void CostumeMouseDown();
    void CostumeMouseMove(int button);
    void CostumeHover();

    // ---- Fields ----
    bool EditorClosed = true;       // the edit is over; the wait returns when it is set
    vt::editor::TwipsRect ViewArea;  // between the tool bar and the status bar, twips
    float TwipsPerPixelX = 15, TwipsPerPixelY = 15;
    std::int16_t CurrentTool = 0;
    std::array<std::int16_t, 14> ToolDiameter{};
    std::array<std::int16_t, 14> ToolIntensity{};
    std::array<std::int16_t, 14> ToolHardness{};
    long PenColor = 0;
    long BackgroundColor = 0;
    long PanelGrabX = 0, PanelGrabY = 0;
    std::int16_t UndoCount = 0, UndoPosition = 0;
    bool NavigatorFollows = true;
    bool NavigatorWanted = false;
    bool PictureExceedsView = false;
    bool NavigatorShown = false;
    float ZoomX = 1, ZoomY = 1;
    long PictureWidth = 0, PictureHeight = 0;
    long ZoomedWidth = 0, ZoomedHeight = 0;
    bool ShowBrushOutline = false;
    long OutlineWidth = 0, OutlineHeight = 0;
    long BrushWidth = 0, BrushHeight = 0;
    long BrushHalfWidth = 0, BrushHalfHeight = 0;
    long OutlineWidthPix = 0, OutlineHeightPix = 0;
    // The mouse over the picture (frmEditorPaint.cpp)
    long MousePixX = 0, MousePixY = 0;          // control pixels
    long PointX = 0, PointY = 0;                // picture pixel under the mouse
    long BrushLeft = 0, BrushTop = 0;           // brush rectangle, picture pixels
    long OutlineLeftPix = 0, OutlineTopPix = 0;  // brush rectangle on screen
    long DabPixX = 0, DabPixY = 0;              // where the last dab was laid
    long DabDistance = 0;
    // The undo store (frmEditorUndo.cpp): region handles of the steps, 0 = none
    std::array<long, 11> UndoRegions{};
    std::int16_t CostumeLeft = 0, CostumeTop = 0, CostumeWidth = 0, CostumeHeight = 0;
    bool CloneSourceSet = false;

    // ---- Controls ----
    // Tool bar
    QFrame* frToolBar = nullptr;
    ws::ControlArray<ws::LineControl> lineToolBar{"lineToolBar"};
    QLabel* lblBrushTitle = nullptr;
    QLabel* lblDiametr = nullptr;
    QLineEdit* txtDiametr = nullptr;
    QPushButton* btnGetDiameter = nullptr;
    QLabel* lblOpacity = nullptr;
    QLineEdit* txtOpacity = nullptr;
    QPushButton* btnOpacity = nullptr;
    QLabel* lblHardness = nullptr;
    QLineEdit* txtHardness = nullptr;
    QPushButton* btnHardness = nullptr;
    QLabel* Label6 = nullptr;
    QLineEdit* txtZoom = nullptr;
    QPushButton* btnZoom = nullptr;
    QPushButton* btnUndo = nullptr;
    QPushButton* btnRedo = nullptr;
    QCheckBox* chkPanWin = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    // Status bar
    QFrame* frStatusBar = nullptr;
    ws::ControlArray<ws::LineControl> lineStatusBar{"lineStatusBar"};
    QLabel* lblTip = nullptr;
    QLabel* lblDocSize = nullptr;
    // Slider panel
    QFrame* frParameter = nullptr;
    QLabel* lblParameter = nullptr;
    QScrollBar* scrParameter = nullptr;
    QPushButton* btnCloseParameter = nullptr;
    // Tool panel
    QFrame* frTools = nullptr;
    QLabel* lblToolsCap = nullptr;
    ws::ControlArray<QToolButton> optTool{"optTool"};
    QButtonGroup* optToolGroup = nullptr;
    QLabel* lblForeColorIn = nullptr;
    QLabel* lblBackColorIn = nullptr;
    QPushButton* btnForebackColorCng = nullptr;
    QScrollBar* scrTilt = nullptr;
    QPushButton* btnCancelSuit = nullptr;
    // Navigator panel
    QFrame* frPanWin = nullptr;
    QLabel* lblPanWinCaps = nullptr;
    imaging::LeadControl* LeadPW = nullptr;
    ws::ShapeControl* shpPW = nullptr;
    ws::ControlArray<ws::LineControl> linePW{"linePW"};
    // The picture and its outlines
    imaging::LeadControl* LeadMain = nullptr;
    ws::ShapeControl* shpRect = nullptr;
    ws::ShapeControl* shpAim = nullptr;
    // Work pictures
    imaging::LeadControl* leadSrc = nullptr;
    imaging::LeadControl* LeadLight = nullptr;
    imaging::LeadControl* LeadDark = nullptr;
    imaging::LeadControl* LeadBrush = nullptr;
    imaging::LeadControl* LeadBrushXOR = nullptr;
    imaging::LeadControl* LeadBrushTemp = nullptr;
    imaging::LeadControl* LeadBrushXORTemp = nullptr;
    ws::ControlArray<StepPixels> LeadUndo{"LeadUndo"};
    ws::ControlArray<StepPixels> LeadRedo{"LeadRedo"};
    // Dialogs
    imaging::LeadDialog LEADDlg1;
    EditorColourDialog CommDlg;
    // Menu
    QMenu* mnuFile = nullptr;
    QAction* mnuFileApply = nullptr;
    QAction* mnuFileBar0 = nullptr;
    QAction* mnuFileExit = nullptr;

    // The window's place in the main window (null when there is no main window).
    QMdiSubWindow* SubWindow() const { return subWindow_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    friend frmEditor& LoadedEditor();
    friend frmEditor* EditorIfLoaded();
    void CreateControls();
    void CreateToolBar();
    void CreateStatusBar();
    void CreatePanels();
    void CreateWorkPictures();
    void CreateMenu();
    void ConnectHandlers();
    void ShowWindow();
    void HideWindow();
    // Marks the edit over and ends the wait loop.
    void CloseEdit();
    void WaitForClose();
    // The wheel: whole notches of 120 units, the rest kept for the next event.
    void TakeWheel(int delta);
    // Hand-back steps 3-8 (the workspace reloads the edited picture).
    void HandBack();
    bool IsEditorWidget(const QObject* o) const;
    void EndPanelDrag();

    // Tool selection (frmEditorTools.cpp).
    void ShowParameterBoxes(int index);
    void SetUpTool(int index);
    void MakeSquareBrush();
    void SetBrushGeometry();
    // Painting (frmEditorPaint.cpp).
    void TakeMousePosition(double x, double y);
    void PlaceBrushRectangle();
    void LayPlainDab(int regionMode);
    void CommitAction(const QRect& changed);
    // Undo (frmEditorUndo.cpp): leadSrc, then LeadMain, take the step's values; when LeadMain
    // cannot, leadSrc gets back `held`, the values it had.
    void RestoreStep(int k, const imaging::RegionValues& values, const imaging::RegionValues& held);
    QRect strokeRect_;  // the brush rectangles of the action's dabs, picture pixels

    // Panel dragging by a caption (frmEditorPanels.cpp).
    bool PanelCaptionMouse(QWidget* caption, QMouseEvent* e);
    QWidget* DropTargetAt(const QPoint& globalPos) const;

    QMdiSubWindow* subWindow_ = nullptr;
    QEventLoop* waitLoop_ = nullptr;
    int wheelRest_ = 0;
    bool editing_ = false;  // from a successful hand-in until OK, Cancel or unloading
    bool unloaded_ = false;
    bool wasActive_ = false;
    // Key preview: the key press last seen and where, so that a key passed on to the
    // parents of its control reaches the window's handler once.
    const QEvent* lastKey_ = nullptr;
    QPointer<QObject> lastKeyReceiver_;
    // Panel dragging
    QWidget* draggedPanel_ = nullptr;
    QWidget* draggingCaption_ = nullptr;
    QRubberBand* dragOutline_ = nullptr;
};

// The editor window, created (under the main window) and loaded on first use.
frmEditor& LoadedEditor();
// The editor window when it exists, else null.
frmEditor* EditorIfLoaded();
