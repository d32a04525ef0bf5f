/*
 * Holds what all connections share: options, the persisted gateway state, the auth rate limiter,
 * the method table and the set of attached connections. Connections register through attach and
 * detach, and the core fans events out only to those that have completed connect. Presence is
 * built from the gateway itself, the ready clients and the presence nodes stored in the state.
 * stateChanged writes the state file when one is configured, and tick broadcasts a timestamp and
 * then schedules itself again.
 */
#include "gateway-core.hpp"

#include "gateway-connection.hpp"
#include "gateway/protocol/event-names.hpp"
#include "methods/register-methods.hpp"

#include <iostream>
#include <unistd.h>

using nlohmann::json;

namespace {

std::string hostName()
{
    char name[256] = {};
    // One byte is withheld from gethostname and the buffer starts zeroed, so the name stays
    // terminated even when truncated; a failed call falls back to the fixed name.
    if (::gethostname(name, sizeof name - 1) != 0)
        return "dev-gateway";
    return name;
}

json connectionPresence(ClientSession const& session)
{
    auto const& client = session.client;
    return {
        { "host", client.value("displayName", client.value("id", "client")) },
        { "ip", session.remoteIp },
        { "mode", client.value("mode", "") },
        { "version", client.value("version", "") },
        { "platform", client.value("platform", "") },
        { "deviceFamily", client.value("deviceFamily", "") },
        { "instanceId", client.value("instanceId", "") },
        { "ts", session.connectedAtMs },
        { "lastInputSeconds", 0 },
        { "roles", json::array({ session.role }) },
        { "scopes", session.scopes },
        { "reason", "connect" },
    };
}

} // namespace

std::int64_t currentTimeMs()
{
    using namespace std::chrono;
    // Timestamps use wall-clock epoch milliseconds; uptimeMs uses the steady clock instead.
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

GatewayCore::GatewayCore(GatewayOptions options, GatewayState state, std::shared_ptr<Scheduler> scheduler)
    : m_options(std::move(options))
    , m_state(std::move(state))
    , m_rateLimiter(m_options.authFailureLimit, m_options.authFailureWindow)
    , m_scheduler(std::move(scheduler))
    , m_startedAt(std::chrono::steady_clock::now())
{
    registerAllMethods(m_methods);
}

void GatewayCore::log(std::string_view line) const
{
    if (m_options.log) {
        m_options.log(line);
        return;
    }
    std::cerr << "[dev-gateway] " << line << '\n';
}

std::int64_t GatewayCore::uptimeMs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now() - m_startedAt).count();
}

std::string GatewayCore::nextConnectionId()
{
    // Ids count up from conn-1 for the life of this core.
    return "conn-" + std::to_string(++m_connectionCounter);
}

void GatewayCore::attach(GatewayConnection& connection)
{
    m_connections.insert(&connection);
}

void GatewayCore::detach(GatewayConnection& connection, bool announce)
{
    // erase reports whether the connection was still registered, so a second detach after closed()
    // announces nothing.
    bool wasReady = m_connections.erase(&connection) > 0 && connection.isReady();
    if (announce && wasReady)
        announcePresence();
}

void GatewayCore::connectionReady(GatewayConnection&)
{
    // This runs once m_session is set, so the new client appears in the presence it triggers.
    announcePresence();
}

void GatewayCore::announcePresence()
{
    // Each announcement bumps the presence version, while health stays at 1.
    ++m_presenceVersion;
    auto payload = json { { "presence", presence() } };
    json stateVersion = { { "presence", m_presenceVersion }, { "health", 1 } };
    for (auto* connection : m_connections) {
        if (connection->isReady())
            connection->sendEvent(GATEWAY_EVENT_NAMES.PRESENCE, payload, stateVersion);
    }
}

void GatewayCore::broadcast(std::string_view event, json const& payload)
{
    for (auto* connection : m_connections) {
        // Connections that have not completed connect receive no broadcasts.
        if (connection->isReady())
            connection->sendEvent(event, payload);
    }
}

json GatewayCore::presence() const
{
    json entries = json::array();
    entries.push_back({
        { "host", hostName() },
        { "ip", m_options.bindAddress },
        { "mode", "gateway" },
        { "version", m_options.version },
        { "platform", "linux" },
        { "ts", currentTimeMs() },
        { "roles", json::array({ "gateway" }) },
        { "scopes", json::array() },
        { "reason", "self" },
    });
    for (auto* connection : m_connections) {
        if (connection->isReady())
            entries.push_back(connectionPresence(connection->session()));
    }
    // Presence nodes kept in the state data are appended after the live entries.
    for (auto const& node : m_state.data.value("presence", json::array()))
        entries.push_back(node);
    return entries;
}

json GatewayCore::helloSnapshot() const
{
    json snapshot = {
        { "presence", presence() },
        { "health", m_state.data.value("health", json::object()) },
        { "stateVersion", { { "presence", m_presenceVersion }, { "health", 1 } } },
        { "uptimeMs", uptimeMs() },
        { "sessionDefaults", m_state.data.value("sessionDefaults", json::object()) },
        { "authMode", authModeName(m_options.authMode) },
        { "policy", { { "tickIntervalMs", m_options.tickInterval.count() } } },
    };
    // updateAvailable is included only when it is stored as a JSON object.
    if (auto update = m_state.data.find("updateAvailable"); update != m_state.data.end() && update->is_object())
        snapshot["updateAvailable"] = *update;
    return snapshot;
}

std::vector<std::string> GatewayCore::eventNames() const
{
    auto const& names = GATEWAY_EVENT_NAMES;
    std::string_view const list[] = { names.CONNECT_CHALLENGE, names.AGENT, names.CHAT, names.PRESENCE, names.CRON,
        names.DEVICE_PAIR_REQUESTED, names.DEVICE_PAIR_RESOLVED, names.EXEC_APPROVAL_REQUESTED,
        names.EXEC_APPROVAL_RESOLVED, names.UPDATE_AVAILABLE, names.TICK };
    return { std::begin(list), std::end(list) };
}

void GatewayCore::stateChanged()
{
    // Without a state file, changes stay in memory only; a failed save is logged and not passed
    // on.
    if (!m_options.stateFile)
        return;
    auto saved = saveGatewayState(m_state, *m_options.stateFile);
    if (saved.isError())
        log("state not saved: " + saved.error().message);
}

void GatewayCore::startTicking()
{
    // Each tick schedules the next one, so a single call starts a repeating chain and a second
    // call would start another chain.
    m_scheduler->runAfter(m_options.tickInterval, [this] { tick(); });
}

void GatewayCore::tick()
{
    broadcast(GATEWAY_EVENT_NAMES.TICK, { { "ts", currentTimeMs() } });
    startTicking();
}
