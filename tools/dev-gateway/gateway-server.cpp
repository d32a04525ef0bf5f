/*
 * Serves GatewayCore over the network with Boost.Beast on a single io_context. Each accepted
 * socket becomes an HttpSession, which reads requests in a keep-alive loop and answers GET and
 * HEAD through answerHttpGet. On a WebSocket upgrade whose origin passes isWebSocketOriginAllowed,
 * it hands its stream to a WebSocketSession. That session drives a GatewayConnection: incoming
 * messages go to it, and its replies come back through sendText and close into an outbox that is
 * written one frame at a time. Sessions keep themselves alive through shared_from_this captured in
 * each pending handler, and all of them share the core by shared_ptr.
 */
#include "gateway-server.hpp"

#include "gateway-connection.hpp"
#include "gateway-core.hpp"
#include "http-site.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <optional>

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// Requests with a larger body fail the parse, and onRead then drops the connection without sending
// a reply.
constexpr std::size_t maxHttpBodyBytes = 1024 * 1024;

class AsioScheduler final : public Scheduler {
public:
    explicit AsioScheduler(net::io_context& io)
        : m_io(io)
    {
    }

    // Each call owns its own timer through the handler's capture, so nothing else has to keep it
    // alive. A timer that ends with an error, such as a cancellation, skips the task, and so does
    // one that fires after shutDown.
    void runAfter(std::chrono::milliseconds delay, std::function<void()> task) override
    {
        auto timer = std::make_shared<net::steady_timer>(m_io, delay);
        timer->async_wait([timer, task = std::move(task), alive = std::weak_ptr<bool>(m_alive)](beast::error_code error) {
            if (!error && !alive.expired())
                task();
        });
    }

    // Timers that fire after this do nothing.
    void shutDown() { m_alive.reset(); }

private:
    net::io_context& m_io;
    // Only the lifetime of this pointer matters, and the bool it holds is never read: pending
    // handlers watch it through weak_ptrs.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// When the remote endpoint cannot be read, the peer is reported as "unknown" and never treated as
// loopback.
PeerInfo peerOf(tcp::socket const& socket)
{
    beast::error_code error;
    auto endpoint = socket.remote_endpoint(error);
    if (error)
        return { "unknown", false };
    auto address = endpoint.address();
    bool loopback = address.is_loopback() || (address.is_v6() && address.to_v6().is_v4_mapped() && net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6()).is_loopback());
    return { address.to_string(), loopback };
}

class WebSocketSession final : public std::enable_shared_from_this<WebSocketSession>, public ConnectionSink {
public:
    // Members are built in declaration order, so m_core is already set when m_connection receives
    // *m_core and this session as its sink.
    WebSocketSession(beast::tcp_stream&& stream, std::shared_ptr<GatewayCore> core, PeerInfo peer)
        : m_ws(std::move(stream))
        , m_core(std::move(core))
        , m_connection(*m_core, *this, std::move(peer))
    {
    }

    void run(http::request<http::string_body> request)
    {
        // Beast's suggested server timeouts, plus keep-alive pings, end sessions whose peer has
        // gone silent.
        auto timeouts = websocket::stream_base::timeout::suggested(beast::role_type::server);
        timeouts.keep_alive_pings = true;
        m_ws.set_option(timeouts);
        // A message larger than maxFrameBytes fails the read, which takes the closed() path in
        // onRead.
        m_ws.read_message_max(m_core->options().maxFrameBytes);
        m_ws.async_accept(request, beast::bind_front_handler(&WebSocketSession::onAccept, shared_from_this()));
    }

    void sendText(std::string text) override
    {
        // Once a close is queued, later text is dropped, so no frame follows the close frame.
        if (m_closeQueued)
            return;
        m_outbox.push_back(std::move(text));
        if (!m_writing)
            writeNext();
    }

    void close(int code, std::string reason) override
    {
        if (m_closeQueued)
            return;
        m_closeQueued = true;
        // The reason is cut to 120 bytes because a WebSocket close payload holds at most 125
        // bytes, including the 2-byte code.
        m_closeReason = websocket::close_reason(static_cast<websocket::close_code>(code), reason.substr(0, 120));
        if (!m_writing)
            writeNext();
    }

private:
    void onAccept(beast::error_code error)
    {
        // After a failed handshake the connection is never opened, and the session is freed when
        // this handler returns.
        if (error)
            return;
        m_connection.open();
        read();
    }

