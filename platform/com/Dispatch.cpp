/*
 * Turns one late-bound call into a typed handler call and carries the outcome back. Invoke picks
 * the member, fills an Args slot for each declared parameter, runs the handler and then copies
 * results out of the slots. Handlers reach their arguments through the Args accessors, which hide
 * whether a value sits in the slot or in the caller's storage. SlotsGuard frees the strings still
 * owned by slots on every way out. Members must be added before calls begin, because Invoke works
 * through a pointer into the table's vector.
 */
#include "com/Dispatch.h"

#include <cstring>

namespace com {

// Yields the caller's storage after an exact by-ref match, otherwise the slot's own copy, so a
// handler's assignment lands in the right place. The type test keeps an accessor of the wrong type
// from reinterpreting that storage. A bad index makes at() throw, which Invoke turns into
// E_UNEXPECTED.
std::int32_t& Args::I4(std::size_t i)
{
    Slot& s = slots.at(i);
    return s.direct && s.type == ArgType::I4 ? *static_cast<std::int32_t*>(s.direct) : s.i4;
}

std::int16_t& Args::I2(std::size_t i)
{
    Slot& s = slots.at(i);
    return s.direct && s.type == ArgType::I2 ? *static_cast<std::int16_t*>(s.direct) : s.i2;
}

DATE& Args::Date(std::size_t i)
{
    Slot& s = slots.at(i);
    return s.direct && s.type == ArgType::Date ? *static_cast<DATE*>(s.direct) : s.date;
}

// The string stays owned by the slot or the caller: the handler must not free it, and a SetText on
// the same index makes the pointer stale.
BSTR Args::Text(std::size_t i)
{
    Slot& s = slots.at(i);
    return s.direct && s.type == ArgType::Bstr ? *static_cast<BSTR*>(s.direct) : s.bstr;
}

// Takes over `owned`, which must be a separate allocation from the current text, since that is
// freed first.
void Args::SetText(std::size_t i, BSTR owned)
{
    Slot& s = slots.at(i);
    if (s.direct && s.type == ArgType::Bstr) {
        BSTR* target = static_cast<BSTR*>(s.direct);
        SysFreeString(*target);
        *target = owned;
        return;
    }
    if (s.ownsBstr)
        SysFreeString(s.bstr);
    s.bstr = owned;
    s.ownsBstr = true;
}

VARIANT* Args::Var(std::size_t i) { return slots.at(i).var; }

bool Args::Missing(std::size_t i) const { return slots.at(i).missing; }

void DispatchTable::Add(Member member) { members_.push_back(std::move(member)); }

// The kind takes part in the match because a property's get and put can share one id. The pointer
// goes stale if a later Add makes the vector grow.
const Member* DispatchTable::Find(DISPID id, std::uint16_t kind) const
{
    for (const auto& m : members_) {
        if (m.id == id && m.kind == kind)
            return &m;
    }
    return nullptr;
}

HRESULT DispatchTable::GetIDsOfNames(const char16_t** names, std::uint32_t count, DISPID* ids) const
{
    if (!names || !ids || !count)
        return E_INVALIDARG;
    // Folds ASCII letters only: "Count" finds "COUNT", while letters outside A-Z must match
    // exactly.
    auto fold = [](std::u16string s) {
        for (auto& c : s) {
            if (c >= u'A' && c <= u'Z')
                c = static_cast<char16_t>(c - u'A' + u'a');
        }
        return s;
    };
    HRESULT hr = S_OK;
    const std::u16string wanted = fold(names[0] ? names[0] : u"");
    ids[0] = DISPID_UNKNOWN;
    for (const auto& m : members_) {
        if (fold(Utf16FromUtf8(m.name)) == wanted) {
            ids[0] = m.id;
            break;
        }
    }
    if (ids[0] == DISPID_UNKNOWN)
        hr = DISP_E_UNKNOWNNAME;
    // Named parameters are not supported.
    for (std::uint32_t i = 1; i < count; ++i) {
        // Extra names fail the call as a whole, yet ids[0] keeps the id found for the member.
        ids[i] = DISPID_UNKNOWN;
        hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

namespace {

VARTYPE VarTypeOf(ArgType t)
{
    switch (t) {
    case ArgType::I4: return VT_I4;
    case ArgType::I2: return VT_I2;
    case ArgType::Date: return VT_DATE;
    case ArgType::Bstr: return VT_BSTR;
    case ArgType::Variant: return VT_VARIANT;
    }
    return VT_EMPTY;
}

bool IsMissing(const VARIANT& v)
{
    return v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND;
}

// Stores a coerced value in the slot.
HRESULT Coerce(Args::Slot& slot, const VARIANT& v)
{
    Variant c;
    HRESULT hr = VariantChangeType(&c, &v, VarTypeOf(slot.type));
    if (Failed(hr))
        return hr;
    switch (slot.type) {
    case ArgType::I4: slot.i4 = c.lVal; break;
    case ArgType::I2: slot.i2 = c.iVal; break;
    case ArgType::Date: slot.date = c.date; break;
    case ArgType::Bstr:
        slot.bstr = c.bstrVal;
        slot.ownsBstr = true;
        // The slot owns the string now; emptying c keeps its destruction from freeing it.
        VariantInit(&c);
        break;
    case ArgType::Variant: break;
    }
    return S_OK;
}

// Moves the slot's value into a variant of the slot's type.
void Store(Args::Slot& slot, VARIANT* out)
{
    // Clearing releases the old content, so `out` must already be an initialised variant.
    VariantClear(out);
    switch (slot.type) {
    case ArgType::I4: out->vt = VT_I4; out->lVal = slot.i4; break;
    case ArgType::I2: out->vt = VT_I2; out->iVal = slot.i2; break;
    case ArgType::Date: out->vt = VT_DATE; out->date = slot.date; break;
    case ArgType::Bstr:
        out->vt = VT_BSTR;
        out->bstrVal = slot.ownsBstr ? slot.bstr : SysAllocStringLen(slot.bstr, SysStringLen(slot.bstr));
        // Ownership has passed to `out`; forgetting the string here stops SlotsGuard from freeing
        // it a second time.
        slot.ownsBstr = false;
        slot.bstr = nullptr;
        break;
    case ArgType::Variant: break;
    }
}

class SlotsGuard {
public:
    explicit SlotsGuard(Args& a) : args_(a) {}
    ~SlotsGuard()
    {
        for (auto& s : args_.slots) {
            if (s.ownsBstr)
                SysFreeString(s.bstr);
        }
    }

private:
    Args& args_;
};

}  // namespace

HRESULT DispatchTable::Invoke(DISPID id, std::uint16_t flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                              std::uint32_t* argErr) const
{
    DISPPARAMS none;
    if (!params)
        params = &none;
    if (params->cArgs && !params->rgvarg)
        return E_INVALIDARG;

    const Member* member = nullptr;
    if (flags & DISPATCH_PROPERTYPUT) {
        member = Find(id, DISPATCH_PROPERTYPUT);
    } else {
        // A call flagged as both method and property get tries the method first and falls back to
        // the getter.
        if (flags & DISPATCH_METHOD)
            member = Find(id, DISPATCH_METHOD);
        if (!member && (flags & DISPATCH_PROPERTYGET))
            member = Find(id, DISPATCH_PROPERTYGET);
    }
    if (!member)
        return DISP_E_MEMBERNOTFOUND;

    // Named arguments: only the value of a property put.
    if (params->cNamedArgs) {
        if (!(flags & DISPATCH_PROPERTYPUT) || params->cNamedArgs != 1 || !params->rgdispidNamedArgs ||
            params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
            return DISP_E_NONAMEDARGS;
    }

    const std::size_t declared = member->params.size();
    // With three declared parameters, the last a retval, positional is 2 and a third argument is
    // refused. Too few arguments are judged in the loop, parameter by parameter.
    const std::size_t positional = declared - (declared && member->params.back().retval ? 1 : 0);
    if (params->cArgs > positional)
        return DISP_E_BADPARAMCOUNT;

    Args args;
    args.slots.resize(declared);
    // Declared after args, so it is destroyed first, while the slots still exist; this covers the
    // early returns below.
    SlotsGuard guard(args);
    for (std::size_t i = 0; i < declared; ++i) {
        const Param& p = member->params[i];
        Args::Slot& slot = args.slots[i];
        slot.type = p.type;
        if (p.retval)
            continue;
        // Arguments arrive reversed: with cArgs 3, i = 0 reads rgvarg[2] and i = 2 reads
        // rgvarg[0], where a put value sits. Past cArgs the pointer is null; argIndex then wraps,
        // but it is reported only for an argument that exists.
        VARIANT* arg = i < params->cArgs ? &params->rgvarg[params->cArgs - 1 - i] : nullptr;
        const std::uint32_t argIndex = static_cast<std::uint32_t>(params->cArgs - 1 - i);
        if (!arg || IsMissing(*arg)) {
            if (!p.optional) {
                if (!arg)
                    return DISP_E_BADPARAMCOUNT;
                if (argErr)
                    *argErr = argIndex;
                return DISP_E_PARAMNOTOPTIONAL;
            }
            slot.missing = true;
            if (p.type == ArgType::Variant) {
                // Null when the argument was left out, the caller's marker when that was passed,
                // so handlers should ask Missing before using Var.
                slot.var = arg;
            } else {
                Variant def = Variant::I4(p.defaultValue);
                Coerce(slot, def);
            }
            continue;
        }
        if (p.type == ArgType::Variant) {
            slot.var = arg->vt == (VT_VARIANT | VT_BYREF) ? arg->pvarVal : arg;
            if (!slot.var)
                return E_INVALIDARG;
            continue;
        }
        // For an I4 parameter, VT_I4 | VT_BYREF lets the handler write the caller's memory
        // directly, while a by-ref VARIANT is converted now and rewritten after success. A by-ref
        // argument for a by-value parameter skips this block and is only read.
        if (p.byRef && (arg->vt & VT_BYREF)) {
            const VARTYPE want = VarTypeOf(p.type);
            if (arg->vt == (want | VT_BYREF)) {
                if (!arg->byref)
                    return E_INVALIDARG;
                slot.direct = arg->byref;
                continue;
            }
            if (arg->vt == (VT_VARIANT | VT_BYREF) && arg->pvarVal) {
                HRESULT hr = Coerce(slot, *arg->pvarVal);
                // An empty variant is let through even if conversion fails: the slot keeps its
                // zero value and the variant still receives the result.
                if (Failed(hr) && arg->pvarVal->vt != VT_EMPTY) {
                    if (argErr)
                        *argErr = argIndex;
                    return DISP_E_TYPEMISMATCH;
                }
                slot.writeBack = arg->pvarVal;
                continue;
            }
            // Storage of another type cannot take the parameter's value back.
            if (argErr)
                *argErr = argIndex;
            return DISP_E_TYPEMISMATCH;
        }
        HRESULT hr = Coerce(slot, *arg);
        if (Failed(hr)) {
            if (argErr)
                *argErr = argIndex;
            return hr == DISP_E_OVERFLOW ? DISP_E_OVERFLOW : DISP_E_TYPEMISMATCH;
        }
    }

    // A failure reported earlier on this thread must not be mistaken for this call's.
    SetErrorInfo(nullptr);
    HRESULT hr;
    try {
        hr = member->handler(args);
    } catch (...) {
        hr = E_UNEXPECTED;
    }
    // Without excep the handler's own code is returned; with it, that code moves to scode and the
    // caller sees DISP_E_EXCEPTION. By-ref variants and the result are not stored on failure,
    // though direct storage may already have changed.
    if (Failed(hr)) {
        if (!excep)
            return hr;
        ClearExcepInfo(excep);
        ErrorInfo info;
        if (GetErrorInfo(&info)) {
            excep->bstrSource = SysAllocStringLen(info.source.data(), static_cast<std::uint32_t>(info.source.size()));
            excep->bstrDescription =
                SysAllocStringLen(info.description.data(), static_cast<std::uint32_t>(info.description.size()));
        }
        excep->scode = hr;
        return DISP_E_EXCEPTION;
    }
    for (auto& slot : args.slots) {
        if (slot.writeBack)
            Store(slot, slot.writeBack);
    }
    // When no result is wanted, a text retval stays in its slot and SlotsGuard frees it.
    if (declared && member->params.back().retval && result)
        Store(args.slots.back(), result);
    return hr;
}

}  // namespace com
