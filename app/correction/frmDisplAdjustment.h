#pragma once
// "Подстройка изображения на экране монитора": the monitor display adjustment. Eight sliders
// set the first eight values of gDisplayAdj, which every picture shown on the screen gets
// after the photo's own values, so that the screen matches what the printer produces.
// Printing and saving never apply them. OK stores all nine in "PaintAdjString"; Cancel puts
// back the nine found at opening; closed by its close box, the values stay in force for the
// run without being stored.
//
// The window is made afresh for every opening and deletes itself once unloaded.

#include "correction/AdjustmentString.h"

#include "workspace/WorkspaceControls.h"

#include "imaging/LeadControl.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStringList>
#include <QWidget>

class TrimAndRotate;

class frmDisplAdjustment : public QWidget {
    Q_OBJECT
public:
    explicit frmDisplAdjustment(TrimAndRotate* workspace);
    ~frmDisplAdjustment() override;

    // ---- Window fields ----
    vt::correction::AdjustmentValues SavedValues{};  // gDisplayAdj at opening
    QStringList LabelPrefixes;                       // "Яркость: " ... ; empty for the colour axes
    bool Updating = false;                           // slider changes skip the redraw
    imaging::LeadControl* LeadTempRef = nullptr;     // the workspace's working copy
    imaging::LeadControl* LeadDisplRef = nullptr;    // the workspace's display
    int Redisplays = 0;                              // photo redisplays since opening

    // ---- Handlers ----
    void Form_Load();
    void Slider_Change(int index);
    void Slider_Scroll(int index);
    void btnReset_Click();
    void OKButton_Click();
    void CancelButton_Click();
    void Form_Unload();

    bool Unloaded() const { return unloaded_; }
    void Unload();

    // ---- Controls ----
    QLabel* Label1 = nullptr;
    ws::ControlArray<QScrollBar> Slider{"Slider"};  // 0..7
    ws::ControlArray<QLabel> Label{"Label"};        // 0..7, above their sliders
    ws::ControlArray<QWidget> Circle{"Circle"};     // 0..2 right ends of 5..7, 3..5 left ends
    QPushButton* btnReset = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    void ConnectHandlers();
    QString LabelText(int index, int value) const;
    // The photo redisplayed with the values in force, its shape and the monitor values.
    void Redisplay();

    TrimAndRotate* workspace_ = nullptr;
    bool unloaded_ = false;
};
