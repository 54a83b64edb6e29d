#pragma once
// The printer and page setup window: where sheets go (a printer or image files), the
// printer's mode and orientation, the print scale, the five distances that place photos in
// a block and blocks on a sheet, and the block signature. It edits the process-wide print
// settings; Apply tries them in the workspace's paper preview, OK keeps them (settings
// store and PrntrIni.STR) and Cancel takes back everything changed since it opened.
//
// The printer side (the destination list, the printer's property dialog, the orientation
// buttons, measuring the chosen printer and its unprintable margins) lives in
// frmPrinterSetupPrinter.cpp.

#include "print/PageParameters.h"
#include "print/PrinterModeStore.h"
#include "workspace/WorkspaceControls.h"

#include <QDialog>
#include <QPixmap>
#include <array>
#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class TrimAndRotate;

class frmPrinterSetup : public QDialog {
    Q_OBJECT
public:
    // `workspace` is the window whose paper preview Apply and Cancel rebuild.
    explicit frmPrinterSetup(TrimAndRotate* workspace, QWidget* parent = nullptr);
    ~frmPrinterSetup() override;

    // Fills the controls from the settings, takes the saved copies and chooses the printer
    // of the stored mode (or printing to files). A failing step is shown and the next runs.
    void Form_Load();

    // ---- Value controls ----
    void scrPrintScale_Change();
    void txtPrintScale_Validate(bool& cancel);
    void txtPrintScale_KeyDown(int keyCode);
    void scrBlockVals_Change(int index);
    void txtBlockVals_Validate(int index, bool& cancel);
    void txtBlockVals_KeyDown(int index, int keyCode);
    void optBlockSign_Click(int index);
    void cmbFontName_Click();
    void cmbFontSize_Click();
    void chkFontBold_Click();
    void chkFontItalic_Click();
    void btnApply_Click();
    void btnOK_Click();
    void btnCancel_Click();

    // ---- Printer side ----
    void cmbPrinterName_Click();
    void btnPrinterProperties_Click();
    void optOrientation_Click(int index);

    // The print-to-file canvas window, opened by "Свойства" while "Печать в файл" is
    // chosen. False while that window is not part of the program.
    bool ShowPrintToFileParams();

    // ---- Window variables ----
    printing::ModeBytes WorkDevMode{0, 0};   // mode being edited for the chosen printer
    printing::ModeBytes SavedDevMode{0, 0};  // PrinterDevMode at load
    QString DevModePrinter;                  // printer PrinterDevMode belongs to
    QString SavedDevModePrinter;
    QString LoadPrinterName;                 // printer in force at load
    QString LoadCurrentPrinter;              // the program's current printer at load
    std::int32_t PhysOffsetLeft = 0;         // unprintable margins of the chosen printer, twips
    std::int32_t PhysOffsetTop = 0;
    std::array<std::int32_t, 5> SavedBlockValues{};  // twips: offsets left, top, gaps ver, hor, blocks
    bool SavedPrintToFile = false;
    bool AppliedPrintToFile = false;         // printing to files as last applied (or at load)
    float SavedPrintScale = 1;
    float LoadPrinterScale = 1;
    bool Updating = false;
    struct Signature {
        QString Text;
        QString FontName;
        std::int16_t FontSize = 10;
        bool Bold = false;
        bool Italic = false;
        std::int16_t Type = 0;
        bool operator==(const Signature&) const = default;
    };
    Signature SavedSignature;
    vt::print::PrinterPageParams WindowPageParams;
    bool LayoutChanged = false;
    // The pause between two requests for a printer's device context (100 ms while pending
    // events are handled); tests give their own.
    std::function<void(int milliseconds)> Pause;

    // ---- Controls ----
    QComboBox* cmbPrinterName = nullptr;
    QLabel* lblPrinterPortName = nullptr;
    QPushButton* btnPrinterProperties = nullptr;
    QLabel* lblPaperWidth = nullptr;
    QLabel* lblPaperHeight = nullptr;
    ws::ControlArray<QRadioButton> optOrientation{"optOrientation"};
    QLabel* imgShowOrient = nullptr;
    std::array<QPixmap, 2> imgOrient;
    QScrollBar* scrPrintScale = nullptr;
    QLineEdit* txtPrintScale = nullptr;
    ws::ControlArray<QLineEdit> txtBlockVals{"txtBlockVals"};
    ws::ControlArray<QScrollBar> scrBlockVals{"scrBlockVals"};
    ws::ControlArray<QRadioButton> optBlockSign{"optBlockSign"};
    QLineEdit* txtBlockSign = nullptr;
    QComboBox* cmbFontName = nullptr;
    QComboBox* cmbFontSize = nullptr;
    QCheckBox* chkFontBold = nullptr;
    QCheckBox* chkFontItalic = nullptr;
    QPushButton* btnApply = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // Closing by the frame or Escape: what was applied stays, nothing else.
    void reject() override;

private:
    void CreateControls();
    void ConnectHandlers();
    // Selects entry `index` of the destination list; its handler runs even when the entry
    // was selected already.
    void SelectPrinterEntry(int index);
    // Selects orientation button `index` (0 portrait, 1 landscape) and runs its handler;
    // any other index leaves both buttons unselected.
    void SelectOrientation(int index);
    void EnableOrientation(bool enabled);
    // Measures the printer `name` into WindowPageParams (with WorkDevMode applied when
    // `reset`) and keeps its unprintable margins. The port of the printer is returned.
    // False, after the refusal message, when WorkDevMode does not suit the printer.
    bool MeasurePrinter(const QString& name, bool reset, QString* port = nullptr);
    void CheckMargins(const QString& name);
    void ShowPaperSize();
    // Changes the signature box's font (not while the window sets its own controls).
    void ChangeSignatureFont(const std::function<void(QFont&)>& change);
    // The signature as the controls hold it.
    Signature SignatureFromWindow() const;
    // Recomputes the page geometry and lays both the single and the batch layout out anew;
    // only the active one is drawn.
    void RecomputeAndRebuild();
    void RebuildBothLayouts();

    TrimAndRotate* workspace_;
    bool closing_ = false;  // OK or a confirmed Cancel is closing the window
};
