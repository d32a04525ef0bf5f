/*
 * Filters URLs that another process forwards. A URL is kept, in order, only if it is at most 64
 * KiB long, has no control bytes and its lower-cased scheme equals `scheme`. Each URL that is
 * dropped is logged by its scheme and byte count only.
 */
#include "deep-links.hpp"

#include "url-policy.hpp"

namespace brimlet {
namespace {

// Sign-in links carry two tokens; anything far larger is not one of ours.
constexpr std::size_t maximumLinkLength = 64 * 1024;

bool hasControlCharacter(std::string_view url)
{
    for (char c : url) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return true;
    }
    return false;
}

bool isAcceptableLink(std::string_view url, std::string_view scheme)
{
    // `scheme` must be lower-case to ever match, because urlScheme lower-cases what it finds:
    // "ABC:x" gives "abc".
    if (url.size() > maximumLinkLength || hasControlCharacter(url))
        return false;
    return urlScheme(url) == scheme;
}

} // namespace

std::vector<std::string> acceptDeepLinks(const std::vector<std::string>& urls, std::string_view scheme, const LogSink& log)
{
    std::vector<std::string> accepted;
    for (auto const& url : urls) {
        if (isAcceptableLink(url, scheme)) {
            accepted.push_back(url);
            continue;
        }
        // The sink may be empty, and then a dropped URL leaves no trace.
        if (log)
            log(LogLevel::Warning, "dropped a forwarded URL that is not a " + std::string(scheme) + ": link (scheme \"" + urlScheme(url) + "\", " + std::to_string(url.size()) + " bytes)");
    }
    return accepted;
}

} // namespace brimlet
