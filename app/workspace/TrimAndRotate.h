#pragma once
// The operator's workspace: one window, a child of the main window's MDI area, in which a photo
// is loaded, framed, trimmed, corrected, laid out on paper and printed. Its member functions
// live in the folders of the subsystems they belong to; this header holds the window's
// controls, its menu bar and the state those functions share.

#include "workspace/AimingFrame.h"
#include "workspace/AppGlobals.h"
#include "workspace/FrameDrag.h"
#include "workspace/FrameShapes.h"
#include "workspace/IntErrors.h"
#include "workspace/PhotoFormats.h"
#include "workspace/SettingsLoader.h"
#include "workspace/WorkspaceControls.h"

#include "imaging/LeadControl.h"
#include "imaging/Fitting.h"
#include "imaging/LeadDialog.h"
// Sheet layout and printing (app/print).
#include "print/PrintGlobals.h"
#include "print/SheetLayout.h"
// Photo sources (app/sources).
#include "sources/SysInfoControl.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace vt::guide {
struct GuideRuntime;
}
class frmShowAccum;

// The common dialog control: only the colour chooser's two options are used.
struct CommonDialogControl {
    long colorChooserFlags = 0;
    bool cancelRaisesError = false;
};

class TrimAndRotate : public QWidget {
    Q_OBJECT
public:
    explicit TrimAndRotate(QWidget* parent = nullptr);
    ~TrimAndRotate() override;

    // ---- Public state, read and written by the other windows and the guide ----
    bool GuideRunning = false;          // the demonstration guide drives the workspace
    bool GuideStopRequested = false;    // the operator asked the guide to stop
    bool NotFramed = false;             // the photo is shown with its frame and not trimmed yet
    bool CameraUsed = false;            // the camera window was opened since start-up
    std::int16_t CurrentSheet = 0;      // 1-based sheet shown in the paper preview
    std::int16_t PreviewZoom = 0;       // paper preview zoom in percent

    // ---- State shared by the window's procedures ----
    std::unique_ptr<vt::AimingFrame> AimFrame;
    long FrameLeft = 0, FrameTop = 0, FrameWidth = 0, FrameHeight = 0;  // twips, display coordinates
    bool ShadeOutside = false;
    bool RulersVisible = false;
    std::int16_t FormatIndex = 0;
    bool WorkspaceBusy = false;         // the window is changing its own controls: list and preview handlers skip their work
    bool SuppressRotateOption = false;
    bool FormatChanging = false;
    bool BlockPrinted = false;
    bool BlockSentToBatch = false;
    bool BatchMode = false;

    // Runs once before the window is first shown: dialogs, frame, imaging controls, settings,
    // printer check, batch state, lists, layout and the first paper preview. Every failing step
    // is reported through the error catalogue and the next step runs.
    void Form_Load();
    // The size of the main window's client area in pixels; by default the MDI area's viewport
    // (or the parent widget) at load time.
    void SetHostClientSize(QSize pixels) { hostClientPixels_ = pixels; }
    // Lays the window out again, as its load does, over a client area of the main window of
    // `pixels` (which changes when a window manager frames or maximises the main window, or
    // the operator resizes it), with the preview's scroll bars set for the paper shown. A size
    // already laid out changes nothing.
    void FitToHostClient(QSize pixels);
    // The least client area, in pixels, at which every control of the window is in reach.
    QSize MinimumClientSize() const;
    // What ends the program after the shutdown steps (tests replace it).
    std::function<void()> EndProgram;

    // The menu bar the main window shows while the workspace is its active child.
    QMenuBar* MenuBar() const { return menuBar_; }
    // Its top-level menus in order.
    QList<QMenu*> TopMenus() const { return {mnuFile, mnuImage, mnuView, mnuOptions, mnuUndo, mnuHelp}; }

