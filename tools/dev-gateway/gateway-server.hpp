#pragma once

#include "gateway-options.hpp"
#include "gateway-state.hpp"
#include "result.hpp"

#include <cstdint>
#include <memory>

namespace boost::asio {
class io_context;
}

class GatewayCore;

// The gateway on a socket: HTTP and WebSocket on one port, on the caller's
// single-threaded io_context. Destroying the server stops accepting and
// silences its timers; open sockets end with the io_context.
class DevGatewayServer {
public:
    DevGatewayServer(boost::asio::io_context& io, GatewayOptions options, GatewayState state);
    ~DevGatewayServer();

    // Binds and starts listening; gives the bound port (useful with port 0).
    [[nodiscard]] Result<std::uint16_t> start();
    GatewayCore& core();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
