#include "imaging/scan/SaneApi.h"

namespace imaging {
namespace {

SaneApi& Current()
{
    static SaneApi api = LibrarySaneApi();
    return api;
}

}  // namespace

SaneApi LibrarySaneApi()
{
    return {sane_init, sane_exit, sane_get_devices, sane_open, sane_close, sane_get_option_descriptor,
            sane_control_option, sane_start, sane_get_parameters, sane_read, sane_cancel};
}

const SaneApi& CurrentSaneApi()
{
    return Current();
}

SaneApi InstallSaneApi(const SaneApi& api)
{
    SaneApi previous = Current();
    Current() = api;
    return previous;
}

}  // namespace imaging
