#pragma once

#include "result.hpp"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// Readers for request params. Absent params read as an empty object; a
// member of the wrong type is an INVALID_REQUEST, never a throw.
[[nodiscard]] Result<nlohmann::json> requireParamsObject(nlohmann::json const& params);
[[nodiscard]] Result<std::optional<std::string>> optionalStringParam(nlohmann::json const& params, char const* key);
[[nodiscard]] Result<std::optional<bool>> optionalBoolParam(nlohmann::json const& params, char const* key);
[[nodiscard]] Result<std::optional<std::int64_t>> optionalIntegerParam(nlohmann::json const& params, char const* key);
[[nodiscard]] Result<std::string> requiredStringParam(nlohmann::json const& params, char const* key);

[[nodiscard]] std::string trimmed(std::string const& text);
