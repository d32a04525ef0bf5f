/*
 * Checks the gateway's command-line parser by feeding it argument lists and a map that answers
 * environment lookups. Tests cover the defaults, every option set at once, secrets taken from
 * environment variables, and a table of argument lists that must each be rejected.
 */
#include "gateway-options.hpp"

#include <gtest/gtest.h>
#include <map>

namespace {

// Wraps parseCommandLine so each test gives its environment as a map. A name absent from the map
// yields nullptr, so an empty map acts as an environment with none of the gateway's variables set.
Result<CommandLine> parse(std::vector<std::string> arguments, std::map<std::string, std::string> environment = {})
{
    // The lambda captures the map by value, so the returned c_str() pointers point into the
    // lambda's own copy.
    return parseCommandLine(arguments, [environment](char const* name) -> char const* {
        auto entry = environment.find(name);
        return entry == environment.end() ? nullptr : entry->second.c_str();
    });
}

} // namespace

TEST(GatewayOptions, DefaultsToLoopbackWithoutAuth)
{
    auto parsed = parse({});
    ASSERT_FALSE(parsed.isError());
    auto const& options = parsed.value().options;
    EXPECT_EQ(options.port, 18789);
    EXPECT_EQ(options.bindAddress, "127.0.0.1");
    EXPECT_EQ(options.authMode, AuthMode::None);
    EXPECT_FALSE(options.autoApproveLoopback);
}

TEST(GatewayOptions, ReadsEveryOption)
{
    // Port 0 must be accepted, and the base path given as "/ui/" is expected back without its
    // trailing slash.
    auto parsed = parse({ "--port", "0", "--state", "/tmp/s.json", "--token", "t", "--auto-approve-loopback",
        "--base-path", "/ui/", "--static", "/srv/dist", "--allow-origin", "brimlet://app", "--tick-ms", "500" });
    ASSERT_FALSE(parsed.isError()) << parsed.error().message;
    auto const& options = parsed.value().options;
    EXPECT_EQ(options.port, 0);
    EXPECT_EQ(options.stateFile, std::filesystem::path("/tmp/s.json"));
    EXPECT_EQ(options.authMode, AuthMode::Token);
    EXPECT_EQ(options.token, "t");
    EXPECT_TRUE(options.autoApproveLoopback);
    EXPECT_EQ(options.basePath, "/ui");
    EXPECT_EQ(options.staticDir, std::filesystem::path("/srv/dist"));
    EXPECT_EQ(options.allowedOrigins, std::vector<std::string> { "brimlet://app" });
    EXPECT_EQ(options.tickInterval.count(), 500);
}

// With no --token or --password on the command line, each variable alone selects its matching auth
// mode, and an empty environment leaves auth off.
TEST(GatewayOptions, SecretsMayComeFromTheEnvironment)
{
    static const struct {
        char const* name;
        std::map<std::string, std::string> environment;
        AuthMode mode;
    } cases[] = {
        { "token", { { "QUORVANE_GATEWAY_TOKEN", "t" } }, AuthMode::Token },
        { "password", { { "QUORVANE_GATEWAY_PASSWORD", "p" } }, AuthMode::Password },
        { "neither", {}, AuthMode::None },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto parsed = parse({}, c.environment);
        ASSERT_FALSE(parsed.isError());
        EXPECT_EQ(parsed.value().options.authMode, c.mode);
    }
}

TEST(GatewayOptions, RefusesInconsistentOrUnsafeCommandLines)
{
    static const struct {
        char const* name;
        std::vector<std::string> arguments;
    } cases[] = {
        { "open gateway beyond loopback", { "--bind", "0.0.0.0" } },
        { "token and password", { "--token", "t", "--password", "p" } },
        { "port out of range", { "--port", "70000" } },
        { "port not a number", { "--port", "abc" } },
        { "missing value", { "--state" } },
        { "unknown option", { "--verbose" } },
        { "base path with a parent step", { "--base-path", "/a/../b" } },
        { "base path with quotes", { "--base-path", "/a\"b" } },
        { "bad auth mode", { "--auth", "tailscale" } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(parse(c.arguments).isError());
    }
    // Binding beyond loopback is accepted once a token is given, so the first refused case is
    // refused for lacking auth rather than for the address alone.
    EXPECT_FALSE(parse({ "--bind", "0.0.0.0", "--token", "t" }).isError());
}
