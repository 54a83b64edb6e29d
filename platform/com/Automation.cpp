/*
 * Implements the Automation value types on heap memory and moves values between them. Texts go
 * from UTF-8 through UTF-16 to BSTR and back, with the ANSI forms passing through UTF-8. A
 * VARIANT's vt decides which union member is live and whether it is owned: VariantClear frees it,
 * VariantCopy duplicates it, VariantCopyInd first follows references, and VariantChangeType works
 * on such a copy. The Variant factories set vt and value together, and its destructor relies on
 * VariantClear. Error info is kept per thread, so it must be set and taken on the same thread.
 */
#include "com/Automation.h"

#include "core/Cp1251.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace com {

// ---- GUID -------------------------------------------------------------------------------
std::optional<GUID> ParseGuid(std::string_view t)
{
    // Braces are optional but must come as a pair: 38 characters with both, or the bare 36.
    if (t.size() == 38 && t.front() == '{' && t.back() == '}')
        t = t.substr(1, 36);
    if (t.size() != 36 || t[8] != '-' || t[13] != '-' || t[18] != '-' || t[23] != '-')
        return std::nullopt;
    // Reads n hex digits at pos in either case and fails on the first other character. At most 8
    // digits are asked for, so the value fits the field it is cast to.
    auto hex = [&](std::size_t pos, std::size_t n, std::uint64_t& out) {
        out = 0;
        for (std::size_t i = pos; i < pos + n; ++i) {
            char c = t[i];
            int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (d < 0)
                return false;
            out = out * 16 + static_cast<std::uint64_t>(d);
        }
        return true;
    };
    GUID g;
    std::uint64_t v;
    if (!hex(0, 8, v)) return std::nullopt;
    g.Data1 = static_cast<std::uint32_t>(v);
    if (!hex(9, 4, v)) return std::nullopt;
    g.Data2 = static_cast<std::uint16_t>(v);
    if (!hex(14, 4, v)) return std::nullopt;
    g.Data3 = static_cast<std::uint16_t>(v);
    // Data4 is read byte by byte: the offsets step by two, but jump from 21 to 24 to pass the dash
    // at 23.
    static constexpr std::size_t pos[8] = {19, 21, 24, 26, 28, 30, 32, 34};
    for (int i = 0; i < 8; ++i) {
        if (!hex(pos[i], 2, v)) return std::nullopt;
        g.Data4[i] = static_cast<std::uint8_t>(v);
    }
    return g;
}

