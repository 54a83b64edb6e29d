#pragma once
// The batch viewer: the blocks of the batch register one at a time (number, size, quantity
// and picture), with paging and the deletion of one block or of all of them. It reads the
// register once when it loads and rewrites it after every single deletion.

#include "print/BatchRegister.h"

#include <QDialog>
#include <QString>
#include <cstdint>
#include <vector>

class QLabel;
class QGroupBox;
class QPushButton;

namespace imaging {
class LeadControl;
}
namespace ws {
class ShapeControl;
}

class frmShowAccum : public QDialog {
    Q_OBJECT
public:
    explicit frmShowAccum(QWidget* parent = nullptr);

    // Reads the register and shows its first block; an empty register is said so and the
    // window unloads at once.
    void Form_Load();
    // Whether the window is loaded (between Form_Load and its unloading).
    bool Loaded() const { return loaded_; }
    void LoadBatchBlocks();
    void btnNext_Click();
    void btnPrevious_Click();
    // Shows block CurBlockNo.
    void txtBlockNo_Change();
    void btnErase_Click();
    void btnEraseAll_Click();
    void btnClose_Click();
    // Closes the window; ShowAccumUnload reports the blocks left.
    void Unload();

    std::int16_t BlocksQty = 0;
    std::vector<vt::print::BatchPrintRecord> AccumBlocks;  // block n is element n - 1
    std::int16_t CurBlockNo = 0;                           // 1-based
    QString CurBlockImage;
    QString AccumFolder;
    QString AccumRegister;

    QLabel* lblBlockQTY = nullptr;
    QLabel* lblBlockTotalQTY = nullptr;
    QGroupBox* frCurRec = nullptr;
    QLabel* lblBlockNo = nullptr;
    QLabel* txtBlockNo = nullptr;
    QLabel* lblPhSize = nullptr;
    QLabel* txtPhSize = nullptr;
    QLabel* lblPhQTY = nullptr;
    QLabel* txtPhQTY = nullptr;
    ws::ShapeControl* shpPictFrame = nullptr;
    imaging::LeadControl* LEAD1 = nullptr;
    QPushButton* btnPrevious = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnErase = nullptr;
    QPushButton* btnEraseAll = nullptr;
    QPushButton* btnClose = nullptr;

signals:
    // The window unloads with `recordsQty` blocks left in the register.
    void ShowAccumUnload(std::int16_t recordsQty);
    // A block was deleted and blocks are left: the batch layout must be laid out anew.
    void RegisterChanged();

protected:
    void done(int result) override;

private:
    // txtBlockNo takes the number, which shows that block.
    void ShowBlockNo(std::int16_t n);
    bool loaded_ = false;
};
