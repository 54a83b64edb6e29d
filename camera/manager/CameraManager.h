#pragma once
// The camera manager: the camera list and one operation per camera property or action,
// each run under the camera's guard (the camera exists, is connected and is not busy).
// Capture and preview can also run on a worker thread that reports its end through the
// protocol's done callback.

#include "camera/manager/CameraList.h"
#include "camera/protocol/CameraProtocol.h"
#include "camera/protocol/Records.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vt::camera {

// Command codes of the camera.
namespace cmd {
inline constexpr std::uint8_t Resolution = 1;
inline constexpr std::uint8_t CameraTime = 2;
inline constexpr std::uint8_t CurrentPicture = 4;
inline constexpr std::uint8_t Flash = 7;
inline constexpr std::uint8_t PicCount = 10;
inline constexpr std::uint8_t RemainCount = 11;
inline constexpr std::uint8_t PicSize = 12;
inline constexpr std::uint8_t IndexSize = 13;
inline constexpr std::uint8_t Picture = 14;
inline constexpr std::uint8_t Index = 15;
inline constexpr std::uint8_t WhiteBalance = 20;
inline constexpr std::uint8_t CameraID = 22;
inline constexpr std::uint8_t PowerSaveHost = 23;
inline constexpr std::uint8_t PowerSaveCamera = 24;
inline constexpr std::uint8_t Led = 30;
inline constexpr std::uint8_t FocusMode = 33;
inline constexpr std::uint8_t LCDBrightness = 35;
inline constexpr std::uint8_t PowerSaveLCD = 38;
inline constexpr std::uint8_t Protect = 39;
inline constexpr std::uint8_t TimeFormat = 41;
inline constexpr std::uint8_t CameraProp = 46;
inline constexpr std::uint8_t PictureProp = 47;
inline constexpr std::uint8_t MemoryProp = 67;
inline constexpr std::uint8_t ExpoBias = 69;
inline constexpr std::uint8_t Metering = 70;
inline constexpr std::uint8_t OpticalZoom = 71;
inline constexpr std::uint8_t ElectricZoom = 72;
inline constexpr std::uint8_t PicTagProp = 74;
inline constexpr std::uint8_t FileName = 79;
inline constexpr std::uint8_t Folder = 83;
inline constexpr std::uint8_t FolderName = 84;
inline constexpr std::uint8_t IsoSpeed = 85;
inline constexpr std::uint8_t CaptureProp = 87;
inline constexpr std::uint8_t FolderProp = 91;
inline constexpr std::uint8_t ExposureProp = 102;
inline constexpr std::uint8_t FocusPosition = 103;
inline constexpr std::uint8_t CustomValue = 124;
}  // namespace cmd

// Action codes.
namespace action {
inline constexpr std::uint8_t EraseLast = 0;
inline constexpr std::uint8_t EraseAll = 1;
inline constexpr std::uint8_t Capture = 2;
inline constexpr std::uint8_t Preview = 5;
inline constexpr std::uint8_t ErasePicture = 7;
inline constexpr std::uint8_t SetLcdMode = 8;
inline constexpr std::uint8_t Protect = 9;
}  // namespace action

class CameraManager {
public:
    // Takes the transport; building a manager without one is a caller's fault.
    explicit CameraManager(std::unique_ptr<CameraProtocol> transport);
    // Waits for running workers, clears the list, then destroys the transport.
    virtual ~CameraManager();

    virtual int EnumerateCameras() = 0;
    virtual int InitTransport() = 0;
    virtual int OpenCamera(int n) = 0;
    virtual int CloseCamera(int n) = 0;
    // Starts body on a new thread of the manager's (for the command on entry); false when no
    // thread could be started. The manager waits for its threads before it goes.
    virtual bool StartWorker(CameraEntry& entry, std::function<void()> body);

    CameraList& cameras() { return cameras_; }
    CameraProtocol& protocol() { return *transport_; }

    // Without the guard. A camera number not in the list fails with 24.
    bool CameraReady(int n);
    std::string ModelName(int n);
    void SetCancel(int n, std::int32_t value);

