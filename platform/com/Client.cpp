/*
 * Wraps IDispatch::Invoke: Invoke builds the parameter block and turns exception info into a plain
 * result, and InvokeOrRaise turns a failed result into a raised error.
 */
#include "com/Client.h"

#include "core/NumberedError.h"

namespace com {

CallResult Invoke(IDispatch* object, DISPID id, std::uint16_t flags, std::vector<Variant> args)
{
    CallResult r;
    if (!object) {
        r.hr = E_POINTER;
        return r;
    }
    std::vector<Variant> reversed(args.rbegin(), args.rend());
    DISPPARAMS params;
    // params keeps a pointer to this local, so it must live until the call returns.
    DISPID putId = DISPID_PROPERTYPUT;
    params.rgvarg = reversed.empty() ? nullptr : reversed.data();
    params.cArgs = static_cast<std::uint32_t>(reversed.size());
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        params.rgdispidNamedArgs = &putId;
        params.cNamedArgs = 1;
    }
    EXCEPINFO excep;
    r.hr = object->Invoke(id, GUID_NULL, 0, flags, &params, &r.value, &excep, &r.argErr);
    if (r.hr == DISP_E_EXCEPTION) {
        // A member that raises without a code becomes E_FAIL, since 0 would read as success. The
        // texts are copied before ClearExcepInfo frees them.
        r.hr = excep.scode ? excep.scode : E_FAIL;
        r.source = Utf8FromBstr(excep.bstrSource);
        r.description = Utf8FromBstr(excep.bstrDescription);
    }
    ClearExcepInfo(&excep);
    return r;
}

Variant InvokeOrRaise(IDispatch* object, DISPID id, std::uint16_t flags, std::vector<Variant> args)
{
    CallResult r = Invoke(object, id, flags, std::move(args));
    if (Failed(r.hr))
        vt::RaiseError(static_cast<long>(static_cast<std::uint32_t>(r.hr)), r.description);
    // Variant copies deeply, so the result outlives r.
    return r.value;
}

}  // namespace com