    // ---- Handlers of this window ----
    void Form_KeyDown(int keyCode, int shift);
    void Form_Unload(bool& cancel);
    void EnableImageTools();
    void frStep_Click(int index);
    void ShootBtn_Click();
    void ShootBtn_MouseDown(int button, int shift, long x, long y);
    void mnuFileOpen_Click();
    void mnuDefaultFileOpen_Click();
    void mnuFileCamera_Click();
    void mnuFileTwain_Click();
    void mnuFileSave_Click();
    void mnuFilePrinterSetup_Click();
    void mnuFilePrint_Click();
    void mnuFileExit_Click();
    void mnuImageInEditor_Click();
    void mnuImageOutEditor_Click();
    void mnuImageRotate90_Click();
    void mnuImageRotate180_Click();
    void mnuImageRotate270_Click();
    void mnuImageColBWType_Click(std::int16_t index);
    void mnuImageAdjustBtn_Click();
    void mnuImageProfile_Click();
    void mnuImageShapeType_Click(std::int16_t index);
    void mnuImageProportionBtn_Click();
    void mnuViewRuler_Click();
    void mnuViewFrameSimple_Click();
    void mnuViewFrameOval_Click();
    void mnuViewFrameShadow_Click();
    void mnuViewFrameMem_Click();
    void mnuViewFrameOvalColor_Click();
    void mnuViewAdjustMonitor_Click();
    void mnuOptionsPhotoSizes_Click();
    void mnuOptionsDetailCounterReport_Click();
    void mnuOptionsCounterReport_Click();
    void mnuOptionsCounterReset_Click();
    void mnuOptionsLoad_Click();
    void mnuOptionsOval_Click();
    void mnuOptionsOutEditor_Click();
    void mnuOptionsStartGuide_Click();
    void mnuUndoFraming_Click();
    void mnuHelpContents_Click();
    void mnuAbout_Click();

    // ---- Procedures of the other Parts that this window calls ----
    void GetPhoto(std::int16_t sourceDevice, std::int16_t& fixRotateFactor, bool rotateSliderReset,
                  const QString& pictureFileName);
    bool GetPageParameters();
    void ShowPrintPreview(bool append);
    void PhSizeCmb_Click();
    void PhQtyText_Change();
    void PhQtyText_LostFocus();
    void PhQtySlider_Change();
    void cmbZoomPrv_Click();
    void chkMultiPrint_Click();
    void chkAllowPhRotate_Click();
    void PrintBtn_Click();
    void LinkBatchViewer();
    void SaveCameraSettingsIfUsed();
    void UnloadEditor();
    void ShowLoadingParameters();
    void ShowAboutWindow();
    void ShowOvalParameters();
    void ShowGuidePrompt();
    void MakeDetailCounterReport();
    void ShowCounterReport();
    void ShowCounterReset();

    // ---- Display and output pipeline, profile list, framing and trimming ----
    bool SelRectExist = false;          // the aiming frame stands over the untrimmed photo
    double TrimScale = 1;               // full-resolution width / displayed width, set by the trim
    long DragStartX = 0, DragStartY = 0;  // twips, where the left button went down on the display
    bool DragMovesFrame = false;        // a left drag moves the frame (else it resizes it)
    vt::workspace::FrameRect DrawnFrame;  // the frame as last drawn during a drag
    std::int16_t MarkPinCounter = 0;    // which pinned ruler mark was set last
    // What the trimmed photo is cut from: the source's pixels (QImage::cacheKey, which changes
    // with every change of them), the tilt and the frame in source pixels.
    struct CutKey {
        qint64 source = 0;
        int tilt = 0;
        QRectF rect;
        bool operator==(const CutKey&) const = default;
    };
    // The trimmed photo at full resolution as the trim cut it, kept while the photo stays
    // trimmed: fitting it to a changed display area resamples this cut instead of tilting and
    // cutting the source again. A cut whose key no longer matches is cut anew; the untrimmed
    // photo and the empty workspace keep none.
    struct TrimmedCut {
        imaging::Picture picture;
        CutKey key;
    };
    TrimmedCut KeptCut;
    CutKey CurrentCutKey() const;
    void ShowAdjustedCorrectedShapedImage(imaging::LeadControl* leadInput, imaging::LeadControl* leadOutput, std::int16_t rotateAngle,
                                          std::int16_t frameType);
    void ApplyAllSettings2Image(imaging::LeadControl* srcLead, imaging::LeadControl* dstLead);
    void AdjustNameList_Click();
    void AdjustNameList_LostFocus();
    void LeadDispl_MouseDown(int button, int shift, double x, double y);
    void LeadDispl_MouseMove(int button, int shift, double x, double y);
    void LeadDispl_MouseUp(int button, int shift, double x, double y);
    void LeadDispl_dblClick();
    void btnCut_Click();
    void ConnectPipelineHandlers();

