#pragma once
// Automation types: BSTR, DATE, VARIANT, SAFEARRAY of bytes, records, IDispatch with its
// call parameters and exception info, and the per-thread error info.

#include "com/Types.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace com {

// ---- BSTR: UTF-16 text with its byte length stored in the 4 bytes before it --------------
using BSTR = char16_t*;
BSTR SysAllocString(const char16_t* text);
BSTR SysAllocStringLen(const char16_t* text, std::uint32_t length);
void SysFreeString(BSTR text);
// Characters, excluding the terminating zero; 0 for a null BSTR (which means "").
std::uint32_t SysStringLen(BSTR text);

BSTR BstrFromUtf8(std::string_view utf8);
std::string Utf8FromBstr(BSTR text);
// The system's ANSI code page (Windows-1251 here), used for texts that cross to devices.
BSTR BstrFromAnsi(std::string_view ansi);
std::string AnsiFromBstr(BSTR text);
std::u16string Utf16FromUtf8(std::string_view utf8);
std::string Utf8FromUtf16(std::u16string_view text);

// ---- DATE: days since 30 December 1899 ------------------------------------------------
using DATE = double;

// ---- SAFEARRAY (one dimension) ----------------------------------------------------------
using VARTYPE = std::uint16_t;

struct SAFEARRAYBOUND {
    std::uint32_t cElements = 0;
    std::int32_t lLbound = 0;
};

struct SAFEARRAY {
    std::uint16_t cDims = 1;
    std::uint16_t fFeatures = 0;
    std::uint32_t cbElements = 0;
    std::uint32_t cLocks = 0;
    void* pvData = nullptr;
    SAFEARRAYBOUND rgsabound[1];
    VARTYPE vt = 0; // element type
};

// Arrays of VT_UI1 (one-byte) or VT_I4 elements; others are refused (null).
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, std::int32_t lowerBound, std::uint32_t elements);
// E_UNEXPECTED (DISP_E_ARRAYISLOCKED on Windows) while locked.
HRESULT SafeArrayDestroy(SAFEARRAY* array);
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt);
// Size of the data area in bytes.
std::uint32_t SafeArrayByteSize(const SAFEARRAY* array);
SAFEARRAY* SafeArrayCopy(const SAFEARRAY* array);

// ---- Records ---------------------------------------------------------------------------
// The least of a record description: its size and GUID.
struct IRecordInfo : IUnknown {
    virtual HRESULT GetSize(std::uint32_t* size) = 0;
    virtual HRESULT GetGuid(GUID* guid) = 0;
};
extern const IID IID_IRecordInfo;
// A record description for a plain byte layout.
ComPtr<IRecordInfo> MakeRecordInfo(const GUID& guid, std::uint32_t size);

// ---- VARIANT ---------------------------------------------------------------------------
enum : VARTYPE {
    VT_EMPTY = 0, VT_NULL = 1, VT_I2 = 2, VT_I4 = 3, VT_R8 = 5, VT_DATE = 7, VT_BSTR = 8,
    VT_DISPATCH = 9, VT_ERROR = 10, VT_BOOL = 11, VT_VARIANT = 12, VT_UNKNOWN = 13,
    VT_UI1 = 17, VT_RECORD = 36, VT_ARRAY = 0x2000, VT_BYREF = 0x4000, VT_TYPEMASK = 0x0FFF,
};

struct IDispatch;

struct VARIANT {
    VARTYPE vt = VT_EMPTY;
    std::uint16_t reserved[3] = {};
    union {
        std::int32_t lVal;
        std::int16_t iVal;
        std::uint8_t bVal;
        std::int16_t boolVal; // -1 true, 0 false
        double dblVal;
        DATE date;
        BSTR bstrVal;
        HRESULT scode;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SAFEARRAY* parray;
        std::int32_t* plVal;
        std::int16_t* piVal;
        std::uint8_t* pbVal;
        double* pdblVal;
        DATE* pdate;
        BSTR* pbstrVal;
        HRESULT* pscode;
        SAFEARRAY** pparray;
        VARIANT* pvarVal;
        void* byref;
        struct {
            void* pvRecord;
            IRecordInfo* pRecInfo;
        } record;
    };
    VARIANT() : record{nullptr, nullptr} {}
};

