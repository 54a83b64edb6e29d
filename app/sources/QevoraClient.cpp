/*
 * Turns typed C++ calls into late-bound calls on one camera control and passes the control's
 * progress events to a handler. Bind keeps the control and tries to connect this object as its
 * event sink; Unbind undoes both. The camera members all go through Call, which refuses to work
 * without a bound control, and their results come back in the returned variant or through
 * reference arguments. Events travel the other way: the control calls Invoke, which reads the
 * arguments as numbers and hands them to FileProgress.
 */
#include "sources/QevoraClient.h"

#include "sources/QevoraDispatch.h"

#include "com/Client.h"
#include "core/NumberedError.h"

namespace qevora {

using com::Variant;

namespace {

// Argument i (in declared order) of an event as a 32-bit number; 0 when it is none.
std::int32_t EventArgument(const com::DISPPARAMS* params, std::uint32_t i)
{
    // Automation passes arguments in reverse: with cArgs 2, argument 0 is rgvarg[1] and argument 1
    // is rgvarg[0]. Testing the index first also keeps the unsigned subtraction below from
    // wrapping round.
    if (!params || i >= params->cArgs)
        return 0;
    com::Variant v;
    if (com::Failed(com::VariantChangeType(&v, &params->rgvarg[params->cArgs - 1 - i], com::VT_I4)))
        return 0;
    return v.lVal;
}

}  // namespace

// References are not counted, so the events connection has to end here, or the control would keep
// a pointer to a destroyed sink.
QevoraClient::~QevoraClient() { Unbind(); }

void QevoraClient::Bind(com::ComPtr<com::IDispatch> control)
{
    Unbind();
    // Stored before the events are looked for, so a control that offers none, or refuses the
    // connection, can still be called; it just reports no progress.
    control_ = std::move(control);
    if (!control_)
        return;
    auto container = control_.As<com::IConnectionPointContainer>(com::IID_IConnectionPointContainer);
    if (!container)
        return;
    com::ComPtr<com::IConnectionPoint> point;
    if (com::Failed(container->FindConnectionPoint(DIID_IQevoraControlEvents, point.Put())))
        return;
    std::uint32_t cookie = 0;
    if (com::Succeeded(point->Advise(static_cast<com::IDispatch*>(this), &cookie))) {
        // Kept only once Advise has succeeded, so a set point_ means that cookie_ is valid and
        // there is a connection to end.
        point_ = std::move(point);
        cookie_ = cookie;
    }
}

// May be called repeatedly or on a client that was never bound; with empty pointers it has nothing
// to do. The connection is ended before the control itself is let go.
void QevoraClient::Unbind()
{
    if (point_)
        point_->Unadvise(cookie_);
    point_.Reset();
    cookie_ = 0;
    control_.Reset();
}

Variant QevoraClient::Call(com::DISPID member, std::uint16_t flags, std::vector<Variant> args)
{
    if (!control_)
        vt::RaiseError(vt::err::InvalidCall);
    return com::InvokeOrRaise(control_.Get(), member, flags, std::move(args));
}

std::int32_t QevoraClient::InitControl() { return Call(dispid::InitControl, com::DISPATCH_METHOD).lVal; }

std::int32_t QevoraClient::PropCameraCount() { return Call(dispid::PropCameraCount, com::DISPATCH_PROPERTYGET).lVal; }

std::int32_t QevoraClient::Connect(std::int32_t n) { return Call(dispid::Connect, com::DISPATCH_METHOD, {Variant::I4(n)}).lVal; }

void QevoraClient::DisConnect(std::int32_t n) { Call(dispid::DisConnect, com::DISPATCH_METHOD, {Variant::I4(n)}); }

QString QevoraClient::PropConnectCamera(std::int32_t n) { return GetText(dispid::PropConnectCamera, n); }

void QevoraClient::SetLcdMode(std::int32_t n, std::int32_t mode)
{
    Call(dispid::SetLcdMode, com::DISPATCH_METHOD, {Variant::I4(n), Variant::I4(mode)});
}

// Serves all the indexed number properties, so a new one needs only its dispatch id;
// PictureDataSize reads its sizes this way too.
std::int32_t QevoraClient::GetValue(com::DISPID member, std::int32_t n)
{
    return Call(member, com::DISPATCH_PROPERTYGET, {Variant::I4(n)}).lVal;
}

// The camera number is the property's index and comes first; the new value comes last.
void QevoraClient::PutValue(com::DISPID member, std::int32_t n, std::int32_t value)
{
    Call(member, com::DISPATCH_PROPERTYPUT, {Variant::I4(n), Variant::I4(value)});
}

void QevoraClient::SetExposureProp3(std::int32_t n, std::int32_t mode, std::int32_t aperture, std::int32_t exposure)
{
    Call(dispid::SetExposureProp3, com::DISPATCH_METHOD,
         {Variant::I4(n), Variant::I4(mode), Variant::I4(aperture), Variant::I4(exposure)});
}

// The three variants point straight at the caller's variables, so whatever the control writes
// lands there without a copying step.
void QevoraClient::GetExposureProp3(std::int32_t n, std::int32_t& mode, std::int32_t& aperture, std::int32_t& exposure)
{
    Call(dispid::GetExposureProp3, com::DISPATCH_METHOD,
         {Variant::I4(n), Variant::RefI4(&mode), Variant::RefI4(&aperture), Variant::RefI4(&exposure)});
}

// The caller must give `buffer` its length beforehand: the array is made with that many bytes and
// the vector is not resized here.
void QevoraClient::ReceiveBytes(com::DISPID member, std::int32_t n, std::int32_t size, std::vector<std::uint8_t>& buffer)
{
    com::SAFEARRAY* array = com::SafeArrayCreateVector(com::VT_UI1, 0, static_cast<std::uint32_t>(buffer.size()));
    if (!array)
        vt::RaiseError(vt::err::OutOfMemory);
    Variant data = Variant::Array(array);
    Call(member, com::DISPATCH_METHOD, {Variant::I4(n), Variant::I4(size), Variant::RefVariant(&data)});
    void* bytes = nullptr;
    // Access locks the array and has to be paired with the unaccess call below. When it fails,
    // `buffer` keeps its former contents.
    if (com::Succeeded(com::SafeArrayAccessData(array, &bytes))) {
        std::copy_n(static_cast<const std::uint8_t*>(bytes), buffer.size(), buffer.begin());
        com::SafeArrayUnaccessData(array);
    }
}

void QevoraClient::Capture(std::int32_t n) { Call(dispid::Capture, com::DISPATCH_METHOD, {Variant::I4(n)}); }

void QevoraClient::Preview(std::int32_t n) { Call(dispid::Preview, com::DISPATCH_METHOD, {Variant::I4(n)}); }

// ---- The card's folders and pictures ----

QString QevoraClient::GetText(com::DISPID member, std::int32_t n)
{
    const Variant text = Call(member, com::DISPATCH_PROPERTYGET, {Variant::I4(n)});
    // The length comes from the BSTR itself and not from a search for a terminator, so zero
    // characters inside the text survive. A result of another type gives an empty text.
    return text.vt == com::VT_BSTR ? QString::fromStdU16String(std::u16string(text.bstrVal, com::SysStringLen(text.bstrVal)))
                                   : QString();
}

void QevoraClient::PutText(com::DISPID member, std::int32_t n, const QString& text)
{
    Call(member, com::DISPATCH_PROPERTYPUT, {Variant::I4(n), Variant::Text(text.toStdString())});
}

// The control returns the name in a BSTR that this method must free, on the error path as well as
// on the normal one. Attributes and time are taken only because the call has places for them.
QString QevoraClient::OpenFolderName(std::int32_t n)
{
    com::BSTR name = nullptr;
    std::int32_t attributes = 0;
    com::DATE time = 0;
    try {
        Call(dispid::GetFolderProp3, com::DISPATCH_METHOD,
             {Variant::I4(n), Variant::RefBstr(&name), Variant::RefI4(&attributes), Variant::RefDate(&time)});
    } catch (...) {
        com::SysFreeString(name);
        throw;
    }
    const QString text = name ? QString::fromStdU16String(std::u16string(name, com::SysStringLen(name))) : QString();
    com::SysFreeString(name);
    return text;
}

std::int32_t QevoraClient::PictureDataSize(com::DISPID sizeMember, std::int32_t n)
{
    const std::int32_t size = GetValue(sizeMember, n);
    // The limit itself still passes: 268435456 bytes are accepted, and one more raises the error.
    if (size < 0 || size > kLargestPictureData)
        vt::RaiseError(static_cast<long>(kCameraBadResponse), "Error: QEV_CAMERA_BAD_RESPONSE");
    return size;
}

void QevoraClient::ErasePictureByNumber(std::int32_t n, std::int32_t number)
{
    // Must come first, because ErasePicture is given only the camera number and works on the
    // current picture.
    PutValue(dispid::PropCurrentPicture, n, number);
    Call(dispid::ErasePicture, com::DISPATCH_METHOD, {Variant::I4(n)});
}

void QevoraClient::EraseAll(std::int32_t n) { Call(dispid::EraseAll, com::DISPATCH_METHOD, {Variant::I4(n)}); }

// One pointer serves all three ids, since the events arrive through IDispatch. AddRef is not
// called because references do not govern this object's life.
com::HRESULT QevoraClient::QueryInterface(const com::IID& iid, void** object)
{
    if (!object)
        return com::E_POINTER;
    if (iid == com::IID_IUnknown || iid == com::IID_IDispatch || iid == DIID_IQevoraControlEvents) {
        *object = static_cast<com::IDispatch*>(this);
        return com::S_OK;
    }
    *object = nullptr;
    return com::E_NOINTERFACE;
}

// A count of 0 says that there is no type information, in line with GetTypeInfo, which is not
// implemented.
com::HRESULT QevoraClient::GetTypeInfoCount(std::uint32_t* count)
{
    if (!count)
        return com::E_POINTER;
    *count = 0;
    return com::S_OK;
}

com::HRESULT QevoraClient::Invoke(com::DISPID id, const com::IID&, com::LCID, std::uint16_t, com::DISPPARAMS* params,
                                  com::VARIANT*, com::EXCEPINFO*, std::uint32_t*)
{
    // Nothing the handlers do may reach the control that raised the event.
    try {
        // Other events, and progress without a handler set, are passed over and still answered
        // with S_OK. An argument that is missing or not a number reaches the handler as 0.
        if (id == kFileProgress && FileProgress)
            FileProgress(EventArgument(params, 0), EventArgument(params, 1));
    } catch (...) {
    }
    return com::S_OK;
}

}  // namespace qevora
