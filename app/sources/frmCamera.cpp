// The camera window's start-up, connection and lifecycle, the hand-over of the picture and
// the download progress.

#include "sources/frmCamera.h"

#include "sources/CameraWindowCalls.h"
#include "sources/CameraWindowParts.h"
#include "sources/ForKorvell.h"
#include "sources/QevoraDispatch.h"

#include "workspace/AppGlobals.h"
#include "workspace/IntErrors.h"
#include "workspace/TrimAndRotate.h"
#include "workspace/frmMain.h"

#include "com/Server.h"
#include "ui/Events.h"
#include "ui/Windows.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

// Keeps one camera window for the program and carries it from creation through connection to
// unloading. CameraWindow gives the workspace three calls; the start-up creates the control,
// connects the camera, sets up its model and applies the stored settings. Handlers run by those
// settings catch their own errors, so during start-up the first error is recorded and
// ThrowIfSetUpFailed raises it again to stop the sequence. Closing only hides the window and
// leaves it connected, while unloading disconnects it and makes the next use build a new one.
std::int32_t gCameraNo = 0;
std::int32_t gCameraCount = 0;

namespace {

// The guarded pointer turns null by itself when the window is deleted, so Instance needs no
// separate reset.
QPointer<frmCamera>& WindowSlot()
{
    static QPointer<frmCamera> window;
    return window;
}

// Selects `value` on a scroll bar so that its change handler runs exactly once: directly
// when the bar already shows that value (or the nearest it can), else through the change.
void SetScrollValueRunningChange(QScrollBar* bar, std::int32_t value, const std::function<void()>& change)
{
    // A scroll bar emits no change when given the value it has. With a range of 63 to 189, a
    // wanted 300 becomes 189: a bar already at 189 gets the direct call, one at 63 gets the
    // signal.
    const int shown = std::clamp<int>(value, bar->minimum(), bar->maximum());
    if (bar->value() == shown)
        change();
    else
        bar->setValue(shown);
}

}  // namespace

// ---- The one window ----

frmCamera& frmCamera::Instance()
{
    QPointer<frmCamera>& window = WindowSlot();
    // An unloaded window is gone; the next use loads a new one.
    if (window && window->unloaded_)
        delete window.data();
    if (!window) {
        window = new frmCamera;
        // The window is the context of the connection, so the connection goes when the window is
        // deleted. A window still loaded at quit is unloaded then, which disconnects its camera.
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, window, [] { UnloadLoaded(); });
    }
    return *window;
}

frmCamera* frmCamera::LoadedInstance()
{
    // Never creates a window, so callers can ask about the camera without starting it. The answer
    // is null before Form_Load has made the control and again after Unload.
    frmCamera* window = WindowSlot().data();
    return window && window->loaded_ ? window : nullptr;
}

void frmCamera::UnloadLoaded()
{
    if (frmCamera* window = LoadedInstance())
        window->Unload(false);
}

CameraWindowCalls& CameraWindow()
{
    static CameraWindowCalls calls = [] {
        CameraWindowCalls c;
        c.FormSturtUp = [](TrimAndRotate& workspace, bool& failed) {
            // The workspace is set before the start-up begins, so the window knows where to
            // deliver a picture from its first handler on.
            frmCamera& camera = frmCamera::Instance();
            camera.Workspace = &workspace;
            camera.FormSturtUp(failed);
        };
        // Instance would build a new, unconnected window after a failed start-up, so `failed` has
        // to be checked before this call.
        c.ShowModal = [](QWidget* owner) { ui::ShowModal(&frmCamera::Instance(), owner); };
        // The answer outlasts the showing, because a closed window stays loaded. The next showing
        // resets it.
        c.PhotoReceived = [] {
            const frmCamera* camera = frmCamera::LoadedInstance();
            return camera && camera->PhotoReceived;
        };
        return c;
    }();
    return calls;
}

frmCamera::frmCamera()
{
    setObjectName(QStringLiteral("frmCamera"));
    setWindowTitle(QStringLiteral("Фотокамера"));
    CreateControls();
    // The lists are filled before the handlers are connected, so that filling them does not run
    // change handlers.
    FillDesignerLists();
    ConnectHandlers();
    CreatePreviewPump();
    Qevora1.FileProgress = [this](std::int32_t camera, std::int32_t bytes) { Qevora1_FileProgress(camera, bytes); };
}

frmCamera::~frmCamera() { Qevora1.Unbind(); }

// ---- Handlers' failures ----