    // ---- Photo loading, transfer to the display and frame placement ----
    bool SourceIsGrey = false;          // the loaded photo is greyscale
    bool TiltResetting = false;         // GetPhoto puts the tilt back to 0: the slider only shows the value
    float PixelAspect = 1;              // horizontal / vertical resolution of the displayed photo
    // Shows LeadSource tilted by RotateSlider, fitted to the display area, with the aiming frame
    // of the chosen format and the tools of an untrimmed photo. Failures raise 20556.
    void Image_Transfer();
    // Places the aiming frame over the untrimmed photo from the chosen format (or keeps the last
    // frame when it still fits) and shows the frame of the chosen type.
    void PlaceAimingFrame();
    void RotateSlider_Change();
    void ConnectPhotoHandlers();
    // The no-photo state: display hidden, work pictures freed, photo tools off, preview rebuilt.
    void ShowNoPhoto();
    // LeadDispl and LeadTemp: the source fitted to the display's size and tilted by the slider.
    void ShowTiltedSource();
    // The display fitted to the source's proportions in the display area, then ShowTiltedSource.
    void FitTiltedSource();
    // Where the display is fitted (twips, in the display frame).
    imaging::FitArea DisplayArea() const;
    // Forgets the single-print sheet count and the sheet shown (the workspace is emptied).
    void ResetSinglePrintSheets();

    // Shows button picture n of imgList on a button (the button's "Picture" property is n).
    void ShowPicture(QPushButton* button, int n);

    // ---- Controls ----
    // Tool bar
    QFrame* frToolsBar = nullptr;
    ws::ControlArray<ws::LineControl> lnToolBar{"lnToolBar"};
    ws::ControlArray<ws::StepFrame> frStep{"frStep"};
    ws::MouseButton* ShootBtn = nullptr;
    QPushButton* btnFixRotate = nullptr;
    QScrollBar* RotateSlider = nullptr;
    QLabel* lblRotValue = nullptr;
    QComboBox* PhSizeCmb = nullptr;
    QLineEdit* PhQtyText = nullptr;
    QScrollBar* PhQtySlider = nullptr;
    QPushButton* btnUndoFraming = nullptr;
    QPushButton* btnCut = nullptr;
    QPushButton* btnColorMode = nullptr;
    QPushButton* btnOutEditor = nullptr;
    QPushButton* BtnInEditor = nullptr;
    QPushButton* btnAdjust = nullptr;
    QPushButton* btnImageProfile = nullptr;
    QComboBox* AdjustNameList = nullptr;
    QCheckBox* chkMultiPrint = nullptr;
    QPushButton* btnAccum = nullptr;
    QPushButton* btnShowAccum = nullptr;
    QPushButton* PrintBtn = nullptr;
    QGroupBox* frStepShapes = nullptr;
    ws::ControlArray<QRadioButton> optShapeType{"optShapeType"};
    // Display area
    QFrame* frDisplay = nullptr;
    ws::ControlArray<ws::LineControl> lnDisplH{"lnDisplH"};
    ws::ControlArray<ws::LineControl> lnDisplW{"lnDisplW"};
    QFrame* frDisplBack = nullptr;
    QFrame* frDispRulH = nullptr;
    QFrame* frDispRulV = nullptr;
    ws::ControlArray<ws::LineControl> lnDisplRulHMark{"lnDisplRulHMark"};
    ws::ControlArray<ws::LineControl> lnDisplRulH{"lnDisplRulH"};
    ws::LineControl* lnDisplRulHBorder = nullptr;
    ws::ControlArray<ws::LineControl> lnDisplRulVMark{"lnDisplRulVMark"};
    ws::LineControl* lnDisplRulVSep = nullptr;
    ws::ControlArray<ws::LineControl> lnDisplRulV{"lnDisplRulV"};
    ws::LineControl* lnDisplRulVBorder = nullptr;
    ws::ControlArray<QLabel> lblDispRulH{"lblDispRulH"};
    ws::ControlArray<QLabel> lblDispRulV{"lblDispRulV"};
    imaging::LeadControl* LeadDispl = nullptr;
    ws::ShapeControl* shpDisplArea = nullptr;
    QPlainTextEdit* txtTip = nullptr;
    QLineEdit* txtTip1 = nullptr;
    // Paper preview area
    QFrame* frPrintPreview = nullptr;
    ws::ControlArray<ws::LineControl> lnPrvH{"lnPrvH"};
    ws::ControlArray<ws::LineControl> lnPrvW{"lnPrvW"};
    QFrame* frPrvTools = nullptr;
    QLabel* lblPrvHead = nullptr;
    QFrame* frPrvToolsBtnLayer = nullptr;
    QPushButton* btnPrevious = nullptr;
    QPushButton* btnNext = nullptr;
    QComboBox* cmbZoomPrv = nullptr;
    QLabel* lblPageNo = nullptr;
    QCheckBox* chkAllowPhRotate = nullptr;
    QCheckBox* chkPhSize = nullptr;
    QCheckBox* chkPhBorder = nullptr;
    QFrame* frPrvBack = nullptr;
    QLabel* pctPaper = nullptr;
    ws::ControlArray<imaging::LeadControl> PhLead{"PhLead"};
    ws::ControlArray<ws::ShapeControl> shpPhBorder{"shpPhBorder"};
    ws::ShapeControl* shpPageMargin = nullptr;
    ws::ControlArray<QFrame> frRulH{"frRulH"};
    ws::ControlArray<QFrame> frRulV{"frRulV"};
    std::vector<ws::LineControl*> lnRulH;  // lnRulH0 .. lnRulH10
    std::vector<ws::LineControl*> lnRulV;  // lnRulV0 .. lnRulV10
    ws::ControlArray<QLabel> lblRulH{"lblRulH"};
    ws::ControlArray<QLineEdit> txtRulV{"txtRulV"};
    QScrollBar* VScroll = nullptr;
    QScrollBar* HScroll = nullptr;
    // Without a place on screen
    imaging::LeadControl* LeadSource = nullptr;
    imaging::LeadControl* LeadTemp = nullptr;
    imaging::LeadControl* LeadShape = nullptr;
    imaging::LeadControl* LeadDst = nullptr;
    imaging::LeadControl* LeadDisplTemp = nullptr;
    imaging::LeadControl* LeadTwain = nullptr;
    imaging::LeadDialog LEADDlg1;
    CommonDialogControl ComDlg;
    QTimer* Timer1 = nullptr;
    std::vector<QPixmap> imgList;  // (0..3) photo sources, (4, 5) colour modes, (6) printer, (7) files

