/*
 * Turns the argument list into GatewayOptions. parseCommandLine walks the arguments, lets isFlag
 * consume the switches that take no value, and hands every other name together with the argument
 * after it to applyOption. After the loop, a secret missing from the command line may be taken
 * from the environment, and resolveAuth then infers the auth mode when --auth was absent and
 * refuses unsafe combinations. The first error stops parsing and is returned as the Result.
 */
#include "gateway-options.hpp"

#include <boost/asio/ip/address.hpp>
#include <charconv>

namespace {

// Help text only: the accepted names are decided by isFlag and applyOption, so a new option needs
// an entry in one of those as well as here.
constexpr std::string_view usage = R"(Usage: quorvane-dev-gateway [options]
  --port N                 listen port (default 18789; 0 picks a free one)
  --bind ADDRESS           listen address (default 127.0.0.1)
  --state FILE             load and save devices and state in FILE
  --token T                token auth (or QUORVANE_GATEWAY_TOKEN)
  --password P             password auth (or QUORVANE_GATEWAY_PASSWORD)
  --auth none|token|password   choose the auth mode explicitly
  --auto-approve-loopback  pair new devices connecting from loopback at once
  --allow-insecure-auth    let token/password clients in without a device identity
  --base-path P            serve the console under P (e.g. /quorvane)
  --static DIR             console bundle folder (default <repo>/dist)
  --allow-origin ORIGIN    also accept WebSocket upgrades from ORIGIN
  --tick-ms N              interval of the tick event (default 30000)
  --help
)";

// from_chars must consume the whole string and the value must not exceed `max`. With max 65535,
// "8080" passes, "80x" stops at 'x' so the end check fails, "70000" is over the limit, and an
// empty string or "-1" fail to parse.
Result<std::uint64_t> parseNumber(std::string const& text, std::uint64_t max)
{
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value > max)
        return makeError("INVALID_ARGUMENT", "not a number in range: " + text);
    return value;
}

// Only literal IPv4 or IPv6 addresses parse, so a host name such as "localhost" counts as not
// loopback and needs a secret.
bool isLoopbackAddress(std::string const& address)
{
    boost::system::error_code error;
    auto parsed = boost::asio::ip::make_address(address, error);
    return !error && parsed.is_loopback();
}

// The caller has already checked that a value follows. Repeating an option overwrites the earlier
// value, except --allow-origin, which appends.
Outcome applyOption(GatewayOptions& options, std::string const& name, std::string const& value)
{
    if (name == "--port") {
        auto port = parseNumber(value, 65535);
        if (port.isError())
            return port.error();
        options.port = static_cast<std::uint16_t>(port.value());
    } else if (name == "--bind") {
        options.bindAddress = value;
    } else if (name == "--state") {
        options.stateFile = value;
    } else if (name == "--token") {
        options.token = value;
    } else if (name == "--password") {
        options.password = value;
    } else if (name == "--auth") {
        // The value is checked first, so the ternary below falls through to None only for "none".
        if (value != "none" && value != "token" && value != "password")
            return makeError("INVALID_ARGUMENT", "--auth takes none, token or password");
        options.authMode = value == "token" ? AuthMode::Token : value == "password" ? AuthMode::Password : AuthMode::None;
    } else if (name == "--base-path") {
        auto basePath = normalizeBasePath(value);
        if (!basePath)
            return makeError("INVALID_ARGUMENT", "--base-path must look like /segment/segment");
        options.basePath = *basePath;
    } else if (name == "--static") {
        options.staticDir = value;
    } else if (name == "--allow-origin") {
        options.allowedOrigins.push_back(value);
    } else if (name == "--tick-ms") {
        // The cap is 24 hours (86,400,000 ms). Zero is refused separately because it parses as a
        // valid number.
        auto ms = parseNumber(value, 24 * 3600 * 1000);
        if (ms.isError() || ms.value() == 0)
            return makeError("INVALID_ARGUMENT", "--tick-ms must be a positive number");
        options.tickInterval = std::chrono::milliseconds(ms.value());
    } else {
        return makeError("INVALID_ARGUMENT", "unknown option: " + name);
    }
    return Success {};
}