    // Value properties.
    std::int32_t PropPicCount(int n) { return GetValue(n, cmd::PicCount); }
    std::int32_t PropRemainCount(int n) { return GetValue(n, cmd::RemainCount); }
    std::int32_t PropCameraTime(int n) { return GetValue(n, cmd::CameraTime); }
    void PropCameraTime(int n, std::int32_t v) { SetValue(n, cmd::CameraTime, v); }
    std::int32_t PropPowerSaveCamera(int n) { return GetValue(n, cmd::PowerSaveCamera); }
    void PropPowerSaveCamera(int n, std::int32_t v) { SetValue(n, cmd::PowerSaveCamera, v); }
    std::int32_t PropPowerSaveHost(int n) { return GetValue(n, cmd::PowerSaveHost); }
    void PropPowerSaveHost(int n, std::int32_t v) { SetValue(n, cmd::PowerSaveHost, v); }
    std::int32_t PropPowerSaveLCD(int n) { return GetValue(n, cmd::PowerSaveLCD); }
    void PropPowerSaveLCD(int n, std::int32_t v) { SetValue(n, cmd::PowerSaveLCD, v); }
    std::int32_t PropTimeFormat(int n) { return GetValue(n, cmd::TimeFormat); }
    void PropTimeFormat(int n, std::int32_t v) { SetValue(n, cmd::TimeFormat, v); }
    std::int32_t PropLCDBrightness(int n) { return GetValue(n, cmd::LCDBrightness); }
    void PropLCDBrightness(int n, std::int32_t v) { SetValue(n, cmd::LCDBrightness, v); }
    void PropCurrentPicture(int n, std::int32_t v) { SetValue(n, cmd::CurrentPicture, v); }
    std::int32_t PropElectricZoom(int n) { return GetValue(n, cmd::ElectricZoom); }
    void PropElectricZoom(int n, std::int32_t v) { SetValue(n, cmd::ElectricZoom, v); }
    std::int32_t PropFocusMode(int n) { return GetValue(n, cmd::FocusMode); }
    void PropFocusMode(int n, std::int32_t v) { SetValue(n, cmd::FocusMode, v); }
    std::int32_t PropFlash(int n) { return GetValue(n, cmd::Flash); }
    void PropFlash(int n, std::int32_t v) { SetValue(n, cmd::Flash, v); }
    std::int32_t PropResolution(int n) { return GetValue(n, cmd::Resolution); }
    void PropResolution(int n, std::int32_t v) { SetValue(n, cmd::Resolution, v); }
    void PropLed(int n, std::int32_t v) { SetValue(n, cmd::Led, v); }
    std::int32_t PropWhiteBalance(int n) { return GetValue(n, cmd::WhiteBalance); }
    void PropWhiteBalance(int n, std::int32_t v) { SetValue(n, cmd::WhiteBalance, v); }
    std::int32_t PropMetering(int n) { return GetValue(n, cmd::Metering); }
    void PropMetering(int n, std::int32_t v) { SetValue(n, cmd::Metering, v); }
    std::int32_t PropIsoSpeed(int n) { return GetValue(n, cmd::IsoSpeed); }
    void PropIsoSpeed(int n, std::int32_t v) { SetValue(n, cmd::IsoSpeed, v); }
    std::int32_t PropFocusPosition(int n) { return GetValue(n, cmd::FocusPosition); }
    void PropFocusPosition(int n, std::int32_t v) { SetValue(n, cmd::FocusPosition, v); }
    std::int32_t PropIndexSize(int n) { return GetValue(n, cmd::IndexSize); }
    std::int32_t PropPicSize(int n) { return GetValue(n, cmd::PicSize); }
    std::int32_t PropFolderCount(int n) { return GetValue(n, cmd::Folder); }
    void PropFolderNo(int n, std::int32_t v) { SetValue(n, cmd::Folder, v); }
    // Get reads the value; set performs the protect action with the value's low byte.
    std::int32_t PropProtect(int n) { return GetValue(n, cmd::Protect); }
    void PropProtect(int n, std::int32_t v);

    // Fractions: get returns the numerator, set sends (value, 10).
    std::int32_t PropOpticalZoom(int n) { return GetFraction(n, cmd::OpticalZoom); }
    void PropOpticalZoom(int n, std::int32_t v) { SetFraction(n, cmd::OpticalZoom, v); }
    std::int32_t PropExpoBias(int n) { return GetFraction(n, cmd::ExpoBias); }
    void PropExpoBias(int n, std::int32_t v) { SetFraction(n, cmd::ExpoBias, v); }

    // Texts.
    std::string PropCameraID(int n) { return ReceiveText(n, cmd::CameraID); }
    void PropCameraID(int n, std::string_view id);  // cut to 31 characters
    std::string PropFileName(int n) { return ReceiveText(n, cmd::FileName); }
    std::string PropFolderName(int n) { return ReceiveText(n, cmd::FolderName); }
    void PropFolderName(int n, std::string_view name);  // sent whole

    // Bulk data with progress into the caller's buffer; the number of bytes stored.
    std::size_t GetIndex(int n, std::span<std::uint8_t> buffer);
    std::size_t GetPicture(int n, std::span<std::uint8_t> buffer);
    std::size_t GetPreview(int n, std::span<std::uint8_t> buffer);

    // Actions.
    void ErasePicture(int n) { Action(n, action::ErasePicture, 0); }
    void EraseAll(int n) { Action(n, action::EraseAll, 0); }
    void EraseLast(int n) { Action(n, action::EraseLast, 0); }
    void SetLcdMode(int n, std::int32_t mode) { Action(n, action::SetLcdMode, static_cast<std::uint8_t>(mode)); }
    // Synchronous (async false, result 0) or on a worker thread (result nonzero when the
    // worker was started; 0 when it ran synchronously because no thread could be started).
    // The worker clears busy and then calls the protocol's done callback on its own thread;
    // the callback must only pass the news on and return. The worker holds its entry, so a
    // rebuild of the list meanwhile does not take it away.
    std::int64_t Preview(int n, bool async = false) { return RunAction(n, action::Preview, async); }
    std::int64_t Capture(int n, bool async = false) { return RunAction(n, action::Capture, async); }

