/*
 * Finds, loads and drives in-process server modules. The registry leads from a ProgID to a CLSID
 * and from there to a module path; LoadModule opens that module, and its DllGetClassObject export
 * supplies the class object. Open handles are shared in gModules and stay there until
 * CoFreeUnusedLibraries drops them. Registration uses the same loader, so a module being
 * registered enters the cache too.
 */
#include "com/Server.h"

#include <dlfcn.h>
#include <map>
#include <mutex>

namespace com {

namespace fs = std::filesystem;
using vt::reg::Hive;

const IID IID_IClassFactory = Guid("{00000001-0000-0000-C000-000000000046}");

namespace {

// Not recursive, and held across dlopen, dlclose and DllCanUnloadNow, so code a module runs at
// those moments must not call back into the loader.
std::mutex gModulesMutex;
std::map<std::string, void*> gModules; // canonical path -> dlopen handle

// The fallback works per value: a user key that lacks this value still lets the machine-wide one
// answer.
std::optional<std::string> ClassesString(const std::string& key, std::string_view name)
{
    const std::string full = std::string(kClassesKey) + "\\" + key;
    if (auto v = vt::reg::GetString(Hive::CurrentUser, full, name))
        return v;
    return vt::reg::GetString(Hive::LocalMachine, full, name);
}

// Writes *hr only on failure, so callers test the returned handle.
void* LoadModule(const fs::path& path, HRESULT* hr)
{
    std::error_code ec;
    // Spellings that differ by ".." or a symlink share one entry, so each cached dlopen is matched
    // by a single dlclose.
    const std::string key = fs::weakly_canonical(path, ec).string();
    // A path that cannot be resolved (a symlink loop, a name too long) loads nothing: an
    // empty name would give dlopen the host program itself.
    if (ec || key.empty() || !fs::path(key).is_absolute()) {
        *hr = CO_E_DLLNOTFOUND;
        return nullptr;
    }
    std::lock_guard lock(gModulesMutex);
    if (auto it = gModules.find(key); it != gModules.end())
        return it->second;
    // RTLD_NOW makes unresolved symbols fail here instead of during a later call. RTLD_LOCAL keeps
    // the entry points, named alike in every server, out of global symbol lookup.
    void* handle = ::dlopen(key.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        *hr = CO_E_DLLNOTFOUND;
        return nullptr;
    }
    gModules.emplace(key, handle);
    return handle;
}

// Null when the export is absent. Nothing checks that Fn matches the real signature, so the name
// and type must be paired correctly by the caller.
template <class Fn>
Fn Entry(void* module, const char* name)
{
    return reinterpret_cast<Fn>(::dlsym(module, name));
}

HRESULT RunRegistration(const fs::path& module, const char* entry)
{
    if (!module.is_absolute())
        return E_INVALIDARG;
    HRESULT hr = S_OK;
    void* handle = LoadModule(module, &hr);
    if (!handle)
        return hr;
    // Both registration exports have the same signature, so one function type serves for either
    // name.
    auto fn = Entry<DllRegisterServerFn>(handle, entry);
    if (!fn)
        return CO_E_ERRORINDLL;
    return fn();
}

}  // namespace

HRESULT CLSIDFromProgID(std::string_view progId, CLSID* clsid)
{
    if (!clsid)
        return E_POINTER;
    *clsid = GUID_NULL;
    // A backslash would add a key level: "A\B" would read the key A\B\CLSID.
    if (progId.empty() || progId.find('\\') != std::string_view::npos)
        return CO_E_CLASSSTRING;
    auto text = ClassesString(std::string(progId) + "\\CLSID", "");
    if (!text)
        return CO_E_CLASSSTRING;
    auto g = ParseGuid(*text);
    if (!g)
        return CO_E_CLASSSTRING;
    *clsid = *g;
    return S_OK;
}

HRESULT InprocServerPath(const CLSID& clsid, fs::path* path)
{
    if (!path)
        return E_POINTER;
    auto text = ClassesString("CLSID\\" + GuidToString(clsid) + "\\InprocServer32", "");
    if (!text || text->empty())
        return REGDB_E_CLASSNOTREG;
    fs::path p(*text);
    // Only absolute module paths: a relative one would load whatever the working folder holds.
    if (!p.is_absolute())
        return REGDB_E_CLASSNOTREG;
    *path = p;
    return S_OK;
}

HRESULT CoGetClassObject(const CLSID& clsid, const IID& iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    fs::path path;
    HRESULT hr = InprocServerPath(clsid, &path);
    if (Failed(hr))
        return hr;
    void* module = LoadModule(path, &hr);
    if (!module)
        return hr;
    auto get = Entry<DllGetClassObjectFn>(module, "DllGetClassObject");
    if (!get)
        return CO_E_ERRORINDLL;
    return get(clsid, iid, object);
}

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, const IID& iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    ComPtr<IClassFactory> factory;
    HRESULT hr = CoGetClassObject(clsid, IID_IClassFactory, factory.PutVoid());
    if (Failed(hr))
        return hr;
    return factory->CreateInstance(outer, iid, object);
}

HRESULT CreateInstanceByProgId(std::string_view progId, const IID& iid, void** object)
{
    // Cleared here because a failed ProgID lookup returns before CoCreateInstance could do it.
    if (object)
        *object = nullptr;
    CLSID clsid;
    HRESULT hr = CLSIDFromProgID(progId, &clsid);
    if (Failed(hr))
        return hr;
    return CoCreateInstance(clsid, nullptr, iid, object);
}

void CoFreeUnusedLibraries()
{
    std::lock_guard lock(gModulesMutex);
    for (auto it = gModules.begin(); it != gModules.end();) {
        // A module without this export stays loaded.
        auto canUnload = Entry<DllCanUnloadNowFn>(it->second, "DllCanUnloadNow");
        if (canUnload && canUnload() == S_OK) {
            ::dlclose(it->second);
            it = gModules.erase(it);
        } else {
            ++it;
        }
    }
}

HRESULT RegisterServer(const fs::path& module) { return RunRegistration(module, "DllRegisterServer"); }

HRESULT UnregisterServer(const fs::path& module) { return RunRegistration(module, "DllUnregisterServer"); }

// Empty when the address belongs to no loaded module. A relative name is resolved against the
// current folder, since InprocServerPath rejects relative paths.
fs::path ModulePathOf(const void* address)
{
    Dl_info info{};
    if (!::dladdr(address, &info) || !info.dli_fname)
        return {};
    std::error_code ec;
    fs::path p = fs::absolute(info.dli_fname, ec);
    return ec ? fs::path(info.dli_fname) : p;
}

// Lookups read the user's hive first, so an entry there hides one written to the machine-wide
// hive.
Hive RegistrationHive()
{
    return vt::reg::HiveWritable(Hive::LocalMachine) ? Hive::LocalMachine : Hive::CurrentUser;
}

}  // namespace com
