#pragma once
// Late-bound calls on the client side, the way the program calls its controls.

#include "com/Automation.h"

#include <string>
#include <vector>

namespace com {

struct CallResult {
    HRESULT hr = S_OK;
    Variant value;             // the retval
    std::string source;        // from the exception info (UTF-8)
    std::string description;
    std::uint32_t argErr = 0;
};

// Calls member `id` with the arguments in their declared order (the helper reverses them);
// a property put passes the new value last and names it DISPID_PROPERTYPUT. A failure the
// member reports through DISP_E_EXCEPTION comes back as the member's own HRESULT with the
// source and description of the exception info.
CallResult Invoke(IDispatch* object, DISPID id, std::uint16_t flags, std::vector<Variant> args = {});

// The same, raising vt::NumberedError(HRESULT, description) on failure.
Variant InvokeOrRaise(IDispatch* object, DISPID id, std::uint16_t flags, std::vector<Variant> args = {});

}  // namespace com
