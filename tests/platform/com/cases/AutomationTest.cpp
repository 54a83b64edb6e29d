/*
 * Checks the values that calls are built from: GUID text, length-prefixed strings, variants, safe
 * arrays and the error info of a thread. Much of it turns on ownership: a source is changed after
 * a copy was taken, or a reference is dropped, and the other side must not notice. Conversions are
 * checked on refusals as well as results, with the exact code expected for each.
 */
#include "com/Automation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

using namespace com;

TEST(Guid, ParsesAndPrintsTheRegistryForm)
{
    // Lower-case digits are read and printed back in upper case. The form without braces, parsed
    // further down, gives the same value.
    const auto g = ParseGuid("{2ad8ccac-15f6-48a2-b3fb-2eb54be7d42f}");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->Data1, 0x2AD8CCACu);
    EXPECT_EQ(g->Data2, 0x15F6);
    EXPECT_EQ(g->Data3, 0x48A2);
    EXPECT_EQ(g->Data4[0], 0xB3);
    EXPECT_EQ(g->Data4[7], 0x2F);
    EXPECT_EQ(GuidToString(*g), "{2AD8CCAC-15F6-48A2-B3FB-2EB54BE7D42F}");
    EXPECT_EQ(ParseGuid("2AD8CCAC-15F6-48A2-B3FB-2EB54BE7D42F"), g);
    // Each text breaks one rule: empty, one digit short, an underscore for the last dash, a G
    // among the hex digits, round brackets for braces.
    for (const char* bad : {"", "{2AD8CCAC-15F6-48A2-B3FB-2EB54BE7D42}", "{2AD8CCAC-15F6-48A2-B3FB_2EB54BE7D42F}",
                            "{2AD8CCAC-15F6-48A2-B3FB-2EB54BE7D42G}", "(2AD8CCAC-15F6-48A2-B3FB-2EB54BE7D42F)"})
        EXPECT_FALSE(ParseGuid(bad)) << bad;
}

TEST(Bstr, KeepsItsLengthBeforeTheTextAndHoldsZeros)
{
    const char16_t raw[] = {u'a', 0, u'b'};
    BSTR b = SysAllocStringLen(raw, 3);
    std::uint32_t bytes;
    // The four bytes before the text hold its size in bytes: three characters of two bytes give 6,
    // and the zero in the middle counts like the others. The terminator at b[3] is left out of
    // that size.
    std::memcpy(&bytes, reinterpret_cast<char*>(b) - 4, 4);
    EXPECT_EQ(bytes, 6u);
    EXPECT_EQ(SysStringLen(b), 3u);
    EXPECT_EQ(b[3], 0);
    EXPECT_EQ(b[2], u'b');
    SysFreeString(b);
    // A null string reads as an empty one in both helpers.
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(Utf8FromBstr(nullptr), "");
}

TEST(Bstr, TextsRoundTripThroughUtf8AndTheAnsiCodePage)
{
    for (const std::string t : {"", "ATL 3.0 : QevoraControl", "Фото ёЁ №", "emoji \xF0\x9F\x93\xB7"}) {
        BSTR b = BstrFromUtf8(t);
        EXPECT_EQ(Utf8FromBstr(b), t);
        SysFreeString(b);
    }
    // "Фото" in Windows-1251 and back; a character the code page lacks becomes '?'.
    BSTR b = BstrFromAnsi("\xD4\xEE\xF2\xEE");
    EXPECT_EQ(Utf8FromBstr(b), "Фото");
    EXPECT_EQ(AnsiFromBstr(b), "\xD4\xEE\xF2\xEE");
    SysFreeString(b);
    // The letter a, the euro sign and a Chinese character: Windows-1251 has the euro at 0x88, but
    // no place for the last one.
    b = BstrFromUtf8("a\xE2\x82\xAC\xE4\xB8\xAD");
    EXPECT_EQ(AnsiFromBstr(b), "a\x88?");
    SysFreeString(b);
}