    void read()
    {
        m_ws.async_read(m_buffer, beast::bind_front_handler(&WebSocketSession::onRead, shared_from_this()));
    }

    void onRead(beast::error_code error, std::size_t)
    {
        // Any read error, including the peer closing or an oversize message, reports closed() once
        // and stops reading. With no handler left holding it, the session is freed.
        if (error) {
            m_connection.closed();
            return;
        }
        // Binary frames are drained and only reported, not decoded.
        if (m_ws.got_text()) {
            auto text = beast::buffers_to_string(m_buffer.data());
            m_buffer.consume(m_buffer.size());
            m_connection.receiveText(text);
        } else {
            m_buffer.consume(m_buffer.size());
            m_connection.receiveBinary();
        }
        // The next read is armed only after the current message has been handled, so messages
        // reach the connection in arrival order.
        read();
    }

    // One write at a time; the close frame goes out after every queued frame.
    void writeNext()
    {
        if (m_outbox.empty()) {
            // The close frame waits until the outbox is empty. m_closeStarted keeps a later call
            // from starting a second async_close.
            if (m_closeQueued && !m_closeStarted) {
                m_closeStarted = true;
                // The lambda holds `self` so the session outlives the close handshake.
                m_ws.async_close(m_closeReason, [self = shared_from_this()](beast::error_code) { });
            }
            return;
        }
        m_writing = true;
        // Every outgoing frame is sent as text.
        m_ws.text(true);
        m_ws.async_write(net::buffer(m_outbox.front()), beast::bind_front_handler(&WebSocketSession::onWrite, shared_from_this()));
    }

    void onWrite(beast::error_code error, std::size_t)
    {
        m_writing = false;
        // The front string is popped only after the write completes, because the buffer passed to
        // async_write points into it.
        m_outbox.pop_front();
        if (error) {
            // After a failed write, the rest of the queue is discarded.
            m_outbox.clear();
            return;
        }
        writeNext();
    }

    websocket::stream<beast::tcp_stream> m_ws;
    std::shared_ptr<GatewayCore> m_core;
    GatewayConnection m_connection;
    beast::flat_buffer m_buffer;
    std::deque<std::string> m_outbox;
    bool m_writing = false;
    bool m_closeQueued = false;
    bool m_closeStarted = false;
    websocket::close_reason m_closeReason;
};

class HttpSession final : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(tcp::socket&& socket, std::shared_ptr<GatewayCore> core)
        : m_stream(std::move(socket))
        , m_core(std::move(core))
    {
    }

    void read()
    {
        // Each request gets a fresh parser because release() empties the previous one. The
        // 30-second deadline makes an idle or slow client's read fail, which ends the session.
        m_parser.emplace();
        m_parser->body_limit(maxHttpBodyBytes);
        m_stream.expires_after(std::chrono::seconds(30));
        http::async_read(m_stream, m_buffer, *m_parser, beast::bind_front_handler(&HttpSession::onRead, shared_from_this()));
    }

