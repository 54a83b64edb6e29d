#pragma once
// The adjustment window "Корректировка изображения": the nine adjustment values edited on a
// pane-sized copy of the photo, the photo, its corrected version and a sample photo side by
// side, named profiles saved and deleted, the colour probe matching the photo to the sample.
// OK applies the values to the workspace, Cancel puts back what was in force on opening.
//
// The window is loaded afresh for every opening (Form_Load), prepared from the picture the
// caller puts into LeadMain (Make_Active) and unloaded by OK, Cancel, its close box or
// Ctrl+End; it deletes itself once unloaded.

#include "correction/AdjustmentString.h"
#include "correction/ColourProbe.h"

#include "workspace/WorkspaceControls.h"

#include "imaging/LeadControl.h"
#include "imaging/LeadDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QWidget>

class TrimAndRotate;

namespace vt::correction {

// Sets a flag for a scope; it is cleared on every way out.
class RaisedFlag {
public:
    explicit RaisedFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~RaisedFlag() { flag_ = false; }
    RaisedFlag(const RaisedFlag&) = delete;
    RaisedFlag& operator=(const RaisedFlag&) = delete;

private:
    bool& flag_;
};

// The text of a slider's value label: the value divided by 10, rounded down, or with its
// decimal fraction in the locale's decimal separator ("0,5").
QString SliderLabelText(int value, bool withFraction);
// The number of a value label's text with its sign reversed, written the same way.
QString OppositeLabelText(const QString& text);

// Lowers a label's font (not below 6 points) until its text fits the label: on one line, or
// wrapped within its height when the label wraps words.
void FitFontToLabel(QLabel* label);

}  // namespace vt::correction

class ImageAdjustment : public QWidget {
    Q_OBJECT
public:
    // `workspace` receives the guide-stop request of Ctrl+End (may be null).
    explicit ImageAdjustment(TrimAndRotate* workspace = nullptr);
    ~ImageAdjustment() override;

    // ---- Window fields ----
    QString OpenProfileName;                    // current name of the mode on opening; Cancel restores it
    vt::correction::AdjustmentValues OpenValues{};  // gImageAdj on opening; Cancel restores them
    vt::correction::AdjustmentValues EditValues{};  // the values being edited, one per slider
    QString SamplePath;                         // the sample photo shown
    vt::correction::ProbeLevels SampleProbe{};  // probe of the sample: 0 blue, 1 green, 2 red
    vt::correction::ProbeLevels PhotoProbe{};   // probe of the photo or of the corrected photo
    bool RedrawOff = false;                     // a slider change updates value and labels only
    bool ListClickOff = false;                  // the profile list's click does nothing
    // How many times the result pane has been rendered.
    int RenderCount = 0;

    // Prepares the window from the picture in LeadMain. On a failure the message is shown and
    // false returned: the window is not fit to be shown.
    bool Make_Active();
    // Whether the window has been unloaded (it is deleted soon after).
    bool Unloaded() const { return unloaded_; }
    // Unloads the window (Form_Unload runs once, whichever way it closes).
    void Unload();

    // ---- Handlers ----
    void Form_Load();
    void Form_KeyDown(int keyCode, int shift);
    void Form_Unload();
    void Slider_Change(int index);
    void Slider_Scroll(int index);
    void btnReset_Click(int index);
    void btnResetAdjustments_Click();
    void ParametersNameList_Click();
    void SaveCurrentParametersBtn_Click();
    void DeleteCurrentParametersBtn_Click();
    void ApplyButton_Click();
    void CancelButton_Click();
    // Sample photo and colour probe (ImageAdjustmentSample.cpp).
    void chEyeDrop_MouseDown();
    void chPencil_MouseDown();
    void LeadSample_MouseMove(double x, double y);
    void LeadSample_MouseDown();
    void leadSrc_MouseMove(double x, double y);
    void leadSrc_MouseDown();
    void LeadDst_MouseDown(double x, double y);
    void LeadSample_DblClick();
    void Label_DblClick(int index);
    // The sample photo the operator chooses; empty when cancelled.
    QString ChooseSampleFile();

    // The result pane: LeadMain with EditValues, then the monitor adjustment.
    void RenderResultPane();

    // ---- Controls ----
    ws::ControlArray<QLabel> Label{"Label"};  // (12..14) pane captions, 14 "Образец"; slider captions
    imaging::LeadControl* leadSrc = nullptr;      // "Исходное"
    imaging::LeadControl* LeadDst = nullptr;      // "Преобразованное"
    imaging::LeadControl* LeadSample = nullptr;   // "Образец"
    imaging::LeadControl* LeadTemp = nullptr;     // the sample probe's swatch
    QPushButton* chEyeDrop = nullptr;
    QPushButton* chPencil = nullptr;
    ws::ControlArray<QScrollBar> Slider{"Slider"};
    ws::ControlArray<QPushButton> btnReset{"btnReset"};
    ws::ControlArray<QLabel> lblDispl{"lblDispl"};
    QLabel* lblProfileName = nullptr;
    QComboBox* ParametersNameList = nullptr;
    QPushButton* SaveCurrentParametersBtn = nullptr;
    QPushButton* DeleteCurrentParametersBtn = nullptr;
    QPushButton* btnResetAdjustments = nullptr;
    QPushButton* ApplyButton = nullptr;
    QPushButton* CancelButton = nullptr;
    // Work controls without a place on screen.
    imaging::LeadControl* LeadMain = nullptr;        // the photo scaled to the pane
    imaging::LeadControl* LeadDstMain = nullptr;     // the corrected photo being probed
    imaging::LeadControl* LeadSampleMain = nullptr;  // the sample without the monitor adjustment
    imaging::LeadControl* LeadTemp1 = nullptr;       // probe pictures
    imaging::LeadDialog LEADDlg1;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void ConnectHandlers();
    void SelectCurrentProfile();
    void PrepareSamplePane();
    void ShowSample();
    void UpdateValueLabels(int index);
    // The mode's current profile name (gSelectedImParamName or gSelectedImParamNameBW).
    QString& CurrentName() const;
    const QString& SystemName() const;
    void ClickList();

    TrimAndRotate* workspace_ = nullptr;
    bool unloaded_ = false;
};
