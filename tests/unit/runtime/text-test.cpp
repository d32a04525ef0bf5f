/*
 * Table-driven tests of the text helpers: UTF-16 length and prefix over UTF-8 input, HTML escaping
 * of the five special characters, whitespace trimming, and query-string parameter lookup.
 */
#include "runtime/text.hpp"

#include <gtest/gtest.h>

using namespace ui;

TEST(Text, Utf16LengthAndPrefix)
{
    // Each row gives an input, its UTF-16 length, a unit budget, and the longest prefix within
    // that budget that does not end inside a character.
    static const struct {
        const char* input;
        size_t length;
        size_t units;
        const char* prefix;
    } cases[] = {
        { "hello", 5, 3, "hel" },
        { "h\xC3\xA9llo", 5, 2, "h\xC3\xA9" }, // é is one unit
        { "\xED\x95\x9C\xEA\xB8\x80", 2, 1, "\xED\x95\x9C" }, // Hangul
        { "a\xF0\x9F\x98\x80" "b", 4, 2, "a" }, // the emoji's pair is not split
        { "a\xF0\x9F\x98\x80" "b", 4, 3, "a\xF0\x9F\x98\x80" },
        { "\xFF" "a", 2, 1, "\xFF" }, // an invalid byte counts as one
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(utf16Length(c.input), c.length);
        EXPECT_EQ(utf16Prefix(c.input, c.units), c.prefix);
    }
}

TEST(Text, EscapeHtml)
{
    EXPECT_EQ(escapeHtml(R"(<a href="x">Tom & 'Jerry'</a>)"), "&lt;a href=&quot;x&quot;&gt;Tom &amp; &#39;Jerry&#39;&lt;/a&gt;");
}

TEST(Text, TrimAndQueryParameters)
{
    EXPECT_EQ(trim("  ops \t\n"), "ops");
    EXPECT_EQ(trim("   "), "");
    static const struct {
        const char* query;
        const char* name;
        std::optional<std::string> value;
    } cases[] = {
        { "?access_token=a&refresh_token=b", "refresh_token", "b" },
        { "token=x%20y+z", "token", "x y z" },
        { "a=1&flag&b=2", "flag", "" },
        { "a=1&b=2", "c", std::nullopt },
        { "broken=%zz%4", "broken", "%zz%4" },
        { "", "a", std::nullopt },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(queryParameter(c.query, c.name), c.value);
    }
}
