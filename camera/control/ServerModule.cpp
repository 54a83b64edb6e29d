// The four entry points of the in-process server and its registration.

#include "com/Server.h"
#include "control/QevoraControl.h"

#include <atomic>
#include <string>

// C linkage keeps the names undecorated and default visibility exports them, so a loader can look
// the entry points up by name.
#define QEVORA_EXPORT extern "C" __attribute__((visibility("default")))

using namespace com;

namespace {

std::atomic<long> gServerLocks{0};
std::atomic<long> gFactoryRefs{0};  // references clients hold on the class factory

class ClassFactory final : public IClassFactory {
public:
    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The factory lives as long as the module; a reference a client holds keeps the module.
    ULONG AddRef() override { return static_cast<ULONG>(++gFactoryRefs); }
    // Reaching zero deletes nothing, because gFactory is static; the count just feeds
    // DllCanUnloadNow.
    ULONG Release() override { return static_cast<ULONG>(--gFactoryRefs); }
    HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) override
    {
        // Cleared first so that the aggregation refusal also leaves a null result.
        if (object)
            *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        return vt::qevora::CreateQevoraControl(iid, object);
    }
    HRESULT LockServer(int lock) override
    {
        // Nonzero and zero calls have to be paired, since DllCanUnloadNow tests for exactly zero.
        lock ? ++gServerLocks : --gServerLocks;
        return S_OK;
    }
};

ClassFactory gFactory;

struct Entry {
    std::string key;   // under Software\Classes
    std::string name;  // value name ("" = default)
    std::string value;
};

// The keys fall under three roots: the two program ids and the CLSID key. DllUnregisterServer
// deletes by those roots, so an entry under a new root needs a matching deletion there. The module
// path serves as the server file and, with a suffix, as the bitmap source: "/opt/q.so" gives
// "/opt/q.so, 101".
std::vector<Entry> RegistrationEntries(const std::string& module)
{
    using namespace vt::qevora;
    const std::string clsid = GuidToString(CLSID_QevoraControl);
    const std::string progId = kProgId;
    const std::string indep = kVersionIndependentProgId;
    const std::string cls = "CLSID\\" + clsid;
    return {
        {progId, "", kClassName},
        {progId + "\\CLSID", "", clsid},
        {progId + "\\Insertable", "", ""},
        {indep, "", kClassName},
        {indep + "\\CLSID", "", clsid},
        {indep + "\\CurVer", "", progId},
        {cls, "", kClassName},
        {cls + "\\ProgID", "", progId},
        {cls + "\\VersionIndependentProgID", "", indep},
        {cls + "\\Programmable", "", ""},
        {cls + "\\InprocServer32", "", module},
        {cls + "\\InprocServer32", "ThreadingModel", "Apartment"},
        {cls + "\\Control", "", ""},
        {cls + "\\Insertable", "", ""},
        {cls + "\\ToolboxBitmap32", "", module + ", 101"},
        {cls + "\\MiscStatus", "", "0"},
        {cls + "\\MiscStatus\\1", "", "132497"},
        {cls + "\\TypeLib", "", GuidToString(LIBID_QEVORALib)},
        {cls + "\\Version", "", "1.0"},
    };
}

std::string ClassesPath(const std::string& key) { return std::string(kClassesKey) + "\\" + key; }

}  // namespace

QEVORA_EXPORT HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (clsid != vt::qevora::CLSID_QevoraControl)
        return CLASS_E_CLASSNOTAVAILABLE;
    // A successful query counts a factory reference, which blocks unloading until the client
    // releases it.
    return gFactory.QueryInterface(iid, object);
}

QEVORA_EXPORT HRESULT DllCanUnloadNow()
{
    // Controls, tasks, server locks and factory references are counted apart; one count that is
    // not zero is enough to keep the module loaded.
    return vt::qevora::LiveControls() == 0 && vt::qevora::LiveTasks() == 0 && gServerLocks == 0 && gFactoryRefs == 0
               ? S_OK
               : S_FALSE;
}

QEVORA_EXPORT HRESULT DllRegisterServer()
{
    // The address of a function in this module leads to the module's own file rather than the host
    // program's.
    const std::string module = ModulePathOf(reinterpret_cast<const void*>(&DllRegisterServer)).string();
    if (module.empty())
        return SELFREG_E_CLASS;
    const auto hive = RegistrationHive();
    for (const auto& e : RegistrationEntries(module)) {
        // With name and value both empty the key alone is created; with just the name empty, the
        // value becomes the key's default.
        const auto status = e.name.empty() && e.value.empty()
                                ? vt::reg::CreateKey(hive, ClassesPath(e.key))
                                : vt::reg::SetString(hive, ClassesPath(e.key), e.name, e.value);
        // The first failure ends the loop, and entries written before it stay.
        if (status != vt::reg::Status::Ok)
            return SELFREG_E_CLASS;
    }
    return S_OK;
}

QEVORA_EXPORT HRESULT DllUnregisterServer()
{
    using namespace vt::qevora;
    const auto hive = RegistrationHive();
    // Results are ignored, so removing a class that was not registered also gives S_OK.
    for (const auto& key : {std::string(kProgId), std::string(kVersionIndependentProgId),
                                  "CLSID\\" + GuidToString(CLSID_QevoraControl)})
        vt::reg::DeleteKey(hive, ClassesPath(key));
    return S_OK;
}
