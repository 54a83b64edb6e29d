#pragma once
// The camera window "Фотокамера": the operator remote-controls a USB camera through the
// program's only camera control, sets its shooting parameters and hands a picture to the
// workspace.
//
// Life: the window object is created on first use; FormSturtUp loads it (Form_Load creates
// the camera control and reads the stored settings), initialises the control, connects
// camera 0 and prepares the model's choices. OK, Cancel and the folder-browser button only
// hide it: it stays loaded and connected until the program ends or a later start-up fails,
// which unload it (Form_Unload gives the camera its display back and disconnects it).
//
// Member functions live by concern: frmCamera.cpp (start-up, lifecycle, hand-over),
// frmCameraControls.cpp (controls and their lists), frmCameraSettings.cpp (the setting
// handlers), frmCameraStore.cpp (the stored settings).

#include "sources/QevoraClient.h"

#include "workspace/WorkspaceControls.h"

#include "core/NumberedError.h"
#include "imaging/LeadControl.h"
#include "imaging/LeadDialog.h"
#include "ui/Prompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>

class QTimer;
class TrimAndRotate;

extern std::int32_t gCameraNo;     // the camera every call addresses: 0
extern std::int32_t gCameraCount;  // cameras found by the last start-up

// One entry of a setting list: its caption and the value sent to the camera.
struct CameraListEntry {
    const char* caption;
    std::int32_t value;
};

// The camera choices kept between runs, one field per key of the settings section
// "CamPar"; the defaults are those of an empty section.
struct StoredCameraSettings {
    std::int16_t CamFlashInd = 0;  // the flash mode's value, not its list index
    std::int16_t CamResoInd = 1;
    std::int16_t CamWhBalanceInd = 0;
    std::int16_t CamApertInd = 3;
    std::int16_t CamShSpeedInd = 5;
    std::int16_t CamExpModeInd = 0;
    std::int16_t CamExpBiasInd = 6;
    std::int16_t CamISOInd = 0;
    std::int16_t CamMeterModeInd = 0;
    std::int16_t CamFocusModeInd = 0;
    std::int32_t CamFocusVal = 150;
    std::int32_t CamOptZoomVal = 100;
    std::int16_t RotAngle = 0;
    std::int16_t cPreviewMode = 0;
    std::int16_t CamIntensityVal = 0;
    std::int16_t CamContrastVal = 0;
    std::int16_t SaveOnCamera = 0;
    std::int16_t SaveOnDisk = 0;
    QString DwnldFileName;
};

// (No Q_OBJECT: the window has no signals or slots of its own, and the component headers
// it needs are more C++ than moc reads.)
class frmCamera : public QDialog {
public:
    // The one window, created on first use (it is loaded by FormSturtUp).
    static frmCamera& Instance();
    // The window while it is loaded; null before its first start-up and after an unload.
    static frmCamera* LoadedInstance();
    // Unloads the window when it is loaded (the program's end).
    static void UnloadLoaded();

    ~frmCamera() override;

    // The workspace whose LeadSource receives the picture.
    TrimAndRotate* Workspace = nullptr;

    // ---- Public interface ----
    // Loads the window and prepares camera 0; `failed` stays true when it could not, after
    // the failure was shown and the window unloaded.
    void FormSturtUp(bool& failed);
    // A picture was handed to the workspace by OK (or by the folder browser).
    bool PhotoReceived = false;
    // Writes the stored settings to the settings store.
    void SetRegisterCamSet();
    // The camera control and the client bound to it: every camera call goes through Qevora1.
    com::ComPtr<com::IDispatch> QevoraCommon1;
    qevora::QevoraClient Qevora1;
    bool Loaded() const { return loaded_; }