    // ---- Menu bar ----
    QMenu* mnuFile = nullptr;
    QAction *mnuFileOpen = nullptr, *mnuDefaultFileOpen = nullptr, *mnuFileCamera = nullptr, *mnuFileTwain = nullptr,
            *mnuFileBar0 = nullptr, *mnuFileSave = nullptr, *mnuFileBar1 = nullptr, *mnuFilePrinterSetup = nullptr,
            *mnuFilePrint = nullptr, *mnuFileBar2 = nullptr, *mnuFileExit = nullptr;
    QMenu* mnuImage = nullptr;
    QAction *mnuImageInEditor = nullptr, *mnuImageOutEditor = nullptr;
    QMenu* mnuImageRotate = nullptr;
    QAction *mnuImageRotate90 = nullptr, *mnuImageRotate180 = nullptr, *mnuImageRotate270 = nullptr;
    QMenu* mnuImageColBW = nullptr;
    std::vector<QAction*> mnuImageColBWType;  // (0) black-and-white, (1) colour
    QAction *mnuImageAdjustBtn = nullptr, *mnuImageProfile = nullptr;
    QMenu* mnuImageShape = nullptr;
    std::vector<QAction*> mnuImageShapeType;  // (0..5)
    QAction *mnuImageBar0 = nullptr, *mnuImageProportionBtn = nullptr;
    QMenu* mnuView = nullptr;
    QAction *mnuViewRuler = nullptr, *mnuViewFrameBar3 = nullptr;
    QMenu* mnuViewFrame = nullptr;
    QAction *mnuViewFrameSimple = nullptr, *mnuViewFrameOval = nullptr, *mnuViewFrameBar0 = nullptr,
            *mnuViewFrameShadow = nullptr, *mnuViewFrameMem = nullptr, *mnuViewFrameOvalColor = nullptr,
            *mnuViewFrameBar2 = nullptr, *mnuViewAdjustMonitor = nullptr;
    QMenu* mnuOptions = nullptr;
    QAction *mnuOptionsPhotoSizes = nullptr, *mnuOptionsBar0 = nullptr;
    QMenu* mnuOptionsCounter = nullptr;
    QAction *mnuOptionsDetailCounterReport = nullptr, *mnuOptionsCounterReport = nullptr,
            *mnuOptionsCounterReset = nullptr, *mnuOptionsBar1 = nullptr;
    QMenu* mnuOptionsAdjust = nullptr;
    QAction *mnuOptionsLoad = nullptr, *mnuOptionsOval = nullptr, *mnuOptionsOutEditor = nullptr,
            *mnuOptionsBar2 = nullptr, *mnuOptionsStartGuide = nullptr;
    QMenu* mnuUndo = nullptr;
    QAction* mnuUndoFraming = nullptr;
    QMenu* mnuHelp = nullptr;
    QAction *mnuHelpContents = nullptr, *mnuHelpBar0 = nullptr, *mnuAbout = nullptr;

