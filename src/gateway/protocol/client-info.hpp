#pragma once

#include <string_view>

// Identifiers a client names itself with in `connect`. They are identifiers,
// not display names: gateways match on them exactly.
struct GatewayClientIds {
    std::string_view WEBCHAT_UI = "webchat-ui";
    std::string_view CONTROL_UI = "quorvane-control-ui";
    std::string_view WEBCHAT = "webchat";
    std::string_view CLI = "cli";
    std::string_view GATEWAY_CLIENT = "gateway-client";
    std::string_view MACOS_APP = "quorvane-macos";
    std::string_view IOS_APP = "quorvane-ios";
    std::string_view ANDROID_APP = "quorvane-android";
    std::string_view NODE_HOST = "node-host";
    std::string_view TEST = "test";
    std::string_view FINGERPRINT = "fingerprint";
    std::string_view PROBE = "quorvane-probe";
};

inline constexpr GatewayClientIds GATEWAY_CLIENT_IDS {};
// Older name kept for callers written against it; same values.
inline constexpr GatewayClientIds const& GATEWAY_CLIENT_NAMES = GATEWAY_CLIENT_IDS;

struct GatewayClientModes {
    std::string_view WEBCHAT = "webchat";
    std::string_view CLI = "cli";
    std::string_view UI = "ui";
    std::string_view BACKEND = "backend";
    std::string_view NODE = "node";
    std::string_view PROBE = "probe";
    std::string_view TEST = "test";
};

inline constexpr GatewayClientModes GATEWAY_CLIENT_MODES {};
