#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <variant>

// A refusal as it travels in a response frame: `{code, message, details?}`.
struct GatewayError {
    std::string code;
    std::string message;
    nlohmann::json details; // null when there are none
};

// Value or GatewayError. No operator bool on purpose: callers say which one
// they mean with isError().
template<typename T>
class [[nodiscard]] Result {
public:
    Result(T value)
        : m_value(std::move(value))
    {
    }
    Result(GatewayError error)
        : m_value(std::move(error))
    {
    }

    bool isError() const { return std::holds_alternative<GatewayError>(m_value); }
    T& value() { return std::get<T>(m_value); }
    T const& value() const { return std::get<T>(m_value); }
    GatewayError const& error() const { return std::get<GatewayError>(m_value); }
    T releaseValue() { return std::move(std::get<T>(m_value)); }

private:
    std::variant<T, GatewayError> m_value;
};

struct Success { };
using Outcome = Result<Success>;

inline GatewayError makeError(std::string_view code, std::string message, nlohmann::json details = nullptr)
{
    return GatewayError { std::string(code), std::move(message), std::move(details) };
}
