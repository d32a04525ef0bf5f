#pragma once
// The console's thirteen tabs, their paths under an optional base path,
// their icons and groups, and the page-URL reading the rest relies on.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvane {

enum class Tab { Chat, Overview, Channels, Instances, Sessions, Usage, Cron, Agents, Skills, Nodes, Config, Debug, Logs };

inline constexpr std::array<Tab, 13> ALL_TABS = { Tab::Chat, Tab::Overview, Tab::Channels, Tab::Instances,
    Tab::Sessions, Tab::Usage, Tab::Cron, Tab::Agents, Tab::Skills, Tab::Nodes, Tab::Config, Tab::Debug, Tab::Logs };

struct TabGroup {
    std::string_view label;
    std::vector<Tab> tabs;
};
const std::vector<TabGroup>& TAB_GROUPS();

// "chat", "overview", ...
std::string_view tabName(Tab tab);
std::optional<Tab> tabFromName(std::string_view name);

std::string normalizeBasePath(std::string_view basePath);
std::string normalizePath(std::string_view path);
std::string pathForTab(Tab tab, std::string_view basePath = "");
// The tab a path names under the base path; none for an unknown path.
std::optional<Tab> tabFromPath(std::string_view pathname, std::string_view basePath = "");
std::string inferBasePathFromPathname(std::string_view pathname);
// The injected base path when it is a non-blank string, else inferred.
std::string inferBasePath(const std::optional<std::string>& injected, std::string_view pathname);

std::string_view iconForTab(Tab tab);
std::string titleForTab(Tab tab);
std::string subtitleForTab(Tab tab);

// An absolute URL split into its parts, with the query as an ordered list
// of decoded pairs so that untouched parameters survive a rewrite.
struct PageUrl {
    std::string origin; // "http://127.0.0.1:18789"
    std::string path = "/";
    std::vector<std::pair<std::string, std::string>> query;
    std::optional<std::string> fragment; // text after "#", when present

    static PageUrl parse(std::string_view href);
    std::string toString() const;
    std::string host() const; // host and port
    std::string scheme() const; // "http", "https", ...
    std::optional<std::string> param(std::string_view name) const;
    void setParam(const std::string& name, const std::string& value);
    void removeParam(std::string_view name);
};

// Query-string handling as URLSearchParams does it.
std::vector<std::pair<std::string, std::string>> parseQueryString(std::string_view text);
std::string buildQueryString(const std::vector<std::pair<std::string, std::string>>& params);

} // namespace quorvane
