#pragma once
// The photo-format editor: one row per format (name, size, copies per block, colour, frame
// shape and the head-position values A, B, C) with a delete button, a row for a new format
// with an add button, and OK / Cancel. It works on a copy of the format table; only OK
// writes PhFormat.str and then replaces the table, and only when every row could be read
// and the file was written. The opener reads `Cancel` after the window has closed.

#include "workspace/PhotoFormats.h"
#include "workspace/WorkspaceControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include <vector>

class frmPhotoFormats : public QDialog {
    Q_OBJECT
public:
    explicit frmPhotoFormats(QWidget* parent = nullptr);

    // True from the load until OK has written the table.
    bool Cancel = true;

    // Takes a copy of gPhotoFormats and shows it.
    void Form_Load();
    // Creates and fills rows 1..n from mWorkFormats; numbers the new row n + 1; scrolls to
    // the last rows when the table is taller than its visible part.
    void BuildTable();
    // Removes rows 1..n (no name checks meanwhile).
    void ClearTable();
    // Copies the rows back into mWorkFormats. A cell that cannot be read raises its
    // conversion error with the focus put into it, and mWorkFormats stays as it was.
    void ReadTable();
    // True when `name` is refused for row `index` (0 the new row while the operator moves
    // through it, -1 a name that is to become a new format): empty in an existing row, or
    // equal to another row's name (blanks trimmed, letter case counts). Shows the reason.
    bool CheckNewName(const QString& name, int index);

    // ---- Handlers ----
    void btnLoadErase_Click(int index);  // 0 adds the new row's format, others delete that row
    void btnOK_Click();
    void btnCancel_Click();
    void scrDataV_Change();
    void scrDataV_Scroll();
    // Key-down of the name, size, quantity and A, B, C cells: Enter moves the focus on.
    void Cell_KeyDown(QLineEdit* cell, int keyCode);
    // Run before the focus leaves the cell; `cancel` keeps the focus there.
    void txtName_Validate(int index, bool& cancel);
    void txtWidth_Validate(int index, bool& cancel);
    void txtHeight_Validate(int index, bool& cancel);
    void txtQty_Validate(int index, bool& cancel);

    // ---- Window state ----
    std::vector<PhotoFormatRecord> mWorkFormats;  // row i shows record i - 1
    long mDataTop = 0;       // twips: top of frDataLayer as designed
    long mDataHeight = 0;    // twips: visible height of frDataLayer
    long mTableHeight = 0;   // twips: number of formats x row height
    bool mNoValidate = false;
    bool mNewRowEdited = false;

    // ---- Controls ----
    QLabel* lblTitle1 = nullptr;
    QLabel* lblName = nullptr;
    QLabel* lblTitle3 = nullptr;
    QLabel* lblWidth = nullptr;
    QLabel* lblHeight = nullptr;
    QLabel* lblQty = nullptr;
    QLabel* lblBW = nullptr;
    QLabel* lblShape = nullptr;
    QLabel* lblTitle2 = nullptr;
    QLabel* lblA = nullptr;
    QLabel* lblB = nullptr;
    QLabel* lblC = nullptr;
    QFrame* frDataLayer = nullptr;  // the rows; scrolls inside the visible table area
    QScrollBar* scrDataV = nullptr;
    QLabel* Label10 = nullptr;
    ws::ControlArray<QFrame> frFormat{"frFormat"};
    ws::ControlArray<QLineEdit> txtNu{"txtNu"};
    ws::ControlArray<QLineEdit> txtName{"txtName"};
    ws::ControlArray<QLineEdit> txtWidth{"txtWidth"};
    ws::ControlArray<QLineEdit> txtHeight{"txtHeight"};
    ws::ControlArray<QLineEdit> txtLiyer{"txtLiyer"};
    ws::ControlArray<QLineEdit> txtQty{"txtQty"};
    ws::ControlArray<QCheckBox> chkBW{"chkBW"};
    ws::ControlArray<QComboBox> cmbShape{"cmbShape"};
    ws::ControlArray<QLineEdit> txtA{"txtA"};
    ws::ControlArray<QLineEdit> txtB{"txtB"};
    ws::ControlArray<QLineEdit> txtC{"txtC"};
    ws::ControlArray<QPushButton> btnLoadErase{"btnLoadErase"};
    QLabel* pctFrame = nullptr;       // the aiming frame with A, B and C marked
    QLabel* ImgErrasePict = nullptr;  // hidden: the delete buttons' picture
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void CreateControls();
    // Creates the controls of row `index` inside `frame`, with the new row's limits and tooltips.
    void LoadRowControls(int index, QFrame* frame);
    void ShowRecord(int index, const PhotoFormatRecord& record);
    void ResetNewRow();
    void SetTabOrder();
    // Every row read into a copy of mWorkFormats (row `skip` left as it is); raises on a cell
    // that cannot be read.
    std::vector<PhotoFormatRecord> ReadRows(int skip = -1);
    // Reads the fields of row `index` into `record` (Name to EyeLineFactor, Reserved kept).
    void ReadRow(int index, PhotoFormatRecord& record);
    // Adds the new row's format; false when its name is refused. Raises when a cell of the
    // new row or of another row cannot be read: nothing is added then.
    bool AddNewFormat();
    void DeleteFormat(int index);
    void SizeCell_Validate(QLineEdit* cell, int index);
    void ScrollTo(long value);
};
