#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

// Detail codes a gateway puts into `error.details.code` when it refuses a
// connect. Consumers must carry unknown strings through unchanged.
struct ConnectErrorDetailCodesTable {
    std::string_view AUTH_REQUIRED = "AUTH_REQUIRED";
    std::string_view AUTH_UNAUTHORIZED = "AUTH_UNAUTHORIZED";
    std::string_view AUTH_TOKEN_MISSING = "AUTH_TOKEN_MISSING";
    std::string_view AUTH_TOKEN_MISMATCH = "AUTH_TOKEN_MISMATCH";
    std::string_view AUTH_TOKEN_NOT_CONFIGURED = "AUTH_TOKEN_NOT_CONFIGURED";
    std::string_view AUTH_PASSWORD_MISSING = "AUTH_PASSWORD_MISSING";
    std::string_view AUTH_PASSWORD_MISMATCH = "AUTH_PASSWORD_MISMATCH";
    std::string_view AUTH_PASSWORD_NOT_CONFIGURED = "AUTH_PASSWORD_NOT_CONFIGURED";
    std::string_view AUTH_DEVICE_TOKEN_MISMATCH = "AUTH_DEVICE_TOKEN_MISMATCH";
    std::string_view AUTH_RATE_LIMITED = "AUTH_RATE_LIMITED";
    std::string_view AUTH_TAILSCALE_IDENTITY_MISSING = "AUTH_TAILSCALE_IDENTITY_MISSING";
    std::string_view AUTH_TAILSCALE_PROXY_MISSING = "AUTH_TAILSCALE_PROXY_MISSING";
    std::string_view AUTH_TAILSCALE_WHOIS_FAILED = "AUTH_TAILSCALE_WHOIS_FAILED";
    std::string_view AUTH_TAILSCALE_IDENTITY_MISMATCH = "AUTH_TAILSCALE_IDENTITY_MISMATCH";
    std::string_view CONTROL_UI_DEVICE_IDENTITY_REQUIRED = "CONTROL_UI_DEVICE_IDENTITY_REQUIRED";
    std::string_view DEVICE_IDENTITY_REQUIRED = "DEVICE_IDENTITY_REQUIRED";
    std::string_view PAIRING_REQUIRED = "PAIRING_REQUIRED";
};

inline constexpr ConnectErrorDetailCodesTable ConnectErrorDetailCodes {};

// The detail code of a refusal's `details`: its `code` member when `details`
// is a non-array object and `code` is a string with a non-blank character.
// The string is returned as sent (untrimmed); any other shape gives nullopt.
[[nodiscard]] std::optional<std::string> readConnectErrorDetailCode(nlohmann::json const& details);
