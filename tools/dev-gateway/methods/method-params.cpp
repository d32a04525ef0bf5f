/*
 * Reads typed members from request params without throwing. Each optional reader returns an empty
 * optional when params are not an object or the member is absent or null. A member of the wrong
 * type gives an INVALID_REQUEST error that names the key. requiredStringParam builds on the string
 * reader and also refuses blank text.
 */
#include "methods/method-params.hpp"

#include "gateway/protocol/error-codes.hpp"

using nlohmann::json;

namespace {

GatewayError wrongType(char const* key, char const* expected)
{
    return makeError(GATEWAY_ERROR_CODES.INVALID_REQUEST, std::string("invalid params: ") + key + " must be " + expected);
}

} // namespace

Result<json> requireParamsObject(json const& params)
{
    // Absent params arrive as null and are read as an empty object, so handlers need no special
    // case.
    if (params.is_null())
        return json::object();
    if (!params.is_object())
        return makeError(GATEWAY_ERROR_CODES.INVALID_REQUEST, "invalid params: expected an object");
    return params;
}

Result<std::optional<std::string>> optionalStringParam(json const& params, char const* key)
{
    // Guards find against non-object JSON, so these readers work even on params that did not pass
    // through requireParamsObject.
    auto member = params.is_object() ? params.find(key) : params.end();
    if (!params.is_object() || member == params.end() || member->is_null())
        return std::optional<std::string> {};
    if (!member->is_string())
        return wrongType(key, "a string");
    return std::optional(member->get<std::string>());
}

Result<std::optional<bool>> optionalBoolParam(json const& params, char const* key)
{
    auto member = params.is_object() ? params.find(key) : params.end();
    if (!params.is_object() || member == params.end() || member->is_null())
        return std::optional<bool> {};
    if (!member->is_boolean())
        return wrongType(key, "a boolean");
    return std::optional(member->get<bool>());
}

Result<std::optional<std::int64_t>> optionalIntegerParam(json const& params, char const* key)
{
    auto member = params.is_object() ? params.find(key) : params.end();
    if (!params.is_object() || member == params.end() || member->is_null())
        return std::optional<std::int64_t> {};
    if (!member->is_number())
        return wrongType(key, "a number");
    // Reads through double and truncates toward zero, so 2.9 becomes 2 and -2.9 becomes -2.
    return std::optional(static_cast<std::int64_t>(member->get<double>()));
}

Result<std::string> requiredStringParam(json const& params, char const* key)
{
    auto value = optionalStringParam(params, key);
    if (value.isError())
        return value.error();
    // Whitespace-only text counts as missing, for example "  "; a value with surrounding spaces
    // passes but is returned untrimmed.
    if (!value.value() || trimmed(*value.value()).empty())
        return makeError(GATEWAY_ERROR_CODES.INVALID_REQUEST, std::string("invalid params: ") + key + " is required");
    return *value.value();
}

std::string trimmed(std::string const& text)
{
    // Only spaces, tabs, CR and LF are stripped from both ends; empty or all-whitespace text gives
    // "". Example: " ab \n" gives "ab".
    auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return {};
    auto end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}
