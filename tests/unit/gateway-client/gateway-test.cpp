/*
 * Exercises the client once the handshake is done. It covers request and response matching by id,
 * how refusals and closes become errors, sequence gaps in events, ignored junk frames, a throwing
 * event handler, reconnect back-off, stop(), and destroying the client from inside a callback.
 * Every test plays the gateway with the support helpers and moves time only through the fake
 * clock, so delays are checked to the thousandth of a millisecond. generateUUID is tested last,
 * across its three sources of randomness.
 */
#include "gateway-test-support.hpp"

#include <regex>
#include <stdexcept>

using namespace gateway_test;

namespace {

bool isUuidV4(const std::string& text)
{
    // Lowercase hex only, with 4 as the version digit and 8, 9, a or b as the variant digit.
    static const std::regex pattern("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    return std::regex_match(text, pattern);
}

} // namespace

TEST(GatewayClient, RequestsTravelAsFramesAndResolveByIdInAnyOrder)
{
    ui::FakePlatform fake;
    Recorder recorder;
    GatewayBrowserClient client(fake.platform(), recordingOptions(recorder));
    client.start();
    auto& socket = socketAt(fake, 0);
    connectSocket(fake, socket);

    auto first = client.request("sessions.list", ui::Json { { "limit", 120 } });
    auto second = client.request("health");
    auto frames = sentFrames(socket);
    // Frame 0 is the handshake's connect, so the two requests are frames 1 and 2.
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[1]["type"], "req");
    EXPECT_TRUE(isUuidV4(frames[1]["id"]));
    EXPECT_EQ(frames[1]["method"], "sessions.list");
    EXPECT_EQ(frames[1]["params"], (ui::Json { { "limit", 120 } }));
    // A request made without params sends no params member at all.
    EXPECT_FALSE(frames[2].contains("params"));
    EXPECT_NE(frames[1]["id"], frames[2]["id"]);

    // Answering the later request first leaves the earlier one pending, because responses resolve
    // by id, not by order.
    respond(fake, socket, frames[2], { { "ok", true } });
    EXPECT_FALSE(first.done());
    // A response without a payload resolves its request with JSON null.
    deliver(fake, socket, { { "type", "res" }, { "id", frames[1]["id"] }, { "ok", true } });
    EXPECT_EQ(finished(second).value(), (ui::Json { { "ok", true } }));
    ASSERT_TRUE(finished(first).isOk());
    EXPECT_TRUE(finished(first).value().is_null());
}

