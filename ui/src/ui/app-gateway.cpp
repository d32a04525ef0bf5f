/*
 * Manages the control UI's connection to a gateway and feeds what the gateway sends into the
 * shared AppState. It reads one-shot settings from the page URL, builds a new client on each
 * connect, and routes that client's hello, event, close and gap callbacks to the handlers here.
 * Every connect bumps clientGeneration, and callbacks from a replaced client are ignored. Events
 * are logged newest-first in a capped buffer and then dispatched by name. Timers and coroutine
 * continuations lock a weak pointer to state.listening and do nothing once it is gone or false.
 * Each polling timer keeps its id in an AppState member, where zero means stopped.
 */
#include "app-gateway.hpp"

#include "app-settings.hpp"
#include "controllers/exec-approval.hpp"
#include "controllers/overview-loads.hpp"
#include "controllers/presence.hpp"
#include "runtime/async.hpp"
#include "runtime/text.hpp"

#include <algorithm>
#include <cctype>

namespace quorvane {

namespace {

// These limits go to utf16Prefix, so they count UTF-16 code units, not bytes.
constexpr size_t ASSISTANT_NAME_LIMIT = 50;
constexpr size_t ASSISTANT_AVATAR_LIMIT = 200;
constexpr double NODES_POLL_MS = 5000;
constexpr double LOGS_POLL_MS = 2000;
constexpr double DEBUG_POLL_MS = 3000;
// Added to an approval's expiresAtMs before the local expiry timer drops the entry.
constexpr double APPROVAL_GRACE_MS = 500;

using ui::trim;

// Yields nullopt when the member is absent or blank after trimming, so callers can treat both
// cases as unset.
std::optional<std::string> trimmedMember(const ui::Json& value, std::string_view key)
{
    auto text = trim(ui::getString(value, key).value_or(""));
    return text.empty() ? std::nullopt : std::optional(text);
}

// Reads a one-shot parameter from the query, else from the fragment.
struct UrlParameters {
    PageUrl url;
    // Fragment pairs are kept in order, so rebuilding the fragment preserves the keys that are not
    // removed.
    std::vector<std::pair<std::string, std::string>> fragment;