    // ==== Quarter turns, proportion change, aiming-frame options, display rulers and frame
    //      shapes (app/workspace/TrimAndRotateFrameTools.cpp) ====
    void btnFixRotate_Click();
    // Turns LeadSource by n quarter turns clockwise and shows it framed anew. True once the
    // source was turned; a failure is shown through the error catalogue.
    bool RotateImageBy90(std::int16_t n);
    // A ruler from `start` (twips in the display area) over `length` twips for `sizeMM` mm.
    void DrawDisplayRulerH(imaging::LeadControl* target, long start, long length, float sizeMM);
    void DrawDisplayRulerV(imaging::LeadControl* target, long start, long length, float sizeMM);
    // Both rulers over the aiming frame (untrimmed photo) or the whole display (trimmed), while
    // they are shown and a photo is; `hidePinnedMarks` also hides the pinned marks 1 and 2.
    void RedrawRulers(bool hidePinnedMarks);
    void optShapeType_Click(std::int16_t index);
    void optShapeType_MouseUp(std::int16_t index, int button, int shift, double x, double y);
    // Selects shape option `index`; its click handler runs even when it was selected already.
    void SelectShapeOption(std::int16_t index);
    void ConnectFrameToolHandlers();
    // ==== end of the framing tools ====
    // ==== Saving the framed photo (app/workspace/TrimAndRotateSave.cpp) ====
    // Folder of the last file saved through SaveImageAs (empty at first): the next save
    // dialog starts there.
    QString LastSaveFolder;
    // Asks for a file in one of the five save types (BMP 24 bit preselected) under `caption`
    // and writes the picture of `lead` there. Returns the saved file's name without its
    // folder, or "" when `lead` holds no picture or the dialog was cancelled. A failed write
    // raises the imaging layer's error and changes nothing.
    QString SaveImageAs(imaging::LeadControl* lead, const QString& caption);
    // ==== end of saving ====

    // ==== Colour mode switch and correction entries (app/correction/TrimAndRotateCorrection.cpp) ====
    void btnColorMode_Click();
    // Opens the live corrections window: modal over the main window, or modeless once while
    // the guide runs (which then clears GuideRunning).
    void btnAdjust_Click();
    // ==== end of the correction entries ====

    // ==== Sheet layout and printing (app/print/TrimAndRotatePrint.cpp) ====
    // Both modes' sheet lists (SingleSheets, BatchSheets), their sheet counts, last shown
    // sheets and the layout cursor.
    vt::print::LayoutState Layout;
    // The current photo with every setting applied, as printing puts it on paper.
    // Start-up: the stored printer mode's printer made current when installed.
    void CheckStoredPrinter();
    // Draws sheet `pageNo` of the active mode's layout at `zoomFct` per cent.
    void DisplayWithZoom(float zoomFct, std::int16_t pageNo, bool dontUnloadLead);
    // The preview's scroll bars for a paper of `paper` twips on screen in the preview area.
    void PlacePreviewScrollBars(const QSizeF& paper);
    // One print run on the current printer and its booking in the print counter.
    void PrintSheets();
    void BookPrint();
    vt::print::SheetList& ActiveSheets() { return BatchMode ? Layout.BatchSheets : Layout.SingleSheets; }
    // ==== end of sheet layout and printing ====

