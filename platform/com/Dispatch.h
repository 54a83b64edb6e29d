#pragma once
// Late-bound calls on the server side: a table of members with their dispatch ids and
// parameters, and the one Invoke that turns DISPPARAMS (arguments in reverse order, by-ref
// forms, missing optional arguments, the put value) into typed arguments, calls the member,
// hands back the retval and fills the exception info from the thread's error info.

#include "com/Automation.h"

#include <functional>
#include <string>
#include <vector>

namespace com {

enum class ArgType { I4, I2, Date, Bstr, Variant };

struct Param {
    ArgType type = ArgType::I4;
    bool byRef = false;     // an in/out parameter: the caller's storage is updated
    bool retval = false;    // the last parameter, handed back as the call's result
    bool optional = false;  // may be left out; then it holds `defaultValue`
    std::int32_t defaultValue = 0;
};

// The arguments of one call, by declared position (the retval included).
class Args {
public:
    std::int32_t& I4(std::size_t i);
    std::int16_t& I2(std::size_t i);
    DATE& Date(std::size_t i);
    // The text; for a by-ref or retval parameter assign with SetText.
    BSTR Text(std::size_t i);
    void SetText(std::size_t i, BSTR owned);
    // The caller's variant (one by-ref level of VT_VARIANT followed).
    VARIANT* Var(std::size_t i);
    // The argument was left out or passed as the missing marker.
    bool Missing(std::size_t i) const;

    struct Slot {
        ArgType type = ArgType::I4;
        std::int32_t i4 = 0;
        std::int16_t i2 = 0;
        DATE date = 0;
        BSTR bstr = nullptr;
        bool ownsBstr = false;
        VARIANT* var = nullptr;
        bool missing = false;
        // Direct by-ref target, or a by-ref VARIANT written back after the call.
        void* direct = nullptr;
        VARIANT* writeBack = nullptr;
    };
    std::vector<Slot> slots;
};

using Handler = std::function<HRESULT(Args&)>;

struct Member {
    DISPID id = 0;
    std::string name;
    std::uint16_t kind = DISPATCH_METHOD; // one of METHOD, PROPERTYGET, PROPERTYPUT
    std::vector<Param> params;
    Handler handler;
};

class DispatchTable {
public:
    void Add(Member member);
    const std::vector<Member>& Members() const { return members_; }
    const Member* Find(DISPID id, std::uint16_t kind) const;

    HRESULT GetIDsOfNames(const char16_t** names, std::uint32_t count, DISPID* ids) const;
    HRESULT Invoke(DISPID id, std::uint16_t flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                   std::uint32_t* argErr) const;

private:
    std::vector<Member> members_;
};

}  // namespace com