TEST(Variant, ChangeTypeConvertsRoundsAndRefuses)
{
    std::int32_t refValue = 41;
    struct Case {
        Variant from;
        VARTYPE to;
        HRESULT hr;
        double number;
        const char* text;
    };
    // Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Spaces around a number are
    // skipped, but letters after it are a mismatch, as is a text with no number. 40000 is over the
    // 16-bit limit of 32767, while -32768 just fits. An empty variant counts as 0; a missing
    // argument does not convert.
    const Case cases[] = {
        {Variant::Text(" 12 "), VT_I4, S_OK, 12, nullptr},
        {Variant::Text("12abc"), VT_I4, DISP_E_TYPEMISMATCH, 0, nullptr},
        {Variant::Text(""), VT_I4, DISP_E_TYPEMISMATCH, 0, nullptr},
        {Variant::Date(2.5), VT_I4, S_OK, 2, nullptr},
        {Variant::Date(3.5), VT_I4, S_OK, 4, nullptr},
        {Variant::I4(40000), VT_I2, DISP_E_OVERFLOW, 0, nullptr},
        {Variant::I4(-32768), VT_I2, S_OK, -32768, nullptr},
        {Variant::Date(3e10), VT_I4, DISP_E_OVERFLOW, 0, nullptr},
        {Variant::I2(-5), VT_BSTR, S_OK, 0, "-5"},
        {Variant::I4(38113), VT_DATE, S_OK, 38113, nullptr},
        {Variant::RefI4(&refValue), VT_I4, S_OK, 41, nullptr},
        {Variant{}, VT_I4, S_OK, 0, nullptr},
        {Variant::Missing(), VT_I4, DISP_E_TYPEMISMATCH, 0, nullptr},
    };
    int i = 0;
    for (const auto& c : cases) {
        Variant out;
        EXPECT_EQ(VariantChangeType(&out, &c.from, c.to), c.hr) << i;
        if (c.hr == S_OK) {
            EXPECT_EQ(out.vt, c.to) << i;
            if (c.to == VT_I4) {
                EXPECT_EQ(out.lVal, c.number) << i;
            } else if (c.to == VT_I2) {
                EXPECT_EQ(out.iVal, c.number) << i;
            } else if (c.to == VT_DATE) {
                EXPECT_EQ(out.date, c.number) << i;
            } else if (c.to == VT_BSTR) {
                EXPECT_EQ(Utf8FromBstr(out.bstrVal), c.text) << i;
            }
        } else {
            // A refused conversion leaves the target empty, with no half-made value.
            EXPECT_EQ(out.vt, VT_EMPTY) << i;
        }
        ++i;
    }
}

TEST(Variant, CopiesOwnTheirDataAndByRefFormsOwnNothing)
{
    SAFEARRAY* a = SafeArrayCreateVector(VT_UI1, 0, 4);
    static_cast<std::uint8_t*>(a->pvData)[0] = 9;
    Variant arr = Variant::Array(a);
    EXPECT_EQ(arr.vt, VT_ARRAY | VT_UI1);
    Variant copy = arr;
    // Written after the copy was made, so the 9 still found in the copy shows that it has storage
    // of its own.
    static_cast<std::uint8_t*>(a->pvData)[0] = 1;
    EXPECT_NE(copy.parray, a);
    EXPECT_EQ(static_cast<std::uint8_t*>(copy.parray->pvData)[0], 9);

    auto info = MakeRecordInfo(Guid("{E5DB8CCA-180A-4B2B-BDB3-30F259DBFBAA}"), 32);
    std::uint8_t bytes[32] = {1, 2, 3};
    Variant rec = Variant::Record(info.Get(), bytes);
    // The record was built from this buffer; it must keep the 1 it was given then.
    bytes[0] = 7;
    Variant recCopy = rec;
    EXPECT_EQ(static_cast<std::uint8_t*>(rec.record.pvRecord)[0], 1);
    EXPECT_NE(recCopy.record.pvRecord, rec.record.pvRecord);
    EXPECT_EQ(std::memcmp(recCopy.record.pvRecord, rec.record.pvRecord, 32), 0);

    BSTR held = BstrFromUtf8("held");
    {
        Variant ref = Variant::RefBstr(&held);
        Variant direct;
        // The copy follows the reference and makes a plain text of its own, so the pointer differs
        // from the caller's.
        ASSERT_EQ(VariantCopyInd(&direct, &ref), S_OK);
        EXPECT_EQ(direct.vt, VT_BSTR);
        EXPECT_NE(direct.bstrVal, held);
    }
    // Clearing the by-ref variant left the caller's text alone.
    EXPECT_EQ(Utf8FromBstr(held), "held");
    SysFreeString(held);
}

TEST(SafeArray, ALockedArrayCannotBeDestroyed)
{
    SAFEARRAY* a = SafeArrayCreateVector(VT_UI1, 0, 10);
    ASSERT_TRUE(a);
    EXPECT_EQ(SafeArrayByteSize(a), 10u);
    void* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(a, &data), S_OK);
    EXPECT_EQ(data, a->pvData);
    // Refused while the data is being accessed, and the array stays usable: it is unlocked and
    // destroyed below. An unlock without a matching lock is refused too.
    EXPECT_EQ(SafeArrayDestroy(a), E_UNEXPECTED);
    EXPECT_EQ(SafeArrayUnaccessData(a), S_OK);
    EXPECT_EQ(SafeArrayUnaccessData(a), E_UNEXPECTED);
    EXPECT_EQ(SafeArrayDestroy(a), S_OK);
    EXPECT_EQ(SafeArrayCreateVector(VT_BSTR, 0, 1), nullptr);
}

TEST(ErrorInfo, IsPerThreadAndTakenOnce)
{
    ErrorInfo e{GUID_NULL, u"src", u"desc"};
    SetErrorInfo(&e);
    // Starts true, so that only the other thread's answer can clear it.
    bool otherThreadSaw = true;
    std::thread([&] { otherThreadSaw = GetErrorInfo(nullptr); }).join();
    EXPECT_FALSE(otherThreadSaw);
    ErrorInfo got;
    ASSERT_TRUE(GetErrorInfo(&got));
    EXPECT_EQ(got.description, u"desc");
    // The first read took the entry away, so nothing is left for a second.
    EXPECT_FALSE(GetErrorInfo(&got));
}
