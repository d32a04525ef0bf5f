#pragma once
// The console's side of the gateway connection: start-up intake of URL
// parameters and bootstrap configuration, connecting, the client's hello,
// close and gap, event routing, tab activation loads and the polls.
#include "app-state.hpp"
#include "runtime/task.hpp"

namespace quorvane {

inline constexpr const char* CONTROL_UI_BOOTSTRAP_CONFIG_PATH = "/__quorvane/control-ui-config.json";

struct AssistantIdentity {
    std::string name = "Assistant";
    std::optional<std::string> avatar;
    std::optional<std::string> agentId;
};
AssistantIdentity normalizeAssistantIdentity(const ui::Json& input);

// "1", "true", "yes" or "on", trimmed and lower-cased.
bool isOnboardingValue(const std::string& value);

// One-shot `token`, `password`, `session` and `gatewayUrl` of the page URL.
void applySettingsFromUrl(AppState& state);
void handleGatewayUrlConfirm(AppState& state);
void handleGatewayUrlCancel(AppState& state);
ui::Task<void> loadBootstrapConfig(AppState& state);

// Replaces the client with a fresh one built from the current settings.
void connect(AppState& state);
void handleHello(AppState& state, const GatewayHelloOk& hello);
void handleClose(AppState& state, const GatewayCloseInfo& close);
void handleGap(AppState& state, const GatewayGapInfo& gap);
// Logs the event in the buffer, then hands it to its owner; an exception
// is caught and logged so the stream goes on.
void handleGatewayEvent(AppState& state, const GatewayEventFrame& event);
void applySnapshot(AppState& state, const ui::Json& snapshot);
void applySessionDefaults(AppState& state, const ui::Json& defaults);
std::string normalizeSessionKeyForDefaults(const std::string& key, const ui::Json& defaults);

ui::Task<void> loadAssistantIdentity(AppState& state, std::optional<std::string> sessionKey = std::nullopt);
ui::Task<void> refreshActiveTab(AppState& state);
ui::Task<void> handleExecApprovalDecision(AppState& state, std::string decision);

void startNodesPolling(AppState& state);
void stopNodesPolling(AppState& state);
void startLogsPolling(AppState& state);
void stopLogsPolling(AppState& state);
void startDebugPolling(AppState& state);
void stopDebugPolling(AppState& state);

} // namespace quorvane
