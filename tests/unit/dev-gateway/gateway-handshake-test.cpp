/*
 * Tests the development gateway's connect handshake over real sockets driven by a boost::asio
 * io_context. A GatewayTestClient opens a socket and receives a challenge nonce. connect() then
 * sends a connect request, optionally signed with a test device key. The tests cover a successful
 * hello, refusals with their detail codes, rate limiting, the pairing flow, device tokens that
 * persist across a restart through a state file, and logs that hold no secrets. Each test builds
 * its own io_context and gateway, so no state is shared between tests.
 */
#include "gateway-test-client.hpp"

#include "gateway-core.hpp"

#include <boost/asio/io_context.hpp>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using nlohmann::json;

namespace {

// Each missing level defaults to an empty object or "", so a reply without error details yields ""
// instead of throwing.
std::string detailCode(json const& response)
{
    return response.value("error", json::object()).value("details", json::object()).value("code", "");
}

// Token mode with loopback auto-approval lets a new device connecting from the test's own machine
// pair without an admin step.
GatewayOptions tokenGateway(std::string token)
{
    auto options = testGatewayOptions();
    options.authMode = AuthMode::Token;
    options.token = std::move(token);
    options.autoApproveLoopback = true;
    return options;
}

std::filesystem::path freshStateFile(std::string const& name)
{
    // The process id keeps parallel test processes from sharing a file, and the remove clears a
    // leftover from an earlier run so the test starts with no saved state.
    auto file = std::filesystem::temp_directory_path() / ("dev-gateway-" + name + "-" + std::to_string(::getpid()) + ".json");
    std::filesystem::remove(file);
    return file;
}

} // namespace

TEST(GatewayHandshake, SignedConnectGetsHelloWithDeviceTokenAndSnapshot)
{
    boost::asio::io_context io;
    auto options = testGatewayOptions();
    options.autoApproveLoopback = true;
    auto gateway = startTestGateway(io, options);
    auto device = makeTestDevice();
    GatewayTestClient client(io, gateway.port);
    ASSERT_TRUE(client.isOpen());
    // The challenge arrives as soon as the socket opens, before any connect is sent.
    EXPECT_FALSE(client.challengeNonce().empty());

    // The client signs the connect with the device key over this socket's challenge nonce.
    auto response = client.connect({ .device = &device });

    ASSERT_TRUE(response.value("ok", false)) << response.dump();
    auto const& hello = response["payload"];
    EXPECT_EQ(hello["type"], "hello-ok");
    EXPECT_EQ(hello["protocol"], 3);
    EXPECT_FALSE(hello["auth"].value("deviceToken", "").empty());
    EXPECT_EQ(hello["auth"]["role"], "operator");
    EXPECT_EQ(hello["auth"]["scopes"], json({ "operator.admin", "operator.approvals", "operator.pairing" }));
    EXPECT_EQ(hello["snapshot"]["sessionDefaults"]["mainSessionKey"], "agent:main:main");
    // The default test options do not require a shared secret, which the snapshot reports as
    // "none".
    EXPECT_EQ(hello["snapshot"]["authMode"], "none");
    EXPECT_TRUE(hello["snapshot"]["presence"].is_array());
    EXPECT_TRUE(hello["snapshot"]["policy"]["tickIntervalMs"].is_number());
    auto const& methods = hello["features"]["methods"];
    EXPECT_NE(std::find(methods.begin(), methods.end(), "health"), methods.end());
    // The first presence event after connecting carries sequence number 1.
    EXPECT_EQ(client.awaitEvent("presence").value("seq", 0), 1);
}

TEST(GatewayHandshake, TwoSocketsGetDifferentChallenges)
{
    boost::asio::io_context io;
    auto gateway = startTestGateway(io, testGatewayOptions());
    GatewayTestClient first(io, gateway.port);
    GatewayTestClient second(io, gateway.port);
    EXPECT_FALSE(first.challengeNonce().empty());
    // Nonces are per socket, so a connect signed for one socket does not match another, as the
    // "foreign nonce" refusal case shows.
    EXPECT_NE(first.challengeNonce(), second.challengeNonce());
}

