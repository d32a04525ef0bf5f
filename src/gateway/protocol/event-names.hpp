/*
 * Gathers the gateway's event names as string_view members initialised from literals, with one
 * constexpr instance for callers to read them from.
 */
#pragma once

#include <string_view>

// Events the console acts on, plus the periodic ones it only logs.
struct GatewayEventNames {
    std::string_view CONNECT_CHALLENGE = "connect.challenge";
    std::string_view AGENT = "agent";
    std::string_view CHAT = "chat";
    std::string_view PRESENCE = "presence";
    std::string_view CRON = "cron";
    std::string_view DEVICE_PAIR_REQUESTED = "device.pair.requested";
    std::string_view DEVICE_PAIR_RESOLVED = "device.pair.resolved";
    std::string_view EXEC_APPROVAL_REQUESTED = "exec.approval.requested";
    std::string_view EXEC_APPROVAL_RESOLVED = "exec.approval.resolved";
    std::string_view UPDATE_AVAILABLE = "update.available";
    std::string_view TICK = "tick";
    std::string_view HEALTH = "health";
    std::string_view HEARTBEAT = "heartbeat";
};

// Inline constexpr gives every including file the same single object, and the views refer to
// literals with static storage.
inline constexpr GatewayEventNames GATEWAY_EVENT_NAMES {};