void frmCamera::RecordOrShow(bool plain)
{
    const vt::ErrorInfo failure = TakeCurrentException();
    if (settingUp_) {
        // Only the first failure is kept: later ones are often its consequences, and the start-up
        // reports a single error.
        if (!setUpFailure_)
            setUpFailure_ = failure;
        return;
    }
    if (plain)
        ui::MsgBox(QString::fromStdString(failure.description));
    else
        IntErrorMsg(failure.number, QString::fromStdString(failure.description));
}

// Qt does not support exceptions leaving a handler, so handlers run their bodies through this and
// any error ends here.
void frmCamera::Handled(const std::function<void()>& body)
{
    try {
        body();
    } catch (...) {
        RecordOrShow(false);
    }
}

void frmCamera::HandledPlain(const std::function<void()>& body)
{
    try {
        body();
    } catch (...) {
        RecordOrShow(true);
    }
}

// Called after each step that may run a handler, since a handler's error does not come back
// through Qt's signal. The record is emptied before the raise, so the same failure is not raised
// twice.
void frmCamera::ThrowIfSetUpFailed()
{
    if (!setUpFailure_)
        return;
    const vt::ErrorInfo failure = *std::exchange(setUpFailure_, std::nullopt);
    vt::RaiseError(failure.number, failure.description);
}

void frmCamera::Tell(const QString& text, ui::MsgIcon icon)
{
    if (!correcting_)
        ui::MsgBox(text, ui::MsgButtons::OK, icon);
}

// ---- Load and start-up ----

void frmCamera::Form_Load()
{
    // The control lives on the window: it is made with the window's load. A library that
    // is missing, unregistered or cannot reach its SCSI layer makes no control, which the
    // operator learns as the camera driver's failure to start.
    com::ComPtr<com::IDispatch> control;
    // A success code with a null pointer counts as failure too. Raising before loaded_ is set
    // leaves LoadedInstance null.
    if (com::Failed(com::CreateInstanceByProgId(qevora::kProgId, com::IID_IDispatch, control.PutVoid())) || !control)
        vt::RaiseError(errnum::CameraDriverInit);
    QevoraCommon1 = control;
    Qevora1.Bind(QevoraCommon1);
    loaded_ = true;

    ui::CentreOver(this, gFrmMain);
    LEADDlg1.SetDialogText(176, QStringLiteral("Выбрано:"));
    LEADDlg1.SetDialogText(178, QStringLiteral("Папка:"));
    LEADDlg1.SetDialogText(180, QStringLiteral("Тип файлов"));
    LEADDlg1.SetDialogText(182, QStringLiteral("Выбрать"));
    LEADDlg1.DialogFilter = QStringLiteral("Все |*.*|");
    for (QWidget* w : {static_cast<QWidget*>(scrIntensity), static_cast<QWidget*>(scrContrast),
                       static_cast<QWidget*>(lblContrast), static_cast<QWidget*>(lblIntensity)})
        w->setEnabled(false);
    frmPhoto->hide();
    frmPhoto->setPalette(frmDisplSize->palette());
    // ParamsShown holds what the next click will do. Starting from false, the call hides the
    // panel, captions the button as the one that shows it and leaves true for the operator's first
    // click.
    ParamsShown = false;
    btnShowCamParams_Click();
    const QString photos = gAppPath + QStringLiteral("/Photos");
    // mkpath also creates missing parent folders. A failure here ends the whole start-up, not just
    // the saving of files.
    if (!QDir(photos).exists() && !QDir().mkpath(photos))
        vt::RaiseError(vt::err::PathFileAccess);
    DefDwnldFileName = photos + QStringLiteral("/VantorelTmp.jpg");
    LoadRegisterCamSet();
}

