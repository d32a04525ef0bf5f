/*
 * Maps the console's tabs to URL paths and back under an optional base path, and splits page URLs
 * into origin, path, ordered query pairs and fragment. A fixed table indexed by the Tab enum
 * supplies each tab's name, path and icon. tabFromPath and inferBasePathFromPathname both end in
 * an exact match of a lower-cased path against that table. Base paths are normalized to a leading
 * slash with no trailing one, and are empty for the root, so pathForTab can simply concatenate.
 * PageUrl::parse decodes query pairs, and toString encodes them again.
 */
#include "navigation.hpp"
#include "runtime/text.hpp"

#include "i18n/lib/translate.hpp"

#include <algorithm>
#include <cctype>

namespace quorvane {

namespace {

struct TabInfo {
    Tab tab;
    std::string_view name;
    std::string_view path;
    std::string_view icon;
};

// Rows must follow the Tab enum's order, because info indexes this array by the enum's integer
// value; reordering either one makes every lookup return another tab's row.
constexpr std::array<TabInfo, 13> TABS = { {
    { Tab::Chat, "chat", "/chat", "messageSquare" },
    { Tab::Overview, "overview", "/overview", "barChart" },
    { Tab::Channels, "channels", "/channels", "link" },
    { Tab::Instances, "instances", "/instances", "radio" },
    { Tab::Sessions, "sessions", "/sessions", "fileText" },
    { Tab::Usage, "usage", "/usage", "barChart" },
    { Tab::Cron, "cron", "/cron", "loader" },
    { Tab::Agents, "agents", "/agents", "folder" },
    { Tab::Skills, "skills", "/skills", "zap" },
    { Tab::Nodes, "nodes", "/nodes", "monitor" },
    { Tab::Config, "config", "/config", "settings" },
    { Tab::Debug, "debug", "/debug", "bug" },
    { Tab::Logs, "logs", "/logs", "scrollText" },
} };

const TabInfo& info(Tab tab) { return TABS[static_cast<size_t>(tab)]; }

using ui::trim;

// The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values.
std::string lower(std::string text)
{
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Exact, case-sensitive comparison, so callers lower-case the path first.
std::optional<Tab> tabForExactPath(std::string_view path)
{
    for (auto& entry : TABS) {
        if (entry.path == path)
            return entry.tab;
    }
    return std::nullopt;
}

using ui::formDecode;

// Letters, digits and "*-._" pass through, a space becomes '+', and any other byte becomes %XX in
// upper-case hex; "a/b c" encodes as "a%2Fb+c".
std::string formEncode(std::string_view text)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '*' || c == '-' || c == '.' || c == '_') {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            // The high nibble comes first, then the low one: byte 0x2F writes '2' then 'F'.
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

} // namespace

// Built once, on the first call, and shared by every later caller.
const std::vector<TabGroup>& TAB_GROUPS()
{
    static const std::vector<TabGroup> groups = {
        { "chat", { Tab::Chat } },
        { "control", { Tab::Overview, Tab::Channels, Tab::Instances, Tab::Sessions, Tab::Usage, Tab::Cron } },
        { "agent", { Tab::Agents, Tab::Skills, Tab::Nodes } },
        { "settings", { Tab::Config, Tab::Debug, Tab::Logs } },
    };
    return groups;
}

std::string_view tabName(Tab tab) { return info(tab).name; }

std::optional<Tab> tabFromName(std::string_view name)
{
    for (auto& entry : TABS) {
        if (entry.name == name)
            return entry.tab;
    }
    return std::nullopt;
}

// Both empty and "/" mean "no base" and return empty. "app/" becomes "/app/" and then "/app"; only
// one trailing slash is dropped.
std::string normalizeBasePath(std::string_view basePath)
{
    if (basePath.empty())
        return {};
    auto base = trim(basePath);
    if (base.empty() || base[0] != '/')
        base.insert(0, "/");
    if (base == "/")
        return {};
    if (base.back() == '/')
        base.pop_back();
    return base;
}

// Same shape as normalizeBasePath, except that the root stays "/" and empty input gives "/", so
// the result is never empty.
std::string normalizePath(std::string_view path)
{
    if (path.empty())
        return "/";
    auto normalized = trim(path);
    if (normalized.empty() || normalized[0] != '/')
        normalized.insert(0, "/");
    if (normalized.size() > 1 && normalized.back() == '/')
        normalized.pop_back();
    return normalized;
}

std::string pathForTab(Tab tab, std::string_view basePath)
{
    return normalizeBasePath(basePath) + std::string(info(tab).path);
}

// The base is stripped only when the path equals it or continues with a slash, so base "/app"
// leaves "/apple" alone. Example: base "/app" and "/app/Chat/" give "/Chat/", normalized to
// "/Chat", lowered to "/chat", which is Chat. The root and any path ending in "/index.html" give
// Chat.
std::optional<Tab> tabFromPath(std::string_view pathname, std::string_view basePath)
{
    auto base = normalizeBasePath(basePath);
    std::string path(pathname);
    if (!base.empty()) {
        if (path == base)
            path = "/";
        else if (path.rfind(base + "/", 0) == 0)
            path = path.substr(base.size());
    }
    auto normalized = lower(normalizePath(path));
    if (endsWith(normalized, "/index.html"))
        normalized = "/";
    if (normalized == "/")
        return Tab::Chat;
    return tabForExactPath(normalized);
}

// Takes the earliest run of trailing segments that names a tab and returns what comes before it:
// "/ui/chat" tries "/ui/chat" (no match), then "/chat" (match), and returns "/ui".
// "/ui/index.html" is first cut to "/ui"; it names no tab, so the whole of "/ui" is returned.
std::string inferBasePathFromPathname(std::string_view pathname)
{
    auto path = normalizePath(pathname);
    if (endsWith(path, "/index.html"))
        path = normalizePath(path.substr(0, path.size() - std::string_view("/index.html").size()));
    if (path == "/")
        return {};
    std::vector<std::string> segments;
    size_t start = 1;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        auto segment = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!segment.empty())
            segments.push_back(segment);
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    for (size_t first = 0; first < segments.size(); ++first) {
        std::string suffix;
        for (size_t i = first; i < segments.size(); ++i)
            suffix += "/" + segments[i];
        // The match is case-insensitive, so "/UI/Chat" also yields "/UI".
        if (!tabForExactPath(lower(suffix)))
            continue;
        std::string prefix;
        for (size_t i = 0; i < first; ++i)
            prefix += "/" + segments[i];
        return prefix;
    }
    return path;
}

// A blank injected value counts as absent and falls through to inference from the pathname.
std::string inferBasePath(const std::optional<std::string>& injected, std::string_view pathname)
{
    if (injected && !trim(*injected).empty())
        return normalizeBasePath(*injected);
    return inferBasePathFromPathname(pathname);
}

std::string_view iconForTab(Tab tab)
{
    // Every table row has an icon, so the folder fallback applies only to an empty entry.
    auto icon = info(tab).icon;
    return icon.empty() ? "folder" : icon;
}

// The translation keys are "tabs.<name>" and "subtitles.<name>", for example "tabs.chat".
std::string titleForTab(Tab tab) { return t("tabs." + std::string(tabName(tab))); }
std::string subtitleForTab(Tab tab) { return t("subtitles." + std::string(tabName(tab))); }

// Empty pieces from "&&" are skipped, a piece without '=' gets an empty value, and duplicate keys
// are kept in order: "?a=1&&b" gives (a,1) and (b,"").
std::vector<std::pair<std::string, std::string>> parseQueryString(std::string_view text)
{
    if (!text.empty() && text[0] == '?')
        text.remove_prefix(1);
    std::vector<std::pair<std::string, std::string>> params;
    while (!text.empty()) {
        size_t amp = text.find('&');
        auto part = text.substr(0, amp);
        // When no '&' remains, this piece is the last one and the loop ends on the emptied text.
        text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
        if (part.empty())
            continue;
        size_t eq = part.find('=');
        if (eq == std::string_view::npos)
            params.emplace_back(formDecode(part), "");
        else
            params.emplace_back(formDecode(part.substr(0, eq)), formDecode(part.substr(eq + 1)));
    }
    return params;
}

std::string buildQueryString(const std::vector<std::pair<std::string, std::string>>& params)
{
    std::string out;
    for (auto& [name, value] : params) {
        if (!out.empty())
            out += '&';
        out += formEncode(name) + "=" + formEncode(value);
    }
    return out;
}

PageUrl PageUrl::parse(std::string_view href)
{
    PageUrl url;
    size_t hash = href.find('#');
    if (hash != std::string_view::npos) {
        url.fragment = std::string(href.substr(hash + 1));
        href = href.substr(0, hash);
    }
    size_t question = href.find('?');
    if (question != std::string_view::npos) {
        url.query = parseQueryString(href.substr(question + 1));
        href = href.substr(0, question);
    }
    size_t schemeEnd = href.find("://");
    size_t pathStart = schemeEnd == std::string_view::npos ? 0 : href.find('/', schemeEnd + 3);
    if (pathStart == std::string_view::npos) {
        url.origin = std::string(href);
        return url;
    }
    url.origin = std::string(href.substr(0, pathStart));
    url.path = std::string(href.substr(pathStart));
    if (url.path.empty())
        url.path = "/";
    return url;
}

// Parameters are form-encoded again, so the escaping may differ from the parsed text. An empty
// query adds no '?', but an empty fragment that is present still adds '#'.
std::string PageUrl::toString() const
{
    auto text = origin + path;
    if (!query.empty())
        text += "?" + buildQueryString(query);
    if (fragment)
        text += "#" + *fragment;
    return text;
}

// With no "://", the whole origin is returned.
std::string PageUrl::host() const
{
    size_t schemeEnd = origin.find("://");
    return schemeEnd == std::string::npos ? origin : origin.substr(schemeEnd + 3);
}

// The text before the first colon, lower-cased; an origin without a colon gives an empty scheme.
std::string PageUrl::scheme() const
{
    size_t colon = origin.find(':');
    return colon == std::string::npos ? std::string() : lower(origin.substr(0, colon));
}

// Returns the first pair with this name when the name occurs more than once.
std::optional<std::string> PageUrl::param(std::string_view name) const
{
    for (auto& [key, value] : query) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

// Keeps the first occurrence's position, replaces its value, then removes later duplicates; a new
// name is appended at the end.
void PageUrl::setParam(const std::string& name, const std::string& value)
{
    auto found = std::find_if(query.begin(), query.end(), [&](auto& entry) { return entry.first == name; });
    if (found == query.end()) {
        query.emplace_back(name, value);
        return;
    }
    found->second = value;
    query.erase(std::remove_if(std::next(found), query.end(), [&](auto& entry) { return entry.first == name; }),
        query.end());
}

// Removes every pair with this name and keeps the order of the rest.
void PageUrl::removeParam(std::string_view name)
{
    query.erase(std::remove_if(query.begin(), query.end(), [&](auto& entry) { return entry.first == name; }),
        query.end());
}

} // namespace quorvane
