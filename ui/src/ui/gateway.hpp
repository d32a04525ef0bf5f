#pragma once
// The console's one connection to its gateway.
//
//   auto client = std::make_unique<GatewayBrowserClient>(platform, GatewayBrowserClientOptions {
//       .url = settings.gatewayUrl,
//       .token = sharedToken,          // std::nullopt when blank
//       .instanceId = clientInstanceId,
//       .onHello = [&](const GatewayHelloOk& hello) { ... },
//       .onEvent = [&](const GatewayEventFrame& event) { ... },
//       .onClose = [&](const GatewayCloseInfo& close) { ... },
//       .onGap = [&](const GatewayGapInfo& gap) { ... },
//   });
//   client->start();
//   ...
//   GatewayResult result = co_await client->request("sessions.list", params);
//   if (result.isError()) state.sessionsError = result.error().text();
//
// The client reconnects by itself after every close until stop(). Callbacks
// run on the event loop; they may stop the client or drop it. A request
// waits until its answer, a close of the socket or stop(): there is no time
// limit. Destroying the client stops it.
#include "runtime/platform.hpp"
#include "runtime/task.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

// What the gateway said when it refused a request.
struct GatewayErrorInfo {
    std::string code;
    std::string message;
    ui::Json details; // null when the gateway sent none
};

// A request the gateway refused. Its text form is "GatewayRequestError: {message}".
struct GatewayRequestError {
    static constexpr std::string_view name = "GatewayRequestError";
    std::string message;
    std::string gatewayCode;
    ui::Json details; // null when absent
};

// Why a request failed: the gateway refused it, or the client could not
// carry it (not connected, socket closed, client stopped).
class GatewayFailure {
public:
    static GatewayFailure refused(GatewayRequestError error);
    static GatewayFailure plain(std::string message);

    // The refusal, or null for the client's own failures.
    const GatewayRequestError* gatewayError() const { return refusal_ ? &*refusal_ : nullptr; }
    const std::string& message() const { return message_; }
    // "GatewayRequestError: {message}" for refusals, "Error: {message}" otherwise.
    std::string text() const;

private:
    std::string message_;
    std::optional<GatewayRequestError> refusal_;
};

// The response payload (null when absent) or the failure.
class [[nodiscard]] GatewayResult {
public:
    GatewayResult(ui::Json payload) : payload_(std::move(payload)) { }
    GatewayResult(GatewayFailure failure) : failure_(std::move(failure)) { }

    bool isOk() const { return !failure_; }
    bool isError() const { return failure_.has_value(); }
    const ui::Json& value() const& { return payload_; }
    ui::Json&& value() && { return std::move(payload_); }
    const GatewayFailure& error() const { return *failure_; }

private:
    ui::Json payload_;
    std::optional<GatewayFailure> failure_;
};

// The detail code of a refused connect: details.code when it is a non-blank
// string (returned untrimmed), else nullopt.
std::optional<std::string> resolveGatewayErrorDetailCode(const GatewayRequestError& error);
std::optional<std::string> resolveGatewayErrorDetailCode(const GatewayErrorInfo& error);

struct GatewayEventFrame {
    std::string event;
    ui::Json payload; // null when absent
    std::optional<double> seq;
    ui::Json stateVersion; // null when absent; carried, not read
};

// The answer to a successful connect. `raw` is the whole payload; the other
// members are read from it and default when missing or of the wrong type.
struct GatewayHelloOk {
    struct Server {
        std::string version;
        std::string connId;
    };
    struct Auth {
        std::string deviceToken;
        std::optional<std::string> role;
        std::vector<std::string> scopes;
        std::optional<double> issuedAtMs;
    };

    std::string type;
    std::optional<double> protocol;
    Server server;
    ui::Json features; // methods, events: carried, not consulted
    ui::Json snapshot; // always an object
    std::optional<Auth> auth; // present when the hello carried a device token
    std::optional<double> tickIntervalMs; // policy.tickIntervalMs
    ui::Json raw;

    static GatewayHelloOk fromJson(const ui::Json& payload);
};

struct GatewayCloseInfo {
    int code = 0;
    std::string reason;
    std::optional<GatewayErrorInfo> error; // the refusal of a connect on that socket
};

struct GatewayGapInfo {
    double expected = 0;
    double received = 0;
};

struct GatewayBrowserClientOptions {
    std::string url;
    std::optional<std::string> token;
    std::optional<std::string> password;
    std::optional<std::string> clientName; // default "quorvane-control-ui"
    std::optional<std::string> clientVersion; // default "dev"
    std::optional<std::string> platform; // default navigator.platform, or "web"
    std::optional<std::string> mode; // default "webchat"
    std::optional<std::string> instanceId;
    std::function<void(const GatewayHelloOk&)> onHello;
    std::function<void(const GatewayEventFrame&)> onEvent;
    std::function<void(const GatewayCloseInfo&)> onClose;
    std::function<void(const GatewayGapInfo&)> onGap;
};

class GatewayBrowserClient {
public:
    GatewayBrowserClient(ui::Platform platform, GatewayBrowserClientOptions options);
    ~GatewayBrowserClient();
    GatewayBrowserClient(const GatewayBrowserClient&) = delete;
    GatewayBrowserClient& operator=(const GatewayBrowserClient&) = delete;

    void start();
    // No reconnect follows; pending requests fail with "gateway client stopped".
    void stop();
    // The socket exists and is open (not: the connect succeeded).
    bool connected() const;
    // Fails at once with "gateway not connected" when no socket is open.
    ui::Task<GatewayResult> request(std::string method, std::optional<ui::Json> params = std::nullopt);

    class State;

private:
    std::shared_ptr<State> state_;
};

// A version-4 UUID in lower-case 8-4-4-4-12 form: the platform's generator,
// else its secure random bytes, else (with a one-time warning) weak ones.
std::string generateUUID(const ui::Platform& platform);

} // namespace quorvane
