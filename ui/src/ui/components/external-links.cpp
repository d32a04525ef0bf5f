/*
 * Decides whether a URL may leave the console, and builds the rel value for links that do.
 * resolveSafeExternalUrl trims the text and handles data: URLs on their own. It refuses any other
 * scheme except http, https and blob, then resolves the text against the base with a small parser.
 * In that parser, schemeOf finds the scheme, and splitHierarchical cuts an absolute URL into
 * scheme, lower-cased authority, a path without dot segments, and the query/fragment rest; join
 * glues the parts back together. The scheme of the resolved result is checked once more before it
 * is returned, and openExternalUrlSafe resolves against the current page before opening.
 */
#include "external-links.hpp"
#include "runtime/text.hpp"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <vector>

namespace quorvane {

namespace {

std::string lower(std::string text)
{
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

using ui::trim;

// The scheme ("http") when the text starts with one, else none.
std::optional<std::string> schemeOf(const std::string& url)
{
    if (url.empty() || !std::isalpha(static_cast<unsigned char>(url[0])))
        return std::nullopt;
    for (size_t i = 1; i < url.size(); ++i) {
        char c = url[i];
        if (c == ':')
            return lower(url.substr(0, i));
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return std::nullopt;
    }
    return std::nullopt;
}

// Drops "." and ".." segments as URL parsing does.
std::string removeDotSegments(const std::string& path)
{
    // getline splits "/a/./b/../c" into "", "a", ".", "b", "..", "c". The loop starts at the
    // second segment because the first is the empty text before the leading slash; the result here
    // is "/a/c".
    std::vector<std::string> output;
    std::stringstream stream(path);
    std::string segment;
    std::vector<std::string> segments;
    while (std::getline(stream, segment, '/'))
        segments.push_back(segment);
    // getline yields no empty last segment after a trailing slash, so one is added here to keep
    // the slash.
    if (!path.empty() && path.back() == '/')
        segments.push_back("");
    for (size_t i = 1; i < segments.size(); ++i) {
        bool last = i + 1 == segments.size();
        // A "." or ".." in last place leaves an empty segment so the result keeps a trailing
        // slash. For example, "/a/b/.." pops "b", then pushes "", which joins to "/a/".
        if (segments[i] == ".") {
            if (last)
                output.push_back("");
        } else if (segments[i] == "..") {
            if (!output.empty())
                output.pop_back();
            if (last)
                output.push_back("");
        } else {
            output.push_back(segments[i]);
        }
    }
    std::string joined;
    for (auto& part : output)
        joined += "/" + part;
    // A path that reduces to nothing, such as "/..", becomes "/".
    return joined.empty() ? "/" : joined;
}

struct SplitUrl {
    std::string scheme, authority, path, rest; // rest: "?query#fragment"
};

std::optional<SplitUrl> splitHierarchical(const std::string& url)
{
    auto scheme = schemeOf(url);
    if (!scheme)
        return std::nullopt;
    SplitUrl split { *scheme, {}, {}, {} };
    std::string after = url.substr(scheme->size() + 1);
    std::replace(after.begin(), after.end(), '\\', '/');
    if (after.rfind("//", 0) != 0)
        return std::nullopt;
    after = after.substr(2);
    size_t end = after.find_first_of("/?#");
    split.authority = lower(after.substr(0, end));
    // An empty authority, or one holding a space, '<', '>' or '"', makes the whole URL unreadable.
    if (split.authority.empty() || split.authority.find_first_of(" <>\"") != std::string::npos)
        return std::nullopt;
    std::string tail = end == std::string::npos ? "" : after.substr(end);
    size_t restAt = tail.find_first_of("?#");
    split.path = removeDotSegments(tail.substr(0, restAt).empty() ? "/" : tail.substr(0, restAt));
    split.rest = restAt == std::string::npos ? "" : tail.substr(restAt);
    return split;
}

std::string join(const SplitUrl& url) { return url.scheme + "://" + url.authority + url.path + url.rest; }

// Resolves a reference against an absolute http(s) base; none when either
// cannot be read.
std::optional<std::string> resolveAgainst(const std::string& reference, const std::string& base)
{
    // A reference with its own scheme ignores the base entirely.
    if (auto scheme = schemeOf(reference)) {
        // The blob scheme is rewritten in lower case and the rest is kept as written.
        if (*scheme == "blob")
            return "blob:" + reference.substr(5);
        auto split = splitHierarchical(reference);
        return split ? std::optional(join(*split)) : std::nullopt;
    }
    auto baseUrl = splitHierarchical(base);
    if (!baseUrl)
        return std::nullopt;
    // A scheme-relative "//host/p" takes the base's scheme.
    if (reference.rfind("//", 0) == 0) {
        auto split = splitHierarchical(baseUrl->scheme + ":" + reference);
        return split ? std::optional(join(*split)) : std::nullopt;
    }
    SplitUrl resolved = *baseUrl;
    if (reference.empty() || reference[0] == '#') {
        resolved.rest = resolved.rest.substr(0, resolved.rest.find('#')) + reference;
        return join(resolved);
    }
    // A query-only reference replaces both the base's query and its fragment.
    if (reference[0] == '?') {
        resolved.rest = reference;
        return join(resolved);
    }
    size_t restAt = reference.find_first_of("?#");
    std::string path = reference.substr(0, restAt);
    resolved.rest = restAt == std::string::npos ? "" : reference.substr(restAt);
    // Here the path is non-empty, because the reference is neither empty nor starts with '?' or
    // '#'. A relative path joins the base directory: base "/a/b" with "c/../d" gives "/a/c/../d",
    // which reduces to "/a/d".
    if (path[0] != '/')
        path = baseUrl->path.substr(0, baseUrl->path.rfind('/') + 1) + path;
    resolved.path = removeDotSegments(path);
    return join(resolved);
}

} // namespace

std::string buildExternalLinkRel(const std::optional<std::string>& existing)
{
    // "noopener" and "noreferrer" always come first. Other whitespace-separated tokens follow once
    // each, lower-cased: "NoOpener external" gives "noopener noreferrer external".
    std::vector<std::string> tokens { "noopener", "noreferrer" };
    std::stringstream stream(existing.value_or(""));
    std::string token;
    while (stream >> token) {
        token = lower(token);
        if (std::find(tokens.begin(), tokens.end(), token) == tokens.end())
            tokens.push_back(token);
    }
    std::string rel;
    for (auto& entry : tokens)
        rel += (rel.empty() ? "" : " ") + entry;
    return rel;
}

std::optional<std::string> resolveSafeExternalUrl(const std::string& raw, const std::string& base,
    SafeExternalUrlOptions options)
{
    auto url = trim(raw);
    if (url.empty())
        return std::nullopt;
    // A data: URL is judged by its media type, read up to the first ';' or ','. For example,
    // "data:image/png;base64,..." is returned unchanged, while image/svg+xml and non-image types
    // are refused.
    if (lower(url.substr(0, 5)) == "data:") {
        if (!options.allowDataImage)
            return std::nullopt;
        size_t end = url.find_first_of(";,", 5);
        auto mediaType = lower(trim(url.substr(5, end == std::string::npos ? std::string::npos : end - 5)));
        if (mediaType.rfind("image/", 0) == 0 && mediaType != "image/svg+xml")
            return url;
        return std::nullopt;
    }
    auto scheme = schemeOf(url);
    // Text without a scheme passes this check and is resolved against the base; schemes such as
    // javascript: stop here.
    if (scheme && *scheme != "http" && *scheme != "https" && *scheme != "blob")
        return std::nullopt;
    auto resolved = resolveAgainst(url, base);
    if (!resolved)
        return std::nullopt;
    // Checked again because a scheme-less reference takes the base's scheme, which
    // splitHierarchical does not restrict.
    auto resolvedScheme = schemeOf(*resolved);
    if (!resolvedScheme || (*resolvedScheme != "http" && *resolvedScheme != "https" && *resolvedScheme != "blob"))
        return std::nullopt;
    return resolved;
}

bool openExternalUrlSafe(ui::Platform platform, const std::string& raw, SafeExternalUrlOptions options)
{
    // The base is the address of the page currently shown.
    auto url = resolveSafeExternalUrl(raw, platform.location.href(), options);
    if (!url)
        return false;
    // "noopener" makes the browser sever window.opener of the new context.
    return platform.document.openWindow(*url, EXTERNAL_LINK_TARGET, "noopener,noreferrer");
}

} // namespace quorvane