    std::optional<std::string> get(std::string_view name) const
    {
        // The query wins over the fragment: if token appears in both, the query's value is used,
        // and remove later strips both.
        if (auto value = url.param(name))
            return value;
        for (auto& [key, value] : fragment) {
            if (key == name)
                return value;
        }
        return std::nullopt;
    }
    // Strips every occurrence of the name from the query and from the fragment.
    void remove(std::string_view name)
    {
        url.removeParam(name);
        fragment.erase(std::remove_if(fragment.begin(), fragment.end(), [&](auto& entry) { return entry.first == name; }),
            fragment.end());
    }
};

void setAssistantIdentity(AppState& state, const AssistantIdentity& identity)
{
    state.assistantName = identity.name;
    state.assistantAvatar = identity.avatar;
    state.assistantAgentId = identity.agentId;
    state.requestUpdate();
}

// A timer that repeats itself until stopped; `slot` holds its current id.
void scheduleRepeating(AppState& state, ui::CallbackId AppState::*slot, double intervalMs, std::function<void()> tick)
{
    // Holds listening weakly, so a pending timer does not keep it alive; each tick locks it first.
    std::weak_ptr<bool> listening = state.listening;
    auto repeat = std::make_shared<std::function<void()>>();
    *repeat = [&state, slot, intervalMs, tick, listening, weakRepeat = std::weak_ptr(repeat)] {
        auto active = listening.lock();
        // Stops without rescheduling when listening is gone or false, or when stopRepeating has
        // zeroed the slot.
        if (!active || !*active || state.*slot == 0)
            return;
        tick();
        // The slot is checked again after tick, because tick may have stopped polling; the new id
        // replaces the old one so stopRepeating clears the timer that is actually pending.
        if (auto again = weakRepeat.lock(); again && state.*slot != 0)
            state.*slot = state.platform.clock.setTimeout(intervalMs, *again);
    };
    // The chain keeps itself alive through the pending timer's copy.
    state.*slot = state.platform.clock.setTimeout(intervalMs, [repeat] { (*repeat)(); });
}

void stopRepeating(AppState& state, ui::CallbackId AppState::*slot)
{
    // Zero means not running. Zeroing the slot also makes a tick that already fired return at its
    // slot check.
    if (state.*slot == 0)
        return;
    state.platform.clock.clearTimeout(state.*slot);
    state.*slot = 0;
}

void armApprovalExpiry(AppState& state, const ExecApprovalRequest& entry)
{
    // Delay is clamped at zero. Example: expiresAtMs 10000 and now 10200 give 300 ms; now 11000
    // gives -500, which becomes 0.
    double delay = std::max(0.0, entry.expiresAtMs + APPROVAL_GRACE_MS - state.platform.clock.now());
    std::weak_ptr<bool> listening = state.listening;
    // No handle is kept for this timer, so it cannot be cleared; it captures only the id and
    // checks listening before touching the queue.
    state.platform.clock.setTimeout(delay, [&state, listening, id = entry.id] {
        auto active = listening.lock();
        if (!active || !*active)
            return;
        state.execApprovalQueue = removeExecApproval(state.execApprovalQueue, id, state.platform.clock.now());
        state.requestUpdate();
    });
}

void dispatchEvent(AppState& state, const GatewayEventFrame& frame)
{
    const auto& name = frame.event;
    const auto& payload = frame.payload;
    // Events that match none of these names are left alone here.
    if (name == "presence") {
        if (auto list = ui::getArray(payload, "presence"))
            applyPresenceList(state, *list);
    } else if (name == "cron") {
        // Cron events reload only while the Cron tab is shown. The returned task is discarded, so
        // the load runs unawaited.
        if (state.tab == Tab::Cron)
            (void)refreshActiveTab(state);
    } else if (name == "device.pair.requested" || name == "device.pair.resolved") {
        (void)loadDevices(state, Quiet::Yes);
    } else if (name == "exec.approval.requested") {
        auto entry = parseExecApprovalRequested(payload);
        // Malformed requests are ignored. A valid one clears any earlier decision error and gets
        // its own expiry timer.
        if (!entry)
            return;
        state.execApprovalQueue = addExecApproval(state.execApprovalQueue, *entry, state.platform.clock.now());
        state.execApprovalError.reset();
        armApprovalExpiry(state, *entry);
    } else if (name == "exec.approval.resolved") {
        if (auto id = parseExecApprovalResolvedId(payload))
            state.execApprovalQueue = removeExecApproval(state.execApprovalQueue, *id, state.platform.clock.now());
    } else if (name == "update.available") {
        auto notice = ui::member(payload, "updateAvailable");
        // A frame without the member resets updateAvailable to JSON null, which clears an earlier
        // notice.
        state.updateAvailable = notice ? *notice : ui::Json(nullptr);
    }
    // `agent` and `chat` reach their owners once the chat area exists; until
    // then they are only kept in the event log like any other event.
}

} // namespace

// Name and avatar are trimmed and then truncated to their limits. agentId is only trimmed. Blank
// or missing fields stay unset.
AssistantIdentity normalizeAssistantIdentity(const ui::Json& input)
{
    AssistantIdentity identity;
    if (auto name = trimmedMember(input, "name"))
        identity.name = ui::utf16Prefix(*name, ASSISTANT_NAME_LIMIT);
    if (auto avatar = trimmedMember(input, "avatar"))
        identity.avatar = ui::utf16Prefix(*avatar, ASSISTANT_AVATAR_LIMIT);
    identity.agentId = trimmedMember(input, "agentId");
    return identity;
}

// Compared case-insensitively after trimming: " Yes " is true, while "0", "" and "off" are false.
bool isOnboardingValue(const std::string& value)
{
    auto text = trim(value);
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text == "1" || text == "true" || text == "yes" || text == "on";
}

// Token and session are applied to the settings at once. gatewayUrl is only held in
// pendingGatewayUrl until confirmed. Token, password and gatewayUrl are removed from the address
// via replaceState; session stays in the URL and alone triggers no rewrite.
void applySettingsFromUrl(AppState& state)
{
    auto href = state.platform.location.href();
    UrlParameters params { PageUrl::parse(href), {} };
    if (params.url.query.empty() && !params.url.fragment)
        return;
    if (params.url.fragment)
        params.fragment = parseQueryString(*params.url.fragment);
    bool rewrite = false;
    if (auto token = params.get("token")) {
        auto value = trim(*token);
        // A blank or unchanged token is not applied but is still removed from the URL.
        if (!value.empty() && value != state.settings.token) {
            auto next = state.settings;
            next.token = value;
            applySettings(state, next);
        }
        params.remove("token");
        rewrite = true;
    }
    // The password value is never read; it is only stripped from the URL.
    if (params.get("password")) {
        params.remove("password");
        rewrite = true;
    }
    if (auto session = params.get("session"); session && !trim(*session).empty()) {
        state.sessionKey = trim(*session);
        auto next = state.settings;
        next.sessionKey = state.sessionKey;
        next.lastActiveSessionKey = state.sessionKey;
        applySettings(state, next);
    }
    if (auto gatewayUrl = params.get("gatewayUrl")) {
        auto value = trim(*gatewayUrl);
        if (!value.empty() && value != state.settings.gatewayUrl)
            state.pendingGatewayUrl = value;
        params.remove("gatewayUrl");
        rewrite = true;
    }
    if (!rewrite)
        return;
    // When nothing is left in the fragment, it is dropped entirely instead of leaving an empty
    // one.
    if (params.fragment.empty())
        params.url.fragment.reset();
    else
        params.url.fragment = buildQueryString(params.fragment);
    state.platform.location.replaceState(params.url.toString());
}

void handleGatewayUrlConfirm(AppState& state)
{
    // Without a pending URL this does nothing. Otherwise it saves the URL to settings and
    // reconnects with it.
    if (!state.pendingGatewayUrl)
        return;
    auto next = state.settings;
    next.gatewayUrl = *state.pendingGatewayUrl;
    state.pendingGatewayUrl.reset();
    applySettings(state, next);
    connect(state);
}

void handleGatewayUrlCancel(AppState& state)
{
    state.pendingGatewayUrl.reset();
    state.requestUpdate();
}

ui::Task<void> loadBootstrapConfig(AppState& state)
{
    ui::Network::Request request;
    // Under a base path, the bootstrap path is appended to it.
    request.url = state.basePath.empty() ? CONTROL_UI_BOOTSTRAP_CONFIG_PATH
                                         : state.basePath + CONTROL_UI_BOOTSTRAP_CONFIG_PATH;
    request.headers = { { "Accept", "application/json" } };
    std::weak_ptr<bool> listening = state.listening;
    auto response = co_await ui::fetchAsync(state.platform.network, std::move(request));
    auto active = listening.lock();
    // If listening is gone or the response failed, the identity stays as it was.
    if (!active || !*active || !response.ok())
        co_return;
    auto config = ui::parseJson(response.body);
    if (!config || !config->is_object())
        co_return;
    // Maps the config's assistant* keys onto the identity shape; missing keys become JSON null.
    ui::Json identity = { { "agentId", (*config).value("assistantAgentId", ui::Json(nullptr)) },
        { "name", (*config).value("assistantName", ui::Json(nullptr)) },
        { "avatar", (*config).value("assistantAvatar", ui::Json(nullptr)) } };
    setAssistantIdentity(state, normalizeAssistantIdentity(identity));
}

void connect(AppState& state)
{
    state.lastError.reset();
    state.lastErrorCode.reset();
    state.hello.reset();
    state.connected = false;
    state.execApprovalQueue.clear();
    state.execApprovalError.reset();
    // Example: two connects give generations 1 and 2, so a late close from the first client sees 2
    // != 1 and is dropped.
    uint64_t generation = ++state.clientGeneration;
    auto current = [&state, generation] { return state.clientGeneration == generation; };
    GatewayBrowserClientOptions options;
    options.url = state.settings.gatewayUrl;
    // A blank token or password is left out of the options rather than sent empty.
    if (!trim(state.settings.token).empty())
        options.token = state.settings.token;
    if (!trim(state.password).empty())
        options.password = state.password;
    options.clientName = "quorvane-control-ui";
    options.mode = "webchat";
    options.instanceId = state.clientInstanceId;
    options.onHello = [&state, current](const GatewayHelloOk& hello) { if (current()) handleHello(state, hello); };
    options.onEvent = [&state, current](const GatewayEventFrame& event) { if (current()) handleGatewayEvent(state, event); };
    options.onClose = [&state, current](const GatewayCloseInfo& close) { if (current()) handleClose(state, close); };
    options.onGap = [&state, current](const GatewayGapInfo& gap) { if (current()) handleGap(state, gap); };
    // The generation was already bumped, so anything the old client reports while stopping fails
    // current() and is ignored.
    auto previous = std::move(state.client);
    state.client = std::make_unique<GatewayBrowserClient>(state.platform, std::move(options));
    if (previous)
        previous->stop();
    state.client->start();
    state.requestUpdate();
}

void handleHello(AppState& state, const GatewayHelloOk& hello)
{
    // Marks the connection live, applies the snapshot and clears chat run state. It then starts
    // identity, node, device and active-tab loads without awaiting them.
    state.connected = true;
    state.lastError.reset();
    state.lastErrorCode.reset();
    state.hello = hello;
    applySnapshot(state, hello.snapshot);
    state.chatRunId.reset();
    state.chatStream.reset();
    state.chatStreamStartedAt.reset();
    state.requestUpdate();
    (void)loadAssistantIdentity(state);
    (void)loadNodes(state, Quiet::Yes);
    (void)loadDevices(state, Quiet::Yes);
    (void)refreshActiveTab(state);
}

void applySnapshot(AppState& state, const ui::Json& snapshot)
{
    // Only fields present in the snapshot replace state, except updateAvailable, which resets to
    // null when absent.
    if (auto presence = ui::getArray(snapshot, "presence"))
        state.presenceEntries = std::vector<ui::Json>(presence->begin(), presence->end());
    if (auto health = ui::getObject(snapshot, "health"))
        state.debugHealth = *health;
    if (auto defaults = ui::getObject(snapshot, "sessionDefaults"))
        applySessionDefaults(state, *defaults);
    auto update = ui::member(snapshot, "updateAvailable");
    state.updateAvailable = update ? *update : ui::Json(nullptr);
}

// Example with mainSessionKey "agent:a1:home", mainKey "home" and defaultAgentId "a1": "main",
// "home", "agent:a1:main" and "agent:a1:home" all map to "agent:a1:home". A blank key also maps
// there, while "other" stays "other". Without mainSessionKey, the key is only trimmed.
std::string normalizeSessionKeyForDefaults(const std::string& key, const ui::Json& defaults)
{
    auto raw = trim(key);
    auto mainSessionKey = trim(ui::getString(defaults, "mainSessionKey").value_or(""));
    if (mainSessionKey.empty())
        return raw;
    if (raw.empty())
        return mainSessionKey;
    auto mainKey = trim(ui::getString(defaults, "mainKey").value_or(""));
    if (mainKey.empty())
        mainKey = "main";
    auto agentId = trim(ui::getString(defaults, "defaultAgentId").value_or(""));
    bool alias = raw == "main" || raw == mainKey
        || (!agentId.empty() && (raw == "agent:" + agentId + ":main" || raw == "agent:" + agentId + ":" + mainKey));
    return alias ? mainSessionKey : raw;
}

void applySessionDefaults(AppState& state, const ui::Json& defaults)
{
    // With no main session key in the defaults, the session keys are left as they are.
    if (trim(ui::getString(defaults, "mainSessionKey").value_or("")).empty())
        return;
    auto session = normalizeSessionKeyForDefaults(state.sessionKey, defaults);
    auto settingsKey = normalizeSessionKeyForDefaults(state.settings.sessionKey, defaults);
    auto lastActive = normalizeSessionKeyForDefaults(state.settings.lastActiveSessionKey, defaults);
    // The active key prefers the normalized current key, then the normalized settings key, then
    // the current key unchanged.
    auto nextActive = !session.empty() ? session : !settingsKey.empty() ? settingsKey : state.sessionKey;
    auto next = state.settings;
    next.sessionKey = !settingsKey.empty() ? settingsKey : nextActive;
    next.lastActiveSessionKey = !lastActive.empty() ? lastActive : nextActive;
    bool settingsChanged = next.sessionKey != state.settings.sessionKey
        || next.lastActiveSessionKey != state.settings.lastActiveSessionKey;
    if (nextActive != state.sessionKey)
        state.sessionKey = nextActive;
    // Settings are written only when a stored key actually changed.
    if (settingsChanged)
        applySettings(state, next);
}

void handleClose(AppState& state, const GatewayCloseInfo& close)
{
    state.connected = false;
    state.lastErrorCode.reset();
    // A resolved detail code is preferred over the error's raw code; an empty raw code leaves the
    // code unset.
    if (close.error) {
        auto detail = resolveGatewayErrorDetailCode(*close.error);
        if (detail)
            state.lastErrorCode = detail;
        else if (!close.error->code.empty())
            state.lastErrorCode = close.error->code;
    }
    // 1012 is the WebSocket service-restart close code; both the error and its code are cleared,
    // so no error is shown.
    if (close.code == 1012) {
        state.lastError.reset();
        state.lastErrorCode.reset();
    } else if (close.error) {
        state.lastError = close.error->message;
    } else {
        // Example: code 1006 with an empty reason gives "disconnected (1006): no reason".
        state.lastError = "disconnected (" + std::to_string(close.code) + "): "
            + (close.reason.empty() ? std::string("no reason") : close.reason);
    }
    state.requestUpdate();
}

void handleGap(AppState& state, const GatewayGapInfo& gap)
{
    // Sequence numbers are truncated to integers for the message.
    auto number = [](double value) { return std::to_string(static_cast<long long>(value)); };
    state.lastError = "event gap detected (expected seq " + number(gap.expected) + ", got " + number(gap.received)
        + "); refresh recommended";
    state.lastErrorCode.reset();
    state.requestUpdate();
}

void handleGatewayEvent(AppState& state, const GatewayEventFrame& event)
{
    // Newest entries go first; beyond EVENT_LOG_LIMIT the oldest are dropped.
    state.eventLogBuffer.insert(state.eventLogBuffer.begin(),
        EventLogEntry { state.platform.clock.now(), event.event, event.payload });
    if (state.eventLogBuffer.size() > EVENT_LOG_LIMIT)
        state.eventLogBuffer.resize(EVENT_LOG_LIMIT);
    // The visible log is copied only while Debug is shown; otherwise refreshActiveTab copies it
    // when Debug loads.
    if (state.tab == Tab::Debug)
        state.eventLog = state.eventLogBuffer;
    // A throwing dispatch is logged, so requestUpdate still runs and the event stays in the log.
    try {
        dispatchEvent(state, event);
    } catch (const std::exception& error) {
        ui::logError(state.platform.console, { "[gateway] handleGatewayEvent error:", event.event, error.what() });
    } catch (...) {
        ui::logError(state.platform.console, { "[gateway] handleGatewayEvent error:", event.event, "unknown error" });
    }
    state.requestUpdate();
}

ui::Task<void> loadAssistantIdentity(AppState& state, std::optional<std::string> sessionKey)
{
    // Does nothing unless a client exists and the connection is live.
    if (!state.client || !state.connected)
        co_return;
    auto key = trim(sessionKey.value_or(""));
    if (key.empty())
        key = trim(state.sessionKey);
    // Uses the explicit key, else the current session key; if both are blank, no sessionKey is
    // sent.
    ui::Json params = key.empty() ? ui::Json::object() : ui::Json { { "sessionKey", key } };
    auto result = co_await state.client->request("agent.identity.get", params);
    // An error, a non-object result or an empty object leaves the current identity unchanged.
    if (result.isError() || !result.value().is_object() || result.value().empty())
        co_return;
    setAssistantIdentity(state, normalizeAssistantIdentity(result.value()));
}

ui::Task<void> refreshActiveTab(AppState& state)
{
    switch (state.tab) {
    case Tab::Overview:
        co_await loadOverview(state);
        break;
    case Tab::Instances:
        co_await loadPresence(state);
        break;
    case Tab::Sessions:
        co_await loadSessions(state);
        break;
    // Cron loads channels without probing and cron status concurrently, and waits for both.
    case Tab::Cron: {
        std::vector<ui::Task<void>> loads;
        loads.push_back(loadChannels(state, Probe::Off));
        loads.push_back(loadCronStatus(state));
        co_await ui::whenAll(std::move(loads));
        break;
    }
    case Tab::Channels:
        co_await loadChannels(state, Probe::On);
        break;
    case Tab::Nodes:
        // Nodes and devices load one after the other.
        co_await loadNodes(state, Quiet::No);
        co_await loadDevices(state, Quiet::No);
        break;
    case Tab::Debug:
        co_await loadDebug(state);
        // After the debug load, the log buffer is published to the visible event log.
        state.eventLog = state.eventLogBuffer;
        state.requestUpdate();
        break;
    default:
        // The other tabs load through their own areas once those exist.
        break;
    }
}

ui::Task<void> handleExecApprovalDecision(AppState& state, std::string decision)
{
    // Acts only on the front entry. The busy flag drops any decision made while one is in flight.
    if (state.execApprovalQueue.empty() || !state.client || state.execApprovalBusy)
        co_return;
    // The id is taken before the await, so the removal targets that entry even if the queue
    // changes meanwhile.
    auto id = state.execApprovalQueue.front().id;
    state.execApprovalBusy = true;
    state.execApprovalError.reset();
    state.requestUpdate();
    ui::Json params = { { "id", id }, { "decision", decision } };
    auto result = co_await state.client->request("exec.approval.resolve", params);
    // On failure the entry stays queued and the error text is shown.
    if (result.isOk())
        state.execApprovalQueue = removeExecApproval(state.execApprovalQueue, id, state.platform.clock.now());
    else
        state.execApprovalError = "Exec approval failed: " + result.error().text();
    state.execApprovalBusy = false;
    state.requestUpdate();
}

void startNodesPolling(AppState& state)
{
    // A nonzero id means polling is already running, so a second start does nothing.
    if (state.nodesPollInterval)
        return;
    scheduleRepeating(state, &AppState::nodesPollInterval, NODES_POLL_MS, [&state] { (void)loadNodes(state, Quiet::Yes); });
}

void stopNodesPolling(AppState& state) { stopRepeating(state, &AppState::nodesPollInterval); }

void startLogsPolling(AppState& state)
{
    if (state.logsPollInterval)
        return;
    // The log tail loads here once the logs area exists; the tick already
    // skips while another tab is shown.
    scheduleRepeating(state, &AppState::logsPollInterval, LOGS_POLL_MS, [] { });
}

void stopLogsPolling(AppState& state) { stopRepeating(state, &AppState::logsPollInterval); }

void startDebugPolling(AppState& state)
{
    if (state.debugPollInterval)
        return;
    // Off the Debug tab the tick skips loading but keeps the timer running.
    scheduleRepeating(state, &AppState::debugPollInterval, DEBUG_POLL_MS, [&state] {
        if (state.tab == Tab::Debug)
            (void)loadDebug(state);
    });
}

void stopDebugPolling(AppState& state) { stopRepeating(state, &AppState::debugPollInterval); }

} // namespace quorvane
