/*
 * Pins the number helpers to JavaScript behaviour: jsRound to Math.round, numberToString to the
 * language's number-to-string rules, and parseNumber to its string-to-number conversion, including
 * the inputs that must give NaN.
 */
#include "runtime/js-number.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ui;

TEST(JsNumber, RoundMatchesMathRound)
{
    static const struct {
        double input;
        double output;
    } cases[] = {
        { 2.5, 3 }, { -2.5, -2 }, { 0.49999999999999994, 0 }, { -0.4, -0.0 }, { 1.5, 2 }, { -1.5, -1 }, { 1e20, 1e20 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(jsRound(c.input), c.output);
        // EXPECT_EQ treats -0 and 0 as equal, so the sign bit is compared separately; -0.4 must
        // round to -0.
        EXPECT_EQ(std::signbit(jsRound(c.input)), std::signbit(c.output));
    }
    EXPECT_TRUE(std::isnan(jsRound(std::nan(""))));
}

TEST(JsNumber, StringOfNumber)
{
    static const struct {
        double input;
        const char* output;
    } cases[] = {
        { 0, "0" }, { -0.0, "0" }, { 1, "1" }, { -42, "-42" }, { 0.1, "0.1" }, { 0.1 + 0.2, "0.30000000000000004" },
        { 1e21, "1e+21" }, { 123456789012345680000.0, "123456789012345680000" }, { 1e-6, "0.000001" }, { 1e-7, "1e-7" },
        { 1.5e-10, "1.5e-10" }, { 12500, "12500" }, { 2.5, "2.5" }, { std::numeric_limits<double>::infinity(), "Infinity" },
        { std::nan(""), "NaN" }, { 5e-324, "5e-324" }, { 1.7976931348623157e308, "1.7976931348623157e+308" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(numberToString(c.input), c.output);
    }
}

TEST(JsNumber, NumberOfText)
{
    static const struct {
        const char* input;
        double output;
    } cases[] = {
        { "", 0 }, { "  ", 0 }, { " 42 ", 42 }, { "-1.5", -1.5 }, { ".5", 0.5 }, { "5.", 5 }, { "1e3", 1000 },
        { "0x1F", 31 }, { "0b101", 5 }, { "0o17", 15 }, { "Infinity", INFINITY }, { "-Infinity", -INFINITY },
        { "\xC2\xA0" "7\t", 7 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(parseNumber(c.input), c.output);
    }
    // Prefixed forms take no sign, Infinity is case-sensitive, and a lone prefix, dot or exponent
    // marker gives NaN.
    for (const char* notNumber : { "abc", "1,5", "12px", "0x", "--1", "1e", "infinity", "-0x10", "." }) {
        SCOPED_TRACE(notNumber);
        EXPECT_TRUE(std::isnan(parseNumber(notNumber)));
    }
}