    // ---- Fields ----
    QString CamModel;
    StoredCameraSettings Stored;
    std::int32_t CurReso = 0, CurFlash = 0, CurWhBalance = 0, CurFocusMode = 0, CurExpBias = 0;
    std::int32_t CurMetering = 0, CurISO = 0, CurAperture = 0, CurShutter = 0, CurExpMode = 0;
    std::int16_t PrwOutput = 0;          // 0 off, 1 computer monitor, 2 camera display
    std::int32_t CurZoom = 0, CurFocusPos = 0;
    std::int32_t ZoomMin = 0, ZoomMax = 0;  // 0: not known yet
    std::int16_t RotQuarters = 0;
    std::int32_t PicSize = 0;
    bool StopPreview = false;
    bool StartingUp = false;
    bool ParamsShown = false;
    QString DefDwnldFileName;
    bool Connected = false;  // camera gCameraNo was connected by the start-up

    // ---- Lifecycle and hand-over ----
    void Form_Load();
    void Form_Activate();
    void btnOK_Click();
    void btnCancel_Click();
    void btnApply_Click();
    void Qevora1_FileProgress(std::int32_t nCamNum, std::int32_t nBytes);
    // Shot, download and preview handlers the start-up runs.
    void btnShowCamParams_Click();
    void chkSaveOnDisk_Click();
    void optPrwOutput_Click(int index);
    // Opens the camera folder browser in the window's place.
    void btnDownLoad_Click();

    // ---- Shot, download and live preview ----
    void btnCapture_Click();
    void btnDwnldFileName_Click();
    void scrIntensity_Scroll();
    void scrContrast_Scroll();
    void imgRotate_Click(int index);
    // Fetches one preview frame and shows it in LEAD1; failures reach the caller.
    void PreviewFrame();
    // The monitor preview's next frame is due.
    bool PreviewRunning() const;

    // ---- Setting controls ----
    void combApert_Click();
    void combExpBias_Click();
    void combExpMode_Click();
    void combFlash_Click();
    void combFocusMode_Click();
    void combISO_Click();
    void combMeterMode_Click();
    void combReso_Click();
    void combShSpeed_Click();
    void combWhBalance_Click();
    void scrOptZoom_Change();
    void scrOptZoom_Scroll();
    void scrFocus_Change();
    void scrFocus_Scroll();
    void SetComboByItemData(QComboBox* combo, std::int32_t value, QString caption);
    struct Exposure {
        std::int32_t mode = 0, aperture = 0, exposure = 0;
    };
    Exposure ExposureRoundTrip();
    void SendSettingsToCamera();

    // One list of the put-and-read-back family: its member, the field that keeps what the
    // camera read back, and the message and new-entry caption when the camera kept another.
    struct ReadBackRow {
        QComboBox* frmCamera::* list;
        com::DISPID member;
        std::int32_t frmCamera::* field;
        const char* prefix;
        ui::MsgIcon icon;
        const char* newCaption;  // null: the value read back
        bool chooseAnother;      // a second line asks for another value
    };