void VariantInit(VARIANT* v);
// Frees what the variant owns (BSTR, array, record, interface); by-ref forms own nothing.
HRESULT VariantClear(VARIANT* v);
// Deep copy of owned data into a cleared destination.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);
// Copy with one level of by-ref taken away.
HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src);
// Converts between I2, I4, UI1, BOOL, R8, DATE and BSTR (by-ref sources are followed).
// Numbers out of range give DISP_E_OVERFLOW; texts that are not numbers DISP_E_TYPEMISMATCH.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, VARTYPE vt);

// Owned variant, cleared on destruction.
class Variant : public VARIANT {
public:
    Variant() = default;
    Variant(const Variant& o) : VARIANT() { VariantCopy(this, &o); }
    Variant& operator=(const Variant& o)
    {
        if (this != &o) {
            VariantClear(this);
            VariantCopy(this, &o);
        }
        return *this;
    }
    ~Variant() { VariantClear(this); }
    static Variant I4(std::int32_t v);
    static Variant I2(std::int16_t v);
    static Variant Date(DATE d);
    static Variant Text(std::string_view utf8);
    // The "missing optional argument" marker.
    static Variant Missing();
    // Takes ownership of the array.
    static Variant Array(SAFEARRAY* a);
    // Takes ownership of a copy of the record data.
    static Variant Record(IRecordInfo* info, const void* data);
    static Variant RefI4(std::int32_t* p);
    static Variant RefI2(std::int16_t* p);
    static Variant RefDate(DATE* p);
    static Variant RefBstr(BSTR* p);
    static Variant RefVariant(VARIANT* p);
    static Variant RefArray(SAFEARRAY** p);
};

// ---- IDispatch -------------------------------------------------------------------------
enum : std::uint16_t {
    DISPATCH_METHOD = 1, DISPATCH_PROPERTYGET = 2, DISPATCH_PROPERTYPUT = 4, DISPATCH_PROPERTYPUTREF = 8,
};
inline constexpr DISPID DISPID_PROPERTYPUT = -3;
inline constexpr DISPID DISPID_UNKNOWN = -1;

struct DISPPARAMS {
    VARIANT* rgvarg = nullptr;        // arguments in reverse order
    DISPID* rgdispidNamedArgs = nullptr;
    std::uint32_t cArgs = 0;
    std::uint32_t cNamedArgs = 0;
};

struct EXCEPINFO {
    std::uint16_t wCode = 0;
    std::uint16_t wReserved = 0;
    BSTR bstrSource = nullptr;
    BSTR bstrDescription = nullptr;
    BSTR bstrHelpFile = nullptr;
    std::uint32_t dwHelpContext = 0;
    void* pvReserved = nullptr;
    void* pfnDeferredFillIn = nullptr;
    HRESULT scode = S_OK;
};
void ClearExcepInfo(EXCEPINFO* info);

struct ITypeInfo;

struct IDispatch : IUnknown {
    virtual HRESULT GetTypeInfoCount(std::uint32_t* count) = 0;
    virtual HRESULT GetTypeInfo(std::uint32_t index, LCID lcid, ITypeInfo** info) = 0;
    virtual HRESULT GetIDsOfNames(const IID& iid, const char16_t** names, std::uint32_t count, LCID lcid, DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID id, const IID& iid, LCID lcid, std::uint16_t flags, DISPPARAMS* params,
                           VARIANT* result, EXCEPINFO* excep, std::uint32_t* argErr) = 0;
};
extern const IID IID_IDispatch;

// ---- Error info ------------------------------------------------------------------------
struct ErrorInfo {
    GUID guid;
    std::u16string source;
    std::u16string description;
};
// Sets (or with nullptr clears) the calling thread's error info.
void SetErrorInfo(const ErrorInfo* info);
// Takes the calling thread's error info away; false when there is none.
bool GetErrorInfo(ErrorInfo* info);

struct ISupportErrorInfo : IUnknown {
    virtual HRESULT InterfaceSupportsErrorInfo(const IID& iid) = 0;
};
extern const IID IID_ISupportErrorInfo;

}  // namespace com