void frmCamera::FormSturtUp(bool& failed)
{
    ui::SetMousePointer(ui::Pointer::Hourglass);
    // Pessimistic until the last step is through, so each early exit by exception leaves it true.
    failed = true;
    try {
        // A window closed earlier is still loaded and keeps its control; only the camera steps
        // below are repeated.
        if (!loaded_)
            Form_Load();
        if (Qevora1.InitControl() != 0)
            vt::RaiseError(errnum::CameraDriverInit);
        gCameraCount = Qevora1.PropCameraCount();
        if (gCameraCount < 1)
            vt::RaiseError(errnum::NoCamera);
        Connected = false;
        if (Qevora1.Connect(gCameraNo) != 0)
            vt::RaiseError(errnum::CameraConnect);
        // Set only after a successful connection, because closing and unloading send commands to
        // the camera whenever it is true.
        Connected = true;
        CamModel = Qevora1.PropConnectCamera(gCameraNo);
        StartingUp = true;
        // From here on handlers record their errors instead of showing them, until the flag is
        // cleared below or in the catch block.
        settingUp_ = true;
        setUpFailure_.reset();
        ModelSetUp();
        ApplyStoredSettings();
        // Called directly because setting the check box to the state it already has emits nothing,
        // and the file name controls must match it in any case.
        chkSaveOnDisk_Click();
        ThrowIfSetUpFailed();
        settingUp_ = false;
        failed = false;
        StartingUp = false;
        ui::SetMousePointer(ui::Pointer::Default);
    } catch (...) {
        settingUp_ = false;
        setUpFailure_.reset();
        ShowCurrentException();
        // Quiet, as the operator has just been told the cause. Unloading marks the window as used
        // up, so another attempt starts with a new window and a new control.
        Unload(true);
        StartingUp = false;
        ui::SetMousePointer(ui::Pointer::Default);
    }
}

void frmCamera::ModelSetUp()
{
    // The second number is the value kept with the entry; in this list it is ten times the
    // caption, so 5.6 is 56.
    static constexpr std::initializer_list<CameraListEntry> kApertA = {
        {"2.8", 28}, {"4.0", 40}, {"5.6", 56}, {"6.3", 63}, {"8.0", 80}};
    static constexpr std::initializer_list<CameraListEntry> kMeteringA = {
        {"Весь кадр", 5}, {"ESP", 2}, {"В точке фокусировки", 3}};
    auto zoom = [this](std::int32_t min, std::int32_t max) {
        ZoomMin = min;
        ZoomMax = max;
    };
    // Sets the zoom range and replaces those lists in which the model's group differs; a list not
    // filled here keeps its former entries. Must run before ApplyStoredSettings, which checks
    // stored indexes against the lists.
    switch (sources::CameraModelGroupOf(CamModel)) {
    case 'A':
        zoom(79, 395);
        FillList(combApert, kApertA);
        FillList(combMeterMode, kMeteringA);
        break;
    case 'B':
        zoom(63, 189);
        // These captions are not a tenth of their values.
        FillList(combApert, {{"3.6", 28}, {"6.0", 70}});
        FillList(combReso, {{"640x480 SQ", 1}, {"1600x1200 SQ", 9}, {"2560x1920 HQ", 15}, {"2560x11920 SHQ", 16}});
        // This is the index as stored, not yet checked against the list. One out of range simply
        // does not equal 1 and leaves the flash list alone.
        if (Stored.CamExpModeInd == 1)
            FillList(combFlash, {{"Всегда", 1}, {"Выключена", 2}});
        break;
    case 'C':
        zoom(63, 630);
        FillList(combApert, kApertA);
        break;
    case 'D':
        zoom(66, 191);
        break;
    case 'E':
        zoom(73, 210);
        break;
    case 'F':
        zoom(57, 229);
        // The first model of this group gets three more apertures, 9.0 to 11.0.
        if (sources::CameraModelPosition(CamModel) == 1)
            FillList(combApert, {{"2.8", 28}, {"3.5", 35}, {"4.5", 45}, {"5.6", 56}, {"6.3", 63}, {"7.1", 71},
                                 {"8.0", 80}, {"9.0", 90}, {"10.0", 100}, {"11.0", 110}});
        else
            FillList(combApert, {{"2.8", 28}, {"3.5", 35}, {"4.5", 45}, {"5.6", 56}, {"6.3", 63}, {"7.1", 71}, {"8.0", 80}});
        FillList(combMeterMode, kMeteringA);
        break;
    case 'G':
        zoom(58, 174);
        FillList(combReso, {{"640x480 SQ", 1}, {"1600x1200 SQ", 9}, {"2048x1536 SQ", 2}, {"2048x1536 HQ", 3}});
        FillList(combApert, {{"3.0", 31}});
        break;
    default:
        // A model of no group: its range is what the camera makes of the two ends.
        if (ZoomMin == 0 || ZoomMax == 0) {
            // Asks for 1 and then 1000 and reads back what the camera settled on each time. It is
            // done only while an end is still 0, so a range found once is kept.
            Qevora1.PutValue(qevora::dispid::PropOpticalZoom, gCameraNo, 1);
            ZoomMin = Qevora1.GetValue(qevora::dispid::PropOpticalZoom, gCameraNo);
            Qevora1.PutValue(qevora::dispid::PropOpticalZoom, gCameraNo, 1000);
            ZoomMax = Qevora1.GetValue(qevora::dispid::PropOpticalZoom, gCameraNo);
        }
        break;
    }
}

