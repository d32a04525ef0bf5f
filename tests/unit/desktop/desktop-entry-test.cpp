/*
 * Checks the text of the desktop entry that registers the program as handler for the brimlet URL
 * scheme. The MimeType line declares the scheme, and the Exec line quotes the program path and
 * passes the URL with %u. Characters that are special in that line are escaped as the cases show.
 */
#include "desktop-entry.hpp"

#include <gtest/gtest.h>

namespace brimlet {
namespace {

TEST(DesktopEntry, DeclaresTheSchemeAndPassesTheUrl)
{
    auto entry = desktopEntry("/usr/bin/brimlet");
    EXPECT_NE(entry.find("MimeType=x-scheme-handler/brimlet;\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("Exec=\"/usr/bin/brimlet\" %u\n"), std::string::npos) << entry;
}

TEST(DesktopEntry, QuotesTheProgramPathAsTheFormatRequires)
{
    // In these C++ literals "\\\\" is two backslashes in the entry, so a quote or dollar sign gets
    // an escaped backslash before it. A percent sign is doubled instead, and a space needs only
    // the enclosing quotes.
    static const struct {
        const char* path;
        const char* exec;
    } cases[] = {
        { "/opt/My Apps/brimlet", "Exec=\"/opt/My Apps/brimlet\" %u" },
        { "/opt/100%/brimlet", "Exec=\"/opt/100%%/brimlet\" %u" },
        { "/opt/a\"b/brimlet", "Exec=\"/opt/a\\\\\"b/brimlet\" %u" },
        { "/opt/$HOME/brimlet", "Exec=\"/opt/\\\\$HOME/brimlet\" %u" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_NE(desktopEntry(c.path).find(c.exec), std::string::npos) << desktopEntry(c.path);
    }
}

} // namespace
} // namespace brimlet
