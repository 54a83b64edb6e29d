#pragma once
// "Корректировки": the quick correction window of the workspace. Eight sliders change the
// first eight adjustment values, and every value step is shown at once on the workspace
// display, rebuilt from its display-sized working copy (LeadTemp). OK keeps the values as
// the system profile of the colour mode ("ТЕКУЩИЕ" or "ТЕКУЩИЕ-ЧБ") and selects it in the
// workspace's profile list; Cancel and the close box put the display back as the values in
// force give it.
//
// The window is made afresh for every opening, placed and filled by Form_Load, and deletes
// itself once unloaded. Its position is kept in "frmAdjustLeft" / "frmAdjustTop".

#include "correction/AdjustmentString.h"

#include "workspace/WorkspaceControls.h"

#include "imaging/Picture.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class TrimAndRotate;

class frmAdjust : public QWidget {
    Q_OBJECT
public:
    // `workspace` holds the display and the profile list the window works on; `owner` (may
    // be null) is the window it stays on top of.
    frmAdjust(TrimAndRotate* workspace, QWidget* owner);
    ~frmAdjust() override;

    // The window while it is open (null otherwise).
    static frmAdjust* Current();

    // ---- Window fields ----
    vt::correction::AdjustmentValues SliderValues{};  // 0..7 mirror the sliders, 8 stays 0
    bool Updating = false;                            // slider changes skip the redraw
    int LiveRedraws = 0;                              // live pictures drawn since opening

    // ---- Handlers ----
    void Form_Load();
    void Slider_Change(int index);
    void Slider_Scroll(int index);
    void btnRst_Click(int index);
    void btnResetAll_Click();
    void btnOK_Click();
    void btnCancel_Click();
    void Form_Unload();

    bool Unloaded() const { return unloaded_; }
    // Ends the window as its close box does.
    void Unload();

    // ---- Controls ----
    ws::ControlArray<QScrollBar> Slider{"Slider"};      // 0..7
    ws::ControlArray<QPushButton> btnRst{"btnRst"};     // 0..7
    ws::ControlArray<QLabel> lblDispl{"lblDispl"};      // 0..7 and 9..11 (opposite ends of 5..7)
    QPushButton* btnResetAll = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CreateControls();
    void ConnectHandlers();
    void PlaceWindow();
    void ShowValueLabels(int index);
    // The live picture: LeadTemp with the slider values and the monitor adjustment.
    void DrawLive();
    // The display as the values in force give it, with the frame shape.
    void RedrawFromValuesInForce();

    QPointer<TrimAndRotate> workspace_;  // a workspace gone meanwhile is left alone
    std::array<imaging::Picture, 2> livePictures_;  // the last two live pictures (DrawLive)
    bool unloaded_ = false;
    bool ended_ = false;  // OK or Cancel ended the window
    bool shown_ = false;  // shown once: the frame's size is known
};

namespace vt::correction {

// Where the correction window opens, in twips. `stored` is the stored position (nothing when
// a key is missing or not a number); `maximum` the bottom-right place inside the main window;
// `titleBarOnScreen` tells whether the title bar at a position lies on a screen. A stored
// coordinate beyond the maximum is lowered to it; a position whose title bar is on no screen
// gives way to the maximum.
struct WindowPlace {
    long left = 0;
    long top = 0;
};
WindowPlace AdjustWindowPlace(std::optional<long> storedLeft, std::optional<long> storedTop, WindowPlace maximum,
                              const std::function<bool(long left, long top)>& titleBarOnScreen);

}  // namespace vt::correction
