#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct DeviceAuthPayloadParams {
    std::string deviceId;
    std::string clientId;
    std::string clientMode;
    std::string role;
    std::vector<std::string> scopes;
    std::int64_t signedAtMs = 0;
    std::optional<std::string> token;
    std::string nonce;
};

// The text a device signs on connect (version 2). Fields are joined with "|"
// and scopes with "," exactly as given: no escaping, no reordering, so both
// ends must feed it the values that travel in the connect request.
[[nodiscard]] std::string buildDeviceAuthPayload(DeviceAuthPayloadParams const& params);