std::string GuidToString(const GUID& g)
{
    // The text takes 38 characters and a terminating zero, which fits in 40.
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

// A malformed text aborts the process, for the IID constants below already during static
// initialisation. Text that may be wrong belongs in ParseGuid, which reports it.
GUID Guid(std::string_view text)
{
    auto g = ParseGuid(text);
    if (!g)
        std::abort();
    return *g;
}

const IID IID_IUnknown = Guid("{00000000-0000-0000-C000-000000000046}");
const IID IID_IDispatch = Guid("{00020400-0000-0000-C000-000000000046}");
const IID IID_IRecordInfo = Guid("{0000002F-0000-0000-C000-000000000046}");
const IID IID_ISupportErrorInfo = Guid("{DF0B3D60-548F-101B-8E65-08002B2BD119}");

// ---- Text -------------------------------------------------------------------------------
std::u16string Utf16FromUtf8(std::string_view s)
{
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp;
        std::size_t n;
        // The lead byte's high bits give the sequence length and the mask keeps its payload: 0xE2
        // matches 1110xxxx, so n is 3 and cp starts as 2.
        if (c < 0x80) { cp = c; n = 1; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; n = 2; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; n = 3; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; n = 4; }
        else { out += u'\uFFFD'; ++i; continue; }
        // A sequence cut off by the end of the text gives one replacement character and ends the
        // conversion, so s[i + k] below stays in range.
        if (i + n > s.size()) { out += u'\uFFFD'; break; }
        bool ok = true;
        for (std::size_t k = 1; k < n; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) { ok = false; break; }
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Only the lead byte is skipped, so the byte that broke the sequence is read again: C3 41
        // gives U+FFFD and then 'A'.
        if (!ok) { out += u'\uFFFD'; ++i; continue; }
        i += n;
        // Values beyond 16 bits become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which
        // splits into D83D and DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string Utf8FromUtf16(std::u16string_view s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        // A high surrogate counts only with a low one right after it; the pair is joined and the
        // index moves past both. A surrogate on its own becomes U+FFFD in the next branch.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// ---- BSTR -------------------------------------------------------------------------------
BSTR SysAllocStringLen(const char16_t* text, std::uint32_t length)
{
    // Keeps prefix, text and terminator within 32 bits, so length * 2 below cannot wrap.
    if (length > (std::numeric_limits<std::uint32_t>::max() - 8) / 2)
        return nullptr;
    // The block holds a 4-byte length, the text and a terminating zero. For 3 characters that is 4
    // + 8 = 12 bytes with 6 stored in front, as the terminator isn't counted. The caller gets the
    // address of the text, 4 bytes into the block.
    auto* block = static_cast<unsigned char*>(std::malloc(4 + (static_cast<std::size_t>(length) + 1) * 2));
    if (!block)
        return nullptr;
    const std::uint32_t bytes = length * 2;
    std::memcpy(block, &bytes, 4);
    auto* s = reinterpret_cast<char16_t*>(block + 4);
    // A null text asks for a zero-filled buffer of the given length, to be written by the caller.
    if (text)
        std::memcpy(s, text, bytes);
    else
        std::memset(s, 0, bytes);
    s[length] = 0;
    return s;
}

BSTR SysAllocString(const char16_t* text)
{
    if (!text)
        return nullptr;
    // The text ends at its first zero here; one with zeros inside needs SysAllocStringLen.
    std::uint32_t n = 0;
    while (text[n])
        ++n;
    return SysAllocStringLen(text, n);
}

void SysFreeString(BSTR text)
{
    // The allocation begins at the length prefix, so only pointers made by SysAllocStringLen,
    // directly or through the helpers here, may be passed in.
    if (text)
        std::free(reinterpret_cast<unsigned char*>(text) - 4);
}

std::uint32_t SysStringLen(BSTR text)
{
    if (!text)
        return 0;
    std::uint32_t bytes;
    // Reading the stored length instead of searching for a zero keeps zeros inside the text.
    std::memcpy(&bytes, reinterpret_cast<unsigned char*>(text) - 4, 4);
    return bytes / 2;
}

BSTR BstrFromUtf8(std::string_view utf8)
{
    // The caller owns the result and frees it with SysFreeString. Empty text gives an allocated
    // BSTR of length 0, and null means the allocation failed.
    const std::u16string w = Utf16FromUtf8(utf8);
    return SysAllocStringLen(w.data(), static_cast<std::uint32_t>(w.size()));
}

std::string Utf8FromBstr(BSTR text)
{
    // The length comes from the prefix, or is 0 for null, so the u"" literal is never read as a
    // BSTR.
    return Utf8FromUtf16(std::u16string_view(text ? text : u"", SysStringLen(text)));
}

BSTR BstrFromAnsi(std::string_view ansi)
{
    return BstrFromUtf8(vt::Cp1251ToUtf8(ansi));
}

std::string AnsiFromBstr(BSTR text)
{
    return vt::Utf8ToCp1251(Utf8FromBstr(text));
}

// ---- SAFEARRAY --------------------------------------------------------------------------
namespace {
// Bytes per element; 0 marks a type that SafeArrayCreateVector refuses. A type added here also
// becomes available to SafeArrayCopy, which copies raw bytes, so it must not own anything.
std::uint32_t ElementSize(VARTYPE vt)
{
    switch (vt) {
    case VT_UI1: return 1;
    case VT_I2: return 2;
    case VT_I4: return 4;
    default: return 0;
    }
}
}  // namespace

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, std::int32_t lowerBound, std::uint32_t elements)
{
    const std::uint32_t size = ElementSize(vt);
    if (!size)
        return nullptr;
    auto* a = new (std::nothrow) SAFEARRAY;
    if (!a)
        return nullptr;
    a->cbElements = size;
    a->vt = vt;
    a->rgsabound[0] = {elements, lowerBound};
    // Elements start as zero. An empty array still gets one element's memory, so a null pvData can
    // only mean a failed allocation.
    a->pvData = std::calloc(elements ? elements : 1, size);
    if (!a->pvData) {
        delete a;
        return nullptr;
    }
    return a;
}

HRESULT SafeArrayDestroy(SAFEARRAY* a)
{
    if (!a)
        return S_OK;
    // While a caller holds the pointer from SafeArrayAccessData the array is kept, and the caller
    // still owns it after this error.
    if (a->cLocks)
        return E_UNEXPECTED;
    std::free(a->pvData);
    delete a;
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* a, void** data)
{
    if (!a || !data)
        return E_INVALIDARG;
    // Locks are counted, so each successful access needs its own SafeArrayUnaccessData before the
    // array can be destroyed.
    ++a->cLocks;
    *data = a->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* a)
{
    if (!a)
        return E_INVALIDARG;
    // An unmatched call is refused, since the unsigned count would wrap and leave the array
    // locked.
    if (!a->cLocks)
        return E_UNEXPECTED;
    --a->cLocks;
    return S_OK;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* a, VARTYPE* vt)
{
    if (!a || !vt)
        return E_INVALIDARG;
    *vt = a->vt;
    return S_OK;
}

std::uint32_t SafeArrayByteSize(const SAFEARRAY* a)
{
    // For 5 elements of VT_I2 this is 5 * 2 = 10; the lower bound plays no part.
    return a ? a->rgsabound[0].cElements * a->cbElements : 0;
}

SAFEARRAY* SafeArrayCopy(const SAFEARRAY* a)
{
    if (!a)
        return nullptr;
    // The copy starts with no locks, even when the source is locked, and keeps its lower bound.
    SAFEARRAY* c = SafeArrayCreateVector(a->vt, a->rgsabound[0].lLbound, a->rgsabound[0].cElements);
    if (c)
        std::memcpy(c->pvData, a->pvData, SafeArrayByteSize(a));
    return c;
}

// ---- Records ----------------------------------------------------------------------------
namespace {
// Describes a record by GUID and size alone, which is enough for VariantCopy to duplicate it byte
// by byte; pointers inside a record would therefore be shared. The last Release deletes the
// object, so it has to be created with new.
class PlainRecordInfo final : public IRecordInfo {
public:
    PlainRecordInfo(const GUID& g, std::uint32_t size) : guid_(g), size_(size) {}
    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IRecordInfo) {
            *object = static_cast<IRecordInfo*>(this);
            // The pointer handed out carries its own reference, which the caller must release.
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return refs_.Increment(); }
    ULONG Release() override
    {
        // The count is kept in a local because no member may be read after the delete.
        ULONG n = refs_.Decrement();
        if (!n)
            delete this;
        return n;
    }
    HRESULT GetSize(std::uint32_t* size) override
    {
        if (!size)
            return E_POINTER;
        *size = size_;
        return S_OK;
    }
    HRESULT GetGuid(GUID* g) override
    {
        if (!g)
            return E_POINTER;
        *g = guid_;
        return S_OK;
    }

private:
    RefCount refs_;
    GUID guid_;
    std::uint32_t size_;
};
}  // namespace

