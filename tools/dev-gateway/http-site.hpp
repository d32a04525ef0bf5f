#pragma once

#include "gateway-options.hpp"

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct HttpReply {
    unsigned status = 200;
    std::string contentType;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

// Answers a GET for `target` (path and query as sent): the bootstrap file,
// agent avatars and the console bundle with its single-page fallback to
// index.html, all under the configured base path. Never reads outside the
// static folder.
[[nodiscard]] HttpReply answerHttpGet(GatewayOptions const& options, nlohmann::json const& data, std::string_view target);

// Browsers send an Origin with WebSocket upgrades; without this check any web
// page the operator visits could drive the gateway. Allowed: no Origin
// (non-browser clients), the page's own origin, loopback pages and the
// configured extra origins.
[[nodiscard]] bool isWebSocketOriginAllowed(std::string_view origin, std::string_view host, GatewayOptions const& options);
