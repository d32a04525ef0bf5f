#pragma once

#include "auth-rate-limiter.hpp"
#include "gateway-options.hpp"
#include "gateway-state.hpp"
#include "method-registry.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>

class GatewayConnection;

// Timers for the core and for handlers that answer or emit later. The server
// implements it on its event loop.
class Scheduler {
public:
    virtual ~Scheduler() = default;
    virtual void runAfter(std::chrono::milliseconds delay, std::function<void()> task) = 0;
};

// The gateway without its sockets: state, methods, the set of live
// connections and everything that is broadcast to them.
class GatewayCore {
public:
    GatewayCore(GatewayOptions options, GatewayState state, std::shared_ptr<Scheduler> scheduler);

    GatewayOptions const& options() const { return m_options; }
    GatewayState& state() { return m_state; }
    MethodRegistry const& methods() const { return m_methods; }
    AuthRateLimiter& rateLimiter() { return m_rateLimiter; }
    Scheduler& scheduler() { return *m_scheduler; }

    void log(std::string_view line) const;
    [[nodiscard]] std::int64_t uptimeMs() const;
    [[nodiscard]] std::string nextConnectionId();

    void attach(GatewayConnection& connection);
    // Forgets the connection; `announce` broadcasts the new presence list.
    void detach(GatewayConnection& connection, bool announce);
    void connectionReady(GatewayConnection& connection);

    // Sends the event to every connection past its handshake, each with its
    // own next sequence number.
    void broadcast(std::string_view event, nlohmann::json const& payload);

    [[nodiscard]] nlohmann::json presence() const;
    [[nodiscard]] nlohmann::json helloSnapshot() const;
    [[nodiscard]] std::vector<std::string> eventNames() const;

    // Persists the state when a state file is configured; failures are logged.
    void stateChanged();
    void startTicking();

private:
    void tick();
    void announcePresence();

    GatewayOptions m_options;
    GatewayState m_state;
    MethodRegistry m_methods;
    AuthRateLimiter m_rateLimiter;
    std::shared_ptr<Scheduler> m_scheduler;
    std::set<GatewayConnection*> m_connections;
    std::chrono::steady_clock::time_point m_startedAt;
    std::uint64_t m_connectionCounter = 0;
    std::int64_t m_presenceVersion = 1;
};

[[nodiscard]] std::int64_t currentTimeMs();