TEST(GatewayHandshake, RefusesWithTheMatchingDetailCodeAndCloses)
{
    auto device = makeTestDevice();
    auto const hourAgo = currentTimeMs() - 3'600'000;
    // The secret goes into the password field in Password mode and into the token field otherwise;
    // an empty secret models a mode configured without its secret.
    auto options = [](AuthMode mode, std::string secret, bool insecure = false) {
        auto o = testGatewayOptions();
        o.authMode = mode;
        (mode == AuthMode::Password ? o.password : o.token) = std::move(secret);
        o.autoApproveLoopback = true;
        o.allowInsecureAuth = insecure;
        return o;
    };
    struct Case {
        char const* name;
        GatewayOptions gateway;
        ConnectSpec connect;
        char const* expected;
    };
    // The first five rows use no shared secret, so only the device signature, time, nonce and id
    // can fail. The next seven rows test token and password checks with a valid device. The last
    // two rows send no device, and the code depends on the client: the default client gets
    // CONTROL_UI_DEVICE_IDENTITY_REQUIRED and "cli" gets DEVICE_IDENTITY_REQUIRED.
    Case const cases[] = {
        { "wrong signature", options(AuthMode::None, ""), { .device = &device, .corruptSignature = true }, "DEVICE_SIGNATURE_INVALID" },
        { "stale signed-at", options(AuthMode::None, ""), { .device = &device, .signedAtMs = hourAgo }, "DEVICE_SIGNATURE_EXPIRED" },
        { "foreign nonce", options(AuthMode::None, ""), { .device = &device, .nonce = "other" }, "DEVICE_NONCE_MISMATCH" },
        { "empty nonce", options(AuthMode::None, ""), { .device = &device, .nonce = "" }, "DEVICE_NONCE_REQUIRED" },
        { "id not from key", options(AuthMode::None, ""), { .device = &device, .wrongDeviceId = true }, "DEVICE_ID_MISMATCH" },
        { "wrong token", options(AuthMode::Token, "secret-token"), { .device = &device, .token = "guess" }, "AUTH_TOKEN_MISMATCH" },
        { "no credentials", options(AuthMode::Token, "secret-token"), { .device = &device }, "AUTH_REQUIRED" },
        { "password in token mode", options(AuthMode::Token, "secret-token"), { .device = &device, .password = "pw" }, "AUTH_TOKEN_MISSING" },
        { "token not configured", options(AuthMode::Token, ""), { .device = &device, .token = "any" }, "AUTH_TOKEN_NOT_CONFIGURED" },
        { "wrong password", options(AuthMode::Password, "hunter22"), { .device = &device, .password = "guess" }, "AUTH_PASSWORD_MISMATCH" },
        { "token in password mode", options(AuthMode::Password, "hunter22"), { .device = &device, .token = "t" }, "AUTH_PASSWORD_MISSING" },
        { "password not configured", options(AuthMode::Password, ""), { .device = &device, .password = "x" }, "AUTH_PASSWORD_NOT_CONFIGURED" },
        { "console without device", options(AuthMode::Token, "secret-token"), { .token = "secret-token" }, "CONTROL_UI_DEVICE_IDENTITY_REQUIRED" },
        { "cli without device", options(AuthMode::Token, "secret-token"), { .clientId = "cli", .token = "secret-token" }, "DEVICE_IDENTITY_REQUIRED" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh io_context and gateway for each case keeps failures from earlier cases from
        // adding up toward the rate limit.
        boost::asio::io_context io;
        auto gateway = startTestGateway(io, c.gateway);
        GatewayTestClient client(io, gateway.port);

        auto response = client.connect(c.connect);

        EXPECT_FALSE(response.value("ok", true)) << response.dump();
        EXPECT_EQ(detailCode(response), c.expected);
        // Every refusal is also expected to close the socket with WebSocket status 1008, policy
        // violation.
        EXPECT_EQ(client.awaitClose(), 1008);
    }
}

TEST(GatewayHandshake, RateLimitsAfterRepeatedFailures)
{
    boost::asio::io_context io;
    auto options = tokenGateway("secret-token");
    // With a limit of 3, three wrong tokens are enough for the next attempt to be limited even
    // with the right token.
    options.authFailureLimit = 3;
    auto gateway = startTestGateway(io, options);
    auto device = makeTestDevice();
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Each attempt needs a new socket, because a refused connect closes the one it came on.
        GatewayTestClient client(io, gateway.port);
        EXPECT_EQ(detailCode(client.connect({ .device = &device, .token = "guess" })), "AUTH_TOKEN_MISMATCH");
    }

    GatewayTestClient client(io, gateway.port);
    auto response = client.connect({ .device = &device, .token = "secret-token" });

    EXPECT_EQ(detailCode(response), "AUTH_RATE_LIMITED");
    // The limited reply tells the client how long to wait, as a positive retryAfterMs.
    EXPECT_GT(response["error"]["details"].value("retryAfterMs", 0), 0);
}