private:
    void onRead(beast::error_code error, std::size_t)
    {
        // The client closed cleanly between requests, so only our send side is shut down.
        if (error == http::error::end_of_stream) {
            m_stream.socket().shutdown(tcp::socket::shutdown_send, error);
            return;
        }
        if (error)
            return;
        auto request = m_parser->release();
        if (websocket::is_upgrade(request))
            return upgrade(std::move(request));
        respond(request);
    }

    void upgrade(http::request<http::string_body> request)
    {
        // A missing header yields an empty string, which isWebSocketOriginAllowed treats as no
        // Origin.
        auto origin = request[http::field::origin];
        auto host = request[http::field::host];
        if (!isWebSocketOriginAllowed({ origin.data(), origin.size() }, { host.data(), host.size() }, m_core->options())) {
            m_core->log("websocket refused for origin " + std::string(origin));
            // With keep-alive off, the response needs EOF, so write() shuts the socket down after
            // the 403.
            request.keep_alive(false);
            return write(request, { 403, "text/plain; charset=utf-8", "origin not allowed\n", {} });
        }
        // The HTTP deadline is cleared before the handover, because the WebSocket stream sets its
        // own timeouts in run().
        m_stream.expires_never();
        auto peer = peerOf(m_stream.socket());
        // The stream moves into the new session. This HttpSession schedules no further read, so it
        // is freed when this handler returns.
        std::make_shared<WebSocketSession>(std::move(m_stream), m_core, std::move(peer))->run(std::move(request));
    }

    void respond(http::request<http::string_body> const& request)
    {
        if (request.method() != http::verb::get && request.method() != http::verb::head)
            return write(request, { 405, "text/plain; charset=utf-8", "method not allowed\n", { { "Allow", "GET, HEAD" } } });
        auto target = request.target();
        write(request, answerHttpGet(m_core->options(), m_core->state().data, { target.data(), target.size() }));
    }

    void write(http::request<http::string_body> const& request, HttpReply reply)
    {
        // HttpReply carries a plain number, which is cast to Beast's status enum. The reply keeps
        // the request's HTTP version.
        auto response = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(reply.status), request.version());
        response->set(http::field::server, "quorvane-dev-gateway");
        response->set(http::field::content_type, reply.contentType);
        response->set("X-Content-Type-Options", "nosniff");
        for (auto const& [name, value] : reply.headers)
            response->set(name, value);
        response->keep_alive(request.keep_alive());
        response->content_length(reply.body.size());
        // HEAD keeps the Content-Length of the body it would have sent, but sends no body.
        if (request.method() != http::verb::head)
            response->body() = std::move(reply.body);
        // The response is captured by shared_ptr because it must outlive the asynchronous write.
        http::async_write(m_stream, *response, [self = shared_from_this(), response](beast::error_code error, std::size_t) {
            // need_eof is true when keep-alive is off, as for the refused upgrade or an HTTP/1.0
            // client that did not ask for keep-alive. The session then shuts down instead of
            // reading again.
            if (error || response->need_eof()) {
                self->m_stream.socket().shutdown(tcp::socket::shutdown_send, error);
                return;
            }
            self->read();
        });
    }

    beast::tcp_stream m_stream;
    beast::flat_buffer m_buffer;
    std::optional<http::request_parser<http::string_body>> m_parser;
    std::shared_ptr<GatewayCore> m_core;
};

} // namespace

struct DevGatewayServer::Impl {
    net::io_context& io;
    std::shared_ptr<AsioScheduler> scheduler;
    std::shared_ptr<GatewayCore> core;
    tcp::acceptor acceptor;

    void accept()
    {
        // Capturing `this` depends on Impl outliving the loop. Closing the acceptor in the
        // destructor produces operation_aborted, which ends the loop, while any other accept error
        // just moves on to the next accept.
        acceptor.async_accept([this](beast::error_code error, tcp::socket socket) {
            if (error == net::error::operation_aborted)
                return;
            if (!error)
                std::make_shared<HttpSession>(std::move(socket), core)->read();
            accept();
        });
    }
};

DevGatewayServer::DevGatewayServer(net::io_context& io, GatewayOptions options, GatewayState state)
{
    // The scheduler is shared between the core and Impl, so the destructor can still reach it to
    // call shutDown.
    auto scheduler = std::make_shared<AsioScheduler>(io);
    auto core = std::make_shared<GatewayCore>(std::move(options), std::move(state), scheduler);
    m_impl.reset(new Impl { io, scheduler, core, tcp::acceptor(io) });
}

DevGatewayServer::~DevGatewayServer()
{
    // Accepting stops first and timers are muted second. Live sessions keep the core alive through
    // their own shared_ptr until they end.
    beast::error_code ignored;
    m_impl->acceptor.close(ignored);
    m_impl->scheduler->shutDown();
}

GatewayCore& DevGatewayServer::core()
{
    return *m_impl->core;
}

Result<std::uint16_t> DevGatewayServer::start()
{
    auto const& options = m_impl->core->options();
    beast::error_code error;
    auto address = net::ip::make_address(options.bindAddress, error);
    if (error)
        return makeError("INVALID_ARGUMENT", "not an IP address: " + options.bindAddress);
    auto& acceptor = m_impl->acceptor;
    tcp::endpoint endpoint(address, options.port);
    // Each step runs only when the previous one succeeded, so the first failure is the one
    // reported. With port 0 the system chooses a port, and local_endpoint reports it below.
    acceptor.open(endpoint.protocol(), error);
    if (!error)
        acceptor.set_option(net::socket_base::reuse_address(true), error);
    if (!error)
        acceptor.bind(endpoint, error);
    if (!error)
        acceptor.listen(net::socket_base::max_listen_connections, error);
    if (error)
        return makeError("LISTEN_FAILED", "cannot listen on " + options.bindAddress + ":" + std::to_string(options.port) + ": " + error.message());
    // The accept loop and the tick timer start only after listen has succeeded.
    m_impl->accept();
    m_impl->core->startTicking();
    return acceptor.local_endpoint().port();
}
