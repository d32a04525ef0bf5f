/*
 * Drives a live gateway over WebSocket and HTTP on a loopback port, with everything on one
 * io_context that the test client pumps while it waits. Each test starts a gateway with loopback
 * auto-approval on and connects clients built from freshly generated device keys. It then checks
 * responses, error codes, close codes and event sequence numbers. Table-driven cases pair a
 * request or raw frame with a predicate or an expected code, and SCOPED_TRACE labels each one so a
 * failure names its case.
 */
#include "gateway-test-client.hpp"

#include "gateway-core.hpp"

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

using nlohmann::json;

namespace {

// Every test in this file starts from these options, so connects come from loopback clients with
// auto-approval switched on.
GatewayOptions openGateway()
{
    auto options = testGatewayOptions();
    options.autoApproveLoopback = true;
    return options;
}

// A client past its handshake, with its own presence event taken.
std::unique_ptr<GatewayTestClient> connectedClient(boost::asio::io_context& io, std::uint16_t port, TestDevice const& device)
{
    auto client = std::make_unique<GatewayTestClient>(io, port);
    EXPECT_TRUE(client->connect({ .device = &device }).value("ok", false));
    // Taking the presence event removes it from the client's queue, so later
    // awaitEvent("presence") calls see only events caused by other connections.
    EXPECT_TRUE(client->awaitEvent("presence").is_object());
    return client;
}

std::string errorCode(json const& response)
{
    // Gives an empty string when the response has no error object or no code, so a success never
    // equals an expected code.
    return response.value("error", json::object()).value("code", "");
}

} // namespace

TEST(GatewayRequests, OverviewMethodsAnswerWhatTheConsoleReads)
{
    boost::asio::io_context io;
    auto gateway = startTestGateway(io, openGateway());
    auto device = makeTestDevice();
    auto client = connectedClient(io, gateway.port, device);
    // Taken before any request so the final cron check can require a wake time no earlier than the
    // test's start.
    auto const now = currentTimeMs();

    static const struct {
        char const* method;
        json params;
        std::function<bool(json const&)> holds;
    } cases[] = {
        { "system-presence", {}, [](json const& p) { return p.is_array() && p.size() >= 3 && p[0]["mode"] == "gateway"; } },
        { "health", {}, [](json const& p) { return p.value("ok", false) && p["ts"].is_number(); } },
        { "status", {}, [](json const& p) { return p["securityAudit"]["summary"].contains("critical"); } },
        { "last-heartbeat", {}, [](json const& p) { return p["ts"].is_number(); } },
        { "models.list", {}, [](json const& p) { return !p["models"].empty() && p["models"][0].contains("id"); } },
        { "cron.status", {}, [](json const& p) { return p["enabled"] == true && p["jobs"] == 3 && p["nextWakeAtMs"].is_number(); } },
        { "agent.identity.get", { { "sessionKey", "agent:ops:main" } }, [](json const& p) { return p["agentId"] == "ops" && p["avatar"] == "/avatar/ops"; } },
        { "agent.identity.get", json::object(), [](json const& p) { return p["agentId"] == "main" && p["name"] == "Quill"; } },
        { "agent.identity.get", { { "agentId", "ops" } }, [](json const& p) { return p["name"] == "Ops Runner"; } },
        { "sessions.list", { { "includeGlobal", false }, { "includeUnknown", false } },
            [](json const& p) { return p["count"] == 6 && p["sessions"].size() == 6; } },
        { "sessions.list", { { "includeGlobal", true }, { "includeUnknown", true }, { "limit", 2 } },
            [](json const& p) { return p["count"] == 2 && p["sessions"][0]["key"] == "agent:main:main"; } },
        { "sessions.list", { { "includeGlobal", true }, { "includeUnknown", true }, { "activeMinutes", 120 } },
            [](json const& p) { return p["count"] == 4; } },
        { "channels.status", { { "probe", true }, { "timeoutMs", 8000 } },
            [](json const& p) { return p["channels"]["whatsapp"]["probe"]["ok"] == true && p["channels"]["whatsapp"]["lastProbeAt"].is_number(); } },
        { "channels.status", { { "probe", false } },
            [](json const& p) { return !p["channels"]["whatsapp"].contains("probe") && p["channelAccounts"]["telegram"].size() == 2; } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.params.dump());
        // Table entries written as {} hold a null json, which is sent as an empty object, so every
        // request here carries a params field.
        auto response = client->request(c.method, c.params.is_null() ? json::object() : c.params);
        ASSERT_TRUE(response.value("ok", false)) << response.dump();
        EXPECT_TRUE(c.holds(response["payload"])) << response["payload"].dump();
    }
    // nextWakeAtMs falls back to 0 when absent, which would fail this check.
    EXPECT_GE(client->request("cron.status")["payload"].value("nextWakeAtMs", std::int64_t { 0 }), now);
}

