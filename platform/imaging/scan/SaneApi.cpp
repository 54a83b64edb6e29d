/*
 * Keeps the table of SANE calls in use and the program's hold on the session started from it, both
 * as statics made at first use. Replacing the table drops that hold first, so the next
 * CurrentSaneSession starts SANE through the new table.
 */
#include "imaging/scan/SaneApi.h"

namespace imaging {
namespace {

SaneApi& Current()
{
    static SaneApi api = LibrarySaneApi();
    return api;
}

std::shared_ptr<SaneSession>& HeldSession()
{
    static std::shared_ptr<SaneSession> session;
    return session;
}

}  // namespace

SaneApi LibrarySaneApi()
{
    // Filled by position, so the order must match the fields of SaneApi.
    return {sane_init,     sane_exit, sane_get_devices,    sane_open, sane_close,  sane_get_option_descriptor,
            sane_control_option, sane_start, sane_get_parameters, sane_read, sane_cancel, sane_get_select_fd};
}

const SaneApi& CurrentSaneApi()
{
    return Current();
}

SaneApi InstallSaneApi(const SaneApi& api)
{
    ReleaseSaneSession();
    SaneApi previous = Current();
    Current() = api;
    return previous;
}

SaneSession::SaneSession(const SaneApi& api) : api_(api)
{
    SANE_Int version = 0;
    started_ = api_.init(&version, nullptr) == SANE_STATUS_GOOD;
}

SaneSession::~SaneSession()
{
    // A failed init is not followed by exit.
    if (started_) api_.exit();
}

std::shared_ptr<SaneSession> CurrentSaneSession()
{
    std::shared_ptr<SaneSession>& held = HeldSession();
    // A start that failed is tried again at the next use.
    if (!held || !held->Started()) held = std::make_shared<SaneSession>(Current());
    return held;
}

void ReleaseSaneSession()
{
    HeldSession().reset();
}

}  // namespace imaging
