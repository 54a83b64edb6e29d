/*
 * Checks the control's plain rules without a camera: which product ids count as supported, how
 * camera times map to dates, and which code and text a camera error turns into. Most cases are
 * tables or direct calls with no effect on one another. The test of the per-user and machine-wide
 * lists is the exception: it writes to the registry, and each lookup there depends on the writes
 * and deletes before it, so its steps cannot be reordered.
 */
#include "control/CameraTime.h"
#include "control/ErrorReport.h"
#include "control/SupportedCameras.h"

#include "registry/Registry.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vt::qevora;
using vt::camera::CameraError;
using vt::reg::Hive;

TEST(SupportedCameras, MatchesAnyNonEmptyPieceInsideTheProductId)
{
    struct Case {
        const char* list;
        const char* product;
        bool match;
    };
    const Case cases[] = {
        {"AB-1,CD-2", "XCD-2 ZOOM      ", true},
        {"AB-1,CD-2", "CD 2            ", false},
        {"AB-1,CD-2", "xab-1           ", false},  // letter case counts
        {",,AB-1,", "AB-1", true},
        {",", "anything", false},                  // empty pieces never match
        {"", "anything", false},
        {"QV(2)/A", "  QV(2)/A", true},
        {"LONGER-THAN-ID", "LONGER", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ListMatches(c.list, c.product), c.match) << c.list << " / " << c.product;
}

TEST(SupportedCameras, ModelNameIsCutAtTheFirstBlankAfterText)
{
    EXPECT_EQ(ModelName("XCD-2 ZOOM      "), "XCD-2");
    // Leading blanks are kept and do not end the name; the cut comes at the first blank after a
    // non-blank character, so "  QV 10" gives "  QV".
    EXPECT_EQ(ModelName("  QV 10         "), "  QV");
    EXPECT_EQ(ModelName("ABCDEFGHIJKLMNOP"), "ABCDEFGHIJKLMNOP");
    // With no text there is no place to cut, so an all-blank id comes back whole rather than
    // empty.
    EXPECT_EQ(ModelName("                "), "                ");
    std::array<std::uint8_t, 36> inquiry{};
    const char id[] = "KV-10 DIGITAL CAMXX";
    // The 19 characters fill bytes 16 to 34. The product field is 16 bytes wide and ends at byte
    // 31, so the final "MXX" falls into the next field and must not appear in the result.
    for (int i = 0; i < 19; ++i)
        inquiry[16 + i] = static_cast<std::uint8_t>(id[i]);
    EXPECT_EQ(ProductIdentification(inquiry), "KV-10 DIGITAL CA");
}

TEST(SupportedCameras, PerUserListFirstThenMachineWide)
{
    vt::reg::SetMachineFolder(vt::test::MakeTempDir("program"));
    const std::string key(kSupportedCameraKey), value(kSupportedCameraValue);
    EXPECT_FALSE(IsSupportedCamera("XCD-2 ZOOM"));  // no list at all: nothing is a camera

    // The key is spelled out here, while the deletes below use the constant; the test passes only
    // if both name the same key.
    vt::reg::SetString(Hive::LocalMachine, "SOFTWARE\\Korvell\\Qev\\SupportedCamera", value, "AB-1,CD-2");
    EXPECT_TRUE(IsSupportedCamera("XCD-2 ZOOM"));
    EXPECT_FALSE(IsSupportedCamera("EF-3"));

    // A list only in the per-user hive is honoured; a per-user list without a match
    // falls back to the machine-wide one.
    vt::reg::SetString(Hive::CurrentUser, key, value, "EF-3");
    EXPECT_TRUE(IsSupportedCamera("EF-3"));
    EXPECT_TRUE(IsSupportedCamera("XCD-2 ZOOM"));
    // With the machine-wide list gone, only the per-user "EF-3" can still match, which shows that
    // the XCD-2 match above came from the other hive.
    vt::reg::DeleteKey(Hive::LocalMachine, key);
    EXPECT_TRUE(IsSupportedCamera("EF-3"));
    EXPECT_FALSE(IsSupportedCamera("XCD-2 ZOOM"));

    // A value of another type is no list.
    vt::reg::SetDword(Hive::CurrentUser, key, value, 1);
    // The number has replaced the per-user list and the machine-wide one is already deleted, so no
    // usable list is left.
    EXPECT_FALSE(IsSupportedCamera("EF-3"));
    vt::reg::DeleteKey(Hive::CurrentUser, key);
}

TEST(CameraTime, ConvertsBothWaysToTheEvenSecond)
{
    const auto date = CameraTimeToDate(1083827288);
    ASSERT_TRUE(date);
    // Dates count days, with 1970-01-01 as day 25569. 1083827288 seconds are 12544 whole days and
    // 25688 seconds, and 25569 + 12544 = 38113.
    EXPECT_NEAR(*date, 38113.0 + 25688.0 / 86400.0, 1e-9);  // 2004-05-06 07:08:08
    EXPECT_EQ(DateToCameraTime(*date), 1083827288);
    // An odd second is kept as the even one below it.
    EXPECT_EQ(DateToCameraTime(38113.0 + 25689.0 / 86400.0), 1083827288);
    EXPECT_EQ(CameraTimeToDate(0), 25569.0);
    // A negative time yields the date 0.0, not an empty result.
    EXPECT_EQ(CameraTimeToDate(-1), 0.0);
    // The largest 32-bit time is odd and keeps its last second: rounding to even seconds applies
    // only on the way from date to camera time.
    EXPECT_EQ(CameraTimeToDate(2147483647), 50424.0 + (3 * 3600 + 14 * 60 + 7) / 86400.0);
}

TEST(CameraTime, RefusesDatesOutsideTheStoredRange)
{
    struct Case {
        double date;
        bool accepted;
    };
    // The upper limit follows from 32 bits: day 50424 begins at second 2147472000, so adding 11646
    // gives 2147483646, which fits, while adding 13247 gives 2147485247, which does not. NAN and
    // 1e300 must be refused before a conversion to an integer, which C++ leaves undefined for
    // them.
    const Case cases[] = {
        {29221.0, true},                    // 1980-01-01 00:00
        {29220.99, false},                  // 1979-12-31
        {50424.0 + 11646.0 / 86400, true},  // 2038-01-19 03:14:06 still fits 32 bits
        {50424.0 + 13247.0 / 86400, false}, // 2038-01-19 03:40:47 no longer does
        {0.0, false},
        {-1.0, false},
        {NAN, false},
        {1e300, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(DateToCameraTime(cases[i].date).has_value(), cases[i].accepted) << i;
    }
}

TEST(ErrorReport, EveryFailureHasItsCodeAndText)
{
    struct Case {
        CameraError::Kind kind;
        int code;
        std::uint32_t hr;
        const char* text;
    };
    using K = CameraError::Kind;
    // The result code is 0x80040000 combined with the error code, which is not cut to 16 bits:
    // 0x12345 gives 0x80052345. Code 26 reads as not connected for both kinds; the other system
    // codes are printed as at least six hex digits.
    const Case cases[] = {
        {K::Library, 13, 0x8004000D, "Error: QEV_CAMERA_BAD_RESPONSE"},
        {K::Library, 14, 0x8004000E, "Error: QEV_NAK1_RESPONSE"},
        {K::Library, 15, 0x8004000F, "Error: QEV_DC1_RESPONSE"},
        {K::Library, 16, 0x80040010, "Error: QEV_BAD_CHECKSUM"},
        {K::Library, 24, 0x80040018, "Error: QEV_BAD_CAM_NO"},
        {K::Library, 26, 0x8004001A, "Error: QEV_NOT_CONNECTED"},
        {K::Library, 22, 0x80040016, "Error: QEV_ERROR"},
        {K::Library, 28, 0x8004001C, "Error: QEV_ERROR"},
        {K::Library, 30, 0x8004001E, "Error: QEV_ERROR"},
        {K::Library, 31, 0x8004001F, "Error: QEV_ERROR"},
        {K::Library, 32, 0x80040020, "Error: QEV_ERROR"},
        {K::System, 26, 0x8004001A, "Error: QEV_NOT_CONNECTED"},
        {K::System, 5, 0x80040005, "DeviceIoControl error: 0X000005"},
        {K::System, 0x1F, 0x8004001F, "DeviceIoControl error: 0X00001F"},
        {K::System, 0x12345, 0x80052345 | 0x80040000, "DeviceIoControl error: 0X012345"},
    };
    for (const auto& c : cases) {
        const auto f = MapCameraError(CameraError(c.kind, c.code));
        EXPECT_EQ(static_cast<std::uint32_t>(f.hr), c.hr) << c.code;
        EXPECT_EQ(f.description, c.text) << c.code;
    }
    // The camera count reports library errors by the system row.
    EXPECT_EQ(MapAsSystemError(24).description, "DeviceIoControl error: 0X000018");
    EXPECT_EQ(static_cast<std::uint32_t>(MapAsSystemError(24).hr), 0x80040018u);
    // Unlike in MapCameraError, code 26 gets no text of its own here; only the result code is the
    // same on both paths.
    EXPECT_EQ(MapAsSystemError(26).description, "DeviceIoControl error: 0X00001A");
    EXPECT_EQ(static_cast<std::uint32_t>(MapAsSystemError(26).hr), 0x8004001Au);
}