TEST(GatewayRequests, BadRequestsGetErrorsAndTheSocketStays)
{
    boost::asio::io_context io;
    auto gateway = startTestGateway(io, openGateway());
    auto device = makeTestDevice();
    auto client = connectedClient(io, gateway.port, device);

    static const struct {
        char const* name;
        std::string frame;
        char const* code;
    } cases[] = {
        { "unknown method", R"({"type":"req","id":"a","method":"nope.nothing"})", "INVALID_REQUEST" },
        { "method not a string", R"({"type":"req","id":"a","method":42})", "INVALID_REQUEST" },
        { "params of the wrong type", R"({"type":"req","id":"a","method":"sessions.list","params":{"limit":"ten"}})", "INVALID_REQUEST" },
        { "params not an object", R"({"type":"req","id":"a","method":"channels.status","params":[1]})", "INVALID_REQUEST" },
        { "unknown agent", R"({"type":"req","id":"a","method":"agent.identity.get","params":{"agentId":"ghost"}})", "NOT_FOUND" },
        { "second connect", R"({"type":"req","id":"a","method":"connect","params":{}})", "INVALID_REQUEST" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Raw frames bypass request(), so malformed shapes reach the gateway as written. Each case
        // reuses id "a", and awaitResponse removes the matching response before the next case
        // sends.
        client->sendText(c.frame);
        auto response = client->awaitResponse("a");
        EXPECT_FALSE(response.value("ok", true)) << response.dump();
        EXPECT_EQ(errorCode(response), c.code);
        EXPECT_FALSE(response["error"].value("message", "").empty());
    }
    // The message names the method. The health request then shows the socket survived every
    // refused frame.
    EXPECT_EQ(client->request("nope.nothing")["error"]["message"], "unknown method: nope.nothing");
    EXPECT_TRUE(client->request("health").value("ok", false));
}

TEST(GatewayRequests, RequestBeforeConnectIsRefusedButConnectStillWorks)
{
    boost::asio::io_context io;
    auto gateway = startTestGateway(io, openGateway());
    auto device = makeTestDevice();
    GatewayTestClient client(io, gateway.port);

    // Sent before any connect, and answered with UNAVAILABLE rather than a close; the connect that
    // follows must still succeed on the same socket.
    auto early = client.request("health");

    EXPECT_FALSE(early.value("ok", true));
    EXPECT_EQ(errorCode(early), "UNAVAILABLE");
    EXPECT_TRUE(client.connect({ .device = &device }).value("ok", false));
}

TEST(GatewayRequests, MalformedFramesCloseTheSocket)
{
    static const struct {
        char const* name;
        std::string text;
        bool binary;
        int closeCode;
    } cases[] = {
        { "not JSON", "{nope", false, 1008 },
        { "JSON array", "[1,2]", false, 1008 },
        { "event from a client", R"({"type":"event","event":"tick"})", false, 1008 },
        { "request without id", R"({"type":"req","method":"health"})", false, 1008 },
        { "binary frame", "\x01\x02", true, 1003 },
        { "oversized frame", std::string(70000, ' '), false, 1009 },
    };
    // Each case builds a fresh io_context and gateway, so a close in one case cannot affect the
    // next.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        boost::asio::io_context io;
        auto options = openGateway();
        // The 70000-space frame exceeds this 65536-byte limit and gets close code 1009, message
        // too big in the WebSocket standard. Binary data gets 1003 and the other misuse 1008,
        // policy violation.
        options.maxFrameBytes = 65536;
        auto gateway = startTestGateway(io, options);
        GatewayTestClient client(io, gateway.port);

        c.binary ? client.sendBinary(c.text) : client.sendText(c.text);

        EXPECT_EQ(client.awaitClose(), c.closeCode);
        // A client opening after the close shows that one bad frame ends only that connection.
        GatewayTestClient next(io, gateway.port);
        EXPECT_TRUE(next.isOpen()) << "the gateway keeps serving";
    }
}

