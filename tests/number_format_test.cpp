#include "console/number_format.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

namespace rqpa {
namespace {

TEST(FormatNumber, WritesTheConsolesNumberForm)
{
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {
        {15, " 15 "},
        {-3, "-3 "},
        {17.5f, " 17.5 "},
        {0.5f, " .5 "},
        {-0.25f, "-.25 "},
        {0, " 0 "},
        {-0.0f, " 0 "},
        {100, " 100 "},
        {12.5f, " 12.5 "},
        {0.1f, " .1 "},
        {123.456f, " 123.456 "},
        {1.0f / 3, " .3333333 "},
        {2.0f / 3, " .6666667 "},
        {-1.0f / 3, "-.3333333 "},
        {1234567, " 1234567 "},
        {9999999, " 9999999 "},
        {999999.94f, " 999999.9 "},
        // The float nearest .0001 lies just below it and rounds up into the
        // plain form; the float below that stays in the exponent form.
        {0.0001f, " .0001 "},
        {0.0000999999902f, " 9.999999E-05 "},
        {0.00012345678f, " .0001234568 "},
        {16777216, " 1.677722E+07 "},
        {1e7f, " 1E+07 "},
        {1.5e8f, " 1.5E+08 "},
        {-2.5e-5f, "-2.5E-05 "},
        {0.00005f, " 5E-05 "},
        {-1e-10f, "-1E-10 "},
        {FLT_MAX, " 3.402823E+38 "},
        {std::numeric_limits<float>::denorm_min(), " 1.401298E-45 "},
        {std::numeric_limits<float>::infinity(), " Inf "},
        {-std::numeric_limits<float>::infinity(), "-Inf "},
        {std::numeric_limits<float>::quiet_NaN(), " NaN "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatNumber(c.value), c.text) << "value " << c.value;
    }
}

TEST(ReadNumberPrefix, TakesTheNumberAtTheStart)
{
    struct Case {
        const char* text;
        std::size_t length;
        double value;
    };
    const Case cases[] = {
        {"12-23-2026", 2, 12},
        {"3", 1, 3},
        {".5", 2, 0.5},
        {"-.25", 4, -0.25},
        {"+7", 2, 7},
        {"5.", 2, 5},
        {"007", 3, 7},
        {"0.000", 5, 0},
        {"1.2.3", 3, 1.2},
        {"12abc", 2, 12},
        {"1e5", 3, 1e5},
        {"1E+2x", 4, 100},
        {"2.5d-1", 6, 0.25},
        {"5.e1", 4, 50},
        {"1e", 1, 1},
        {"1e-", 1, 1},
        {"1D+", 1, 1},
        {"1ee5", 1, 1},
        {"100.05", 6, 100.05},
        {"0.05", 4, 0.05},
        {"-", 0, 0},
        {"+", 0, 0},
        {".", 0, 0},
        {"-.", 0, 0},
        {"e5", 0, 0},
        {" 5", 0, 0},
        {"", 0, 0},
        {"\"5\"", 0, 0},
    };
    for (const Case& c : cases) {
        const NumberPrefix number = readNumberPrefix(c.text);
        EXPECT_EQ(number.length, c.length) << '"' << c.text << '"';
        EXPECT_EQ(number.value, c.value) << '"' << c.text << '"';
    }
}

TEST(ReadNumberPrefix, ReadsOnlyTheTextItIsGiven)
{
    const std::string text = "123456";
    const NumberPrefix number = readNumberPrefix(std::string_view(text).substr(0, 3));
    EXPECT_EQ(number.length, 3u);
    EXPECT_EQ(number.value, 123);
}

TEST(ReadNumberPrefix, HugeDigitStringsKeepTheirValue)
{
    const std::string zeros(100000, '0');
    struct Case {
        std::string text;
        double value;
    };
    // Halfway between 1 and the next double: on its own it rounds to even (1),
    // a far non-zero digit after it makes it round up.
    const std::string halfway = "1.00000000000000011102230246251565404236316680908203125";
    const Case cases[] = {
        {"1" + zeros, std::numeric_limits<double>::infinity()},
        {"1" + zeros + "e-100000", 1},
        {"0." + zeros + "1e100001", 1},
        {"0." + zeros + "1", 0},
        {"-" + zeros + "25e-1", -2.5},
        {halfway, 1},
        {halfway + std::string(900, '0') + "1", std::nextafter(1.0, 2.0)},
        {"1e99999999999999999999", std::numeric_limits<double>::infinity()},
        {"1e-99999999999999999999", 0},
    };
    for (const Case& c : cases) {
        const NumberPrefix number = readNumberPrefix(c.text);
        EXPECT_EQ(number.length, c.text.size()) << c.text.substr(0, 20);
        EXPECT_EQ(number.value, c.value) << c.text.substr(0, 20);
    }
}

TEST(NumberScanner, StopsAtTheFirstByteThatIsNoPartOfTheNumber)
{
    NumberScanner scanner;
    EXPECT_TRUE(scanner.take('4'));
    EXPECT_TRUE(scanner.take('e'));
    EXPECT_FALSE(scanner.take('x'));
    EXPECT_FALSE(scanner.take('1')); // nothing more once it has stopped
    EXPECT_EQ(scanner.result().length, 1u);
    EXPECT_EQ(scanner.result().value, 4);
}

TEST(ToSingle, RoundsToSinglePrecisionOrOverflows)
{
    const double halfwayPastLargest = 0x1.ffffffp127;
    const double belowHalfway = std::nextafter(halfwayPastLargest, 0.0);
    struct Case {
        double value;
        std::optional<float> single;
    };
    const Case cases[] = {
        {12.5, 12.5f},
        {0.1, 0.1f},
        {-3, -3.0f},
        {1e-50, 0.0f},
        {FLT_MAX, FLT_MAX},
        {belowHalfway, FLT_MAX},
        {-belowHalfway, -FLT_MAX},
        {halfwayPastLargest, std::nullopt},
        {-halfwayPastLargest, std::nullopt},
        {1e39, std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
        {-std::numeric_limits<double>::infinity(), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toSingle(c.value), c.single) << c.value;
    }
    const auto nan = toSingle(std::numeric_limits<double>::quiet_NaN());
    ASSERT_TRUE(nan.has_value());
    EXPECT_TRUE(std::isnan(*nan));
}

} // namespace
} // namespace rqpa
