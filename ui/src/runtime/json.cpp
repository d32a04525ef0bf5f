/*
 * Thin wrappers over nlohmann::json that turn a parse failure or type mismatch into nullopt or
 * nullptr; each typed getter goes through member, so a non-object value and a missing key read the
 * same.
 */
#include "json.hpp"

namespace ui {

std::optional<Json> parseJson(std::string_view text)
{
    // With exceptions off, malformed input yields a value marked as discarded instead of throwing.
    auto parsed = Json::parse(text.begin(), text.end(), nullptr, false);
    if (parsed.is_discarded())
        return std::nullopt;
    return parsed;
}

const Json* member(const Json& value, std::string_view key)
{
    if (!value.is_object())
        return nullptr;
    auto found = value.find(key);
    if (found == value.end())
        return nullptr;
    return &*found;
}

std::optional<std::string> getString(const Json& value, std::string_view key)
{
    auto* found = member(value, key);
    if (!found || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

std::optional<double> getNumber(const Json& value, std::string_view key)
{
    auto* found = member(value, key);
    if (!found || !found->is_number())
        return std::nullopt;
    // An integer member is converted to double here.
    return found->get<double>();
}

std::optional<bool> getBool(const Json& value, std::string_view key)
{
    auto* found = member(value, key);
    if (!found || !found->is_boolean())
        return std::nullopt;
    return found->get<bool>();
}

const Json* getObject(const Json& value, std::string_view key)
{
    auto* found = member(value, key);
    return found && found->is_object() ? found : nullptr;
}

const Json* getArray(const Json& value, std::string_view key)
{
    auto* found = member(value, key);
    return found && found->is_array() ? found : nullptr;
}

std::string toJsonText(const Json& value)
{
    // Compact output (indent -1), with non-ASCII text kept as UTF-8 rather than escaped.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace ui
