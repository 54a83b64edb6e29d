#pragma once
// The fake ASPI module as a test holds it: loaded from VT_FAKE_ASPI (the very module the
// camera library loads by that path), with its control entry points.

#include "FakeAspi.h"

#include <dlfcn.h>

struct FakeAspiModule {
    void* handle = ::dlopen(VT_FAKE_ASPI, RTLD_NOW);
    template <class Fn>
    Fn Get(const char* name) const
    {
        return reinterpret_cast<Fn>(::dlsym(handle, name));
    }
    FakeAspiAttachFn attach = Get<FakeAspiAttachFn>("FakeAspiAttach");
    FakeAspiConfigureFn configure = Get<FakeAspiConfigureFn>("FakeAspiConfigure");
    FakeAspiHeldFn held = Get<FakeAspiHeldFn>("FakeAspiHeld");
    FakeAspiCompleteHeldFn completeHeld = Get<FakeAspiCompleteHeldFn>("FakeAspiCompleteHeld");
    FakeAspiCountFn aborts = Get<FakeAspiCountFn>("FakeAspiAborts");
    FakeAspiLastRequestFn lastRequest = Get<FakeAspiLastRequestFn>("FakeAspiLastRequest");
    ~FakeAspiModule() { ::dlclose(handle); }
};