    // ==== Paper preview controls, moving photos, quantity and format (app/print) ====
    void btnNext_Click();
    void btnPrevious_Click();
    void chkPhSize_Click();
    void chkPhBorder_Click();
    void HScroll_Change();
    void VScroll_Change();
    // Moving a photo: a press on an item starts the drag and marks it; the release drops it
    // on the item or the paper under the release point (positions in twips inside the control).
    long DragOffsetX = 0, DragOffsetY = 0;  // where the pressed item was grabbed
    QPointer<imaging::LeadControl> DraggedItem;  // the pressed item until the release
    void PhLead_MouseDown(int index, int button, int shift, double x, double y);
    void PhLead_MouseUp(int index, int button, int shift, double x, double y);
    void PhLead_DragDrop(int index, imaging::LeadControl* source, double x, double y);
    void pctPaper_DragDrop(imaging::LeadControl* source, double x, double y);
    void pctPaper_Click();
    void pctPaper_MouseMove();
    void PhSizeCmb_LostFocus();
    // Gives a preview item control loaded by DisplayWithZoom its mouse handling.
    void ConnectPreviewItem(imaging::LeadControl* item);
    void ConnectPreviewHandlers();
    // ==== end of the preview controls ====
    // ==== Batch register and its viewer, printing to image files (app/print) ====
    // The batch viewer, made and linked at load (LinkBatchViewer): its closing reports the
    // blocks left to ShowAccum_ShowAccumUnload.
    QPointer<frmShowAccum> ShowAccum;
    // Adds the framed photo to the batch register as a block and lays it out in batch mode.
    void btnAccum_Click();
    // Shows the batch viewer (modal, no owner).
    void btnShowAccum_Click();
    void ShowAccum_ShowAccumUnload(std::int16_t recordsQty);
    // One page image per laid-out sheet of the active mode, each saved through SaveImageAs.
    void SaveSheetsToFiles();
    // After a print or a run to files: deletes the register and the block pictures, forgets
    // the batch layout and lays out anew. A deletion that fails raises and changes no state.
    void EmptyBatchAfterPrint();
    // ==== end of the batch register and printing to files ====
    // ==== Demonstration guide (app/guide/TrimAndRotateGuide.cpp) ====
    // The whole demonstration in one call, from the guide prompt.
    void TutorStep1();
    void Timer1_Timer();
    QString SavedKeyboardLayout;        // the layout active before the guide switched to US English
    std::int16_t CursorStepDelay = 0;   // milliseconds between two steps of a glide
    long TipBlinkColour = 0;            // txtTip1's background, B * 65536 + G * 256 + R
    double GuideTwipsX = 15, GuideTwipsY = 15;  // the screen's twips per pixel, whole numbers
    // Input routines of the script.
    void GuideMoveCursor(long fromX, long fromY, long toX, long toY, int step, int delay);
    void GuidePause(int seconds);
    void GuideTypeTip(const QString& text, QPlainTextEdit* box);
    void GuideMoveSlider(int index, int count);
    bool GetKeyboardLayoutId(QString& name);
    bool SwitchToEnglishLayout(const QString& layout);
    // Services of the script's notation: Tip, Glide, Sleep, Yield, the checks, the mouse.
    void GuideTip(const QString& text, long heightTwips);
    void GuideGlideTo(QPoint target, int step, int delay);
    void GuideSleep(int milliseconds);
    void GuideYield();
    void GuideStopCheck();                            // 20619 when a stop was asked for
    void GuideCheckActiveWindow(const QString& name);  // 20618 when another window is active
    void GuideCheckFocus(const QWidget* control);      // 20618 when another control has the focus
    void GuidePutCursor(QPoint p);
    void GuidePress();
    void GuideRelease();
    void GuideClick();
    void GuideDoubleClick();
    QRect GuideRect(const QWidget* control);
    QPoint GuideCentre(const QWidget* control);
    // A point given in twips inside `control`, in screen pixels.
    QPoint GuideTwipsPoint(const QWidget* control, double xTwips, double yTwips);
    void GuideStartCompanion(const QString& argument);
    // Waits for the demonstration photo in LeadDispl; 20618 after `timeoutSeconds` from `since`.
    void GuideWaitForPhoto(double since, double timeoutSeconds = 90);
    // The script's keyboard re-check: on failure the critical message, then straight to the
    // clean-up without an error message.
    void GuideKeyboardRecheck();
    // Call sites of the windows the script drives (empty until the script connects them).
    std::function<void()> PlayGuideScript;       // the script, from the loading to the counter
    std::function<void()> ClearEditorGuideMode;  // frmEditor.GuideMode = false
    std::function<void()> CloseGuideWindows;     // the script's windows that a stop left open
    // The runtime the guide plays on (the program's own unless one was set).
    vt::guide::GuideRuntime& GuideRt();
    void SetGuideRuntime(vt::guide::GuideRuntime runtime);
    bool GuideCallActive() const { return guideCallActive_; }
    // The script itself (app/guide/TrimAndRotateGuideScript.cpp): from the loading of the
    // demonstration photo to the closing tips; the run frame plays it through PlayGuideScript.
    void GuideScript();
    // Told the number of each stage of the script (1 to 13) as it begins, and 14 once the
    // script has run to its end.
    std::function<void(int stage)> GuideStageStarted;
    // ==== end of demonstration guide ====
    // ==== Editor hand-offs (app/correction/TrimAndRotateEditor.cpp) ====
    void BtnInEditor_Click();
    void btnOutEditor_Click();
    // ==== end of editor hand-offs ====
    // ==== Photo sources (app/sources/TrimAndRotateSources.cpp) ====
    // The system-information control: reports the volumes mounted while the workspace lives.
    sources::SysInfoControl* SysInfo1 = nullptr;
    // Mounts appeared: opens the file dialog on the photo folder when the new mount holds it.
    void SysInfo1_DeviceArrival(const std::vector<sysinfo::Mount>& appeared);
    // Creates SysInfo1 and hands its reports to SysInfo1_DeviceArrival.
    void ConnectSourcesHandlers();
    // ==== end of photo sources ====

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void CreateControls();
    void CreateToolBar();
    void CreateDisplayArea();
    void CreatePreviewArea();
    void CreateHiddenControls();
    void CreateMenus();
    void ConnectHandlers();
    void LayoutControls();
    // The designed widths of the step frames and of their controls, kept when the window is
    // made; the layout narrows the row from them.
    struct StepDesign {
        struct Control {
            QPointer<QWidget> control;
            long left, width;
        };
        QPointer<QWidget> frame;
        long width;
        std::vector<Control> controls;
    };
    void RecordStepDesign();
    long LeastStepWidth(const StepDesign& d) const;
    void FitStepFrames(long barWidth);
    // The shown photo fitted again to the display area after the area changed: the untrimmed
    // photo under an aiming frame that keeps its place on the photo, or the trimmed photo.
    void RefitPhoto();
    void EmptyTempFolder();
    void SaveWorkspaceSettings();
    QSize HostClientSize() const;