void frmCamera::ApplyStoredSettings()
{
    scrOptZoom->setMaximum(ZoomMax);
    scrOptZoom->setMinimum(ZoomMin);
    CurZoom = Stored.CamOptZoomVal;
    RotQuarters = Stored.RotAngle;
    PrwOutput = Stored.cPreviewMode;
    scrIntensity->setValue(Stored.CamIntensityVal);
    scrContrast->setValue(Stored.CamContrastVal);
    chkSaveOnCamera->setChecked(Stored.SaveOnCamera != 0);
    chkSaveOnDisk->setChecked(Stored.SaveOnDisk != 0);
    lblDwnldFileName->setText(Stored.DwnldFileName);

    const std::int32_t present = Qevora1.GetValue(qevora::dispid::PropOpticalZoom, gCameraNo);
    // Cleared before the zoom is selected, so the handlers run from here on no longer see the
    // window as starting up.
    StartingUp = false;

    auto inRange = [this](std::int32_t z) { return ZoomMin <= z && z <= ZoomMax; };
    // The stored zoom wins if the model allows it, then the camera's present one, then the
    // longest. With a range of 63 to 189, a stored 395 and a present 100 give 100; a present 200
    // would give 189.
    const std::int32_t target = inRange(CurZoom) ? CurZoom : inRange(present) ? present : scrOptZoom->maximum();
    SetScrollValueRunningChange(scrOptZoom, target, [this] { scrOptZoom_Change(); });
    ThrowIfSetUpFailed();

    SelectStoredEntry(combApert, Stored.CamApertInd);
    SelectStoredEntry(combShSpeed, Stored.CamShSpeedInd);
    if (Stored.CamExpModeInd < 0 || Stored.CamExpModeInd > combExpMode->count() - 1)
        Stored.CamExpModeInd = 0;
    // Choosing the entry that is already current emits no change, so the handler is called
    // directly to make the mode take effect.
    if (combExpMode->currentIndex() == Stored.CamExpModeInd)
        combExpMode_Click();
    else
        combExpMode->setCurrentIndex(Stored.CamExpModeInd);
    ThrowIfSetUpFailed();
    // The flash setting is stored as the entry's value, not its position, because the list differs
    // between modes. It is looked up after the mode is chosen, and a value the list lacks selects
    // the first entry.
    int flash = combFlash->findData(static_cast<int>(Stored.CamFlashInd));
    combFlash->setCurrentIndex(flash < 0 ? 0 : flash);
    ThrowIfSetUpFailed();
    SelectStoredEntry(combReso, Stored.CamResoInd);
    SelectStoredEntry(combWhBalance, Stored.CamWhBalanceInd);
    SelectStoredEntry(combExpBias, Stored.CamExpBiasInd);
    SelectStoredEntry(combISO, Stored.CamISOInd);
    SelectStoredEntry(combMeterMode, Stored.CamMeterModeInd);
    // Set before the focus mode is selected, so that a handler run by the selection finds the
    // stored position.
    CurFocusPos = Stored.CamFocusVal;
    SelectStoredEntry(combFocusMode, Stored.CamFocusModeInd);
}

void frmCamera::SelectStoredEntry(QComboBox* combo, std::int16_t& storedIndex)
{
    // An index the list does not have (also a negative one) is taken as its first entry.
    if (storedIndex < 0 || storedIndex > combo->count() - 1)
        storedIndex = 0;
    combo->setCurrentIndex(storedIndex);
    ThrowIfSetUpFailed();
}

// ---- Showing ----

void frmCamera::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Each showing starts without a picture, so a result left from the previous one cannot be
    // taken for new.
    PhotoReceived = false;
    // Once per showing, after the window has come up.
    QMetaObject::invokeMethod(
        this, [this] {
            // The window may have been closed again before the queued call arrives.
            if (isVisible())
                Form_Activate();
        },
        Qt::QueuedConnection);
}

void frmCamera::Form_Activate()
{
    ui::DoEvents();
    // Processing events can run Cancel or close the window, so visibility is checked once more
    // before the preview option is started.
    if (!isVisible())
        return;
    QRadioButton* option = optPrwOutput(PrwOutput);
    if (!option)
        return;
    // Checking a button that is already checked emits nothing, so its handler is called directly;
    // otherwise the signal runs it.
    if (option->isChecked())
        optPrwOutput_Click(PrwOutput);
    else
        option->setChecked(true);
}

void frmCamera::closeEvent(QCloseEvent* event)
{
    // The close box closes the window as Cancel does: it stays loaded and connected.
    event->ignore();
    btnCancel_Click();
}

