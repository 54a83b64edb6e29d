#pragma once
// In-process servers: the class factory, the loader that finds a class by ProgID and CLSID
// in the registry and loads its module with dlopen, and the four entry points every server
// module exports:
//   extern "C" HRESULT DllGetClassObject(const CLSID&, const IID&, void**);
//   extern "C" HRESULT DllCanUnloadNow();
//   extern "C" HRESULT DllRegisterServer();
//   extern "C" HRESULT DllUnregisterServer();
// Classes are registered under "Software\Classes" of a hive; lookups try the per-user hive
// first, then the machine-wide one.

#include "com/Automation.h"
#include "registry/Registry.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace com {

struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) = 0;
    virtual HRESULT LockServer(int lock) = 0;
};
extern const IID IID_IClassFactory;

using DllGetClassObjectFn = HRESULT (*)(const CLSID&, const IID&, void**);
using DllCanUnloadNowFn = HRESULT (*)();
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();

inline constexpr std::string_view kClassesKey = "Software\\Classes";

HRESULT CLSIDFromProgID(std::string_view progId, CLSID* clsid);
// The registered module of a class (absolute paths only).
HRESULT InprocServerPath(const CLSID& clsid, std::filesystem::path* path);
HRESULT CoGetClassObject(const CLSID& clsid, const IID& iid, void** object);
HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, const IID& iid, void** object);
HRESULT CreateInstanceByProgId(std::string_view progId, const IID& iid, void** object);
// Unloads modules whose DllCanUnloadNow answers S_OK.
void CoFreeUnusedLibraries();

// Loads a server module and runs its DllRegisterServer / DllUnregisterServer.
HRESULT RegisterServer(const std::filesystem::path& module);
HRESULT UnregisterServer(const std::filesystem::path& module);

// For servers: the file of the module that holds `address`.
std::filesystem::path ModulePathOf(const void* address);
// The hive servers register into: the machine-wide one when it can be written, else the
// current user's.
vt::reg::Hive RegistrationHive();

}  // namespace com
