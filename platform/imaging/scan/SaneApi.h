#pragma once
// The SANE calls the scanner acquisition makes, as one replaceable table: the program uses
// the SANE library; tests can put a scripted device in its place to reach failure paths
// that no real backend produces on demand.

#include <sane/sane.h>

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
};

// The SANE library itself.
SaneApi LibrarySaneApi();
// The table in use.
const SaneApi& CurrentSaneApi();
// Puts another table in place and returns the previous one.
SaneApi InstallSaneApi(const SaneApi& api);

}  // namespace imaging
