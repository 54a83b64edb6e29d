#pragma once
// The program's side of one camera control: the calls it makes, late bound by dispatch id,
// each raising the control's automation error (0x80040000 with the library's number, and
// the control's description) as a numbered error; and the sink that receives the control's
// events. A window binds a client to a control instance and calls through it.

#include "com/Automation.h"
#include "com/Connection.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace qevora {

class QevoraClient final : public com::IDispatch {
public:
    QevoraClient() = default;
    ~QevoraClient();
    QevoraClient(const QevoraClient&) = delete;
    QevoraClient& operator=(const QevoraClient&) = delete;

    // Connects this sink to the control's events (when it offers them) and makes the calls
    // go to it. A client already bound lets its old control go first.
    void Bind(com::ComPtr<com::IDispatch> control);
    // Ends the events connection; calls fail afterwards.
    void Unbind();
    bool Bound() const { return static_cast<bool>(control_); }

    // Event handlers; an empty one ignores the event.
    std::function<void(std::int32_t camera, std::int32_t bytes)> FileProgress;

    // Members without a camera number.
    std::int32_t InitControl();
    std::int32_t PropCameraCount();
    // Members of camera n.
    std::int32_t Connect(std::int32_t n);
    void DisConnect(std::int32_t n);
    QString PropConnectCamera(std::int32_t n);
    void SetLcdMode(std::int32_t n, std::int32_t mode);
    // A value property (PropIsoSpeed, PropFlash, PropOpticalZoom...) by its dispatch id.
    std::int32_t GetValue(com::DISPID member, std::int32_t n);
    void PutValue(com::DISPID member, std::int32_t n, std::int32_t value);
    void SetExposureProp3(std::int32_t n, std::int32_t mode, std::int32_t aperture, std::int32_t exposure);
    void GetExposureProp3(std::int32_t n, std::int32_t& mode, std::int32_t& aperture, std::int32_t& exposure);
    // Reads a byte member (GetPicture, GetPreview) into `buffer`, at most `size` bytes.
    void ReceiveBytes(com::DISPID member, std::int32_t n, std::int32_t size, std::vector<std::uint8_t>& buffer);
    // The shot and the preview picture of camera n, taken synchronously.
    void Capture(std::int32_t n);
    void Preview(std::int32_t n);

    // ---- The card's folders and pictures ----
    // A text property (PropFolderName, PropFileName) by its dispatch id.
    QString GetText(com::DISPID member, std::int32_t n);
    void PutText(com::DISPID member, std::int32_t n, const QString& text);
    // The name in the record of the folder camera n stands in ("\" at the card's root).
    QString OpenFolderName(std::int32_t n);
    // The byte size a size member (PropIndexSize, PropPicSize) reports for the current
    // picture. A size below 0 or above kLargestPictureData is no picture a card holds: it is
    // the camera's bad response (0x8004000D, as the control reports it), raised before any
    // buffer is made for it.
    static constexpr std::int32_t kLargestPictureData = 256 * 1024 * 1024;
    std::int32_t PictureDataSize(com::DISPID sizeMember, std::int32_t n);
    // Erases picture `number` (1-based) of the camera's current folder: it is selected as
    // the current picture, then erased.
    void ErasePictureByNumber(std::int32_t n, std::int32_t number);
    void EraseAll(std::int32_t n);

    // IUnknown: the client lives as long as its owner; references are not counted.
    com::HRESULT QueryInterface(const com::IID& iid, void** object) override;
    com::ULONG AddRef() override { return 2; }
    com::ULONG Release() override { return 1; }
    // IDispatch: the events.
    com::HRESULT GetTypeInfoCount(std::uint32_t* count) override;
    com::HRESULT GetTypeInfo(std::uint32_t, com::LCID, com::ITypeInfo**) override { return com::E_NOTIMPL; }
    com::HRESULT GetIDsOfNames(const com::IID&, const char16_t**, std::uint32_t, com::LCID, com::DISPID*) override
    {
        return com::E_NOTIMPL;
    }
    com::HRESULT Invoke(com::DISPID id, const com::IID& iid, com::LCID lcid, std::uint16_t flags,
                        com::DISPPARAMS* params, com::VARIANT* result, com::EXCEPINFO* excep,
                        std::uint32_t* argErr) override;

private:
    com::Variant Call(com::DISPID member, std::uint16_t flags, std::vector<com::Variant> args = {});

    com::ComPtr<com::IDispatch> control_;
    com::ComPtr<com::IConnectionPoint> point_;
    std::uint32_t cookie_ = 0;
};

}  // namespace qevora
