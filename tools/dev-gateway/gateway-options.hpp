#pragma once

#include "result.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class AuthMode {
    None,
    Token,
    Password,
};

[[nodiscard]] std::string_view authModeName(AuthMode mode);

struct GatewayOptions {
    std::string bindAddress = "127.0.0.1";
    std::uint16_t port = 18789;
    std::optional<std::filesystem::path> stateFile;

    AuthMode authMode = AuthMode::None;
    std::string token;
    std::string password;
    bool autoApproveLoopback = false;
    // Lets a client without a device identity in when it proved the shared
    // token or password (pages served over plain HTTP cannot sign).
    bool allowInsecureAuth = false;

    std::string basePath;
    std::filesystem::path staticDir;
    // Browser origins allowed to open the WebSocket besides the page's own
    // origin and loopback pages.
    std::vector<std::string> allowedOrigins;

    std::chrono::milliseconds tickInterval { 30000 };
    std::chrono::milliseconds signedAtSkew { std::chrono::minutes(10) };
    int authFailureLimit = 10;
    std::chrono::milliseconds authFailureWindow { std::chrono::minutes(1) };
    std::size_t maxFrameBytes = 25 * 1024 * 1024;
    std::string version = "2026.1.0-dev";

    // Where log lines go; never handed a secret. Defaults to stderr.
    std::function<void(std::string_view)> log;
};

struct CommandLine {
    GatewayOptions options;
    bool helpRequested = false;
};

// Reads the command line; secrets may also come from the environment
// (QUORVANE_GATEWAY_TOKEN, QUORVANE_GATEWAY_PASSWORD) so they need not show in
// the process list. Inconsistent or unsafe combinations are errors.
[[nodiscard]] Result<CommandLine> parseCommandLine(std::vector<std::string> const& arguments,
    std::function<char const*(char const*)> const& environment);

[[nodiscard]] std::string_view commandLineUsage();

// A base path is "" or "/segment[/segment…]" of URL-safe characters.
[[nodiscard]] std::optional<std::string> normalizeBasePath(std::string_view path);
