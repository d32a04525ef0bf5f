/*
 * Supplies the helpers the gateway tests share: a loop that pumps an io_context until a condition
 * holds, a gateway started on a free port, generated signing devices, signed connect parameters, a
 * WebSocket client and a one-shot HTTP GET. Everything runs on the caller's io_context and
 * advances only inside runUntil, so each wait drives both the gateway and the client. The client
 * queues every incoming frame as JSON. awaitResponse, awaitEvent and awaitClose pull matching
 * frames from that queue, or stop once the connection has failed.
 */
#include "gateway-test-client.hpp"

#include "device-crypto.hpp"
#include "gateway-core.hpp"
#include "gateway/protocol/base64url.hpp"
#include "gateway/protocol/device-auth-payload.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <gtest/gtest.h>
#include <sodium.h>

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using nlohmann::json;

bool runUntil(net::io_context& io, std::function<bool()> const& condition, int maxSteps)
{
    // Runs at most maxSteps handlers, each wait capped at five seconds, and rechecks the condition
    // between them. restart is needed because the context stops once it runs out of work. Callers
    // in this file ignore the returned final value of the condition.
    for (int step = 0; step < maxSteps; ++step) {
        if (condition())
            return true;
        if (io.stopped())
            io.restart();
        io.run_one_for(std::chrono::seconds(5));
    }
    return condition();
}

GatewayOptions testGatewayOptions()
{
    GatewayOptions options;
    // Port 0 lets the OS choose a free port. The static directory names a path expected not to
    // exist, so no console bundle is served.
    options.port = 0;
    options.staticDir = "/nonexistent-console-bundle";
    return options;
}

TestGateway startTestGateway(net::io_context& io, GatewayOptions options, std::optional<GatewayState> state)
{
    EXPECT_TRUE(initializeDeviceCrypto());
    auto lines = std::make_shared<std::vector<std::string>>();
    // Log lines go into a shared vector handed back with the gateway, so tests can inspect them
    // instead of having them printed.
    options.log = [lines](std::string_view line) { lines->emplace_back(line); };
    // Uses the given state if there is one, otherwise a fresh seed anchored at the current time.
    auto server = std::make_unique<DevGatewayServer>(io, options, state ? std::move(*state) : seedGatewayState(currentTimeMs()));
    auto port = server->start();
    EXPECT_FALSE(port.isError());
    // A failed start returns port 0 along with the recorded test failure.
    return { std::move(server), port.isError() ? std::uint16_t(0) : port.value(), lines };
}

TestDevice makeTestDevice()
{
    EXPECT_TRUE(initializeDeviceCrypto());
    TestDevice device;
    // libsodium generates an Ed25519 key pair; the device id is derived from the public key
    // through sha256Hex.
    crypto_sign_keypair(device.publicKey.data(), device.secretKey.data());
    device.id = sha256Hex(device.publicKey);
    device.publicKeyText = base64UrlEncode(device.publicKey);
    return device;
}

json connectParams(ConnectSpec const& spec, std::string const& challengeNonce)
{
    std::vector<std::string> scopes { "operator.admin", "operator.approvals", "operator.pairing" };
    // Protocol version is pinned to 3 at both ends, and the same scopes are both sent and signed.
    json params = {
        { "minProtocol", 3 }, { "maxProtocol", 3 },
        { "client", { { "id", spec.clientId }, { "version", "dev" }, { "platform", "test" }, { "mode", "webchat" }, { "instanceId", "instance-1" } } },
        { "role", "operator" }, { "scopes", scopes }, { "caps", json::array() },
        { "userAgent", "gateway-test" }, { "locale", "en" },
    };
    // An auth object is added only when a token or password is given, so a spec with neither sends
    // no auth field.
    if (spec.token || spec.password) {
        params["auth"] = json::object();
        if (spec.token)
            params["auth"]["token"] = *spec.token;
        if (spec.password)
            params["auth"]["password"] = *spec.password;
    }
    if (!spec.device)
        return params;
    // Each spec override replaces one value (signing time, nonce, device id), so tests can send
    // stale, mismatched or forged connects. By default the nonce comes from the server's
    // challenge.
    auto signedAt = spec.signedAtMs.value_or(currentTimeMs());
    auto nonce = spec.nonce.value_or(challengeNonce);
    auto deviceId = spec.wrongDeviceId ? std::string(64, 'a') : spec.device->id;
    // spec.token goes into the signed payload together with the device id, client id, role,
    // scopes, time and nonce.
    auto payload = buildDeviceAuthPayload({ deviceId, spec.clientId, "webchat", "operator", scopes, signedAt, spec.token, nonce });
    std::array<std::uint8_t, 64> signature {};
    crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<unsigned char const*>(payload.data()), payload.size(), spec.device->secretKey.data());
    // Flipping one bit after signing leaves a well-formed but invalid signature.
    if (spec.corruptSignature)
        signature[10] ^= 0x01;
    params["device"] = { { "id", deviceId }, { "publicKey", spec.device->publicKeyText },
        { "signature", base64UrlEncode(signature) }, { "signedAt", signedAt }, { "nonce", nonce } };
    return params;
}