    // Records.
    // Records. The forms with a record argument receive into the caller's record: bytes
    // the camera did not send keep their value, and a failed receive changes nothing. The
    // forms that return a record start from zero.
    QevCustomValue GetCustomValue(int n) { return ReceiveRecord<QevCustomValue>(n, cmd::CustomValue); }
    void GetCustomValue(int n, QevCustomValue& r) { ReceiveRecordInto(n, cmd::CustomValue, r); }
    void SetCustomValue(int n, const QevCustomValue& r) { SendRecord(n, cmd::CustomValue, r); }
    QevCaptureProp GetCaptureProp(int n) { return ReceiveRecord<QevCaptureProp>(n, cmd::CaptureProp); }
    void GetCaptureProp(int n, QevCaptureProp& r) { ReceiveRecordInto(n, cmd::CaptureProp, r); }
    void SetCaptureProp(int n, const QevCaptureProp& r) { SendRecord(n, cmd::CaptureProp, r); }
    QevCameraProp GetCameraProp(int n) { return ReceiveRecord<QevCameraProp>(n, cmd::CameraProp); }
    void GetCameraProp(int n, QevCameraProp& r) { ReceiveRecordInto(n, cmd::CameraProp, r); }
    QevPictureProp GetPictureProp(int n) { return ReceiveRecord<QevPictureProp>(n, cmd::PictureProp); }
    void GetPictureProp(int n, QevPictureProp& r) { ReceiveRecordInto(n, cmd::PictureProp, r); }
    QevPicTagProp GetPicTagProp(int n) { return ReceiveRecord<QevPicTagProp>(n, cmd::PicTagProp); }
    void GetPicTagProp(int n, QevPicTagProp& r) { ReceiveRecordInto(n, cmd::PicTagProp, r); }
    QevMemoryProp GetMemoryProp(int n) { return ReceiveRecord<QevMemoryProp>(n, cmd::MemoryProp); }
    void GetMemoryProp(int n, QevMemoryProp& r) { ReceiveRecordInto(n, cmd::MemoryProp, r); }
    QevFolderProp GetFolderProp(int n) { return ReceiveRecord<QevFolderProp>(n, cmd::FolderProp); }
    void GetFolderProp(int n, QevFolderProp& r) { ReceiveRecordInto(n, cmd::FolderProp, r); }
    QevExposureProp GetExposureProp(int n) { return ReceiveRecord<QevExposureProp>(n, cmd::ExposureProp); }
    void GetExposureProp(int n, QevExposureProp& r) { ReceiveRecordInto(n, cmd::ExposureProp, r); }
    void SetExposureProp(int n, const QevExposureProp& r) { SendRecord(n, cmd::ExposureProp, r); }

protected:
    // Runs body under the guard of camera n: 24 when it is not in the list, 26 when it
    // is not connected, 30 when it is busy; busy is cleared again on every way out.
    template <class Body>
    auto Guarded(int n, Body&& body);
    // Steps 1-3 of the guard: the entry, now marked busy, held for the command.
    std::shared_ptr<CameraEntry> Acquire(int n);

    std::int32_t GetValue(int n, std::uint8_t code);
    void SetValue(int n, std::uint8_t code, std::int32_t value);
    std::int32_t GetFraction(int n, std::uint8_t code);
    void SetFraction(int n, std::uint8_t code, std::int32_t value);
    std::string ReceiveText(int n, std::uint8_t code);
    void SendBytes(int n, std::uint8_t code, std::span<const std::uint8_t> data);
    std::size_t ReceiveBytes(int n, std::uint8_t code, std::span<std::uint8_t> buffer, bool progress);
    void Action(int n, std::uint8_t code, std::uint8_t parameter);
    std::int64_t RunAction(int n, std::uint8_t code, bool async);

    template <class Record>
    void ReceiveRecordInto(int n, std::uint8_t code, Record& into)
    {
        Record r = into;
        ReceiveBytes(n, code, std::span(reinterpret_cast<std::uint8_t*>(&r), sizeof r), false);
        into = r;
    }
    template <class Record>
    Record ReceiveRecord(int n, std::uint8_t code)
    {
        Record r;
        std::memset(&r, 0, sizeof r);
        ReceiveRecordInto(n, code, r);
        return r;
    }
    template <class Record>
    void SendRecord(int n, std::uint8_t code, const Record& r)
    {
        SendBytes(n, code, RecordBytes(r));
    }

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };
    // Joins the workers that have ended (all of them when `all`).
    void JoinWorkers(bool all);

    CameraList cameras_;
    std::unique_ptr<CameraProtocol> transport_;
    std::atomic<std::int64_t> nextWorkerId_{1};
    std::mutex workersMutex_;
    std::vector<Worker> workers_;
};

}  // namespace vt::camera
