#pragma once
// Which URLs leave the application for the system's handlers, and which
// navigations the window may make.
#include <string>
#include <string_view>

namespace brimlet {

// The scheme of an absolute URL, lower-cased; empty when there is none.
std::string urlScheme(std::string_view url);

// The "scheme://host[:port]" prefix of a hierarchical URL, lower-cased;
// empty when the URL has no authority.
std::string urlOrigin(std::string_view url);

// mailto, tel, http and https URLs of any host may go to the system.
bool isOpenableExternally(std::string_view url);

enum class NavigationVerdict {
    Load,           // stays in the window
    OpenExternally, // handed to the system's default handler instead
    Refuse,         // dropped (file drops, unknown schemes, scripts)
};

// The window only ever shows documents of the application's origin; outside
// web pages and mail/phone links go to the system, anything else is refused.
NavigationVerdict classifyNavigation(std::string_view url, std::string_view applicationOrigin);

// New windows are never opened inside the application.
NavigationVerdict classifyNewWindow(std::string_view url);

} // namespace brimlet