// Handlers hold the state alive, so a socket closed by the destructor may
// still complete its pending reads safely on a later run of the io_context.
struct GatewayTestClient::Impl : std::enable_shared_from_this<Impl> {
    net::io_context& io;
    websocket::stream<beast::tcp_stream> ws;
    beast::flat_buffer buffer;
    bool open = false;
    bool failed = false;
    // Set only when the peer closed with a code; a plain socket error leaves it empty.
    std::optional<int> closeCode;
    // Every received frame, parsed with exceptions turned off.
    std::deque<json> frames;
    // Frames waiting to be written. writing keeps at most one async_write in flight, as Beast
    // requires.
    std::deque<std::string> outbox;
    bool writing = false;
    std::string nonce;
    int requestCounter = 0;

    explicit Impl(net::io_context& context)
        : io(context)
        , ws(context)
    {
    }

    void read()
    {
        // Any read error marks the client closed and failed, which ends every pending wait in take
        // and awaitClose.
        ws.async_read(buffer, [this, self = shared_from_this()](beast::error_code error, std::size_t) {
            if (error) {
                open = false;
                failed = true;
                if (ws.reason().code != websocket::close_code::none)
                    closeCode = static_cast<int>(ws.reason().code);
                return;
            }
            frames.push_back(json::parse(beast::buffers_to_string(buffer.data()), nullptr, false));
            // The buffer is emptied before the next read, so frames don't run together.
            buffer.consume(buffer.size());
            read();
        });
    }

    void writeNext()
    {
        // Frames queued before the handshake wait here; the handshake handler calls writeNext once
        // open.
        if (writing || outbox.empty() || !open)
            return;
        writing = true;
        // The front string stays in the deque until its write completes, which keeps the buffer
        // alive. Write errors are not checked, and the queue keeps draining.
        ws.async_write(net::buffer(outbox.front()), [this, self = shared_from_this()](beast::error_code, std::size_t) {
            writing = false;
            outbox.pop_front();
            writeNext();
        });
    }

    // Scans the queue on each step and removes only the first match, so earlier unmatched frames
    // stay for later waits. Returns a null json if the connection fails or the steps run out
    // first.
    json take(std::function<bool(json const&)> const& matches)
    {
        json found;
        runUntil(io, [&] {
            for (auto frame = frames.begin(); frame != frames.end(); ++frame) {
                if (matches(*frame)) {
                    found = *frame;
                    frames.erase(frame);
                    return true;
                }
            }
            return failed;
        });
        return found;
    }
};