TEST(GatewayClient, RefusalsBecomeGatewayRequestErrors)
{
    // Any code or message that is missing or not a string falls back to UNAVAILABLE and 'request
    // failed'. details is carried through only when present.
    static const struct {
        const char* name;
        ui::Json error;
        const char* code;
        const char* message;
        ui::Json details;
    } cases[] = {
        { "no error member", nullptr, "UNAVAILABLE", "request failed", nullptr },
        { "code and message", { { "code", "NOT_FOUND" }, { "message", "no such session" } }, "NOT_FOUND", "no such session", nullptr },
        { "details carried", { { "code", "INVALID_REQUEST" }, { "message", "bad" }, { "details", { { "field", "key" } } } },
            "INVALID_REQUEST", "bad", { { "field", "key" } } },
        { "wrong types", { { "code", 5 }, { "message", false } }, "UNAVAILABLE", "request failed", nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::FakePlatform fake;
        Recorder recorder;
        GatewayBrowserClient client(fake.platform(), recordingOptions(recorder));
        client.start();
        auto& socket = socketAt(fake, 0);
        connectSocket(fake, socket);

        auto task = client.request("sessions.patch", ui::Json::object());
        ui::Json response = { { "type", "res" }, { "id", sentFrames(socket).back()["id"] }, { "ok", false } };
        if (!c.error.is_null())
            response["error"] = c.error;
        deliver(fake, socket, response);

        const auto& result = finished(task);
        ASSERT_TRUE(result.isError());
        // gatewayError() is set for refusals. Local failures, as in the next test, leave it null.
        const auto* refusal = result.error().gatewayError();
        ASSERT_NE(refusal, nullptr);
        EXPECT_EQ(refusal->gatewayCode, c.code);
        EXPECT_EQ(refusal->message, c.message);
        EXPECT_EQ(refusal->details, c.details);
        // text() prefixes the message with the error's kind.
        EXPECT_EQ(result.error().text(), std::string("GatewayRequestError: ") + c.message);
    }
}

TEST(GatewayClient, RequestWithoutAnOpenSocketFailsAtOnce)
{
    ui::FakePlatform fake;
    Recorder recorder;
    GatewayBrowserClient client(fake.platform(), recordingOptions(recorder));
    // Before start() there is no socket at all; after it the socket exists but is not yet open.
    auto beforeStart = client.request("health");
    client.start();
    auto beforeOpen = client.request("health");

    for (const auto* task : { &beforeStart, &beforeOpen }) {
        const auto& result = finished(*task);
        ASSERT_TRUE(result.isError());
        EXPECT_EQ(result.error().gatewayError(), nullptr);
        // Both requests fail at once with a plain error, and nothing is written to the socket.
        EXPECT_EQ(result.error().text(), "Error: gateway not connected");
    }
    EXPECT_TRUE(socketAt(fake, 0).sent.empty());
    EXPECT_FALSE(client.connected());
    acceptSocket(fake, socketAt(fake, 0));
    // connected() follows the socket opening, not the hello: it is already true before any
    // challenge.
    EXPECT_TRUE(client.connected());
}

TEST(GatewayClient, AClosedSocketFailsEveryPendingRequest)
{
    ui::FakePlatform fake;
    Recorder recorder;
    GatewayBrowserClient client(fake.platform(), recordingOptions(recorder));
    client.start();
    auto& socket = socketAt(fake, 0);
    connectSocket(fake, socket);
    auto first = client.request("status");
    auto second = client.request("health");

    socket.closeFromServer(1006);
    fake.clock.runDue();

    for (const auto* task : { &first, &second }) {
        ASSERT_TRUE(finished(*task).isError());
        // The message puts the close code in parentheses followed by the close reason. The reason
        // is empty here, hence the trailing ': '.
        EXPECT_EQ(finished(*task).error().message(), "gateway closed (1006): ");
        EXPECT_EQ(finished(*task).error().text(), "Error: gateway closed (1006): ");
    }
    ASSERT_EQ(recorder.closes.size(), 1u);
    EXPECT_EQ(recorder.closes[0].code, 1006);
    EXPECT_EQ(recorder.closes[0].reason, "");
    // A plain server close reports no error in onClose.
    EXPECT_FALSE(recorder.closes[0].error);
    EXPECT_FALSE(client.connected());
}

TEST(GatewayClient, SequenceGapsAreReportedAndEveryNumberBecomesTheLast)
{
    ui::FakePlatform fake;
    Recorder recorder;
    GatewayBrowserClient client(fake.platform(), recordingOptions(recorder));
    client.start();
    auto& socket = socketAt(fake, 0);
    connectSocket(fake, socket);

    // Trace: 5 is the first number, so there is no gap. 8 expects 6 and reports one. 9 follows on.
    // 3 is below the expected 10, reports nothing and becomes the last. 4 follows on. 6 expects 5
    // and reports the second gap.
    for (double seq : { 5, 8, 9, 3, 4, 6 })
        sendEvent(fake, socket, "tick", { { "ts", seq } }, seq);
    sendEvent(fake, socket, "presence", ui::Json::object()); // no seq: never a gap

    ASSERT_EQ(recorder.gaps.size(), 2u);
    EXPECT_EQ(recorder.gaps[0].expected, 6);
    EXPECT_EQ(recorder.gaps[0].received, 8);
    EXPECT_EQ(recorder.gaps[1].expected, 5);
    EXPECT_EQ(recorder.gaps[1].received, 6);
    // All seven events are delivered whether or not they opened a gap, including the one without
    // seq.
    ASSERT_EQ(recorder.events.size(), 7u);
    EXPECT_EQ(recorder.events[1].seq, 8);
    EXPECT_EQ(recorder.events[1].payload["ts"], 8);
    EXPECT_FALSE(recorder.events[6].seq);
}

TEST(GatewayClient, SequenceCarriesAcrossReconnects)
{
    ui::FakePlatform fake;
    Recorder recorder;
    GatewayBrowserClient client(fake.platform(), recordingOptions(recorder));
    client.start();
    connectSocket(fake, socketAt(fake, 0));
    sendEvent(fake, socketAt(fake, 0), "tick", nullptr, 10);
    socketAt(fake, 0).closeFromServer(1012, "restart");
    fake.clock.advance(800);
    connectSocket(fake, socketAt(fake, 1));
    sendEvent(fake, socketAt(fake, 1), "tick", nullptr, 1);
    sendEvent(fake, socketAt(fake, 1), "tick", nullptr, 3);

    // Across both sockets, only the jump from 1 to 3 is reported, with 2 expected.
    ASSERT_EQ(recorder.gaps.size(), 1u);
    EXPECT_EQ(recorder.gaps[0].expected, 2);
}

TEST(GatewayClient, JunkFramesAreIgnored)
{
    ui::FakePlatform fake;
    Recorder recorder;
    GatewayBrowserClient client(fake.platform(), recordingOptions(recorder));
    client.start();
    auto& socket = socketAt(fake, 0);
    connectSocket(fake, socket);
    auto pending = client.request("status");

    // Each is ignored: text that isn't JSON, JSON that isn't an object, an unknown type, responses
    // whose id is unknown or not a string, and a challenge without a nonce after the handshake.
    for (const char* text : { "not json", "[1,2]", "42", R"({"type":"ping"})", R"({"type":"res","id":"unknown","ok":true})",
             R"({"type":"res","id":7,"ok":true})", R"({"type":"event","event":"connect.challenge","payload":{}})" }) {
        socket.receive(text);
        fake.clock.runDue();
    }
    // None of them resolves the pending request, emits an event or closes the client.
    EXPECT_FALSE(pending.done());
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(recorder.closes.size(), 0u);
}

TEST(GatewayClient, AThrowingEventHandlerIsLoggedAndTheStreamGoesOn)
{
    ui::FakePlatform fake;
    Recorder recorder;
    auto options = recordingOptions(recorder);
    int calls = 0;
    // Throws only for chat; the agent event after it must still reach the handler.
    options.onEvent = [&](const GatewayEventFrame& event) {
        ++calls;
        if (event.event == "chat")
            throw std::runtime_error("boom");
    };
    GatewayBrowserClient client(fake.platform(), options);
    client.start();
    auto& socket = socketAt(fake, 0);
    connectSocket(fake, socket);

    sendEvent(fake, socket, "chat", nullptr, 1);
    sendEvent(fake, socket, "agent", nullptr, 2);

    EXPECT_EQ(calls, 2);
    // The exception's what() text is logged with the gateway prefix.
    EXPECT_TRUE(fake.console.contains("[gateway] event handler error: boom"));
}

TEST(GatewayClient, BackOffGrowsByHalfAgainAndMoreUntilAHello)
{
    ui::FakePlatform fake;
    Recorder recorder;
    GatewayBrowserClient client(fake.platform(), recordingOptions(recorder));
    client.start();
    // Each delay is the previous one times 1.7, for example 800 × 1.7 = 1360 and 1360 × 1.7 =
    // 2312. The step after 11358.856 would give 19310.0552 and is capped at 15000.
    const double delays[] = { 800, 1360, 2312, 3930.4, 6681.68, 11358.856, 15000, 15000 };
    for (size_t i = 0; i < std::size(delays); ++i) {
        SCOPED_TRACE(i);
        socketAt(fake, i).fail();
        fake.clock.runDue();
        // Just before the delay no new socket exists; the final 0.001 ms opens the next one, so
        // each delay is exact.
        fake.clock.advance(delays[i] - 0.001);
        EXPECT_EQ(fake.network.sockets.size(), i + 1);
        fake.clock.advance(0.001);
        EXPECT_EQ(fake.network.sockets.size(), i + 2);
    }

    auto& socket = *fake.network.sockets.back();
    connectSocket(fake, socket);
    // After a hello the back-off starts over, and the next reconnect comes after 800 ms again.
    socket.closeFromServer(1012);
    fake.clock.runDue();
    fake.clock.advance(799.999);
    auto count = fake.network.sockets.size();
    fake.clock.advance(0.001);
    EXPECT_EQ(fake.network.sockets.size(), count + 1);
}

TEST(GatewayClient, StopFailsPendingRequestsAndNeverReconnects)
{
    ui::FakePlatform fake;
    Recorder recorder;
    GatewayBrowserClient client(fake.platform(), recordingOptions(recorder));
    client.start();
    auto& socket = socketAt(fake, 0);
    connectSocket(fake, socket);
    auto pending = client.request("status");

    client.stop();
    fake.clock.advance(60000);

    // stop() fails pending requests with its own message and closes the socket itself. It reports
    // nothing to onClose, and a full minute later no new socket has been opened.
    EXPECT_EQ(finished(pending).error().text(), "Error: gateway client stopped");
    EXPECT_TRUE(socket.closedByClient);
    EXPECT_FALSE(client.connected());
    EXPECT_EQ(fake.network.sockets.size(), 1u);
    EXPECT_TRUE(recorder.closes.empty());
}

TEST(GatewayClient, ACallerMayDropTheClientFromACallback)
{
    ui::FakePlatform fake;
    Recorder recorder;
    std::unique_ptr<GatewayBrowserClient> client;
    auto options = recordingOptions(recorder);
    // Destroying the client inside its own onClose must not crash, and no reconnect may happen
    // afterwards.
    options.onClose = [&](const GatewayCloseInfo&) { client.reset(); };
    client = std::make_unique<GatewayBrowserClient>(fake.platform(), options);
    client->start();
    connectSocket(fake, socketAt(fake, 0));

    socketAt(fake, 0).closeFromServer(1006);
    fake.clock.advance(60000);

    EXPECT_EQ(client, nullptr);
    EXPECT_EQ(fake.network.sockets.size(), 1u);
}

TEST(GatewayClient, GenerateUuidFallsBackToRandomBytesThenWeakRandomness)
{
    static const struct {
        const char* name;
        bool hasRandomUUID;
        bool hasRandom;
        bool warns;
    } cases[] = {
        { "platform generator", true, true, false },
        { "secure random bytes", false, true, false },
        { "weak randomness", false, false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::FakePlatform fake;
        // Turning off first the platform UUID generator and then secure random bytes selects each
        // fallback in turn.
        fake.crypto.hasRandomUUID = c.hasRandomUUID;
        fake.crypto.hasRandom = c.hasRandom;
        auto first = generateUUID(fake.platform());
        auto second = generateUUID(fake.platform());
        EXPECT_TRUE(isUuidV4(first)) << first;
        // Even the weak fallback must yield distinct, well-formed version 4 ids.
        EXPECT_NE(first, second);
        // Only the last fallback warns, and two calls log at most one entry, so the warning is not
        // repeated.
        EXPECT_EQ(fake.console.contains("[uuid] crypto API missing; falling back to weak randomness"), c.warns);
        EXPECT_LE(fake.console.entries.size(), 1u);
    }
}