ComPtr<IRecordInfo> MakeRecordInfo(const GUID& guid, std::uint32_t size)
{
    return ComPtr<IRecordInfo>::Attach(new PlainRecordInfo(guid, size));
}

// ---- VARIANT ----------------------------------------------------------------------------
void VariantInit(VARIANT* v)
{
    if (!v)
        return;
    // Overwrites without freeing, so it suits raw storage or a variant whose contents have been
    // handed over; an owned value needs VariantClear.
    v->vt = VT_EMPTY;
    v->record = {nullptr, nullptr};
}

HRESULT VariantClear(VARIANT* v)
{
    if (!v)
        return E_INVALIDARG;
    // A by-ref variant points at storage that belongs to someone else, so it is only reset.
    if (!(v->vt & VT_BYREF)) {
        if (v->vt & VT_ARRAY) {
            // Tested before anything is freed, so a refused clear leaves the variant and its array
            // as they were.
            if (v->parray && v->parray->cLocks)
                return E_UNEXPECTED;
            SafeArrayDestroy(v->parray);
        } else {
            switch (v->vt) {
            case VT_BSTR: SysFreeString(v->bstrVal); break;
            case VT_UNKNOWN:
            case VT_DISPATCH:
                if (v->punkVal)
                    v->punkVal->Release();
                break;
            case VT_RECORD:
                // Record data is released with free, so whoever fills pvRecord must use malloc or
                // calloc, as VariantCopy and Variant::Record do.
                std::free(v->record.pvRecord);
                if (v->record.pRecInfo)
                    v->record.pRecInfo->Release();
                break;
            default: break;
            }
        }
    }
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src)
{
    if (!dest || !src)
        return E_INVALIDARG;
    if (dest == src)
        return S_OK;
    VariantClear(dest);
    // The plain struct copy takes over numbers and by-ref pointers as they are; the branches below
    // replace or count what is owned. VARIANT has no destructor, so an early error return doesn't
    // free the source's data through tmp.
    VARIANT tmp = *src;
    if (!(src->vt & VT_BYREF)) {
        if (src->vt & VT_ARRAY) {
            tmp.parray = SafeArrayCopy(src->parray);
            // A null array is a valid value and copies as null; only a failed copy of a real one
            // is an error.
            if (src->parray && !tmp.parray)
                return E_OUTOFMEMORY;
        } else if (src->vt == VT_BSTR && src->bstrVal) {
            tmp.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
            if (!tmp.bstrVal)
                return E_OUTOFMEMORY;
        } else if ((src->vt == VT_UNKNOWN || src->vt == VT_DISPATCH) && src->punkVal) {
            // Interfaces are shared, not duplicated: tmp holds the same pointer, and this
            // reference belongs to dest.
            src->punkVal->AddRef();
        } else if (src->vt == VT_RECORD) {
            std::uint32_t size = 0;
            if (src->record.pRecInfo)
                src->record.pRecInfo->GetSize(&size);
            // Drops the source's pointer first, so that a record with no known size ends up with
            // null data and not with memory owned twice.
            tmp.record.pvRecord = nullptr;
            if (src->record.pvRecord && size) {
                tmp.record.pvRecord = std::malloc(size);
                if (!tmp.record.pvRecord)
                    return E_OUTOFMEMORY;
                std::memcpy(tmp.record.pvRecord, src->record.pvRecord, size);
            }
            if (tmp.record.pRecInfo)
                tmp.record.pRecInfo->AddRef();
        }
    }
    *dest = tmp;
    return S_OK;
}

HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src)
{
    if (!dest || !src)
        return E_INVALIDARG;
    if (!(src->vt & VT_BYREF))
        return VariantCopy(dest, src);
    // All pointer members share the union's storage, so this one test covers each by-ref form
    // below.
    if (!src->byref)
        return E_INVALIDARG;
    VARIANT direct;
    const VARTYPE base = src->vt & ~VT_BYREF;
    // A referenced variant may itself be by-ref, so the call repeats until it reaches a value: a
    // reference to a variant holding VT_I4 | VT_BYREF yields the VT_I4.
    if (base == VT_VARIANT)
        return VariantCopyInd(dest, src->pvarVal);
    direct.vt = base;
    if (base & VT_ARRAY) {
        direct.parray = *src->pparray;
    } else {
        switch (base) {
        case VT_I4: direct.lVal = *src->plVal; break;
        case VT_I2: direct.iVal = *src->piVal; break;
        case VT_BOOL: direct.boolVal = *src->piVal; break;
        case VT_UI1: direct.bVal = *src->pbVal; break;
        case VT_R8: direct.dblVal = *src->pdblVal; break;
        case VT_DATE: direct.date = *src->pdate; break;
        case VT_BSTR: direct.bstrVal = *src->pbstrVal; break;
        case VT_ERROR: direct.scode = *src->pscode; break;
        default: return DISP_E_BADVARTYPE;
        }
    }
    // direct only borrows the referenced BSTR or array and has no destructor; VariantCopy makes
    // dest's own copy, and the original stays with its owner.
    return VariantCopy(dest, &direct);
}

