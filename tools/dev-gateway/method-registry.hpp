#pragma once

#include "result.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

class GatewayCore;
struct GatewayState;
struct ClientSession;

// What a handler may use while it runs. The references are valid only during
// the call; an asynchronous handler copies what it needs.
struct MethodContext {
    GatewayCore& core;
    GatewayState& state;
    ClientSession const& client;
    std::int64_t nowMs;
};

using MethodReply = std::function<void(Result<nlohmann::json>)>;
// Answers at once by returning.
using MethodHandler = std::function<Result<nlohmann::json>(MethodContext&, nlohmann::json const& params)>;
// Answers later through `reply`; a reply after the client left is dropped.
using AsyncMethodHandler = std::function<void(MethodContext&, nlohmann::json const& params, MethodReply reply)>;

class MethodRegistry {
public:
    void add(std::string name, MethodHandler handler);
    void addAsync(std::string name, AsyncMethodHandler handler);

    [[nodiscard]] AsyncMethodHandler const* find(std::string_view name) const;
    [[nodiscard]] std::vector<std::string> names() const;

private:
    std::map<std::string, AsyncMethodHandler, std::less<>> m_handlers;
};
