#pragma once

#include "gateway-options.hpp"
#include "result.hpp"

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class DeviceRegistry;

struct DeviceBlock {
    std::string id;
    std::string publicKey;
    std::string signature;
    std::int64_t signedAt = 0;
    std::string nonce;
};

struct ConnectRequest {
    nlohmann::json client;
    std::string clientId;
    std::string clientMode;
    std::string role;
    std::vector<std::string> scopes;
    std::optional<DeviceBlock> device;
    std::optional<std::string> token;
    std::optional<std::string> password;
};

enum class AuthenticatedBy {
    Open,
    SharedToken,
    Password,
    DeviceToken,
};

// Shape checks of the connect params; wrong types give INVALID_REQUEST.
[[nodiscard]] Result<ConnectRequest> parseConnectRequest(nlohmann::json const& params);

// The device block must name the key's own id, answer this socket's
// challenge, be signed recently and carry a valid signature over the v2
// payload of the values sent. Refusals carry a DEVICE_* detail code.
[[nodiscard]] Outcome verifyDeviceBlock(ConnectRequest const& request, std::string_view challengeNonce,
    std::int64_t nowMs, std::chrono::milliseconds skew);

// Checks the shared secret or the device token against the auth mode.
// Refusals carry the AUTH_* detail code the console's hints are keyed on.
[[nodiscard]] Result<AuthenticatedBy> authenticateConnect(ConnectRequest const& request, GatewayOptions const& options,
    DeviceRegistry& devices, std::int64_t nowMs);

// A connect refusal: `code` for the frame, the detail code in details.code.
[[nodiscard]] GatewayError connectRefusal(std::string_view code, std::string_view detailCode, std::string message,
    nlohmann::json extraDetails = nlohmann::json::object());
