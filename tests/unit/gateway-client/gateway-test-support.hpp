/*
 * Each helper plays the gateway side of one exchange and then calls fake.clock.runDue(), so
 * whatever the client scheduled in response has run before the test checks it. Recorder collects
 * the callbacks the client makes, and recordingOptions wires all four callbacks into it. A
 * handshake goes acceptSocket, challenge, then respond to connectRequest, which connectSocket
 * bundles. sentFrames and sentRequests read back what the client wrote.
 */
#pragma once
// Free helpers for driving a GatewayBrowserClient against the fake platform:
// the test plays the gateway on the scripted sockets.
#include "runtime/fake/fake-platform.hpp"
#include "ui/gateway.hpp"

#include <gtest/gtest.h>

namespace gateway_test {

using namespace quorvane;

// Keeps every callback in arrival order so tests can count the calls and index into them.
struct Recorder {
    std::vector<GatewayHelloOk> hellos;
    std::vector<GatewayEventFrame> events;
    std::vector<GatewayCloseInfo> closes;
    std::vector<GatewayGapInfo> gaps;
};

inline GatewayBrowserClientOptions recordingOptions(Recorder& recorder)
{
    GatewayBrowserClientOptions options;
    options.url = "ws://127.0.0.1:18789";
    // The callbacks hold the recorder by reference, so it must outlive any client built from these
    // options.
    options.onHello = [&recorder](const GatewayHelloOk& hello) { recorder.hellos.push_back(hello); };
    options.onEvent = [&recorder](const GatewayEventFrame& event) { recorder.events.push_back(event); };
    options.onClose = [&recorder](const GatewayCloseInfo& close) { recorder.closes.push_back(close); };
    options.onGap = [&recorder](const GatewayGapInfo& gap) { recorder.gaps.push_back(gap); };
    return options;
}

inline ui::FakeWebSocket& socketAt(ui::FakePlatform& fake, size_t index)
{
    // The EXPECT records a readable failure first; at() still throws if the socket was never
    // opened.
    EXPECT_GT(fake.network.sockets.size(), index);
    return *fake.network.sockets.at(index);
}

inline std::vector<ui::Json> sentFrames(const ui::FakeWebSocket& socket)
{
    std::vector<ui::Json> frames;
    for (const auto& text : socket.sent)
        frames.push_back(*ui::parseJson(text));
    return frames;
}

inline std::vector<ui::Json> sentRequests(const ui::FakeWebSocket& socket, const std::string& method)
{
    std::vector<ui::Json> matching;
    for (auto& frame : sentFrames(socket)) {
        // Frames without a method, such as responses, compare unequal and are skipped.
        if (frame["method"] == method)
            matching.push_back(frame);
    }
    return matching;
}

inline void deliver(ui::FakePlatform& fake, ui::FakeWebSocket& socket, const ui::Json& frame)
{
    socket.receive(frame.dump());
    fake.clock.runDue();
}

inline void sendEvent(ui::FakePlatform& fake, ui::FakeWebSocket& socket, const std::string& event, ui::Json payload,
    std::optional<double> seq = std::nullopt)
{
    ui::Json frame = { { "type", "event" }, { "event", event }, { "payload", std::move(payload) } };
    // Without seq the frame has no seq member at all, and the client keeps such events outside the
    // sequence.
    if (seq)
        frame["seq"] = *seq;
    deliver(fake, socket, frame);
}

inline void acceptSocket(ui::FakePlatform& fake, ui::FakeWebSocket& socket)
{
    socket.accept();
    fake.clock.runDue();
}

inline void challenge(ui::FakePlatform& fake, ui::FakeWebSocket& socket, const std::string& nonce)
{
    sendEvent(fake, socket, "connect.challenge", { { "nonce", nonce } });
}

inline void respond(ui::FakePlatform& fake, ui::FakeWebSocket& socket, const ui::Json& request, ui::Json payload)
{
    // Echoing the request's id is what lets the client match this response to its pending request.
    deliver(fake, socket, { { "type", "res" }, { "id", request["id"] }, { "ok", true }, { "payload", std::move(payload) } });
}

inline void refuse(ui::FakePlatform& fake, ui::FakeWebSocket& socket, const ui::Json& request, ui::Json error)
{
    deliver(fake, socket, { { "type", "res" }, { "id", request["id"] }, { "ok", false }, { "error", std::move(error) } });
}

inline ui::Json helloPayload(ui::Json auth = nullptr)
{
    ui::Json hello = { { "type", "hello-ok" }, { "protocol", 3 },
        { "server", { { "version", "2026.1.0" }, { "connId", "c1" } } },
        { "snapshot", { { "uptimeMs", 10 } } }, { "policy", { { "tickIntervalMs", 30000 } } } };
    // The default null auth leaves the auth member out of the hello.
    if (!auth.is_null())
        hello["auth"] = std::move(auth);
    return hello;
}

// The connect request sent on `socket`; fails the test when there is none.
inline ui::Json connectRequest(const ui::FakeWebSocket& socket)
{
    auto connects = sentRequests(socket, "connect");
    // Exactly one connect per socket is expected. The empty object returned on failure still lets
    // callers index into it.
    EXPECT_EQ(connects.size(), 1u);
    return connects.empty() ? ui::Json::object() : connects.back();
}

// Plays a gateway that challenges and accepts the connect on `socket`.
inline void connectSocket(ui::FakePlatform& fake, ui::FakeWebSocket& socket, ui::Json hello = helloPayload())
{
    acceptSocket(fake, socket);
    challenge(fake, socket, "nonce-1");
    respond(fake, socket, connectRequest(socket), std::move(hello));
}

template <typename T>
const T& finished(const ui::Task<T>& task)
{
    // The task must already be done; callers run the fake clock before calling this.
    EXPECT_TRUE(task.done());
    return *task.result();
}

} // namespace gateway_test
