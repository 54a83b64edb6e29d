/*
 * Keeps the program's one workspace host, building the default when none is set; a replaced host
 * passes to the installer's caller.
 */
#include "workspace/WorkspaceHost.h"

namespace {
std::unique_ptr<WorkspaceHost>& Slot()
{
    static std::unique_ptr<WorkspaceHost> host;
    return host;
}
}  // namespace

WorkspaceHost& CurrentWorkspaceHost()
{
    if (!Slot()) Slot() = MakeDefaultWorkspaceHost();
    return *Slot();
}

std::unique_ptr<WorkspaceHost> InstallWorkspaceHost(std::unique_ptr<WorkspaceHost> host)
{
    auto previous = std::move(Slot());
    Slot() = std::move(host);
    return previous;
}
