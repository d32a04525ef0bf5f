/*
 * Tests deep-link token extraction. parseAbsoluteUrl must accept the link text, and tokensFromLink
 * must find an access token and a refresh token together in one part of the URL.
 * ui::queryParameter is checked for browser-style reading of search parameters.
 */
#include "ui/auth/auth-link.hpp"
#include "runtime/text.hpp"

#include <gtest/gtest.h>

using namespace brimlet;

TEST(AuthLink, FindsBothTokensInTheQueryOrTheFragment)
{
    // The cases show several rules. The query wins when both parts hold a full pair, and the
    // fragment is used when the query lacks one. Tokens split between query and fragment are
    // refused, and an empty token counts as absent. Values are percent-decoded with + read as a
    // space, and surrounding whitespace is trimmed.
    const struct {
        const char* url;
        const char* access; // nullptr: no tokens
        const char* refresh;
    } cases[] = {
        { "brimlet://auth?access_token=a1&refresh_token=r1", "a1", "r1" },
        { "brimlet://auth#access_token=a2&refresh_token=r2&expires_in=3600&token_type=bearer", "a2", "r2" },
        { "brimlet://auth?access_token=q&refresh_token=q2#access_token=f&refresh_token=f2", "q", "q2" },
        { "brimlet://auth?x=1#access_token=f&refresh_token=f2", "f", "f2" },
        { "brimlet://auth?access_token=a%2Bb%3D&refresh_token=c+d", "a+b=", "c d" },
        { "  brimlet://auth?access_token=a&refresh_token=r  ", "a", "r" },
        { "brimlet:auth?access_token=a&refresh_token=r", "a", "r" },
        { "brimlet://auth?access_token=a", nullptr, nullptr },
        { "brimlet://auth?refresh_token=r", nullptr, nullptr },
        { "brimlet://auth?access_token=a#refresh_token=r", nullptr, nullptr },
        { "brimlet://auth?access_token=&refresh_token=r", nullptr, nullptr },
        { "brimlet://auth", nullptr, nullptr },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto link = parseAbsoluteUrl(c.url);
        ASSERT_TRUE(link.isOk());
        auto tokens = tokensFromLink(link.value());
        if (!c.access) {
            EXPECT_FALSE(tokens);
            continue;
        }
        ASSERT_TRUE(tokens);
        EXPECT_EQ(tokens->accessToken, c.access);
        EXPECT_EQ(tokens->refreshToken, c.refresh);
    }
}

TEST(AuthLink, RefusesTextThatIsNotAnAbsoluteUrl)
{
    // A missing or digit-led scheme, a relative path, a space in the host, an unclosed IPv6
    // bracket and empty text must all fail to parse.
    const char* cases[] = { "not a url", "://auth?access_token=a", "/brimlet.html?access_token=a&refresh_token=r", "1brimlet://auth",
        "brimlet://bad host?access_token=a&refresh_token=r", "http://[::1?x", "" };
    for (auto* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(parseAbsoluteUrl(text).isError());
    }
}

TEST(AuthLink, ReadsSearchParamsLikeTheBrowser)
{
    // A duplicate key yields its first value, a bare key yields an empty string, an absent key
    // yields nullopt, and a bad percent escape is kept as written.
    EXPECT_EQ(ui::queryParameter("a=1&a=2", "a"), "1");
    EXPECT_EQ(ui::queryParameter("a&b=2", "a"), "");
    EXPECT_EQ(ui::queryParameter("b=2", "a"), std::nullopt);
    EXPECT_EQ(ui::queryParameter("a=%zz", "a"), "%zz");
}