// Returns true for a valueless switch and records it as a side effect: each assignment evaluates
// to true, so one statement both sets and reports.
bool isFlag(std::string const& name, GatewayOptions& options, bool& help)
{
    if (name == "--auto-approve-loopback")
        return options.autoApproveLoopback = true;
    if (name == "--allow-insecure-auth")
        return options.allowInsecureAuth = true;
    if (name == "--help" || name == "-h")
        return help = true;
    return false;
}

// Without --auth, a token alone gives Token, a password alone gives Password, and neither gives
// None. An explicit --auth is kept as given, even when it names a secret that was not supplied.
Outcome resolveAuth(GatewayOptions& options, bool modeGiven)
{
    if (!options.token.empty() && !options.password.empty())
        return makeError("INVALID_ARGUMENT", "give either a token or a password, not both");
    if (!modeGiven)
        options.authMode = !options.token.empty() ? AuthMode::Token : !options.password.empty() ? AuthMode::Password : AuthMode::None;
    // Anyone on the network could drive an open gateway: only loopback may go without a secret.
    if (options.authMode == AuthMode::None && !isLoopbackAddress(options.bindAddress))
        return makeError("INVALID_ARGUMENT", "binding beyond loopback needs --token or --password");
    return Success {};
}

} // namespace

std::string_view authModeName(AuthMode mode)
{
    switch (mode) {
    case AuthMode::Token:
        return "token";
    case AuthMode::Password:
        return "password";
    case AuthMode::None:
        break;
    }
    // Reached for None and for any value outside the listed enumerators.
    return "none";
}

std::string_view commandLineUsage()
{
    return usage;
}

// Examples: "/console/" becomes "/console", while "/" or "" become "", meaning no base path.
// "console" has no leading slash and is refused, as are "/a//b" and any ".." even inside a
// segment, such as "/a..b".
std::optional<std::string> normalizeBasePath(std::string_view path)
{
    while (!path.empty() && path.back() == '/')
        path.remove_suffix(1);
    if (path.empty())
        return std::string();
    if (path.front() != '/' || path.find("//") != std::string_view::npos || path.find("..") != std::string_view::npos)
        return std::nullopt;
    for (char c : path) {
        // This whitelist keeps quotes, angle brackets and backslashes out, which injectBasePath
        // relies on when it writes the path into a script element.
        bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-' || c == '_' || c == '.';
        if (!safe)
            return std::nullopt;
    }
    return std::string(path);
}

// `environment` is treated as unset when it returns null, so tests can pass a stub instead of
// reading the process environment.
Result<CommandLine> parseCommandLine(std::vector<std::string> const& arguments,
    std::function<char const*(char const*)> const& environment)
{
    CommandLine result;
    auto& options = result.options;
    bool modeGiven = false;
    for (size_t index = 0; index < arguments.size(); ++index) {
        auto const& name = arguments[index];
        // Switches are tested first, so they never consume the following argument as a value.
        if (isFlag(name, options, result.helpRequested))
            continue;
        // A value-taking option as the last argument, such as a trailing "--port", is an error.
        if (index + 1 >= arguments.size())
            return makeError("INVALID_ARGUMENT", "missing value for " + name);
        modeGiven = modeGiven || name == "--auth";
        auto applied = applyOption(options, name, arguments[++index]);
        if (applied.isError())
            return applied.error();
    }
    // The environment is read only when no secret came from the command line, and the token
    // variable wins over the password variable, so at most one secret is taken from it.
    if (options.token.empty() && options.password.empty()) {
        if (auto const* token = environment("QUORVANE_GATEWAY_TOKEN"))
            options.token = token;
        else if (auto const* password = environment("QUORVANE_GATEWAY_PASSWORD"))
            options.password = password;
    }
    auto auth = resolveAuth(options, modeGiven);
    if (auth.isError())
        return auth.error();
    return result;
}
