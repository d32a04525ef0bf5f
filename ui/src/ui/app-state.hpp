#pragma once
// The console's one state record, grouped by the area that owns each field.
// Controllers take it by reference; views read slices of it. Records handed
// to views are replaced, never edited in place.
#include "gateway.hpp"
#include "navigation.hpp"
#include "runtime/json.hpp"
#include "runtime/platform.hpp"
#include "storage.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quorvane {

struct EventLogEntry {
    double ts = 0;
    std::string event;
    ui::Json payload;
};

inline constexpr size_t EVENT_LOG_LIMIT = 250;

struct ExecApprovalRequest {
    std::string id;
    ui::Json request; // command, cwd, host, ... as received
    double createdAtMs = 0;
    double expiresAtMs = 0;
};

struct AppState {
    AppState(ui::Platform platform) : platform(platform) { }
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    ui::Platform platform;
    // Schedules a redraw on the next frame; set by the root element.
    std::function<void()> requestUpdate = [] { };

    // Connection and frame.
    UiSettings settings;
    std::string password; // memory only: never stored, never read from the URL
    Tab tab = Tab::Chat;
    bool onboarding = false;
    bool connected = false;
    std::optional<GatewayHelloOk> hello;
    std::optional<std::string> lastError;
    std::optional<std::string> lastErrorCode;
    std::vector<EventLogEntry> eventLogBuffer; // newest first
    std::vector<EventLogEntry> eventLog;
    std::string clientInstanceId;
    std::unique_ptr<GatewayBrowserClient> client;
    // Identifies the installed client in its callbacks: a replaced client's
    // late answers carry an older generation and are dropped.
    uint64_t clientGeneration = 0;
    std::string assistantName = "Assistant";
    std::optional<std::string> assistantAvatar;
    std::optional<std::string> assistantAgentId;
    ui::Json updateAvailable; // null when none
    std::optional<std::string> pendingGatewayUrl;
    std::string basePath;
    ui::CallbackId nodesPollInterval = 0;
    ui::CallbackId logsPollInterval = 0;
    ui::CallbackId debugPollInterval = 0;
    std::set<std::string> refreshSessionsAfterChat;

    // Theme and history.
    std::string theme = "system";
    std::string themeResolved = "dark";
    bool themeMediaSubscribed = false;
    bool popStateSubscribed = false;
    // Cleared at teardown so that platform listeners, which cannot be
    // removed, fall silent.
    std::shared_ptr<bool> listening = std::make_shared<bool>(false);

    // Chat (the fields the frame reads).
    std::string sessionKey = "main";
    std::string chatMessage;
    bool chatHasAutoScrolled = false;
    std::optional<std::string> chatRunId;
    std::optional<std::string> chatStream;
    std::optional<double> chatStreamStartedAt;
    double splitRatio = 0.6;
    std::string applySessionKey;
    bool updateRunning = false;

    // Channels.
    bool channelsLoading = false;
    ui::Json channelsSnapshot;
    std::optional<std::string> channelsError;
    std::optional<double> channelsLastSuccess;

    // Sessions.
    bool sessionsLoading = false;
    ui::Json sessionsResult;
    std::optional<std::string> sessionsError;
    std::string sessionsFilterActive;
    std::string sessionsFilterLimit = "120";
    bool sessionsIncludeGlobal = true;
    bool sessionsIncludeUnknown = false;

    // Exec approvals.
    std::vector<ExecApprovalRequest> execApprovalQueue;
    bool execApprovalBusy = false;
    std::optional<std::string> execApprovalError;

    // Nodes and devices.
    bool nodesLoading = false;
    std::vector<ui::Json> nodes;
    bool devicesLoading = false;
    std::optional<std::string> devicesError;
    ui::Json devicesList;

    // Scheduled jobs.
    ui::Json cronStatus;

    // Presence.
    bool presenceLoading = false;
    std::vector<ui::Json> presenceEntries;
    std::optional<std::string> presenceError;
    std::optional<std::string> presenceStatus;

    // Debug.
    bool debugLoading = false;
    ui::Json debugStatus;
    ui::Json debugHealth;
    std::vector<ui::Json> debugModels;
    ui::Json debugHeartbeat;
    std::optional<std::string> debugCallError;
};

} // namespace quorvane
