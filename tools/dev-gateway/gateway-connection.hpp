#pragma once

#include "result.hpp"

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class GatewayCore;
struct ConnectRequest;

// What the transport offers the protocol: one text frame out, or a close.
class ConnectionSink {
public:
    virtual ~ConnectionSink() = default;
    virtual void sendText(std::string text) = 0;
    virtual void close(int code, std::string reason) = 0;
};

struct PeerInfo {
    std::string address;
    bool loopback = false;
};

// The client as admitted by connect.
struct ClientSession {
    std::string connId;
    nlohmann::json client;
    std::string role;
    std::vector<std::string> scopes;
    std::optional<std::string> deviceId;
    std::string remoteIp;
    std::int64_t connectedAtMs = 0;
};

// One socket's side of the protocol: challenge, connect, requests, events.
// Malformed input is answered with an error frame or a close, never thrown.
class GatewayConnection {
public:
    GatewayConnection(GatewayCore& core, ConnectionSink& sink, PeerInfo peer);
    ~GatewayConnection();
    GatewayConnection(GatewayConnection const&) = delete;
    GatewayConnection& operator=(GatewayConnection const&) = delete;

    void open();
    void receiveText(std::string_view text);
    void receiveBinary();
    // The socket is gone; the other clients learn of it.
    void closed();

    void sendEvent(std::string_view event, nlohmann::json payload, nlohmann::json stateVersion = nullptr);
    [[nodiscard]] bool isReady() const { return m_session.has_value(); }
    [[nodiscard]] ClientSession const& session() const { return *m_session; }

private:
    void handleRequest(std::string const& id, std::string const& method, nlohmann::json const& params);
    void handleConnect(std::string const& id, nlohmann::json const& params);
    Result<nlohmann::json> admit(ConnectRequest const& request);
    Result<nlohmann::json> requirePairing(ConnectRequest const& request);
    nlohmann::json helloFor(ConnectRequest const& request, std::optional<std::string> const& reusedToken);
    void dispatch(std::string const& id, std::string const& method, nlohmann::json const& params);
    void sendResponse(std::string const& id, Result<nlohmann::json> const& result);
    void closeWith(int code, std::string reason);

    GatewayCore& m_core;
    ConnectionSink& m_sink;
    PeerInfo m_peer;
    std::string m_connId;
    std::string m_nonce;
    bool m_connectAttempted = false;
    bool m_closing = false;
    std::optional<ClientSession> m_session;
    std::int64_t m_nextSeq = 1;
    // Replies of asynchronous handlers hold a weak copy and fall silent once
    // this connection is gone.
    std::shared_ptr<GatewayConnection*> m_self;
};
