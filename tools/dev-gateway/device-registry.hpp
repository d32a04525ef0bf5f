#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

// Only a digest of each issued token is kept, so neither memory dumps of the
// state nor the state file hand out working credentials.
struct DeviceToken {
    std::string role;
    std::vector<std::string> scopes;
    std::string tokenSha256;
    std::int64_t createdAtMs = 0;
    std::optional<std::int64_t> rotatedAtMs;
    std::optional<std::int64_t> revokedAtMs;
    std::optional<std::int64_t> lastUsedAtMs;
};

struct PairedDevice {
    std::string deviceId;
    std::string publicKey;
    std::string displayName;
    std::string remoteIp;
    std::vector<std::string> roles;
    std::vector<std::string> scopes;
    std::vector<DeviceToken> tokens;
    std::int64_t createdAtMs = 0;
    std::int64_t approvedAtMs = 0;
};

struct PairingRequest {
    std::string requestId;
    std::string deviceId;
    std::string publicKey;
    std::string displayName;
    std::string role;
    std::vector<std::string> scopes;
    std::string remoteIp;
    bool isRepair = false;
    std::int64_t ts = 0;
};

class DeviceRegistry {
public:
    [[nodiscard]] PairedDevice const* findPaired(std::string const& deviceId) const;

    // One pending request per device: asking again refreshes it.
    PairingRequest const& requestPairing(PairingRequest request);
    // Moves a pending request to the paired devices; nullptr for unknown ids.
    PairedDevice const* approve(std::string const& requestId, std::int64_t nowMs);
    bool reject(std::string const& requestId);

    // Replaces the device's token for `role` and returns the new secret;
    // an empty string when the device is not paired.
    [[nodiscard]] std::string issueToken(std::string const& deviceId, std::string const& role,
        std::vector<std::string> const& scopes, std::int64_t nowMs);
    // True when `token` is the live token of that device and role.
    [[nodiscard]] bool acceptToken(std::string const& deviceId, std::string const& role, std::string const& token,
        std::int64_t nowMs);
    [[nodiscard]] bool hasLiveToken(std::string const& deviceId, std::string const& role) const;

    // What `device.pair.list` answers: no token secrets or digests.
    [[nodiscard]] nlohmann::json describe() const;

    [[nodiscard]] nlohmann::json toJson() const;
    // Entries of the wrong shape are skipped, never fatal.
    static DeviceRegistry fromJson(nlohmann::json const& value);

private:
    std::vector<PairedDevice> m_paired;
    std::vector<PairingRequest> m_pending;
};
