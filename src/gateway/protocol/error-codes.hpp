#pragma once

#include <string_view>

// The `error.code` of a refused request. A missing code reads as UNAVAILABLE
// on the console side, so that is also the code for "not ready yet".
struct GatewayErrorCodes {
    std::string_view INVALID_REQUEST = "INVALID_REQUEST";
    std::string_view UNAVAILABLE = "UNAVAILABLE";
    std::string_view UNAUTHORIZED = "UNAUTHORIZED";
    std::string_view NOT_PAIRED = "NOT_PAIRED";
    std::string_view NOT_FOUND = "NOT_FOUND";
};

inline constexpr GatewayErrorCodes GATEWAY_ERROR_CODES {};

// Defaults the console substitutes for a refusal without code or message.
inline constexpr std::string_view DEFAULT_GATEWAY_ERROR_CODE = "UNAVAILABLE";
inline constexpr std::string_view DEFAULT_GATEWAY_ERROR_MESSAGE = "request failed";
