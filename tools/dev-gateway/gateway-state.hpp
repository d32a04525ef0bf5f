#pragma once

#include "device-registry.hpp"
#include "result.hpp"

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>

// Everything the gateway remembers. `data` holds one member per console area
// ("agents", "sessions", "cron", …) so that each area's methods own their
// slice without a schema change elsewhere.
struct GatewayState {
    nlohmann::json data = nlohmann::json::object();
    DeviceRegistry devices;
};

// The built-in fixture with relative times anchored at `nowMs`: a member
// named "x@agoMs" becomes "x" = now - value, "x@inMs" becomes "x" = now + value.
[[nodiscard]] GatewayState seedGatewayState(std::int64_t nowMs);

// The saved state when `file` exists, else the fixture. A file that does not
// parse is an error rather than silently replaced, so no pairing is lost.
[[nodiscard]] Result<GatewayState> loadGatewayState(std::filesystem::path const& file, std::int64_t nowMs);

// Writes to a sibling temporary file, flushes it and renames it over `file`,
// so a crash leaves either the old or the new state. The file is private to
// the user (0600).
[[nodiscard]] Outcome saveGatewayState(GatewayState const& state, std::filesystem::path const& file);

// Reads a file from disk; false when it cannot be read.
[[nodiscard]] bool readWholeFile(std::filesystem::path const& file, std::string& contents);
