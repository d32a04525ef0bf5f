/*
 * Parses just enough of a URL to find its scheme and origin. These decide whether a navigation
 * stays in the window, goes to the system or is refused.
 */
#include "url-policy.hpp"

#include <array>
#include <cctype>

namespace brimlet {
namespace {

std::string lowerCase(std::string_view text)
{
    std::string lowered(text);
    for (auto& c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

bool isSchemeCharacter(char c, bool first)
{
    if (std::isalpha(static_cast<unsigned char>(c)))
        return true;
    // A scheme starts with a letter and continues with letters, digits, '+', '-' or '.'.
    return !first && (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.');
}

} // namespace

std::string urlScheme(std::string_view url)
{
    auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return {};
    for (std::size_t at = 0; at < colon; ++at) {
        if (!isSchemeCharacter(url[at], at == 0))
            return {};
    }
    return lowerCase(url.substr(0, colon));
}

std::string urlOrigin(std::string_view url)
{
    auto scheme = urlScheme(url);
    if (scheme.empty() || url.substr(scheme.size(), 3) != "://")
        return {};
    auto authorityStart = scheme.size() + 3;
    auto authorityEnd = url.find_first_of("/?#", authorityStart);
    auto authority = url.substr(authorityStart, authorityEnd == std::string_view::npos ? url.npos : authorityEnd - authorityStart);
    // Credentials are not part of an origin, and "a@b" must not pass as "a".
    if (authority.empty() || authority.find('@') != std::string_view::npos)
        return {};
    return scheme + "://" + lowerCase(authority);
}

bool isOpenableExternally(std::string_view url)
{
    static constexpr std::array<std::string_view, 4> schemes { "mailto", "tel", "http", "https" };
    auto scheme = urlScheme(url);
    for (auto allowed : schemes) {
        if (scheme == allowed)
            return true;
    }
    return false;
}

NavigationVerdict classifyNavigation(std::string_view url, std::string_view applicationOrigin)
{
    if (url == "about:blank")
        return NavigationVerdict::Load;
    // Both sides are lower-cased, so the comparison ignores case, and anything after the origin
    // does not count.
    if (urlOrigin(url) == lowerCase(applicationOrigin))
        return NavigationVerdict::Load;
    if (isOpenableExternally(url))
        return NavigationVerdict::OpenExternally;
    return NavigationVerdict::Refuse;
}

NavigationVerdict classifyNewWindow(std::string_view url)
{
    // This never returns Load.
    return isOpenableExternally(url) ? NavigationVerdict::OpenExternally : NavigationVerdict::Refuse;
}

} // namespace brimlet
