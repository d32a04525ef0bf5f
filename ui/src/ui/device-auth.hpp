#pragma once
// The device token store: tokens the gateway issued to this device, one per
// role, kept for one device at a time in the credential vault (a plain store
// in local storage is moved there). Reads never fail (a corrupt store reads
// as empty) and refused writes are ignored: the console then connects with
// the shared token next time.
#include "runtime/platform.hpp"
#include "runtime/task.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

inline constexpr std::string_view DEVICE_AUTH_STORAGE_KEY = "quorvane.device.auth.v1";

struct DeviceAuthEntry {
    std::string token;
    std::string role;
    std::vector<std::string> scopes;
    double updatedAtMs = 0;
};

struct DeviceAuthTokenKey {
    std::string deviceId;
    std::string role;
};

struct StoreDeviceAuthTokenParams {
    std::string deviceId;
    std::string role;
    std::string token;
    std::vector<std::string> scopes;
};

// The role trimmed of surrounding white space.
std::string normalizeDeviceAuthRole(std::string_view role);
// Each scope trimmed, empty ones dropped, duplicates removed, sorted by code unit.
std::vector<std::string> normalizeDeviceAuthScopes(const std::vector<std::string>& scopes);

ui::Task<std::optional<DeviceAuthEntry>> loadDeviceAuthToken(ui::Platform platform, DeviceAuthTokenKey key);
// Writes the entry (replacing a store that belonged to another device) and
// returns it.
ui::Task<DeviceAuthEntry> storeDeviceAuthToken(ui::Platform platform, StoreDeviceAuthTokenParams params);
ui::Task<void> clearDeviceAuthToken(ui::Platform platform, DeviceAuthTokenKey key);

} // namespace quorvane
