#pragma once

#include <array>
#include <string_view>

// Values both ends of the handshake must agree on.
inline constexpr int GATEWAY_PROTOCOL_VERSION = 3;

// A page may not close a socket with 1008, so a refused connect is closed by
// the console with this application-range code instead.
inline constexpr int CONNECT_FAILED_CLOSE_CODE = 4008;
inline constexpr std::string_view CONNECT_FAILED_CLOSE_REASON = "connect failed";

inline constexpr std::string_view OPERATOR_ROLE = "operator";
inline constexpr std::array<std::string_view, 3> OPERATOR_SCOPES {
    "operator.admin",
    "operator.approvals",
    "operator.pairing",
};

inline constexpr std::string_view CONTROL_UI_BOOTSTRAP_CONFIG_PATH = "/__quorvane/control-ui-config.json";
inline constexpr std::string_view CONTROL_UI_BASE_PATH_GLOBAL = "__QUORVANE_CONTROL_UI_BASE_PATH__";
