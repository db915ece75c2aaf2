/*
 * Fixes the rules for turning text into numbers and back: the parsers accept a string only if all
 * of it is a number and otherwise give nullopt, and the formatters write a double with a set
 * number of decimals or in its shortest form. Both directions must use a decimal point whatever
 * the process locale is.
 */
#include "services/text/number_text.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

namespace quorvane {
namespace {

TEST(NumberText, DecimalGrammar) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // Overflow is not an error for doubles: 1e400 gives infinity. A comma is refused both as
    // decimal sign and as thousands separator, and blanks are not trimmed.
    const Case cases[] = {
        {"1234.56", 1234.56},
        {"+3", 3.0},
        {"-0.5", -0.5},
        {".5", 0.5},
        {"5.", 5.0},
        {"1e3", 1000.0},
        {"1E+3", 1000.0},
        {"2.5e-1", 0.25},
        {"1e400", HUGE_VAL},
        {"INF", HUGE_VAL},
        {"-Infinity", -HUGE_VAL},
        {"", std::nullopt},
        {".", std::nullopt},
        {"1,5", std::nullopt},
        {"1,234.5", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"e5", std::nullopt},
        {"1e", std::nullopt},
        {"0x10", std::nullopt},
        {"nan(1)", std::nullopt},
        {"infinit", std::nullopt},
        {"--1", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_decimal(c.text), c.value) << c.text;
    // Kept out of the table because NaN never compares equal, not even to itself.
    EXPECT_TRUE(std::isnan(parse_decimal("NaN").value()));
}

TEST(NumberText, IgnoresTheProcessLocale) {
    // The window toolkit sets the user's locale; Romanian writes a decimal comma.
    const char* set = std::setlocale(LC_NUMERIC, "ro_RO.UTF-8");
    EXPECT_EQ(parse_decimal("2.5"), 2.5);
    EXPECT_EQ(fixed_decimal(2.5, 2), "2.50");
    // Null means the locale is not installed and nothing was changed. Otherwise the setting, which
    // is process-wide, must go back for the tests that follow.
    if (set != nullptr) std::setlocale(LC_NUMERIC, "C");
}

TEST(NumberText, Integers) {
    EXPECT_EQ(parse_int64("42"), 42);
    EXPECT_EQ(parse_int64("+42"), 42);
    EXPECT_EQ(parse_int64("-9223372036854775808"), INT64_MIN);
    // One above the largest value gives nullopt, with no clamping or wrapping.
    EXPECT_EQ(parse_int64("9223372036854775808"), std::nullopt);
    EXPECT_EQ(parse_int64("12.7"), std::nullopt);
    EXPECT_EQ(parse_int64("+-1"), std::nullopt);
    EXPECT_EQ(parse_int64(""), std::nullopt);
    EXPECT_EQ(parse_int64(" 1"), std::nullopt);
}

TEST(NumberText, Formats) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    const Case fixed[] = {
        {1, 2, "1.00"},     {10, 4, "10.0000"},
        {0.125, 2, "0.12"},                      // an exact tie goes to the even digit
        {0.375, 2, "0.38"}, {2.675, 2, "2.67"},  // 2.675 is a little below its decimal text
        {-1.5, 2, "-1.50"}, {1e20, 2, "100000000000000000000.00"},
    };
    for (const auto& c : fixed) EXPECT_EQ(fixed_decimal(c.value, c.decimals), c.text) << c.text;
    EXPECT_EQ(fixed_decimal(NAN, 2), "NaN");
    EXPECT_EQ(fixed_decimal(-HUGE_VAL, 2), "-inf");
    EXPECT_EQ(shortest_decimal(19.0), "19");
    EXPECT_EQ(shortest_decimal(5.5), "5.5");
    // Needs 17 digits, as fewer would read back as a different double.
    EXPECT_EQ(shortest_decimal(0.1 + 0.2), "0.30000000000000004");
    EXPECT_EQ(shortest_decimal(1e-7), "0.0000001");
}

}  // namespace
}  // namespace quorvane