namespace {
HRESULT ToDouble(const VARIANT& v, double* out)
{
    switch (v.vt) {
    case VT_EMPTY: *out = 0; return S_OK;
    case VT_I2: *out = v.iVal; return S_OK;
    // True is stored as -1 and converts to -1, not 1.
    case VT_BOOL: *out = v.boolVal; return S_OK;
    case VT_I4: *out = v.lVal; return S_OK;
    case VT_UI1: *out = v.bVal; return S_OK;
    case VT_R8: *out = v.dblVal; return S_OK;
    case VT_DATE: *out = v.date; return S_OK;
    case VT_BSTR: {
        const std::string s = Utf8FromBstr(v.bstrVal);
        char* end = nullptr;
        const char* begin = s.c_str();
        // Leading spaces are skipped by hand so that an empty or blank text can be told from a
        // number and refused.
        while (*begin == ' ')
            ++begin;
        if (!*begin)
            return DISP_E_TYPEMISMATCH;
        double d = std::strtod(begin, &end);
        while (end && *end == ' ')
            ++end;
        // The whole text must be used up, apart from trailing spaces: " 12.5 " gives 12.5, while
        // "12x" stops at the x and is a mismatch. strtod takes its decimal separator from the C
        // locale.
        if (!end || *end)
            return DISP_E_TYPEMISMATCH;
        *out = d;
        return S_OK;
    }
    default: return DISP_E_TYPEMISMATCH;
    }
}
}  // namespace

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, VARTYPE vt)
{
    if (!dest || !src)
        return E_INVALIDARG;
    // Working on an own copy lets dest and src be the same variant, and frees the copy on every
    // return.
    Variant direct;
    HRESULT hr = VariantCopyInd(&direct, src);
    if (Failed(hr))
        return hr;
    Variant out;
    // An equal type is copied without conversion, so this also works for types the branches below
    // don't handle.
    if (direct.vt == vt) {
        VariantCopy(&out, &direct);
    } else if (vt == VT_BSTR) {
        std::string text;
        switch (direct.vt) {
        case VT_EMPTY: break;
        case VT_I2: text = std::to_string(direct.iVal); break;
        case VT_I4: text = std::to_string(direct.lVal); break;
        case VT_UI1: text = std::to_string(direct.bVal); break;
        case VT_BOOL: text = direct.boolVal ? "True" : "False"; break;
        case VT_R8:
        case VT_DATE: {
            char buf[64];
            // A date is written as its day number, not as a calendar date: 1.5 gives "1.5".
            std::snprintf(buf, sizeof buf, "%.15g", direct.vt == VT_R8 ? direct.dblVal : direct.date);
            text = buf;
            break;
        }
        default: return DISP_E_TYPEMISMATCH;
        }
        out.vt = VT_BSTR;
        out.bstrVal = BstrFromUtf8(text);
    } else {
        double d;
        hr = ToDouble(direct, &d);
        if (Failed(hr))
            return hr;
        auto whole = [&](double lo, double hi, double& r) -> HRESULT {
            // Rounds before the range test, in the default mode with halves going to the even
            // number: 2.5 gives 2 and 3.5 gives 4. For VT_UI1, 255.4 passes as 255, but 255.5
            // becomes 256 and overflows.
            r = std::nearbyint(d);
            // Written as a negated range so that NaN, which fails both comparisons, is reported as
            // overflow and never reaches the integer cast.
            if (!(r >= lo && r <= hi))
                return DISP_E_OVERFLOW;
            return S_OK;
        };
        double r;
        switch (vt) {
        case VT_I4:
            if (Failed(hr = whole(-2147483648.0, 2147483647.0, r))) return hr;
            out.vt = VT_I4; out.lVal = static_cast<std::int32_t>(r); break;
        case VT_I2:
            if (Failed(hr = whole(-32768.0, 32767.0, r))) return hr;
            out.vt = VT_I2; out.iVal = static_cast<std::int16_t>(r); break;
        case VT_UI1:
            if (Failed(hr = whole(0.0, 255.0, r))) return hr;
            out.vt = VT_UI1; out.bVal = static_cast<std::uint8_t>(r); break;
        case VT_BOOL: out.vt = VT_BOOL; out.boolVal = d != 0 ? -1 : 0; break;
        case VT_R8: out.vt = VT_R8; out.dblVal = d; break;
        case VT_DATE: out.vt = VT_DATE; out.date = d; break;
        default: return DISP_E_TYPEMISMATCH;
        }
    }
    // Dest is touched only from here on, so a failed conversion leaves its old value in place.
    VariantClear(dest);
    *static_cast<VARIANT*>(dest) = out;
    // The struct assignment moved ownership to dest. Without this reset, out's destructor would
    // free the text or data that dest now points to.
    VariantInit(&out);
    return S_OK;
}