    // ---- Controls ----
    QWidget* frmDisplSize = nullptr;
    imaging::LeadControl* LEAD1 = nullptr;
    QGroupBox* frmPhoto = nullptr;
    QLabel* lblDownload = nullptr;
    imaging::LeadControl* LeadDnld = nullptr;
    imaging::LeadDialog LEADDlg1;
    QLabel* imgAdvertisment1 = nullptr;
    QLabel* imgAdvertisment2 = nullptr;
    QGroupBox* frZoom = nullptr;
    QScrollBar* scrOptZoom = nullptr;
    QLabel* lblZoom = nullptr;
    QGroupBox* frFocus = nullptr;
    QScrollBar* scrFocus = nullptr;
    QGroupBox* frPreview = nullptr;
    ws::ControlArray<QRadioButton> optPrwOutput{QStringLiteral("optPrwOutput")};
    QLabel* lblIntensity = nullptr;
    QScrollBar* scrIntensity = nullptr;
    QLabel* lblContrast = nullptr;
    QScrollBar* scrContrast = nullptr;
    ws::ControlArray<QPushButton> imgRotate{QStringLiteral("imgRotate")};
    QWidget* frmCamParams = nullptr;
    QGroupBox* frmExposure = nullptr;
    QGroupBox* frmCommon = nullptr;
    QGroupBox* frmDownload = nullptr;
    QLabel* lblISO = nullptr;
    QComboBox* combISO = nullptr;
    QLabel* lblExpBias = nullptr;
    QComboBox* combExpBias = nullptr;
    QLabel* lblShSpeed = nullptr;
    QComboBox* combShSpeed = nullptr;
    QLabel* lblApert = nullptr;
    QComboBox* combApert = nullptr;
    QLabel* lblExpMode = nullptr;
    QComboBox* combExpMode = nullptr;
    QLabel* lblMeterMode = nullptr;
    QComboBox* combMeterMode = nullptr;
    QLabel* lblFocusMode = nullptr;
    QComboBox* combFocusMode = nullptr;
    QLabel* lblReso = nullptr;
    QComboBox* combReso = nullptr;
    QLabel* lblFlash = nullptr;
    QComboBox* combFlash = nullptr;
    QLabel* lblWhBalance = nullptr;
    QComboBox* combWhBalance = nullptr;
    QCheckBox* chkSaveOnDisk = nullptr;
    QCheckBox* chkSaveOnCamera = nullptr;
    QLabel* lblDwnldFileTitle = nullptr;
    QLabel* lblDwnldFileName = nullptr;
    QPushButton* btnDwnldFileName = nullptr;
    QPushButton* btnCapture = nullptr;
    QPushButton* btnDownLoad = nullptr;
    QPushButton* btnShowCamParams = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnApply = nullptr;

    // Fills a list with entries (caption and value) and leaves it without a selection; its
    // handler does not run.
    static void FillList(QComboBox* combo, std::initializer_list<CameraListEntry> entries);
    // The value of the selected entry (0 without a selection).
    static std::int32_t ItemValue(const QComboBox* combo);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    frmCamera();
    void CreateControls();
    void FillDesignerLists();
    void ConnectHandlers();

    void ModelSetUp();
    void ApplyStoredSettings();
    void SelectStoredEntry(QComboBox* combo, std::int16_t& storedIndex);
    void CloseCameraWindow();
    // Runs Form_Unload and drops the window; `quiet` keeps its failures to itself (the
    // failed start-up that unloads it has already told the operator).
    void Unload(bool quiet);
    void Form_Unload(bool quiet);

    // The handlers' own error handling: the failure is shown through the error catalogue
    // (plain: its description alone in a message box) and the handler ends. While the
    // start-up selects the stored entries, a failure goes to FormSturtUp instead.
    void Handled(const std::function<void()>& body);
    void HandledPlain(const std::function<void()>& body);
    void RecordOrShow(bool plain);
    void ThrowIfSetUpFailed();
    // A message of a setting handler; none while a list is being corrected.
    void Tell(const QString& text, ui::MsgIcon icon);

    void PutAndReadBack(const ReadBackRow& row);
    // Selects entry `index` after the camera kept another value. The handler then runs
    // once more and puts that value; when the camera again keeps another one, that run only
    // shows it in the list.
    void SelectCorrection(QComboBox* combo, int index);
    void FlashFollowsProgram(std::int32_t oldIndex);

    // LoadRegisterCamSet and StoreControlState.
    void LoadRegisterCamSet();
    void StoreControlState();

    // The monitor preview: a zero-delay single-shot timer fetches and shows one frame per
    // tick and is started again while StopPreview is false, so that every other handler runs
    // between two frames and the camera is never called while a call runs.
    QTimer* previewPump_ = nullptr;
    void CreatePreviewPump();
    void PreviewTick();
    // LEAD1 fitted into the view area, and its picture resampled to what it shows.
    void FitView();

    bool loaded_ = false;
    bool unloaded_ = false;
    bool settingUp_ = false;       // FormSturtUp is selecting the stored entries
    bool correcting_ = false;      // a list shows what the camera kept
    std::optional<vt::ErrorInfo> setUpFailure_;
};
