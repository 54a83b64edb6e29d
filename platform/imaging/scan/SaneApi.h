#pragma once
// The SANE calls the scanner acquisition makes, as one replaceable table: the program uses
// the SANE library; tests can put a scripted device in its place to reach failure paths
// that no real backend produces on demand.

#include <sane/sane.h>

#include <memory>

namespace imaging {

struct SaneApi {
    SANE_Status (*init)(SANE_Int* version, SANE_Auth_Callback authorize);
    void (*exit)();
    SANE_Status (*getDevices)(const SANE_Device*** list, SANE_Bool localOnly);
    SANE_Status (*open)(SANE_String_Const name, SANE_Handle* handle);
    void (*close)(SANE_Handle handle);
    const SANE_Option_Descriptor* (*getOptionDescriptor)(SANE_Handle handle, SANE_Int option);
    SANE_Status (*controlOption)(SANE_Handle handle, SANE_Int option, SANE_Action action, void* value, SANE_Int* info);
    SANE_Status (*start)(SANE_Handle handle);
    SANE_Status (*getParameters)(SANE_Handle handle, SANE_Parameters* params);
    SANE_Status (*read)(SANE_Handle handle, SANE_Byte* data, SANE_Int maxLength, SANE_Int* length);
    void (*cancel)(SANE_Handle handle);
    // May be left empty: a device without a descriptor of its own.
    SANE_Status (*getSelectFd)(SANE_Handle handle, SANE_Int* fd);

    bool operator==(const SaneApi&) const = default;
};

// The SANE library itself.
SaneApi LibrarySaneApi();
// The table in use.
const SaneApi& CurrentSaneApi();
// Puts another table in place and returns the previous one. The session of the previous
// table is let go (ReleaseSaneSession).
SaneApi InstallSaneApi(const SaneApi& api);

// One start of SANE for one table: sane_init when it is made, sane_exit when the last holder
// lets it go. The program holds the session of the table in use; every scan thread holds the
// session it reads with, so SANE ends only after every scan thread using it has ended.
class SaneSession {
public:
    explicit SaneSession(const SaneApi& api);
    ~SaneSession();
    SaneSession(const SaneSession&) = delete;
    SaneSession& operator=(const SaneSession&) = delete;
    bool Started() const { return started_; }
    const SaneApi& Api() const { return api_; }

private:
    const SaneApi api_;
    bool started_ = false;
};

// The session of the table in use; SANE is started now unless it already runs. Called on the
// thread of the windows.
std::shared_ptr<SaneSession> CurrentSaneSession();
// The program lets its session go (another table comes, or the program ends); SANE ends
// at once unless a scan thread still holds it.
void ReleaseSaneSession();

}  // namespace imaging
