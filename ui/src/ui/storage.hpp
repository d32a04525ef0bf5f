#pragma once
// The operator's persisted console settings. Each field is checked on its
// own when read, so one bad value never costs the others.
#include "runtime/platform.hpp"

#include <map>
#include <optional>
#include <string>

namespace quorvane {

inline constexpr const char* SETTINGS_STORAGE_KEY = "quorvane.control.settings.v1";

struct UiSettings {
    std::string gatewayUrl;
    std::string token; // a credential: never logged or shown in the clear
    std::string sessionKey = "main";
    std::string lastActiveSessionKey = "main";
    std::string theme = "system"; // "system", "light" or "dark"
    bool chatFocusMode = false;
    bool chatShowThinking = true;
    double splitRatio = 0.6;
    bool navCollapsed = false;
    std::map<std::string, bool> navGroupsCollapsed;
    std::optional<std::string> locale;

    bool operator==(const UiSettings&) const = default;
};

// "wss://{host}" for an HTTPS page, else "ws://{host}".
std::string defaultGatewayUrl(const std::string& pageHref);
UiSettings defaultSettings(const std::string& pageHref);

// Missing or unreadable storage gives the defaults; a field that fails its
// check takes its default while the others keep their stored values.
UiSettings loadSettings(ui::Storage& storage, const std::string& pageHref);
void saveSettings(ui::Storage& storage, const UiSettings& settings);

} // namespace quorvane