Variant Variant::I4(std::int32_t v) { Variant r; r.vt = VT_I4; r.lVal = v; return r; }
Variant Variant::I2(std::int16_t v) { Variant r; r.vt = VT_I2; r.iVal = v; return r; }
Variant Variant::Date(DATE d) { Variant r; r.vt = VT_DATE; r.date = d; return r; }
Variant Variant::Text(std::string_view utf8) { Variant r; r.vt = VT_BSTR; r.bstrVal = BstrFromUtf8(utf8); return r; }
Variant Variant::Missing() { Variant r; r.vt = VT_ERROR; r.scode = DISP_E_PARAMNOTFOUND; return r; }
// The element type goes into vt; a null array has none to read and is labelled VT_UI1.
Variant Variant::Array(SAFEARRAY* a) { Variant r; r.vt = static_cast<VARTYPE>(VT_ARRAY | (a ? a->vt : VARTYPE(VT_UI1))); r.parray = a; return r; }
Variant Variant::Record(IRecordInfo* info, const void* data)
{
    Variant r;
    std::uint32_t size = 0;
    if (info)
        info->GetSize(&size);
    r.vt = VT_RECORD;
    r.record.pRecInfo = info;
    if (info)
        info->AddRef();
    // At least one byte is allocated, so an empty record still has non-null data. Without data the
    // record stays zeroed; otherwise data must hold at least the size that info reports.
    r.record.pvRecord = std::calloc(size ? size : 1, 1);
    if (data && r.record.pvRecord)
        std::memcpy(r.record.pvRecord, data, size);
    return r;
}
// The Ref forms store the pointer and own nothing, so the target must outlive the variant and its
// copies, which point at the same place.
Variant Variant::RefI4(std::int32_t* p) { Variant r; r.vt = VT_I4 | VT_BYREF; r.plVal = p; return r; }
Variant Variant::RefI2(std::int16_t* p) { Variant r; r.vt = VT_I2 | VT_BYREF; r.piVal = p; return r; }
Variant Variant::RefDate(DATE* p) { Variant r; r.vt = VT_DATE | VT_BYREF; r.pdate = p; return r; }
Variant Variant::RefBstr(BSTR* p) { Variant r; r.vt = VT_BSTR | VT_BYREF; r.pbstrVal = p; return r; }
Variant Variant::RefVariant(VARIANT* p) { Variant r; r.vt = VT_VARIANT | VT_BYREF; r.pvarVal = p; return r; }
Variant Variant::RefArray(SAFEARRAY** p)
{
    Variant r;
    // The element type is read once, now; if an array of another type is later put in *p, vt keeps
    // the old one.
    r.vt = static_cast<VARTYPE>(VT_ARRAY | VT_BYREF | (p && *p ? (*p)->vt : VARTYPE(VT_UI1)));
    r.pparray = p;
    return r;
}

void ClearExcepInfo(EXCEPINFO* e)
{
    if (!e)
        return;
    // Frees the three texts, null ones included, and then resets the struct, so a second call
    // finds nothing left to free.
    SysFreeString(e->bstrSource);
    SysFreeString(e->bstrDescription);
    SysFreeString(e->bstrHelpFile);
    *e = EXCEPINFO{};
}

// ---- Error info -------------------------------------------------------------------------
namespace {
// Holds at most one entry per thread; SetErrorInfo replaces it and GetErrorInfo empties it.
thread_local std::optional<ErrorInfo> tErrorInfo;
}

void SetErrorInfo(const ErrorInfo* info)
{
    if (info)
        tErrorInfo = *info;
    else
        tErrorInfo.reset();
}

bool GetErrorInfo(ErrorInfo* info)
{
    if (!tErrorInfo)
        return false;
    // A null info just discards the entry. Either way it is gone afterwards, so a second call
    // returns false.
    if (info)
        *info = *tErrorInfo;
    tErrorInfo.reset();
    return true;
}

}  // namespace com