// Escape comes this way. The base class would only hide the dialog, without giving the camera its
// display back or freeing the bitmaps.
void frmCamera::reject() { btnCancel_Click(); }

// ---- Closing ----

void frmCamera::btnOK_Click()
{
    Handled([&] {
        if (LeadDnld->Bitmap() != 0 && Workspace) {
            // Handed over before CloseCameraWindow frees the bitmap. Without a downloaded picture
            // OK still stores the settings and closes.
            Workspace->LeadSource->SetBitmap(*LeadDnld);
            PhotoReceived = true;
        }
        StoreControlState();
        CloseCameraWindow();
    });
}

void frmCamera::btnCancel_Click()
{
    Handled([&] { CloseCameraWindow(); });
}

void frmCamera::btnApply_Click()
{
    Handled([&] {
        StoreControlState();
        SetRegisterCamSet();
    });
}

void frmCamera::CloseCameraWindow()
{
    StopPreview = true;
    // Only the connected camera gets its display back. A camera that fails here (gone,
    // switched off) is reported once; the window closes all the same.
    std::optional<vt::ErrorInfo> failure;
    if (Connected) {
        try {
            Qevora1.SetLcdMode(gCameraNo, 1);
        } catch (...) {
            failure = TakeCurrentException();
        }
    }
    // The bitmaps are freed before the message box, so a failure report on screen does not hold up
    // the clean-up.
    LEAD1->FreeBitmap();
    LeadDnld->FreeBitmap();
    if (failure)
        IntErrorMsg(failure->number, QString::fromStdString(failure->description));
    hide();
}

// Does not delete the window, because the start-up calls this from inside one of the window's own
// methods. Instance deletes it at the next use.
void frmCamera::Unload(bool quiet)
{
    Form_Unload(quiet);
    loaded_ = false;
    unloaded_ = true;
    hide();
}

void frmCamera::Form_Unload(bool quiet)
{
    StopPreview = true;
    LeadDnld->FreeBitmap();
    std::optional<vt::ErrorInfo> failure;
    // Runs one step and keeps only the first failure, so that the camera is still disconnected
    // when setting its display has failed.
    auto attempt = [&](const std::function<void()>& step) {
        try {
            step();
        } catch (...) {
            const vt::ErrorInfo e = TakeCurrentException();
            if (!failure)
                failure = e;
        }
    };
    if (Connected) {
        attempt([&] { Qevora1.SetLcdMode(gCameraNo, 1); });
        attempt([&] { Qevora1.DisConnect(gCameraNo); });
        Connected = false;
    }
    // The client lets go of the control before the window drops its own reference.
    Qevora1.Unbind();
    QevoraCommon1.Reset();
    if (failure && !quiet)
        IntErrorMsg(failure->number, QString::fromStdString(failure->description));
}

// ---- Progress ----

void frmCamera::Qevora1_FileProgress(std::int32_t, std::int32_t nBytes)
{
    // PicSize must already hold the size of the picture being read, as it is the whole of the
    // progress.
    ShowDownloadProgress(*lblDownload, nBytes, PicSize);
}

// ---- Handlers of the shot panel that the start-up runs ----

void frmCamera::btnShowCamParams_Click()
{
    Handled([&] {
        frmCamParams->setVisible(ParamsShown);
        imgAdvertisment1->hide();
        imgAdvertisment2->hide();
        btnShowCamParams->setText(ParamsShown ? QStringLiteral("Скрыть параметры фотокамеры")
                                              : QStringLiteral("Показать параметры фотокамеры"));
        imgAdvertisment1->setVisible(!ParamsShown);
        imgAdvertisment2->setVisible(!ParamsShown);
        // Flipped last, since each line above uses the state this click is to show.
        ParamsShown = !ParamsShown;
    });
}

void frmCamera::chkSaveOnDisk_Click()
{
    Handled([&] {
        const bool enabled = chkSaveOnDisk->isChecked();
        lblDwnldFileTitle->setEnabled(enabled);
        lblDwnldFileName->setEnabled(enabled);
        btnDwnldFileName->setEnabled(enabled);
        // Only a reminder: the option stays on with an empty file name. The start-up runs this
        // too, so a stored setting without a name brings it up again.
        if (enabled && lblDwnldFileName->text().isEmpty())
            ui::MsgBox(QStringLiteral("Не забудьте выбрать путь к файлу выгрузки"), ui::MsgButtons::OK,
                       ui::MsgIcon::Information);
    });
}
