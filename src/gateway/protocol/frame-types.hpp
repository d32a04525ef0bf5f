#pragma once

#include <string_view>

// The `type` member of every frame, and of the connect answer.
struct GatewayFrameTypes {
    std::string_view REQUEST = "req";
    std::string_view RESPONSE = "res";
    std::string_view EVENT = "event";
    std::string_view HELLO_OK = "hello-ok";
};

inline constexpr GatewayFrameTypes GATEWAY_FRAME_TYPES {};
