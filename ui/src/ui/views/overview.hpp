#pragma once
// The overview page: where and how the console connects, the handshake's
// facts, hints for failed connects, and three counters.
#include "runtime/json.hpp"
#include "runtime/node.hpp"
#include "runtime/platform.hpp"

#include <functional>
#include <optional>
#include <string>

namespace quorvane {

struct OverviewProps {
    bool connected = false;
    ui::Json snapshot; // the hello's snapshot; null before the first hello
    std::optional<double> tickIntervalMs;
    std::string gatewayUrl;
    std::string token;
    std::string password;
    std::string sessionKey;
    std::string locale;
    std::optional<std::string> lastError;
    std::optional<std::string> lastErrorCode;
    bool secureContext = true;
    size_t presenceCount = 0;
    std::optional<double> sessionsCount;
    std::optional<bool> cronEnabled;
    std::optional<double> cronNextWakeAtMs;
    std::optional<double> lastChannelsRefresh;
    double nowMs = 0;
    ui::Intl* intl = nullptr;

    std::function<void(std::string)> onGatewayUrlChange;
    std::function<void(std::string)> onTokenChange;
    std::function<void(std::string)> onPasswordChange;
    std::function<void(std::string)> onSessionKeyChange;
    std::function<void(std::string)> onLocaleChange;
    std::function<void()> onConnect;
    std::function<void()> onRefresh;
};

ui::Node renderOverview(const OverviewProps& props);

} // namespace quorvane
