#pragma once
// The loading-parameters window "Параметры источника ввода фотографий": where the
// workspace's load button takes photos from (the open dialog on a default folder, a default
// file, the camera or a scanner), the folder or file, the scanner and whether the open dialog
// opens by itself when a removable disk holding the photo folder is mounted. OK stores the
// chosen source's values in the settings variables and in section "PARAMS"; Cancel
// changes nothing.
//
// Scanners are SANE devices, listed and stored by their device names. "Настроить" makes a
// trial scan with the settings dialog and shows what arrived; the settings chosen there are
// kept for that device and used by every later scan of it (ScannerSettingsPlace.h).

#include "imaging/LeadControl.h"
#include "imaging/LeadDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class FrmParameters : public QDialog {
    Q_OBJECT
public:
    explicit FrmParameters(QWidget* parent = nullptr);
    ~FrmParameters() override;

    // Loads the window, shows it modally without an owner and unloads it once closed.
    static void ShowLoadingParameters();

    // ---- Handlers ----
    void Form_Load();
    void DeviceList_Click();
    void OpenDrctryButton_Click();
    void TwSelectButton_Click();
    void OKButton_Click();
    void CancelButton_Click();
    void Form_Unload();

    // ---- Controls ----
    QGroupBox* frSource = nullptr;
    QComboBox* DeviceList = nullptr;  // the item index is the source number 0..3
    QGroupBox* frPath = nullptr;
    QLineEdit* OpenPath = nullptr;
    QPushButton* OpenDrctryButton = nullptr;
    QCheckBox* chkOpenExplorer = nullptr;
    QGroupBox* frTwain = nullptr;
    QLabel* TwSrcNameLabel = nullptr;
    QComboBox* TwainList = nullptr;  // scanner device names
    QPushButton* TwSelectButton = nullptr;
    QCheckBox* TwPreviewSwitch = nullptr;
    imaging::LeadControl* LEAD1 = nullptr;  // the picture of the trial scan
    imaging::LeadDialog LeadDlgFrmParams;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

private:
    void CreateControls();
    void ConnectHandlers();
    void EnableScannerControls(bool enabled);
};