GatewayTestClient::GatewayTestClient(net::io_context& io, std::uint16_t port, std::map<std::string, std::string> headers)
    : m_impl(std::make_shared<Impl>(io))
{
    auto& impl = *m_impl;
    auto self = m_impl;
    // The decorator copies the caller's headers, such as Origin, onto the upgrade request.
    impl.ws.set_option(websocket::stream_base::decorator([headers](websocket::request_type& request) {
        for (auto const& [name, value] : headers)
            request.set(name, value);
    }));
    // Every handler holds self, a copy of the shared pointer, so Impl outlives the client object
    // while callbacks are pending.
    beast::get_lowest_layer(impl.ws).async_connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port), [self](beast::error_code error) {
        auto& impl = *self;
        if (error) {
            impl.failed = true;
            return;
        }
        impl.ws.async_handshake("127.0.0.1", "/", [self](beast::error_code error) {
            auto& impl = *self;
            if (error) {
                impl.failed = true;
                return;
            }
            impl.open = true;
            impl.read();
            impl.writeNext();
        });
    });
    // The constructor blocks until the handshake succeeds or fails. On success it then waits for
    // connect.challenge and keeps its nonce for connect().
    runUntil(io, [&] { return impl.open || impl.failed; });
    if (impl.open) {
        auto challenge = impl.take([](json const& frame) { return frame.value("event", "") == "connect.challenge"; });
        if (challenge.is_object())
            impl.nonce = challenge["payload"].value("nonce", "");
    }
}

GatewayTestClient::~GatewayTestClient()
{
    beast::error_code ignored;
    // Only the TCP socket is closed, with no WebSocket close frame, and close errors are ignored.
    beast::get_lowest_layer(m_impl->ws).socket().close(ignored);
}

bool GatewayTestClient::isOpen() const { return m_impl->open; }
std::string const& GatewayTestClient::challengeNonce() const { return m_impl->nonce; }

void GatewayTestClient::sendText(std::string text)
{
    // text() and binary() set the stream's message type, which each async_write reads when it
    // starts. A queued item is sent with whichever type was set last.
    m_impl->ws.text(true);
    m_impl->outbox.push_back(std::move(text));
    m_impl->writeNext();
}

void GatewayTestClient::sendBinary(std::string bytes)
{
    m_impl->ws.binary(true);
    m_impl->outbox.push_back(std::move(bytes));
    m_impl->writeNext();
}

void GatewayTestClient::sendRequest(std::string const& id, std::string const& method, json params)
{
    json frame = { { "type", "req" }, { "id", id }, { "method", method } };
    // Null params leave the field out of the frame entirely.
    if (!params.is_null())
        frame["params"] = std::move(params);
    sendText(frame.dump());
}

json GatewayTestClient::awaitResponse(std::string const& id)
{
    return m_impl->take([&](json const& frame) { return frame.value("type", "") == "res" && frame.value("id", "") == id; });
}

json GatewayTestClient::awaitEvent(std::string const& name)
{
    return m_impl->take([&](json const& frame) { return frame.value("type", "") == "event" && frame.value("event", "") == name; });
}

std::optional<int> GatewayTestClient::awaitClose()
{
    runUntil(m_impl->io, [&] { return m_impl->failed; });
    return m_impl->closeCode;
}

json GatewayTestClient::connect(ConnectSpec const& spec)
{
    // Signs with the nonce taken from the challenge in the constructor.
    return request("connect", connectParams(spec, m_impl->nonce));
}

json GatewayTestClient::request(std::string const& method, json params)
{
    // Ids count up per client, as request-1, request-2, so each response can be matched to its
    // request.
    auto id = "request-" + std::to_string(++m_impl->requestCounter);
    sendRequest(id, method, std::move(params));
    return awaitResponse(id);
}

HttpAnswer httpGet(net::io_context& io, std::uint16_t port, std::string const& target, std::map<std::string, std::string> const& headers)
{
    beast::tcp_stream stream(io);
    http::request<http::empty_body> request(http::verb::get, target, 11);
    request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
    for (auto const& [name, value] : headers)
        request.set(name, value);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    bool done = false;
    // Connect, write and read chain through nested handlers, and a failure at any stage sets done.
    // runUntil pumps the shared io_context until then.
    stream.async_connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port), [&](beast::error_code error) {
        if (error)
            return void(done = true);
        http::async_write(stream, request, [&](beast::error_code error, std::size_t) {
            if (error)
                return void(done = true);
            // The read handler sets done whatever its error, so after a failed read the function
            // returns whatever response holds.
            http::async_read(stream, buffer, response, [&](beast::error_code, std::size_t) { done = true; });
        });
    });
    runUntil(io, [&] { return done; });
    // The Content-Type header is copied as text and is empty when absent.
    return { static_cast<unsigned>(response.result_int()), std::string(response[http::field::content_type]), response.body() };
}
