/*
 * Pulls sign-in tokens out of URL text: parseAbsoluteUrl checks the scheme and, when there is one,
 * the host of the authority, and keeps only the query and fragment, which tokensFromLink hands to
 * tokensFromQuery. Neither the host nor the path is kept.
 */
#include "auth-link.hpp"
#include "runtime/text.hpp"

#include <cctype>

namespace brimlet {

namespace {

// Space and every byte below it count as blank.
bool isBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool isSchemeChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'; }

// Characters the URL parser refuses in a host.
bool isForbiddenHostChar(char c)
{
    static constexpr std::string_view forbidden = " <>^|%\\[]\t\n\r";
    return forbidden.find(c) != std::string_view::npos || static_cast<unsigned char>(c) < 0x20;
}

// Only the part after the last '@' is checked, so user info may hold any character; a bracketed
// host passes as soon as a ']' appears, with no check inside it.
bool validAuthority(std::string_view authority)
{
    auto at = authority.rfind('@');
    auto host = at == std::string_view::npos ? authority : authority.substr(at + 1);
    if (!host.empty() && host.front() == '[')
        return host.find(']') != std::string_view::npos;
    for (char c : host) {
        if (isForbiddenHostChar(c))
            return false;
    }
    return true;
}

} // namespace

ui::Result<LinkUrl> parseAbsoluteUrl(std::string_view text)
{
    text = trimBlanks(text);
    auto colon = text.find(':');
    // The scheme must start with a letter and be followed by ':'; "//host" or "123:x" is refused
    // here.
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return ui::Error { "invalid-url", "Invalid URL: no scheme" };
    for (char c : text.substr(0, colon)) {
        if (!isSchemeChar(c))
            return ui::Error { "invalid-url", "Invalid URL: bad scheme" };
    }
    LinkUrl url;
    url.scheme = text.substr(0, colon);
    auto rest = text.substr(colon + 1);
    // The fragment is split off before the query, so in "brimlet:x#a?b" the fragment is "a?b" and
    // the query is empty.
    if (auto hash = rest.find('#'); hash != std::string_view::npos) {
        url.fragment = rest.substr(hash + 1);
        rest = rest.substr(0, hash);
    }
    if (auto question = rest.find('?'); question != std::string_view::npos) {
        url.query = rest.substr(question + 1);
        rest = rest.substr(0, question);
    }
    if (rest.starts_with("//")) {
        auto authority = rest.substr(2);
        // The authority ends at the first '/' or at the end of what remains; a port after ':'
        // passes the character check.
        authority = authority.substr(0, authority.find('/'));
        if (!validAuthority(authority))
            return ui::Error { "invalid-url", "Invalid URL: bad host" };
    }
    return url;
}


std::optional<AuthTokens> tokensFromQuery(std::string_view query)
{
    auto access = ui::queryParameter(query, "access_token");
    auto refresh = ui::queryParameter(query, "refresh_token");
    // A parameter that is present but empty counts as missing, so "access_token=&refresh_token=r"
    // yields none.
    if (!access || !refresh || access->empty() || refresh->empty())
        return std::nullopt;
    return AuthTokens { std::move(*access), std::move(*refresh) };
}

std::optional<AuthTokens> tokensFromLink(const LinkUrl& link)
{
    if (auto tokens = tokensFromQuery(link.query))
        return tokens;
    return tokensFromQuery(link.fragment);
}

} // namespace brimlet