TEST(GatewayRequests, PresenceEventsCountUpPerConnection)
{
    boost::asio::io_context io;
    auto gateway = startTestGateway(io, openGateway());
    auto device = makeTestDevice();
    GatewayTestClient first(io, gateway.port);
    ASSERT_TRUE(first.connect({ .device = &device }).value("ok", false));
    // seq counts per connection: the first client's own presence is 1 and the second client's
    // arrival is its 2, while the second client starts again at 1.
    EXPECT_EQ(first.awaitEvent("presence").value("seq", 0), 1);

    auto other = makeTestDevice();
    GatewayTestClient second(io, gateway.port);
    ASSERT_TRUE(second.connect({ .device = &other }).value("ok", false));

    auto joined = first.awaitEvent("presence");
    EXPECT_EQ(joined.value("seq", 0), 2);
    EXPECT_EQ(joined["payload"]["presence"].size(), 5u) << "gateway, two consoles, two nodes";
    EXPECT_EQ(second.awaitEvent("presence").value("seq", 0), 1);
}

TEST(GatewayRequests, TicksContinueTheSequence)
{
    boost::asio::io_context io;
    auto options = openGateway();
    // A 1 ms interval makes ticks arrive at once. Ticks share the per-connection sequence with
    // presence, so after presence at 1 they come as 2 and 3.
    options.tickInterval = std::chrono::milliseconds(1);
    auto gateway = startTestGateway(io, options);
    auto device = makeTestDevice();
    GatewayTestClient client(io, gateway.port);
    ASSERT_TRUE(client.connect({ .device = &device }).value("ok", false));
    EXPECT_EQ(client.awaitEvent("presence").value("seq", 0), 1);

    auto first = client.awaitEvent("tick");
    auto second = client.awaitEvent("tick");

    EXPECT_EQ(first.value("seq", 0), 2);
    EXPECT_EQ(second.value("seq", 0), 3);
    EXPECT_TRUE(first["payload"]["ts"].is_number());
}

TEST(GatewayRequests, HttpAndOriginChecksOnTheSamePort)
{
    boost::asio::io_context io;
    auto options = openGateway();
    // With a base path set, the bootstrap config is served under it on the same port that takes
    // WebSocket upgrades.
    options.basePath = "/quorvane";
    auto gateway = startTestGateway(io, options);

    auto bootstrap = httpGet(io, gateway.port, "/quorvane/__quorvane/control-ui-config.json");
    EXPECT_EQ(bootstrap.status, 200u);
    EXPECT_EQ(json::parse(bootstrap.body)["assistantName"], "Quill");
    // testGatewayOptions points staticDir at a missing directory, so console routes answer 404.
    EXPECT_EQ(httpGet(io, gateway.port, "/quorvane/chat").status, 404u) << "no bundle built";

    // The Origin header rides on the upgrade request. A non-local origin has its upgrade refused,
    // so isOpen stays false, while the localhost origin is accepted.
    GatewayTestClient foreign(io, gateway.port, { { "Origin", "https://evil.example" } });
    EXPECT_FALSE(foreign.isOpen());
    GatewayTestClient local(io, gateway.port, { { "Origin", "http://localhost:5173" } });
    EXPECT_TRUE(local.isOpen());
}
