#pragma once
// The print-to-file canvas: width and height in pixels, centimetres or inches and the
// resolution in dots per inch. The pixel counts and the resolution are what counts; the
// boxes show them in the chosen units, and a new resolution keeps the physical size. OK
// stores the three values in gP2FprmsWidth, gP2FprmsHeight and gP2FprmsResolution and in the
// settings; Cancel stores nothing.
//
// Each box is checked when the focus is about to leave it (also for a press on OK or
// Cancel): a refused resolution keeps the focus there and the press does not take effect.
// Enter in a box moves on as Tab does.

#include <QDialog>
#include <cstdint>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmPrintToFileParams : public QDialog {
    Q_OBJECT
public:
    explicit frmPrintToFileParams(QWidget* parent = nullptr);

    // Opens the window modally over `owner` (may be null) and returns once it is closed:
    // true when it was closed with OK (the canvas variables and settings are then changed).
    static bool Show(QWidget* owner);

    void Form_Load();
    void cmbUnits_Click();
    // `cancel` set: the focus stays in the box.
    void txtWidth_Validate(bool& cancel);
    void txtHeight_Validate(bool& cancel);
    void txtResolution_Validate(bool& cancel);
    // Key code 13 (Enter) moves the focus on as Tab does.
    void txtWidth_KeyDown(int keyCode);
    void txtHeight_KeyDown(int keyCode);
    void txtResolution_KeyDown(int keyCode);
    void btnOK_Click();
    void btnCancel_Click();

    bool Accepted() const { return accepted_; }

    std::int16_t mUnits = 0;        // 0 pixels, 1 centimetres, 2 inches
    std::int32_t mWidthPx = 0;
    std::int32_t mHeightPx = 0;
    std::int16_t mResolution = 0;   // dots per inch

    QGroupBox* frmCanvas = nullptr;
    QComboBox* cmbUnits = nullptr;
    QLabel* lblWidth = nullptr;
    QLineEdit* txtWidth = nullptr;
    QLabel* lblHeight = nullptr;
    QLineEdit* txtHeight = nullptr;
    QLabel* lblResolution = nullptr;
    QLineEdit* txtResolution = nullptr;
    QLabel* lblResol = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    // The side check shared by width and height.
    void SideValidate(QLineEdit* box, std::int32_t& pixels);
    bool accepted_ = false;
};
