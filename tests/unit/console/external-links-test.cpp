/*
 * Tests the guards around links that leave the console. It covers the rel value given to external
 * anchors, the resolver that turns a raw href into an absolute URL or refuses it, and the opener
 * that reaches the platform only when the resolver accepts. The resolver cases all run against one
 * fixed page URL, which supplies the origin and directory for relative and scheme-relative input.
 */
#include "ui/components/external-links.hpp"

#include "runtime/fake/fake-platform.hpp"

#include <gtest/gtest.h>

using namespace quorvane;

TEST(ExternalLinks, RelPutsNoopenerFirst)
{
    EXPECT_EQ(buildExternalLinkRel(), "noopener noreferrer");
    // Tokens are compared without regard to case and duplicates are removed. The two required
    // tokens lead, and the extra ones keep the order in which they first appear.
    EXPECT_EQ(buildExternalLinkRel(" Nofollow  NOOPENER external nofollow "), "noopener noreferrer nofollow external");
}

TEST(ExternalLinks, OnlyWebSchemesAndRasterImagesPass)
{
    const std::string base = "https://gw.example/ui/chat?x=1";
    static const struct {
        const char* raw;
        bool allowDataImage;
        std::optional<std::string> expected;
    } cases[] = {
        { "javascript:alert(1)", true, std::nullopt },
        { " JavaScript:alert(1)", false, std::nullopt },
        { "vbscript:x", false, std::nullopt },
        { "file:///etc/passwd", false, std::nullopt },
        { "data:image/png;base64,AAAA", true, "data:image/png;base64,AAAA" },
        { "data:image/png;base64,AAAA", false, std::nullopt },
        { "DATA: Image/JPEG ;base64,AA", true, "DATA: Image/JPEG ;base64,AA" },
        { "data:image/svg+xml,<svg/>", true, std::nullopt },
        { "data:text/html,<b>", true, std::nullopt },
        { "", true, std::nullopt },
        { "HTTPS://Example.COM", false, "https://example.com/" },
        { "http://h/a/../b/./c?q=1#f", false, "http://h/b/c?q=1#f" },
        { "/docs/page", false, "https://gw.example/docs/page" },
        { "img.png", false, "https://gw.example/ui/img.png" },
        { "//cdn.example/x", false, "https://cdn.example/x" },
        { "blob:https://gw.example/123", false, "blob:https://gw.example/123" },
        { "http://", false, std::nullopt },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.raw);
        // Data URLs pass only when the flag is set, and only for the raster types tried here; they
        // are returned exactly as given. Web URLs come back normalised: lower-cased scheme and
        // host, dot segments removed, and a root path added.
        EXPECT_EQ(resolveSafeExternalUrl(c.raw, base, { c.allowDataImage }), c.expected);
    }
}

TEST(ExternalLinks, OpeningARefusedUrlOpensNothing)
{
    ui::FakePlatform fake;
    EXPECT_FALSE(openExternalUrlSafe(fake.platform(), "javascript:alert(1)"));
    EXPECT_TRUE(fake.document.openedWindows.empty());
    EXPECT_TRUE(openExternalUrlSafe(fake.platform(), "https://docs.example/x"));
    ASSERT_EQ(fake.document.openedWindows.size(), 1u);
    EXPECT_NE(fake.document.openedWindows[0].find("https://docs.example/x"), std::string::npos);
}
