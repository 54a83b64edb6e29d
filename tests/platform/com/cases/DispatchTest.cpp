/*
 * Calls a table of members through the client helper and checks both ends: what a member receives
 * and what the caller gets back. The object passes name lookups and calls straight to its table,
 * whose members are lambdas set up by the fixture. Arguments are given in declared order, travel
 * in a reversed array and are read by declared position again, so positions in error reports count
 * from the other end. Members leave results in out or return slots, and some share the fixture's
 * fields so that a test can look at them afterwards.
 */
#include "com/Client.h"
#include "com/Dispatch.h"

#include "core/NumberedError.h"

#include <gtest/gtest.h>

using namespace com;

namespace {

// A dispatch object over a table, for calling through the client helper.
class TableObject final : public IDispatch {
public:
    DispatchTable table;
    HRESULT QueryInterface(const IID&, void**) override { return E_NOINTERFACE; }
    // The fixture holds the object by value, so the counts are constants and a release never
    // deletes it.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetTypeInfoCount(std::uint32_t* n) override { *n = 0; return S_OK; }
    HRESULT GetTypeInfo(std::uint32_t, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(const IID&, const char16_t** names, std::uint32_t count, LCID, DISPID* ids) override
    {
        return table.GetIDsOfNames(names, count, ids);
    }
    HRESULT Invoke(DISPID id, const IID&, LCID, std::uint16_t flags, DISPPARAMS* p, VARIANT* r, EXCEPINFO* e,
                   std::uint32_t* argErr) override
    {
        // The interface id and the locale are dropped here; the table chooses by member number and
        // call flags.
        return table.Invoke(id, flags, p, r, e, argErr);
    }
};

class DispatchTest : public ::testing::Test {
protected:
    // After a parameter's type come the flags for out, return value and optional, then the
    // default. A return value has a slot like any other parameter, but the caller passes nothing
    // for it: Combine has three slots and takes one or two arguments.
    void SetUp() override
    {
        // Combine(a, b = 7) -> a * 100 + b : shows the order of the reversed arguments.
        obj.table.Add({1, "Combine", DISPATCH_METHOD,
                       {{ArgType::I4}, {ArgType::I4, false, false, true, 7}, {ArgType::I4, false, true}},
                       [this](Args& a) {
                           // Tells an argument that was left out from one that was passed; the
                           // value alone cannot, as the default 7 is already in the slot.
                           sawMissing = a.Missing(1);
                           a.I4(2) = a.I4(0) * 100 + a.I4(1);
                           return S_OK;
                       }});
        // Two entries share the number 2 and are told apart by their flag. The first argument acts
        // as an index: a put stores the value less the index and a get adds its own. Putting 51 at
        // index 1 stores 50, and reading at index 2 gives 52.
        obj.table.Add({2, "Value", DISPATCH_PROPERTYGET, {{ArgType::I4}, {ArgType::I4, false, true}},
                       [this](Args& a) { a.I4(1) = stored + a.I4(0); return S_OK; }});
        obj.table.Add({2, "Value", DISPATCH_PROPERTYPUT, {{ArgType::I4}, {ArgType::I4}},
                       [this](Args& a) { stored = a.I4(1) - a.I4(0); return S_OK; }});
        // Outs(n, out i4, out i2, out date, out text)
        obj.table.Add({3, "Outs", DISPATCH_METHOD,
                       {{ArgType::I4}, {ArgType::I4, true}, {ArgType::I2, true}, {ArgType::Date, true}, {ArgType::Bstr, true}},
                       [](Args& a) {
                           a.I4(1) = a.I4(0) + 1;
                           a.I2(2) = static_cast<std::int16_t>(a.I4(0) + 2);
                           a.Date(3) = 38113.5;
                           // The new string is handed over to the slot, so it is not freed here.
                           a.SetText(4, BstrFromUtf8("out-" + std::to_string(a.I4(0))));
                           return S_OK;
                       }});
        obj.table.Add({4, "Fail", DISPATCH_METHOD, {{ArgType::I4}},
                       [](Args& a) {
                           // Zero fails without describing the error, while other values leave a
                           // description on the thread first. The tests need both kinds of
                           // failure.
                           if (a.I4(0) == 0)
                               return MakeHr(0x80040011);
                           ErrorInfo e{GUID_NULL, u"Source.1", u"Error: QEV_ERROR"};
                           SetErrorInfo(&e);
                           return MakeHr(0x8004001E);
                       }});
        obj.table.Add({5, "Peek", DISPATCH_METHOD, {{ArgType::I4}, {ArgType::Variant}, {ArgType::I4, false, true}},
                       [](Args& a) {
                           // The variant is reached by pointer, so the 99 written below changes
                           // what the pointer refers to. A null pointer is reported as -1.
                           VARIANT* v = a.Var(1);
                           a.I4(2) = v ? v->vt : -1;
                           if (v && v->vt == VT_I4)
                               v->lVal = 99;
                           return S_OK;
                       }});
        // An exception must not leave the table; the caller is to see a plain failure code
        // instead.
        obj.table.Add({6, "Throws", DISPATCH_METHOD, {}, [](Args&) -> HRESULT { throw std::runtime_error("x"); }});
    }
    TableObject obj;
    std::int32_t stored = 0;
    bool sawMissing = false;
};

}  // namespace

TEST_F(DispatchTest, ArgumentsArriveInDeclaredOrderAndOptionalOnesTakeTheirDefault)
{
    // 3 * 100 + 4 gives 304; arguments in the wrong order would give 403.
    auto r = Invoke(&obj, 1, DISPATCH_METHOD, {Variant::I4(3), Variant::I4(4)});
    ASSERT_EQ(r.hr, S_OK);
    EXPECT_EQ(r.value.vt, VT_I4);
    EXPECT_EQ(r.value.lVal, 304);
    EXPECT_FALSE(sawMissing);

    r = Invoke(&obj, 1, DISPATCH_METHOD, {Variant::I4(3)});
    EXPECT_EQ(r.value.lVal, 307);
    EXPECT_TRUE(sawMissing);
    // A placeholder for a missing argument counts the same as leaving the argument out, so the
    // default gives 307 again.
    r = Invoke(&obj, 1, DISPATCH_METHOD, {Variant::I4(3), Variant::Missing()});
    EXPECT_EQ(r.value.lVal, 307);
    EXPECT_TRUE(sawMissing);
    // Automation callers may pass numbers as other types.
    r = Invoke(&obj, 1, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {Variant::Text("2"), Variant::I2(5)});
    // 2 * 100 + 5: the text and the 16-bit number were converted to the declared 32-bit type. The
    // call also asked for a method or a property read at once, as late-bound callers do when they
    // cannot tell which it is.
    EXPECT_EQ(r.value.lVal, 205);
}

TEST_F(DispatchTest, RefusesWrongCallsWithTheAutomationCodes)
{
    struct Case {
        DISPID id;
        std::uint16_t flags;
        std::vector<Variant> args;
        HRESULT hr;
    };
    // Combine needs one argument and takes two at most, so none and three are both a wrong count,
    // while a placeholder in the required place has a code of its own. 1e12 does not fit 32 bits.
    // The last two rows use numbers that exist, but with a flag they were not added under.
    const Case cases[] = {
        {1, DISPATCH_METHOD, {}, DISP_E_BADPARAMCOUNT},
        {1, DISPATCH_METHOD, {Variant::Missing()}, DISP_E_PARAMNOTOPTIONAL},
        {1, DISPATCH_METHOD, {Variant::I4(1), Variant::I4(2), Variant::I4(3)}, DISP_E_BADPARAMCOUNT},
        {1, DISPATCH_METHOD, {Variant::Text("one")}, DISP_E_TYPEMISMATCH},
        {1, DISPATCH_METHOD, {Variant::Date(1e12)}, DISP_E_OVERFLOW},
        {77, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND},
        {1, DISPATCH_PROPERTYPUT, {Variant::I4(1)}, DISP_E_MEMBERNOTFOUND},
        {2, DISPATCH_METHOD, {Variant::I4(0)}, DISP_E_MEMBERNOTFOUND},
    };
    int i = 0;
    for (const auto& c : cases)
        EXPECT_EQ(Invoke(&obj, c.id, c.flags, c.args).hr, c.hr) << i++;

    // The wrong argument is named by its place in the reversed array.
    auto r = Invoke(&obj, 1, DISPATCH_METHOD, {Variant::Text("x"), Variant::I4(1)});
    EXPECT_EQ(r.hr, DISP_E_TYPEMISMATCH);
    // With two arguments, the first declared one sits at place 1 of the reversed array and the
    // second at place 0.
    EXPECT_EQ(r.argErr, 1u);
}

TEST_F(DispatchTest, PropertyPutTakesItsValueLastAndGetReturnsIt)
{
    ASSERT_EQ(Invoke(&obj, 2, DISPATCH_PROPERTYPUT, {Variant::I4(1), Variant::I4(51)}).hr, S_OK);
    EXPECT_EQ(stored, 50);
    auto r = Invoke(&obj, 2, DISPATCH_PROPERTYGET, {Variant::I4(2)});
    EXPECT_EQ(r.value.lVal, 52);

    // Named arguments other than the put value are refused.
    Variant args[2] = {Variant::I4(9), Variant::I4(0)};
    // Built by hand and already reversed: the value 9 first, the index 0 after it. The one named
    // argument is called 0, which is not DISPID_PROPERTYPUT, the name a put value carries.
    DISPPARAMS p{args, nullptr, 2, 0};
    DISPID named = 0;
    EXCEPINFO e;
    p.rgdispidNamedArgs = &named;
    p.cNamedArgs = 1;
    EXPECT_EQ(obj.Invoke(2, GUID_NULL, 0, DISPATCH_PROPERTYPUT, &p, nullptr, &e, nullptr), DISP_E_NONAMEDARGS);
}

TEST_F(DispatchTest, ByRefArgumentsAreWrittenIntoTheCallersStorage)
{
    std::int32_t i4 = 0;
    std::int16_t i2 = 0;
    DATE date = 0;
    // Starts with a real string, so the call has to replace one and not just fill an empty slot.
    // The test frees whatever the slot holds at the end.
    BSTR text = BstrFromUtf8("old");
    auto r = Invoke(&obj, 3, DISPATCH_METHOD,
                    {Variant::I4(10), Variant::RefI4(&i4), Variant::RefI2(&i2), Variant::RefDate(&date), Variant::RefBstr(&text)});
    ASSERT_EQ(r.hr, S_OK);
    EXPECT_EQ(i4, 11);
    EXPECT_EQ(i2, 12);
    EXPECT_EQ(date, 38113.5);
    EXPECT_EQ(Utf8FromBstr(text), "out-10");
    SysFreeString(text);

    // Variants passed by reference get the values in the parameters' own types.
    Variant v1, v2 = Variant::Text("5"), v3, v4;
    r = Invoke(&obj, 3, DISPATCH_METHOD,
               {Variant::I4(1), Variant::RefVariant(&v1), Variant::RefVariant(&v2), Variant::RefVariant(&v3), Variant::RefVariant(&v4)});
    ASSERT_EQ(r.hr, S_OK);
    EXPECT_EQ(v1.vt, VT_I4);
    EXPECT_EQ(v1.lVal, 2);
    // What the variant held before does not decide its type: the text "5" gave way to a 16-bit 1 +
    // 2.
    EXPECT_EQ(v2.vt, VT_I2);
    EXPECT_EQ(v2.iVal, 3);
    EXPECT_EQ(v3.vt, VT_DATE);
    EXPECT_EQ(v4.vt, VT_BSTR);
    EXPECT_EQ(Utf8FromBstr(v4.bstrVal), "out-1");
}

TEST_F(DispatchTest, ByRefStorageOfAnotherTypeIsATypeMismatch)
{
    std::int32_t i4 = 5, wrongI4 = 7;
    std::int16_t i2 = 6;
    DATE date = 0;
    BSTR text = nullptr;
    // Makes a fresh list of valid arguments for each round, since each case spoils one place in
    // it.
    auto args = [&] {
        return std::vector<Variant>{Variant::I4(10), Variant::RefI4(&i4), Variant::RefI2(&i2), Variant::RefDate(&date),
                                    Variant::RefBstr(&text)};
    };
    struct Case { std::size_t position; Variant wrong; };
    // Storage behind a reference has to match exactly. Even a 32-bit target is refused for a
    // 16-bit out value, though the value would fit.
    const Case cases[] = {
        {1, Variant::RefI2(&i2)},
        {2, Variant::RefI4(&wrongI4)},
        {3, Variant::RefI4(&wrongI4)},
        {4, Variant::RefI4(&wrongI4)},
    };
    for (const auto& c : cases) {
        auto a = args();
        a[c.position] = c.wrong;
        auto r = Invoke(&obj, 3, DISPATCH_METHOD, a);
        // Of five arguments, declared position 1 is at reversed place 4 - 1 = 3, and position 4 is
        // at place 0.
        EXPECT_EQ(r.hr, DISP_E_TYPEMISMATCH) << c.position;
        // Named by its place in the reversed array; nothing was run or written.
        EXPECT_EQ(r.argErr, 4 - c.position) << c.position;
        EXPECT_EQ(i4, 5);
        EXPECT_EQ(i2, 6);
        EXPECT_EQ(wrongI4, 7);
        EXPECT_EQ(text, nullptr);
    }
}

TEST_F(DispatchTest, VariantParametersReachTheMemberAsPassed)
{
    Variant inner = Variant::I4(1);
    auto r = Invoke(&obj, 5, DISPATCH_METHOD, {Variant::I4(0), Variant::RefVariant(&inner)});
    // The member sees the inner variant itself, with no by-ref mark, which is why its 99 ends up
    // in the caller's variable.
    EXPECT_EQ(r.value.lVal, VT_I4);
    EXPECT_EQ(inner.lVal, 99);
    SAFEARRAY* a = SafeArrayCreateVector(VT_UI1, 0, 1);
    r = Invoke(&obj, 5, DISPATCH_METHOD, {Variant::I4(0), Variant::RefArray(&a)});
    // A reference to an array is not unwrapped: the by-ref mark is still on the type the member
    // reads.
    EXPECT_EQ(r.value.lVal, VT_ARRAY | VT_BYREF | VT_UI1);
    // The by-ref variant owned nothing, so the array is the test's to destroy.
    SafeArrayDestroy(a);
}

TEST_F(DispatchTest, FailuresCarryTheThreadsErrorInfoAndNothingStale)
{
    auto r = Invoke(&obj, 4, DISPATCH_METHOD, {Variant::I4(1)});
    EXPECT_EQ(r.hr, MakeHr(0x8004001E));
    EXPECT_EQ(r.source, "Source.1");
    EXPECT_EQ(r.description, "Error: QEV_ERROR");

    // An error info left on the thread by someone else is not this call's description.
    ErrorInfo stale{GUID_NULL, u"other", u"stale"};
    SetErrorInfo(&stale);
    // With 0 the member fails without setting an error info, so an old one still lying on the
    // thread would show up here.
    r = Invoke(&obj, 4, DISPATCH_METHOD, {Variant::I4(0)});
    EXPECT_EQ(r.hr, MakeHr(0x80040011));
    EXPECT_EQ(r.description, "");

    EXPECT_EQ(Invoke(&obj, 6, DISPATCH_METHOD).hr, E_UNEXPECTED);

    // The raising form turns the same failure into an exception; FAIL is reached only if none was
    // thrown.
    try {
        InvokeOrRaise(&obj, 4, DISPATCH_METHOD, {Variant::I4(1)});
        FAIL();
    } catch (const vt::NumberedError& e) {
        EXPECT_EQ(e.Number(), 0x8004001EL);
        EXPECT_EQ(e.Description(), "Error: QEV_ERROR");
    }
}

TEST_F(DispatchTest, NamesResolveWithoutRegardToCase)
{
    const char16_t* names[] = {u"cOmBiNe"};
    DISPID id = 0;
    EXPECT_EQ(obj.GetIDsOfNames(GUID_NULL, names, 1, 0, &id), S_OK);
    EXPECT_EQ(id, 1);
    const char16_t* unknown[] = {u"Nope"};
    EXPECT_EQ(obj.GetIDsOfNames(GUID_NULL, unknown, 1, 0, &id), DISP_E_UNKNOWNNAME);
    // The failed lookup overwrote the 1 left by the first one, so a caller cannot go on with an
    // old number.
    EXPECT_EQ(id, DISPID_UNKNOWN);
}
