#include "ui/components/text-direction.hpp"

#include <gtest/gtest.h>

using namespace quorvane;

TEST(TextDirection, FirstStrongCharacterDecides)
{
    static const struct {
        const char* text;
        const char* direction;
    } cases[] = {
        { "", "ltr" },
        { "  (\u05e9\u05dc\u05d5\u05dd", "rtl" }, // blanks and a parenthesis, then Hebrew
        { "123 \u05e9\u05dc\u05d5\u05dd", "ltr" }, // a digit decides
        { "\u0645\u0631\u062d\u0628\u0627 hello", "rtl" }, // Arabic
        { "\u00ab\u2014 \u0710\u0712", "rtl" }, // punctuation, then Syriac
        { "$+ \u07ca", "rtl" }, // symbols, then NKo
        { "\xF0\x9E\xA4\x80", "rtl" }, // Adlam, outside the BMP
        { "\xF0\x90\xA4\x80", "rtl" }, // Phoenician
        { "hello \u05e9", "ltr" },
        { "!!! ...", "ltr" },
        { "\xF0\x9F\x98\x80 \u05e9", "rtl" }, // an emoji is a symbol
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(detectTextDirection(c.text), c.direction);
    }
}

TEST(TextDirection, CallersPatternSkipsMore)
{
    auto skipDigits = [](char32_t c) { return c >= U'0' && c <= U'9'; };
    EXPECT_EQ(detectTextDirection("123 \u05e9", skipDigits), "rtl");
}
