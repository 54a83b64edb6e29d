#pragma once
// The camera folder browser "Выгрузка снимков из фотокамеры": the operator walks the
// folders of the camera's card, sees a picture's thumbnail, turns it by quarter turns,
// erases one or all pictures and downloads one picture into the workspace.
//
// The browser has no camera control of its own: it binds its client Qevora2 to the camera
// window's control QevoraCommon1, receives that control's progress events itself and
// addresses camera gCameraNo. The camera window opens it modally in its own place; the
// window is loaded for one showing and unloaded when it closes, while the thumbnail's
// quarter turns are kept for the whole run.
//
// Every entry of the list keeps the kind it was listed as: a folder (from the folder
// names) or a picture with its number (from the file names). Erasing and downloading act
// only on a selected picture entry.

#include "sources/QevoraClient.h"

#include "imaging/LeadControl.h"

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <cstdint>

class frmCamera;

class frmCamFolderDlg : public QDialog {
public:
    // Loads the browser on the camera window's control and shows it modally over `owner`;
    // returns when it has closed. A browser whose load failed is not shown.
    static void ShowBrowser(frmCamera& camera, QWidget* owner);

    explicit frmCamFolderDlg(frmCamera& camera);
    ~frmCamFolderDlg() override;

    // Quarter turns of the thumbnail (0 to 3), handed to the workspace with a download;
    // kept from one opening to the next while the program runs.
    static std::int16_t QuarterTurns;

    // ---- Handlers ----
    // Lists the folders of the card's root; false when that failed (the window has shown
    // the error number and closed).
    bool Form_Load();
    void UPButton_Click();
    void CamFolderList_Click();
    void btnFixRotate_Click();
    void DownloadButton_Click();
    void EraseButton_Click();
    void AllEraseButton_Click();
    void CancelButton_Click();
    void Qevora2_FileProgress(std::int32_t nCamNum, std::int32_t nBytes);

    // The borrowed camera control, and the size in bytes of the data being read (an index
    // or a picture), the whole of the progress.
    qevora::QevoraClient Qevora2;
    std::int32_t DataSize = 0;

    // The picture number of a list entry; 0 for a folder.
    static std::int32_t PictureNumberOf(const QListWidgetItem* entry);

    // ---- Controls ----
    QLabel* lblCurrentFolder = nullptr;
    QListWidget* CamFolderList = nullptr;
    QWidget* frmView = nullptr;  // the area of the thumbnail, holding frmPhoto
    imaging::LeadControl* LeadIndexView = nullptr;
    imaging::LeadControl* LeadDwnLoad = nullptr;
    QGroupBox* frmPhoto = nullptr;
    QLabel* lblDownload = nullptr;
    QPushButton* btnFixRotate = nullptr;
    QPushButton* EraseButton = nullptr;
    QPushButton* AllEraseButton = nullptr;
    QPushButton* UPButton = nullptr;
    QPushButton* DownloadButton = nullptr;
    QPushButton* CancelButton = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void CreateControls();
    void ConnectHandlers();

    // Adds the current folder's sub-folders to the list; returns how many there were.
    std::int32_t ListSubFolders();
    // Adds the current folder's pictures to the list.
    void ListPictures();
    // The picture number of the selected entry; 0 when none or a folder is selected.
    std::int32_t SelectedPictureNumber() const;
    // The same, telling the operator "Фотография не выбрана" when it is 0.
    std::int32_t ChosenPicture() const;
    // Reads DataSize bytes of the current picture's data through `dataMember` (none for a
    // size of 0).
    QByteArray ReceiveData(com::DISPID dataMember);
    // Inside a catch block: the failure's number alone in a message box.
    static void ShowErrorNumber();
    // Closes the window: it is hidden and unloaded.
    void CloseBrowser();
    void Form_Unload();

    frmCamera& camera_;
};
