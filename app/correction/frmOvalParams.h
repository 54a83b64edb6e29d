#pragma once
// "Параметры растушевки": the two parameters of the oval frame shape, its ellipse form
// (gOvalShape, 0..10) and the blur of its edge (gOvalBlur, 1..10). Each step re-applies the
// oval at once through the workspace's shape choice; OK stores both in "mOvalShape" and
// "mOvalBlur", Cancel puts back the values found at opening.
//
// The window is made afresh for every opening and deletes itself once unloaded.

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QWidget>

#include <cstdint>
#include <functional>

class TrimAndRotate;

class frmOvalParams : public QWidget {
    Q_OBJECT
public:
    explicit frmOvalParams(TrimAndRotate* workspace);
    ~frmOvalParams() override;

    // ---- Window fields ----
    std::int16_t SavedShape = 0;
    std::int16_t SavedBlur = 0;
    bool Updating = false;  // the scroll bars are being set by the window: no change handling
    // Re-applies a frame shape on the workspace (its optShapeType_Click).
    std::function<void(std::int16_t index)> ShapeClick;

    // ---- Handlers ----
    void Form_Load();
    void scrOvalShape_Change();
    void scrOvalBlur_Change();
    void btnOK_Click();
    void btnCancel_Click();

    bool Unloaded() const { return unloaded_; }
    void Unload();

    // ---- Controls ----
    QFrame* Frame1 = nullptr;
    QLabel* lblOvalShape = nullptr;
    QLabel* lblOvalShapeValue = nullptr;
    QScrollBar* scrOvalShape = nullptr;
    QLabel* lblOvalBlur = nullptr;
    QLabel* lblOvalBlurValue = nullptr;
    QScrollBar* scrOvalBlur = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    void ConnectHandlers();
    void ReapplyOval();

    TrimAndRotate* workspace_ = nullptr;
    bool unloaded_ = false;
};
