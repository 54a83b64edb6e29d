#include "correction/AdjustmentString.h"

#include <gtest/gtest.h>

using namespace vt::correction;

namespace {

struct ReadCase {
    const char* text;
    AdjustmentValues expected;
};

class ReadAdjustmentStringTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadAdjustmentStringTest, ReadsNineValues)
{
    const ReadCase& c = GetParam();
    EXPECT_EQ(ReadAdjustmentString(c.text), c.expected) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ReadAdjustmentStringTest,
    ::testing::Values(
        ReadCase{"0s0s0s0s0s0s0s0s0s", {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        ReadCase{"-120s0s0s0s0s0s0s0s250s", {-120, 0, 0, 0, 0, 0, 0, 0, 250}},
        // Eight values, written before the black threshold existed: the ninth reads 0.
        ReadCase{"1s2s3s4s5s6s7s8s", {1, 2, 3, 4, 5, 6, 7, 8, 0}},
        // "-5s" loses three characters.
        ReadCase{"-5s7s0s0s0s0s0s0s0s", {-5, 7, 0, 0, 0, 0, 0, 0, 0}},
        // "+5s" reads 5 but loses only two characters: the next value is read from "s7s"
        // and comes out 0, which swallows the 7.
        ReadCase{"+5s7s0s0s0s0s0s0s0s", {5, 0, 0, 0, 0, 0, 0, 0, 0}},
        // A value that is not a number reads as 0 and the text goes on after two characters.
        ReadCase{"ab10s0s0s0s0s0s0s0s", {0, 10, 0, 0, 0, 0, 0, 0, 0}},
        // A rest shorter than its number's text plus "s" is kept: the same number again.
        ReadCase{"1s2s7", {1, 2, 7, 7, 7, 7, 7, 7, 7}},
        ReadCase{"", {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // Out of the 16-bit range: saturated, never wrapped.
        ReadCase{"99999s-99999s0s0s0s0s0s0s0s", {32767, -32768, 0, 0, 0, 0, 0, 0, 0}}));

TEST(WriteAdjustmentString, ShortestFormEachFollowedByS)
{
    EXPECT_EQ(WriteAdjustmentString({}), "0s0s0s0s0s0s0s0s0s");
    EXPECT_EQ(WriteAdjustmentString({-120, 0, 0, 0, 0, 0, 0, 0, 250}), "-120s0s0s0s0s0s0s0s250s");
}

TEST(WriteAdjustmentString, RoundTripsThroughTheReader)
{
    const AdjustmentValues values{-500, 1000, -990, 3, -1000, 500, -100, 7, 1000};
    EXPECT_EQ(ReadAdjustmentString(WriteAdjustmentString(values)), values);
}

TEST(ProfileNames, KindIsDecidedByTheExactSuffix)
{
    struct {
        const char* name;
        bool bw;
    } cases[] = {
        {"ТЕКУЩИЕ-ЧБ", true}, {"ПОРТРЕТ-ЧБ", true}, {"ТЕКУЩИЕ", false}, {"ПОРТРЕТ-чб", false},
        {"ПОРТРЕТЧБ", false}, {"ЧБ", false},       {"-ЧБ", true},     {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsBlackWhiteProfileName(c.name), c.bw) << c.name;
}

TEST(ProfileNames, ListsKeepTheStoreOrder)
{
    const std::vector<std::pair<std::string, std::string>> entries{
        {"ТЕКУЩИЕ", "0s"}, {"ЯРКИЙ-ЧБ", "0s"}, {"ТЕКУЩИЕ-ЧБ", "0s"}, {"АЛЬФА", "0s"}, {"ТЁПЛЫЙ-чб", "0s"}};
    EXPECT_EQ(ProfileNamesOfKind(entries, true), (std::vector<std::string>{"ТЕКУЩИЕ", "АЛЬФА", "ТЁПЛЫЙ-чб"}));
    EXPECT_EQ(ProfileNamesOfKind(entries, false), (std::vector<std::string>{"ЯРКИЙ-ЧБ", "ТЕКУЩИЕ-ЧБ"}));
}

}  // namespace
