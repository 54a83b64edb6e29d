// A test server: one class with a few dispatch members and one event.

#include "com/Connection.h"
#include "com/Dispatch.h"
#include "com/Server.h"

#include <atomic>

#define EXPORT extern "C" __attribute__((visibility("default")))

using namespace com;

namespace {

const CLSID kClsid = Guid("{6F1A3B2C-0D4E-4F50-8A61-72B3C4D5E6F7}");
const IID kEvents = Guid("{6F1A3B2C-0D4E-4F50-8A61-72B3C4D5E6F8}");
constexpr const char* kProgId = "VtTest.Echo.1";

// Echo's constructor and destructor move gObjects, and LockServer moves gLocks. DllCanUnloadNow
// reads both, and they are atomic so that calls from several threads do not lose a count.
std::atomic<long> gObjects{0};
std::atomic<long> gLocks{0};

class Echo final : public IDispatch, public IConnectionPointContainer {
public:
    // The handlers added here capture this, which holds because the table is a member and goes
    // away with the object.
    Echo() : events_(*static_cast<IDispatch*>(this), kEvents)
    {
        ++gObjects;
        // Slots are numbered in the order of the argument list, and the handler writes its answer
        // into slot 2. With 3 and 4 as inputs it stores 3 * 100 + 4 = 304, so swapped arguments
        // would show.
        table_.Add({1, "Combine", DISPATCH_METHOD, {{ArgType::I4}, {ArgType::I4, false, false, true, 7}, {ArgType::I4, false, true}},
                    [](Args& a) { a.I4(2) = a.I4(0) * 100 + a.I4(1); return S_OK; }});
        // Reading and writing share id 2, and the property flag tells the two entries apart. The
        // name is kept as UTF-8 and converted on each access.
        table_.Add({2, "Name", DISPATCH_PROPERTYGET, {{ArgType::Bstr, false, true}},
                    [this](Args& a) { a.SetText(0, BstrFromUtf8(name_)); return S_OK; }});
        table_.Add({2, "Name", DISPATCH_PROPERTYPUT, {{ArgType::Bstr}},
                    [this](Args& a) { name_ = Utf8FromBstr(a.Text(0)); return S_OK; }});
        table_.Add({3, "Fail", DISPATCH_METHOD, {{ArgType::I4}},
                    [](Args& a) {
                        // The error object is set before the failing code is returned, so the
                        // caller can fetch the text that belongs to it. An argument of 5 gives
                        // "Error: 5".
                        ErrorInfo e{GUID_NULL, u"VtTest.Echo.1", u"Error: " + Utf16FromUtf8(std::to_string(a.I4(0)))};
                        SetErrorInfo(&e);
                        // The argument is merged into the low bits: 5 gives 0x80040005. Values
                        // from 0 to 65535 leave the upper half as it is.
                        return MakeHr(0x80040000u | static_cast<std::uint32_t>(a.I4(0)));
                    }});
        table_.Add({4, "Raise", DISPATCH_METHOD, {{ArgType::I4}},
                    [this](Args& a) { events_.Fire(1, {Variant::I4(a.I4(0)), Variant::Text("tick")}); return S_OK; }});
    }
    ~Echo() { --gObjects; }

    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        // Both bases bring in IUnknown, so its pointer is taken through IDispatch each time. COM
        // compares these pointers to tell whether two interfaces belong to one object.
        if (iid == IID_IUnknown || iid == IID_IDispatch)
            *object = static_cast<IDispatch*>(this);
        else if (iid == IID_IConnectionPointContainer)
            *object = static_cast<IConnectionPointContainer*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return refs_.Increment(); }
    ULONG Release() override
    {
        // The count is kept in a local because refs_ no longer exists once the object has deleted
        // itself.
        ULONG n = refs_.Decrement();
        if (!n)
            delete this;
        return n;
    }
    HRESULT GetTypeInfoCount(std::uint32_t* n) override { *n = 0; return S_OK; }
    HRESULT GetTypeInfo(std::uint32_t, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(const IID&, const char16_t** names, std::uint32_t count, LCID, DISPID* ids) override
    {
        return table_.GetIDsOfNames(names, count, ids);
    }
    HRESULT Invoke(DISPID id, const IID&, LCID, std::uint16_t flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excep, std::uint32_t* argErr) override
    {
        return table_.Invoke(id, flags, params, result, excep, argErr);
    }
    HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** point) override
    {
        if (!point)
            return E_POINTER;
        *point = nullptr;
        if (iid != kEvents)
            return CONNECT_E_NOCONNECTION;
        // The caller receives a pointer to a member, not to a new object, and this adds the
        // reference that the caller later releases.
        events_.AddRef();
        *point = &events_;
        return S_OK;
    }

private:
    RefCount refs_;
    ConnectionPoint events_;
    DispatchTable table_;
    std::string name_ = "echo";
};

class Factory final : public IClassFactory {
public:
    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The factory is a static object that no count may delete, so both counts are constants and
    // QueryInterface can hand out the pointer without calling AddRef.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) override
    {
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto* e = new Echo;
        HRESULT hr = e->QueryInterface(iid, object);
        // Gives up the creator's reference. After a successful query the caller's reference keeps
        // the object alive; after a failed one this call destroys it.
        e->Release();
        return hr;
    }
    HRESULT LockServer(int lock) override
    {
        lock ? ++gLocks : --gLocks;
        return S_OK;
    }
};
Factory gFactory;

}  // namespace

EXPORT HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** object)
{
    if (clsid != kClsid)
        return CLASS_E_CLASSNOTAVAILABLE;
    return gFactory.QueryInterface(iid, object);
}

EXPORT HRESULT DllCanUnloadNow() { return gObjects == 0 && gLocks == 0 ? S_OK : S_FALSE; }

EXPORT HRESULT DllRegisterServer()
{
    const auto hive = RegistrationHive();
    const std::string classes(kClassesKey);
    const std::string clsid = GuidToString(kClsid);
    // The address of a function in this library leads to the library's own path, not to that of
    // the host program.
    const std::string module = ModulePathOf(reinterpret_cast<const void*>(&DllRegisterServer)).string();
    if (vt::reg::SetString(hive, classes + "\\" + kProgId + "\\CLSID", "", clsid) != vt::reg::Status::Ok ||
        vt::reg::SetString(hive, classes + "\\CLSID\\" + clsid + "\\InprocServer32", "", module) != vt::reg::Status::Ok)
        return SELFREG_E_CLASS;
    return S_OK;
}

// The results of the deletions are not looked at, so S_OK is returned even if the keys were
// absent.
EXPORT HRESULT DllUnregisterServer()
{
    const auto hive = RegistrationHive();
    const std::string classes(kClassesKey);
    vt::reg::DeleteKey(hive, classes + "\\" + kProgId);
    vt::reg::DeleteKey(hive, classes + "\\CLSID\\" + GuidToString(kClsid));
    return S_OK;
}