    // The display takes this share of the window's width, the paper preview the rest.
    static constexpr double kDisplayShare = 0.62;
    static constexpr double kPreviewShare = 0.38;
    // Margin of the row of step frames at either end, twips.
    static constexpr long kStepRowMargin = 60;
    // The least height of the paper's area under its tools, twips.
    static constexpr double kLeastPaperHeight = 4500;

    std::vector<StepDesign> stepDesign_;
    QMenuBar* menuBar_ = nullptr;
    QSize hostClientPixels_;
    bool unloaded_ = false;
    // The quantity box's refusal is on screen: the box loses the focus to the message, which
    // must not hand the refused number to the scroll bar.
    bool quantityRefused_ = false;

    // Demonstration guide.
    void ConnectGuideHandlers();
    void ConnectGuideScript();
    bool GuideInterceptsClose();
    std::shared_ptr<vt::guide::GuideRuntime> guideRuntime_;
    bool guideCallActive_ = false;      // a TutorStep1 call runs (GuideRunning may be cleared meanwhile)
    bool guideClosePending_ = false;    // the window was closed during it
};

// The photo's title from a saved file's name: the name without its extension (from the
// last dot on).
QString PhotoTitleOf(const QString& fileName);
// Deletes the regular files directly inside `folder`; links, sub-folders and a missing folder
// are left alone. Files that cannot be deleted are skipped.
void EmptyFolderFiles(const QString& folder);
