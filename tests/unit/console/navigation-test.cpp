/*
 * Covers the routing helpers that map console tabs to URL paths under an optional base path and
 * back again. It also covers normalising and inferring that base, and PageUrl, which parses, edits
 * and reprints the page address. Tabs match paths in any case, but tabFromName needs an exact
 * name.
 */
#include "ui/navigation.hpp"

#include <gtest/gtest.h>

using namespace quorvane;

TEST(Navigation, PathsUnderABasePath)
{
    EXPECT_EQ(pathForTab(Tab::Chat, "/ui/"), "/ui/chat");
    EXPECT_EQ(pathForTab(Tab::Logs), "/logs");
    // The base is normalised before joining: trailing slashes are dropped and a leading one is
    // added.
    EXPECT_EQ(pathForTab(Tab::Cron, "console"), "/console/cron");

    static const struct {
        const char* path;
        const char* base;
        std::optional<Tab> tab;
    } cases[] = {
        { "/ui", "/ui/", Tab::Chat },
        { "/ui/Logs/", "/ui/", Tab::Logs },
        { "/ui/index.html", "/ui", Tab::Chat },
        { "/", "", Tab::Chat },
        { "/overview", "", Tab::Overview },
        { "/x/chat", "/console", std::nullopt },
        { "/nope", "", std::nullopt },
        { "/uix/logs", "/ui", std::nullopt },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " under " + c.base);
        // The base path itself and its index.html both mean Chat. The base must end at a segment
        // boundary, so /uix never matches /ui.
        EXPECT_EQ(tabFromPath(c.path, c.base), c.tab);
    }
}

TEST(Navigation, NormalisingPaths)
{
    static const struct {
        const char* input;
        const char* base;
        const char* path;
    } cases[] = {
        { "", "", "/" },
        { "/", "", "/" },
        { " ui/ ", "/ui", "/ui" },
        { "console", "/console", "/console" },
        { "/a/b/", "/a/b", "/a/b" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(normalizeBasePath(c.input), c.base);
        // Both helpers trim blanks and a trailing slash and ensure a leading slash. They differ
        // only at the root, which is an empty base but the path /.
        EXPECT_EQ(normalizePath(c.input), c.path);
    }
}

TEST(Navigation, InferringTheBasePath)
{
    static const struct {
        const char* pathname;
        const char* base;
    } cases[] = {
        { "/ui/chat", "/ui" },
        { "/chat", "" },
        { "/ui", "/ui" },
        { "/a/logs/x", "/a/logs/x" },
        { "/index.html", "" },
        { "/ui/index.html", "/ui" },
        { "/", "" },
        { "/Deep/Path/Overview", "/Deep/Path" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.pathname);
        // Only a final segment that names a tab, in any case, or index.html is removed. Otherwise
        // the whole path is kept as the base, as with /a/logs/x.
        EXPECT_EQ(inferBasePathFromPathname(c.pathname), c.base);
    }
    EXPECT_EQ(inferBasePath(std::string("console"), "/x/chat"), "/console");
    EXPECT_EQ(inferBasePath(std::string("  "), "/x/chat"), "/x");
    // An explicit base wins once it is normalised. A blank or absent one falls back to inferring
    // the base from the pathname.
    EXPECT_EQ(inferBasePath(std::nullopt, "/x/chat"), "/x");
}

TEST(Navigation, GroupsIconsAndNames)
{
    size_t tabs = 0;
    for (auto& group : TAB_GROUPS())
        tabs += group.tabs.size();
    EXPECT_EQ(tabs, ALL_TABS.size());
    EXPECT_EQ(TAB_GROUPS().front().label, "chat");
    EXPECT_EQ(iconForTab(Tab::Cron), "loader");
    for (auto tab : ALL_TABS)
        EXPECT_EQ(tabFromName(tabName(tab)), tab);
    EXPECT_EQ(tabFromName("Chat"), std::nullopt);
}

TEST(Navigation, PageUrlKeepsUntouchedParts)
{
    auto url = PageUrl::parse("https://gw.example:8443/ui/chat?session=agent%3Amain%3Amain&x=a+b#token=abc");
    EXPECT_EQ(url.origin, "https://gw.example:8443");
    EXPECT_EQ(url.host(), "gw.example:8443");
    EXPECT_EQ(url.path, "/ui/chat");
    EXPECT_EQ(url.param("session"), "agent:main:main");
    EXPECT_EQ(url.param("x"), "a b");
    EXPECT_EQ(url.fragment, "token=abc");
    url.removeParam("session");
    url.fragment.reset();
    // param decodes percent escapes and plus signs. Untouched parameters are reprinted in their
    // raw form, so x stays a+b.
    EXPECT_EQ(url.toString(), "https://gw.example:8443/ui/chat?x=a+b");
    EXPECT_EQ(PageUrl::parse("http://h:1").toString(), "http://h:1/");
}
