#pragma once
// Reading JSON from the network or storage: a wrong shape reads as absent,
// nothing here throws.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace ui {

using Json = nlohmann::json;

// Parses text; malformed text gives nullopt.
std::optional<Json> parseJson(std::string_view text);

// The member `key` of an object, or nullptr when `value` is not an object
// or has no such member.
const Json* member(const Json& value, std::string_view key);

std::optional<std::string> getString(const Json& value, std::string_view key);
// Numbers only (no numeric strings); NaN never appears in parsed JSON.
std::optional<double> getNumber(const Json& value, std::string_view key);
std::optional<bool> getBool(const Json& value, std::string_view key);
// The member when it is an object / an array.
const Json* getObject(const Json& value, std::string_view key);
const Json* getArray(const Json& value, std::string_view key);

// Serialises without throwing: invalid UTF-8 becomes U+FFFD.
std::string toJsonText(const Json& value);

} // namespace ui