TEST(GatewayHandshake, UnknownDeviceWaitsForPairingUntilApproved)
{
    boost::asio::io_context io;
    auto options = tokenGateway("secret-token");
    // Without auto-approval the device must be paired by hand. allowInsecureAuth lets the admin
    // connect with only the token and no device, which the refusal table shows is otherwise
    // refused.
    options.autoApproveLoopback = false;
    options.allowInsecureAuth = true;
    auto gateway = startTestGateway(io, options);
    GatewayTestClient admin(io, gateway.port);
    ASSERT_TRUE(admin.connect({ .token = "secret-token" }).value("ok", false));
    auto device = makeTestDevice();

    GatewayTestClient first(io, gateway.port);
    auto refused = first.connect({ .device = &device, .token = "secret-token" });
    ASSERT_EQ(detailCode(refused), "PAIRING_REQUIRED");
    // The requestId from the refusal ties together the pairing event, the pending list and the
    // approval.
    auto requestId = refused["error"]["details"].value("requestId", "");
    EXPECT_EQ(admin.awaitEvent("device.pair.requested")["payload"].value("requestId", ""), requestId);
    EXPECT_EQ(admin.request("device.pair.list")["payload"]["pending"][0].value("deviceId", ""), device.id);

    EXPECT_TRUE(admin.request("device.pair.approve", { { "requestId", requestId } }).value("ok", false));
    EXPECT_TRUE(admin.awaitEvent("device.pair.resolved").is_object());

    // A new socket is needed after approval because the refused one was closed.
    GatewayTestClient second(io, gateway.port);
    auto hello = second.connect({ .device = &device, .token = "secret-token" });
    ASSERT_TRUE(hello.value("ok", false)) << hello.dump();
    EXPECT_FALSE(hello["payload"]["auth"].value("deviceToken", "").empty());
    EXPECT_EQ(admin.request("device.pair.list")["payload"]["paired"][0].value("deviceId", ""), device.id);
}

TEST(GatewayHandshake, IssuedDeviceTokenWorksAfterRestartWithStateFile)
{
    auto stateFile = freshStateFile("restart");
    auto options = tokenGateway("secret-token");
    options.stateFile = stateFile;
    auto device = makeTestDevice();
    std::string deviceToken;
    {
        boost::asio::io_context io;
        auto gateway = startTestGateway(io, options);
        GatewayTestClient client(io, gateway.port);
        auto hello = client.connect({ .device = &device, .token = "secret-token" });
        deviceToken = hello["payload"]["auth"].value("deviceToken", "");
        ASSERT_FALSE(deviceToken.empty());
    }
    std::string saved;
    ASSERT_TRUE(readWholeFile(stateFile, saved));
    // The issued token must not appear in the saved file in readable form.
    EXPECT_EQ(saved.find(deviceToken), std::string::npos) << "tokens are kept only as digests";

    boost::asio::io_context io;
    auto state = loadGatewayState(stateFile, currentTimeMs());
    ASSERT_FALSE(state.isError());
    // The loaded state is handed to the new gateway, so a device token issued before the restart
    // is still accepted.
    auto gateway = startTestGateway(io, options, state.releaseValue());
    GatewayTestClient reconnect(io, gateway.port);
    auto hello = reconnect.connect({ .device = &device, .token = deviceToken });
    ASSERT_TRUE(hello.value("ok", false)) << hello.dump();
    // Reconnecting with the device token returns that same token rather than a new one.
    EXPECT_EQ(hello["payload"]["auth"]["deviceToken"], deviceToken);

    GatewayTestClient stale(io, gateway.port);
    // One extra character gives the device-token code, which differs from the shared-token
    // AUTH_TOKEN_MISMATCH.
    EXPECT_EQ(detailCode(stale.connect({ .device = &device, .token = deviceToken + "x" })), "AUTH_DEVICE_TOKEN_MISMATCH");
    std::filesystem::remove(stateFile);
}

TEST(GatewayHandshake, LogsNeverContainSecrets)
{
    boost::asio::io_context io;
    auto options = tokenGateway("secret-token-value");
    options.autoApproveLoopback = false;
    auto gateway = startTestGateway(io, options);
    auto device = makeTestDevice();
    GatewayTestClient unpaired(io, gateway.port);
    auto refused = unpaired.connect({ .device = &device, .token = "secret-token-value" });
    ASSERT_EQ(detailCode(refused), "PAIRING_REQUIRED");
    GatewayTestClient wrong(io, gateway.port);
    EXPECT_EQ(detailCode(wrong.connect({ .device = &device, .token = "wrong-token-value" })), "AUTH_TOKEN_MISMATCH");
    // Approval goes straight through the core's device state here, with no admin connection.
    gateway.server->core().state().devices.approve(refused["error"]["details"].value("requestId", ""), currentTimeMs());
    GatewayTestClient right(io, gateway.port);
    auto hello = right.connect({ .device = &device, .token = "secret-token-value" });
    auto deviceToken = hello["payload"]["auth"].value("deviceToken", "");
    ASSERT_FALSE(deviceToken.empty());

    ASSERT_FALSE(gateway.logLines->empty());
    for (auto const& line : *gateway.logLines) {
        SCOPED_TRACE(line);
        // Every log line is checked for the shared token, the wrong guess, the issued device token
        // and the device's public key text.
        for (auto const& secret : { std::string("secret-token-value"), std::string("wrong-token-value"), deviceToken, device.publicKeyText })
            EXPECT_EQ(line.find(secret), std::string::npos);
    }
}
