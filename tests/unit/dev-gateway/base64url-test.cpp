/*
 * Tests base64url: encoding uses '-' and '_' and no padding, and decoding accepts text with or
 * without '=' padding but returns no value for anything outside the alphabet.
 */
#include "gateway/protocol/base64url.hpp"

#include <gtest/gtest.h>

TEST(Base64Url, EncodesWithoutPaddingAndDecodesBothForms)
{
    static const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        { "", "" },
        { "f", "Zg" },
        { "fo", "Zm8" },
        { "foo", "Zm9v" },
        { "\xfb\xff\xbf", "-_-_" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::uint8_t> bytes(c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(base64UrlEncode(bytes), c.text);
        EXPECT_EQ(base64UrlDecode(c.text), bytes);
        // (4 - n % 4) % 4 pads to a multiple of four: "Zg" gets two '=' and "Zm9v" gets none.
        EXPECT_EQ(base64UrlDecode(c.text + std::string((4 - c.text.size() % 4) % 4, '=')), bytes);
    }
}

TEST(Base64Url, RejectsTextOutsideTheAlphabet)
{
    // '+' and '/' belong to the standard alphabet, not this one. '=' inside the text is rejected,
    // a single character cannot hold a byte, and a newline is rejected.
    for (std::string text : { "Zm9v+", "Zm9v/", "Zm=9v", "Z", "Zm9v\n" }) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(base64UrlDecode(text).has_value());
    }
}
