// Registers (or with /u unregisters) an in-process server module in the machine-wide
// registry of a program folder:  qevora_register [/u] <module> <program folder>

#include "com/Server.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

int main(int argc, char** argv)
{
    bool unregister = argc > 1 && std::strcmp(argv[1], "/u") == 0;
    const int first = unregister ? 2 : 1;
    if (argc != first + 2) {
        std::fprintf(stderr, "usage: %s [/u] <module> <program folder>\n", argv[0]);
        return 2;
    }
    const auto module = std::filesystem::absolute(argv[first]);
    vt::reg::SetMachineFolder(std::filesystem::absolute(argv[first + 1]));
    const com::HRESULT hr = unregister ? com::UnregisterServer(module) : com::RegisterServer(module);
    if (com::Failed(hr)) {
        std::fprintf(stderr, "%s of %s failed: 0x%08X\n", unregister ? "Unregistration" : "Registration",
                     module.c_str(), static_cast<unsigned>(hr));
        return 1;
    }
    return 0;
}
