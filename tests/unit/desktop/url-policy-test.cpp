/*
 * Tests the window's URL policy. classifyNavigation loads only URLs of the given application
 * origin, with scheme and host compared case-insensitively, plus about:blank. It opens web, mail
 * and phone links externally and refuses the rest. classifyNewWindow never loads in the app.
 * urlScheme reads a scheme only from a well-formed prefix and returns empty otherwise.
 */
#include "url-policy.hpp"

#include <gtest/gtest.h>

namespace brimlet {
namespace {

TEST(UrlPolicy, TheWindowOnlyLoadsTheApplicationsOrigin)
{
    // The host must match whole ("localhost.evil" is refused), and a user part before the host is
    // refused. A local http dev server is external when the origin is the custom scheme, and the
    // deep-link scheme itself is refused inside the window.
    static const struct {
        const char* url;
        NavigationVerdict verdict;
    } cases[] = {
        { "brimlet-app://localhost/brimlet.html", NavigationVerdict::Load },
        { "brimlet-app://localhost/index.html#/chat", NavigationVerdict::Load },
        { "BRIMLET-APP://LOCALHOST/sessions", NavigationVerdict::Load },
        { "about:blank", NavigationVerdict::Load },
        { "brimlet-app://localhost.evil/", NavigationVerdict::Refuse },
        { "brimlet-app://user@localhost/", NavigationVerdict::Refuse },
        { "https://accounts.example.com/authorize", NavigationVerdict::OpenExternally },
        { "http://localhost:5173/brimlet.html", NavigationVerdict::OpenExternally },
        { "mailto:help@example.com", NavigationVerdict::OpenExternally },
        { "tel:+15550100", NavigationVerdict::OpenExternally },
        { "file:///home/user/Downloads/photo.png", NavigationVerdict::Refuse },
        { "data:text/html,<b>x</b>", NavigationVerdict::Refuse },
        { "javascript:alert(1)", NavigationVerdict::Refuse },
        { "brimlet://auth?access_token=a", NavigationVerdict::Refuse },
        { "", NavigationVerdict::Refuse },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(classifyNavigation(c.url, "brimlet-app://localhost"), c.verdict);
    }
}

TEST(UrlPolicy, DevelopmentBuildsTreatTheDevServerAsTheApplication)
{
    // The port is part of the origin, so 5174 is a different origin from 5173 and goes to the
    // system browser.
    EXPECT_EQ(classifyNavigation("http://localhost:5173/index.html", "http://localhost:5173"), NavigationVerdict::Load);
    EXPECT_EQ(classifyNavigation("http://localhost:5174/index.html", "http://localhost:5173"), NavigationVerdict::OpenExternally);
}

TEST(UrlPolicy, NewWindowsGoToTheSystemOrNowhere)
{
    // Same-origin pages, blob URLs and about:blank are all refused as new windows; only the
    // external schemes open in the system.
    static const struct {
        const char* url;
        NavigationVerdict verdict;
    } cases[] = {
        { "https://example.com/", NavigationVerdict::OpenExternally },
        { "mailto:a@example.com", NavigationVerdict::OpenExternally },
        { "brimlet-app://localhost/index.html", NavigationVerdict::Refuse },
        { "blob:brimlet-app://localhost/1234", NavigationVerdict::Refuse },
        { "about:blank", NavigationVerdict::Refuse },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(classifyNewWindow(c.url), c.verdict);
    }
}

TEST(UrlPolicy, SchemesAreReadOnlyFromAWellFormedPrefix)
{
    // Schemes come back lowercased and may contain '+'; a leading digit, a leading '/', an empty
    // name before ':' or no ':' at all give "".
    static const struct {
        const char* url;
        const char* scheme;
    } cases[] = {
        { "HTTPS://x", "https" },
        { "brimlet://auth", "brimlet" },
        { "web+app:x", "web+app" },
        { "1http://x", "" },
        { "/relative:path", "" },
        { ":nothing", "" },
        { "no-colon", "" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(urlScheme(c.url), c.scheme);
    }
}

} // namespace
} // namespace brimlet
