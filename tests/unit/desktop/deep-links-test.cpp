/*
 * Tests acceptDeepLinks, which keeps only forwarded URLs whose scheme is exactly the given one,
 * compared case-insensitively. It keeps them in arrival order and logs one line for each URL it
 * drops. The cases cover look-alike schemes, control characters and a 70 KiB link. It also tests
 * CurrentUrls, which starts with no value and whose replace() swaps in a whole new list.
 */
#include "deep-links.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace brimlet {
namespace {

TEST(DeepLinks, DeliversOnlyLinksOfTheSchemeInTheirOrder)
{
    static const struct {
        const char* label;
        std::vector<std::string> forwarded;
        std::vector<std::string> delivered;
    } cases[] = {
        { "sign-in link", { "brimlet://auth?access_token=a&refresh_token=b" }, { "brimlet://auth?access_token=a&refresh_token=b" } },
        { "scheme in capitals", { "BRIMLET://auth" }, { "BRIMLET://auth" } },
        { "order kept", { "brimlet://b", "brimlet://a" }, { "brimlet://b", "brimlet://a" } },
        { "web page", { "https://evil.example/" }, {} },
        { "local file", { "file:///home/user/brimlet.html" }, {} },
        { "script URL", { "javascript:alert(1)" }, {} },
        { "look-alike scheme", { "brimlet-app://localhost/index.html", "brimletx://a" }, {} },
        { "no scheme", { "brimlet", "" }, {} },
        { "control characters", { "brimlet://auth\n?x=1" }, {} },
        { "mixed", { "https://a.example/", "brimlet://ok", "file:///x" }, { "brimlet://ok" } },
        { "oversized", { "brimlet://auth?x=" + std::string(70 * 1024, 'a') }, {} },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> logged;
        // The logger records one line per dropped URL and none for accepted ones, which the count
        // check below relies on.
        auto delivered = acceptDeepLinks(c.forwarded, "brimlet", [&](LogLevel, std::string_view line) { logged.emplace_back(line); });
        EXPECT_EQ(delivered, c.delivered);
        // Forwarded minus delivered is the number of drops; for "mixed", 3 forwarded and 1
        // delivered give 2 log lines.
        EXPECT_EQ(logged.size(), c.forwarded.size() - c.delivered.size());
    }
}

TEST(DeepLinks, TheDropLogNeverCarriesTheUrl)
{
    std::vector<std::string> logged;
    (void)acceptDeepLinks({ "https://x.example/?access_token=SECRET" }, "brimlet",
        [&](LogLevel, std::string_view line) { logged.emplace_back(line); });
    ASSERT_EQ(logged.size(), 1u);
    // The dropped URL carries a token in its query, so finding "SECRET" anywhere in the line would
    // mean the URL itself was logged.
    EXPECT_EQ(logged[0].find("SECRET"), std::string::npos) << logged[0];
}

TEST(DeepLinks, CurrentUrlsStartEmptyAndAreReplacedWhole)
{
    CurrentUrls urls;
    // Before any replace, get() has no value at all, which is distinct from holding an empty list.
    EXPECT_FALSE(urls.get().has_value());
    urls.replace({ "brimlet://one", "brimlet://two" });
    urls.replace({ "brimlet://three" });
    // The second replace drops both earlier URLs rather than appending to them.
    EXPECT_EQ(urls.get(), (std::vector<std::string> { "brimlet://three" }));
}

} // namespace
} // namespace brimlet
