#pragma once
// The native half of the script bridge: every call a page makes arrives as
// one JSON message and is answered with a JSON value or an error text.
#include "credential-store.hpp"
#include "deep-links.hpp"
#include "result.hpp"

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace brimlet {

struct InnerSize {
    int width;
    int height;
};

struct BridgeEnvironment {
    // A secret shared only with the bridge script in the application's own
    // pages; a message without it came from some other frame.
    std::string token;
    std::function<Result<bool>(const std::string& url)> openUrl;
    std::function<const CurrentUrls&()> currentUrls;
    std::function<InnerSize()> innerSize;
    CredentialStore credentials;
};

// Answers one message {token, cmd, args}. Refused when the token is wrong;
// InvalidArgument for unknown commands and malformed arguments. Nothing
// changes when a call fails.
Result<nlohmann::json> handleBridgeMessage(std::string_view message, const BridgeEnvironment& environment);

// 32 random bytes in hex, for BridgeEnvironment::token.
std::string makeBridgeToken();

} // namespace brimlet
