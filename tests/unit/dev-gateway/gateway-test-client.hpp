#pragma once

#include "gateway-options.hpp"
#include "gateway-server.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace boost::asio {
class io_context;
}

// Drives the io_context until `condition` holds; false when it never did
// within the bounded number of steps.
bool runUntil(boost::asio::io_context& io, std::function<bool()> const& condition, int maxSteps = 5000);

struct TestGateway {
    std::unique_ptr<DevGatewayServer> server;
    std::uint16_t port = 0;
    std::shared_ptr<std::vector<std::string>> logLines;
};

// Options for an in-process gateway on an ephemeral loopback port, logging
// into memory.
GatewayOptions testGatewayOptions();
TestGateway startTestGateway(boost::asio::io_context& io, GatewayOptions options, std::optional<GatewayState> state = {});

struct TestDevice {
    std::array<std::uint8_t, 32> publicKey {};
    std::array<std::uint8_t, 64> secretKey {};
    std::string id;
    std::string publicKeyText;
};

TestDevice makeTestDevice();

struct ConnectSpec {
    TestDevice const* device = nullptr;
    std::string clientId = "quorvane-control-ui";
    std::optional<std::string> token = std::nullopt;
    std::optional<std::string> password = std::nullopt;
    std::optional<std::int64_t> signedAtMs = std::nullopt;
    std::optional<std::string> nonce = std::nullopt; // defaults to the socket's challenge
    bool corruptSignature = false;
    bool wrongDeviceId = false;
};

// A WebSocket client on the same io_context; every wait is bounded.
class GatewayTestClient {
public:
    GatewayTestClient(boost::asio::io_context& io, std::uint16_t port, std::map<std::string, std::string> headers = {});
    ~GatewayTestClient();

    bool isOpen() const;
    std::string const& challengeNonce() const;

    void sendText(std::string text);
    void sendBinary(std::string bytes);
    void sendRequest(std::string const& id, std::string const& method, nlohmann::json params = nullptr);

    // The response to request `id`, or null when none came.
    nlohmann::json awaitResponse(std::string const& id);
    // The next event named `name` not yet taken, or null.
    nlohmann::json awaitEvent(std::string const& name);
    // The close code the gateway sent, or nullopt when it never closed.
    std::optional<int> awaitClose();
    // The response to a connect built from `spec`.
    nlohmann::json connect(ConnectSpec const& spec);
    nlohmann::json request(std::string const& method, nlohmann::json params = nullptr);

private:
    struct Impl;
    std::shared_ptr<Impl> m_impl;
};

nlohmann::json connectParams(ConnectSpec const& spec, std::string const& challengeNonce);

struct HttpAnswer {
    unsigned status = 0;
    std::string contentType;
    std::string body;
};

HttpAnswer httpGet(boost::asio::io_context& io, std::uint16_t port, std::string const& target,
    std::map<std::string, std::string> const& headers = {});
