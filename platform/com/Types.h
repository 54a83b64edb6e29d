/*
 * Supplies the result codes, identifiers and lifetime rules the rest of the component code builds
 * on. Calls report through HRESULT, whose sign separates success from failure. Objects are shared
 * through IUnknown: an implementation can keep its count in RefCount, while ComPtr holds one
 * reference for a user and gives it back on destruction. QueryInterface results travel through Put
 * or PutVoid, which adopt the returned reference without adding another.
 */
#pragma once
// The ground of the component model: GUIDs, HRESULT codes, IUnknown and a smart pointer.

#include <atomic>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace com {

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;
using DISPID = std::int32_t;
using LCID = std::uint32_t;

// The codes from 0x80000000 up wrap to negative numbers: 0x80004005 becomes -2147467259, which is
// what lets Failed test only the sign.
constexpr HRESULT MakeHr(std::uint32_t v) { return static_cast<HRESULT>(v); }
// S_FALSE is 1 and so counts as success; code that needs to tell it from S_OK must compare the
// value.
constexpr bool Succeeded(HRESULT hr) { return hr >= 0; }
constexpr bool Failed(HRESULT hr) { return hr < 0; }

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = MakeHr(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = MakeHr(0x80004002);
inline constexpr HRESULT E_POINTER = MakeHr(0x80004003);
inline constexpr HRESULT E_FAIL = MakeHr(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = MakeHr(0x8000FFFF);
inline constexpr HRESULT E_OUTOFMEMORY = MakeHr(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = MakeHr(0x80070057);
inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = MakeHr(0x80020001);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = MakeHr(0x80020003);
// Serves also as a marker: Invoke treats a VT_ERROR variant carrying this code as an argument left
// out.
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = MakeHr(0x80020004);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = MakeHr(0x80020005);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = MakeHr(0x80020006);
inline constexpr HRESULT DISP_E_NONAMEDARGS = MakeHr(0x80020007);
inline constexpr HRESULT DISP_E_BADVARTYPE = MakeHr(0x80020008);
inline constexpr HRESULT DISP_E_EXCEPTION = MakeHr(0x80020009);
inline constexpr HRESULT DISP_E_OVERFLOW = MakeHr(0x8002000A);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = MakeHr(0x8002000E);
inline constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = MakeHr(0x8002000F);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHr(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeHr(0x80040111);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHr(0x80040154);
inline constexpr HRESULT CONNECT_E_NOCONNECTION = MakeHr(0x80040200);
inline constexpr HRESULT CONNECT_E_CANNOTCONNECT = MakeHr(0x80040202);
inline constexpr HRESULT CO_E_CLASSSTRING = MakeHr(0x800401F3);
inline constexpr HRESULT CO_E_DLLNOTFOUND = MakeHr(0x800401F8);
inline constexpr HRESULT CO_E_ERRORINDLL = MakeHr(0x800401F9);
inline constexpr HRESULT SELFREG_E_CLASS = MakeHr(0x80040201);

// The default values make a fresh GUID equal to GUID_NULL. Comparison goes field by field from
// Data1, which also gives the ordering that sorted containers need.
struct GUID {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::uint8_t Data4[8] = {};
    bool operator==(const GUID&) const = default;
    auto operator<=>(const GUID&) const = default;
};
using IID = GUID;
using CLSID = GUID;

inline constexpr GUID GUID_NULL{};

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces optional, any letter case).
std::optional<GUID> ParseGuid(std::string_view text);
// Upper-case form with braces.
std::string GuidToString(const GUID& guid);
// For constants written in the source; aborts the program on a malformed literal.
GUID Guid(std::string_view text);

// Separately built modules call these through the virtual table, so the order of the methods must
// not change.
struct IUnknown {
    virtual HRESULT QueryInterface(const IID& iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    // Protected and non-virtual: an object cannot be deleted through an interface pointer, only
    // let go with Release.
    ~IUnknown() = default;
};
extern const IID IID_IUnknown;

// Owns one reference.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    // Implicit, unlike the raw pointer constructor, so assigning nullptr compiles and releases the
    // held reference.
    ComPtr(std::nullptr_t) {}
    // Takes a new reference.
    explicit ComPtr(T* p) : p_(p) { if (p_) p_->AddRef(); }
    ComPtr(const ComPtr& o) : p_(o.p_) { if (p_) p_->AddRef(); }
    ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    ~ComPtr() { Reset(); }
    // Taking the argument by value serves copy and move alike and survives self-assignment; the
    // old reference is released when o is destroyed.
    ComPtr& operator=(ComPtr o) noexcept { std::swap(p_, o.p_); return *this; }
    // Adopts a reference the caller already owns.
    static ComPtr Attach(T* p) { ComPtr c; c.p_ = p; return c; }
    // The caller takes over the reference and must release it.
    T* Detach() { return std::exchange(p_, nullptr); }
    // The member is emptied before Release runs, so code reached from there no longer sees the old
    // pointer.
    void Reset() { if (auto* p = std::exchange(p_, nullptr)) p->Release(); }
    T* Get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // For out-parameters: releases what is held and gives the slot.
    T** Put() { Reset(); return &p_; }
    // The cast checks nothing: the IID requested must be the one that belongs to T.
    void** PutVoid() { return reinterpret_cast<void**>(Put()); }

    // The failure code is dropped, so test the returned pointer before using it.
    template <class U>
    ComPtr<U> As(const IID& iid) const
    {
        ComPtr<U> out;
        if (p_)
            p_->QueryInterface(iid, out.PutVoid());
        return out;
    }

private:
    T* p_ = nullptr;
};

// Reference counting for an object implementing one or more interfaces.
class RefCount {
public:
    // Increment and Decrement return the new count; the owner has to destroy itself when Decrement
    // gives 0.
    ULONG Increment() { return ++count_; }
    ULONG Decrement() { return --count_; }
    // Takes a reference unless the count has already reached 0 (the object is going).
    bool TryIncrement()
    {
        // A failed exchange reloads n. If n was 1 and another thread drops the count to 0, the
        // exchange fails, n becomes 0 and the loop ends without reviving the object.
        ULONG n = count_.load();
        while (n != 0) {
            if (count_.compare_exchange_weak(n, n + 1))
                return true;
        }
        return false;
    }
    ULONG Value() const { return count_; }

private:
    // Starts at 1 for the creator, who should wrap the new object with Attach; the ComPtr
    // constructor would make it 2.
    std::atomic<ULONG> count_{1};
};

}  // namespace com
