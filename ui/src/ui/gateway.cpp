/*
 * Runs the console's WebSocket client for the gateway. GatewayBrowserClient is a thin handle over
 * a shared State that opens a socket, waits for a connect challenge or a short fallback delay, and
 * then sends a single "connect" request. That request carries client info, the operator role and
 * scopes, a token and, when a device identity loads, a signed device block. Responses are matched
 * to pending requests by generated id, and events are forwarded with sequence-gap reports. A close
 * fails every pending request, reports any connect refusal, and schedules a reconnect with growing
 * delays; a successful hello stores the issued device token and resets the delay.
 */
#include "gateway.hpp"

#include "device-auth.hpp"
#include "device-identity.hpp"
#include "gateway/protocol/client-info.hpp"
#include "gateway/protocol/connect-constants.hpp"
#include "gateway/protocol/connect-error-details.hpp"
#include "gateway/protocol/device-auth-payload.hpp"
#include "gateway/protocol/error-codes.hpp"
#include "gateway/protocol/event-names.hpp"
#include "gateway/protocol/frame-types.hpp"
#include "runtime/async.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <utility>

namespace quorvane {

namespace {

// This is how long an open socket waits for a challenge before connecting without a nonce.
constexpr double CONNECT_FALLBACK_DELAY_MS = 750;
constexpr double INITIAL_BACKOFF_MS = 800;
// Delays grow 800, 1360, 2312, 3930.4, 6681.68, 11358.856 and then stay at 15000 ms until a hello
// resets them.
constexpr double BACKOFF_FACTOR = 1.7;
constexpr double MAX_BACKOFF_MS = 15000;

using OrderedJson = nlohmann::ordered_json;

// The parameters arrive already serialized and are spliced in as raw JSON text; without them the
// frame has no params member.
std::string frameText(const std::string& id, const std::string& method, const std::optional<std::string>& paramsText)
{
    std::string text = R"({"type":"req","id":)" + ui::toJsonText(id) + R"(,"method":)" + ui::toJsonText(method);
    if (paramsText)
        text += R"(,"params":)" + *paramsText;
    return text + "}";
}

GatewayRequestError requestErrorFrom(const ui::Json& frame)
{
    // A missing error object falls back to the default message and code.
    const auto* error = ui::getObject(frame, "error");
    ui::Json none;
    const auto& info = error ? *error : none;
    const auto* details = ui::member(info, "details");
    return GatewayRequestError {
        ui::getString(info, "message").value_or(std::string(DEFAULT_GATEWAY_ERROR_MESSAGE)),
        ui::getString(info, "code").value_or(std::string(DEFAULT_GATEWAY_ERROR_CODE)),
        details ? *details : ui::Json(),
    };
}

std::vector<std::string> stringList(const ui::Json* list)
{
    std::vector<std::string> strings;
    if (!list)
        return strings;
    for (const auto& item : *list) {
        if (item.is_string())
            strings.push_back(item.get<std::string>());
    }
    return strings;
}

std::string formatUuid(ui::Bytes bytes)
{
    // Sets the version nibble to 4 and the variant bits, as a random UUID requires, so the 16
    // random bytes format as a version 4 UUID.
    bytes[6] = 0x40 | (bytes[6] & 0x0F);
    bytes[8] = 0x80 | (bytes[8] & 0x3F);
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text.push_back('-');
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0x0F]);
    }
    return text;
}

ui::Bytes weakRandomBytes(double nowMs)
{
    // The generator is seeded once, on the first call, from that call's time; later calls continue
    // the same sequence.
    static std::minstd_rand generator(static_cast<unsigned>(nowMs));
    ui::Bytes bytes(16);
    for (auto& byte : bytes)
        byte = static_cast<uint8_t>(generator() >> 7);
    auto now = static_cast<uint64_t>(nowMs);
    // The current time's four low bytes are XORed into the first four bytes.
    for (int i = 0; i < 4; ++i)
        bytes[i] ^= static_cast<uint8_t>((now >> (i * 8)) & 0xFF);
    return bytes;
}

} // namespace

GatewayFailure GatewayFailure::refused(GatewayRequestError error)
{
    GatewayFailure failure;
    failure.message_ = error.message;
    failure.refusal_ = std::move(error);
    return failure;
}

GatewayFailure GatewayFailure::plain(std::string message)
{
    GatewayFailure failure;
    failure.message_ = std::move(message);
    return failure;
}

std::string GatewayFailure::text() const
{
    // A refusal is labelled with the request-error type name; every other failure is labelled
    // "Error".
    return (refusal_ ? std::string(GatewayRequestError::name) : std::string("Error")) + ": " + message_;
}

std::optional<std::string> resolveGatewayErrorDetailCode(const GatewayRequestError& error)
{
    return readConnectErrorDetailCode(error.details);
}

std::optional<std::string> resolveGatewayErrorDetailCode(const GatewayErrorInfo& error)
{
    return readConnectErrorDetailCode(error.details);
}

GatewayHelloOk GatewayHelloOk::fromJson(const ui::Json& payload)
{
    GatewayHelloOk hello;
    hello.raw = payload;
    hello.type = ui::getString(payload, "type").value_or("");
    hello.protocol = ui::getNumber(payload, "protocol");
    if (const auto* server = ui::getObject(payload, "server"))
        hello.server = { ui::getString(*server, "version").value_or(""), ui::getString(*server, "connId").value_or("") };
    if (const auto* features = ui::getObject(payload, "features"))
        hello.features = *features;
    const auto* snapshot = ui::getObject(payload, "snapshot");
    hello.snapshot = snapshot ? *snapshot : ui::Json::object();
    if (const auto* auth = ui::getObject(payload, "auth")) {
        // An auth block without a non-empty deviceToken is ignored, so hello.auth is set only when
        // there is a token to store.
        if (auto token = ui::getString(*auth, "deviceToken"); token && !token->empty())
            hello.auth = Auth { *token, ui::getString(*auth, "role"), stringList(ui::getArray(*auth, "scopes")),
                ui::getNumber(*auth, "issuedAtMs") };
    }
    if (const auto* policy = ui::getObject(payload, "policy"))
        hello.tickIntervalMs = ui::getNumber(*policy, "tickIntervalMs");
    return hello;
}

std::string generateUUID(const ui::Platform& platform)
{
    // Falls back from randomUUID to 16 random bytes and then to the time-seeded generator, logging
    // a warning only the first time.
    if (auto uuid = platform.crypto.randomUUID())
        return *uuid;
    auto bytes = platform.crypto.randomBytes(16);
    if (bytes.size() == 16)
        return formatUuid(std::move(bytes));
    static bool warned = false;
    if (!warned) {
        warned = true;
        ui::logWarn(platform.console, { "[uuid] crypto API missing; falling back to weak randomness" });
    }
    return formatUuid(weakRandomBytes(platform.clock.now()));
}

} // namespace quorvane

namespace quorvane {

// Everything one client owns. Platform callbacks and the connect step hold
// it by weak or shared pointer, so a client dropped by the console never
// leaves a dangling callback behind.
class GatewayBrowserClient::State : public std::enable_shared_from_this<State> {
public:
    State(ui::Platform platform, GatewayBrowserClientOptions options)
        : platform(platform)
        , options(std::move(options))
    {
    }

    void start();
    void stop();
    bool connected() const { return ws && ws->isOpen(); }
    ui::Task<GatewayResult> request(const std::string& method, std::optional<std::string> paramsText);

private:
    // Produced by planConnect: the token to send, the identity to sign with if one loaded, and
    // whether a refused device token may be dropped in favour of the shared one.
    struct ConnectPlan {
        std::optional<DeviceIdentity> identity;
        std::optional<std::string> token;
        bool canFallbackToShared = false;
    };
    using PendingMap = std::map<std::string, ui::Resolver<GatewayResult>>;

    void openSocket();
    void handleOpen(uint64_t socket);
    void handleMessage(uint64_t socket, const std::string& text);
    void handleClose(uint64_t socket, int code, const std::string& reason);
    void handleEvent(ui::Json frame);
    void handleResponse(const ui::Json& frame);
    void triggerConnect(uint64_t socket);
    static ui::Task<void> sendConnect(std::shared_ptr<State> self, uint64_t socket, std::string nonce);
    ui::Task<ConnectPlan> planConnect();
    ui::Task<std::optional<OrderedJson>> deviceBlock(const ConnectPlan& plan, const std::string& nonce);
    OrderedJson connectParams(const ConnectPlan& plan, std::optional<OrderedJson> device);
    void finishConnect(uint64_t socket, const ConnectPlan& plan, const GatewayResult& result);
    void scheduleReconnect();
    void cancelTimer(std::optional<ui::CallbackId>& timer);
    bool isCurrent(uint64_t socket) const { return !closed && ws && socket == socketNumber; }
    static void failAll(PendingMap pending, const std::string& message);

    ui::Platform platform;
    GatewayBrowserClientOptions options;
    std::unique_ptr<ui::WebSocketConnection> ws;
    // Incremented for each socket. Callbacks capture the value so that notices from an older
    // socket are dropped.
    uint64_t socketNumber = 0;
    // Maps each request id to its resolver until a response, a close or stop settles it.
    PendingMap pending;
    bool closed = false;
    std::optional<double> lastSeq;
    // The nonce from the current socket's challenge; it is reset on each open.
    std::optional<std::string> connectNonce;
    // Makes sure that the challenge and the fallback timer together send only one connect per
    // socket.
    bool connectSent = false;
    std::optional<ui::CallbackId> connectTimer;
    std::optional<ui::CallbackId> reconnectTimer;
    double backoffMs = INITIAL_BACKOFF_MS;
    // The refusal from the last connect, handed to onClose and then cleared.
    std::optional<GatewayErrorInfo> pendingConnectError;
};

void GatewayBrowserClient::State::start()
{
    closed = false;
    openSocket();
}

void GatewayBrowserClient::State::stop()
{
    closed = true;
    cancelTimer(connectTimer);
    cancelTimer(reconnectTimer);
    if (ws) {
        ws->close();
        ws.reset();
    }
    pendingConnectError.reset();
    // The map is swapped out first, so resolvers that start new requests do not touch the map
    // being iterated.
    failAll(std::exchange(pending, {}), "gateway client stopped");
}

void GatewayBrowserClient::State::cancelTimer(std::optional<ui::CallbackId>& timer)
{
    if (timer)
        platform.clock.clearTimeout(*timer);
    timer.reset();
}

// Callers run after the client's own state is settled, as promise
// continuations would: a caller may stop or replace the client.
void GatewayBrowserClient::State::failAll(PendingMap pending, const std::string& message)
{
    for (auto& [id, resolver] : pending)
        resolver.resolve(GatewayResult(GatewayFailure::plain(message)));
}

void GatewayBrowserClient::State::openSocket()
{
    if (closed)
        return;
    // A new socket number makes every callback of the previous socket stale.
    uint64_t socket = ++socketNumber;
    std::weak_ptr<State> weak = shared_from_this();
    ui::WebSocketHandlers handlers;
    handlers.onOpen = [weak, socket] {
        if (auto self = weak.lock())
            self->handleOpen(socket);
    };
    handlers.onMessage = [weak, socket](const std::string& text) {
        if (auto self = weak.lock())
            self->handleMessage(socket, text);
    };
    handlers.onClose = [weak, socket](int code, const std::string& reason) {
        if (auto self = weak.lock())
            self->handleClose(socket, code, reason);
    };
    // An error notice is always followed by a close notice, which does the work.
    handlers.onError = [] { };
    ws = platform.network.openWebSocket(options.url, std::move(handlers));
}

void GatewayBrowserClient::State::handleOpen(uint64_t socket)
{
    if (!isCurrent(socket))
        return;
    connectNonce.reset();
    connectSent = false;
    cancelTimer(connectTimer);
    std::weak_ptr<State> weak = shared_from_this();
    // If no challenge arrives within 750 ms, connect is sent with an empty nonce.
    connectTimer = platform.clock.setTimeout(CONNECT_FALLBACK_DELAY_MS, [weak, socket] {
        if (auto self = weak.lock()) {
            self->connectTimer.reset();
            self->triggerConnect(socket);
        }
    });
}

void GatewayBrowserClient::State::handleMessage(uint64_t socket, const std::string& text)
{
    if (!isCurrent(socket))
        return;
    auto frame = ui::parseJson(text);
    if (!frame || !frame->is_object())
        return;
    auto type = ui::getString(*frame, "type");
    if (type == GATEWAY_FRAME_TYPES.EVENT) {
        auto event = ui::getString(*frame, "event");
        const auto* payload = ui::member(*frame, "payload");
        // A challenge with a non-empty nonce connects at once. Challenges are never passed to
        // onEvent, and an empty nonce is ignored, leaving the fallback timer in place.
        if (event == GATEWAY_EVENT_NAMES.CONNECT_CHALLENGE) {
            auto nonce = payload ? ui::getString(*payload, "nonce") : std::nullopt;
            if (nonce && !nonce->empty()) {
                connectNonce = *nonce;
                triggerConnect(socket);
            }
            return;
        }
        handleEvent(std::move(*frame));
        return;
    }
    if (type == GATEWAY_FRAME_TYPES.RESPONSE)
        handleResponse(*frame);
}

void GatewayBrowserClient::State::handleEvent(ui::Json frame)
{
    // The frame is ours: its members move into the event instead of being copied.
    GatewayEventFrame event;
    event.event = ui::getString(frame, "event").value_or("");
    event.seq = ui::getNumber(frame, "seq");
    if (auto payload = frame.find("payload"); payload != frame.end())
        event.payload = std::move(*payload);
    if (auto stateVersion = frame.find("stateVersion"); stateVersion != frame.end())
        event.stateVersion = std::move(*stateVersion);
    if (event.seq) {
        // Example: with lastSeq 5 and seq 8, onGap receives {6, 8}. A repeated or lower seq is not
        // reported, but it still replaces lastSeq.
        if (lastSeq && *event.seq > *lastSeq + 1 && options.onGap)
            options.onGap(GatewayGapInfo { *lastSeq + 1, *event.seq });
        lastSeq = event.seq;
    }
    if (!options.onEvent)
        return;
    // A throwing handler is logged, so one bad handler does not abort message processing.
    try {
        options.onEvent(event);
    } catch (...) {
        ui::logError(platform.console, { "[gateway] event handler error:", ui::describeException(std::current_exception()) });
    }
}

void GatewayBrowserClient::State::handleResponse(const ui::Json& frame)
{
    auto id = ui::getString(frame, "id");
    if (!id)
        return;
    auto found = pending.find(*id);
    if (found == pending.end())
        return;
    // The resolver is copied before the entry is erased, because erasing destroys the stored one.
    // Only ok === true counts as success.
    auto resolver = found->second;
    pending.erase(found);
    if (ui::getBool(frame, "ok") == true) {
        const auto* payload = ui::member(frame, "payload");
        resolver.resolve(GatewayResult(payload ? *payload : ui::Json()));
        return;
    }
    resolver.resolve(GatewayResult(GatewayFailure::refused(requestErrorFrom(frame))));
}

void GatewayBrowserClient::State::handleClose(uint64_t socket, int code, const std::string& reason)
{
    // Uses socketNumber rather than isCurrent: after stop, ws is already null, so the close it
    // causes is ignored.
    if (!ws || socket != socketNumber)
        return;
    // Pending requests and the connect error are taken before onClose runs, so a handler that
    // restarts the client starts from empty state.
    auto connectError = std::exchange(pendingConnectError, std::nullopt);
    ws.reset();
    cancelTimer(connectTimer);
    auto failed = std::exchange(pending, {});
    auto self = shared_from_this(); // onClose may drop the client
    if (options.onClose)
        options.onClose(GatewayCloseInfo { code, reason, connectError });
    // Scheduling takes place before the failures are delivered, which follows the order described
    // at failAll.
    scheduleReconnect();
    failAll(std::move(failed), "gateway closed (" + std::to_string(code) + "): " + reason);
}

void GatewayBrowserClient::State::scheduleReconnect()
{
    if (closed)
        return;
    // The delay in use is the current one; only the next attempt gets the longer one.
    double delayMs = backoffMs;
    backoffMs = std::min(backoffMs * BACKOFF_FACTOR, MAX_BACKOFF_MS);
    cancelTimer(reconnectTimer);
    std::weak_ptr<State> weak = shared_from_this();
    reconnectTimer = platform.clock.setTimeout(delayMs, [weak] {
        if (auto self = weak.lock()) {
            self->reconnectTimer.reset();
            self->openSocket();
        }
    });
}

ui::Task<GatewayResult> GatewayBrowserClient::State::request(const std::string& method, std::optional<std::string> paramsText)
{
    if (!connected())
        return ui::Task<GatewayResult>::fromCallback([](ui::Resolver<GatewayResult> resolver) {
            resolver.resolve(GatewayResult(GatewayFailure::plain("gateway not connected")));
        });
    auto id = generateUUID(platform);
    auto text = frameText(id, method, paramsText);
    // The entry is registered before sending, so a fast reply always finds its resolver.
    return ui::Task<GatewayResult>::fromCallback([&](ui::Resolver<GatewayResult> resolver) {
        pending.emplace(id, resolver);
        ws->send(text);
    });
}

void GatewayBrowserClient::State::triggerConnect(uint64_t socket)
{
    if (!isCurrent(socket) || connectSent)
        return;
    connectSent = true;
    cancelTimer(connectTimer);
    // The nonce is fixed now: a challenge that comes after the fallback
    // already fired does not change this socket's device block.
    (void)sendConnect(shared_from_this(), socket, connectNonce.value_or(""));
}

} // namespace quorvane

namespace quorvane {

ui::Task<void> GatewayBrowserClient::State::sendConnect(std::shared_ptr<State> self, uint64_t socket, std::string nonce)
{
    // The socket may be replaced or the client stopped during each wait, so each step checks
    // isCurrent again and abandons a stale connect.
    auto plan = co_await self->planConnect();
    if (!self->isCurrent(socket))
        co_return;
    std::optional<OrderedJson> device;
    if (plan.identity) {
        device = co_await self->deviceBlock(plan, nonce);
        if (!self->isCurrent(socket))
            co_return;
    }
    auto params = self->connectParams(plan, std::move(device));
    // Compact output; invalid UTF-8 is replaced instead of throwing.
    auto result = co_await self->request("connect", params.dump(-1, ' ', false, ui::Json::error_handler_t::replace));
    self->finishConnect(socket, plan, result);
}

ui::Task<GatewayBrowserClient::State::ConnectPlan> GatewayBrowserClient::State::planConnect()
{
    ConnectPlan plan;
    plan.token = options.token;
    // A device identity is loaded only in a secure context with subtle crypto; otherwise only the
    // shared token is sent.
    if (!platform.crypto.isSecureContext() || !platform.crypto.hasSubtleCrypto())
        co_return plan;
    auto identity = co_await loadOrCreateDeviceIdentity(platform);
    if (identity.isError()) {
        // Without a key the gateway decides: it may accept the shared
        // credentials or refuse with a detail code the operator can act on.
        ui::logError(platform.console, { "[gateway] device identity unavailable:", identity.error().message });
        co_return plan;
    }
    plan.identity = identity.value();
    // Named, not braced in the call: g++ 12 destroys a braced temporary of
    // a co_await expression twice.
    DeviceAuthTokenKey tokenKey { identity.value().deviceId, std::string(OPERATOR_ROLE) };
    auto stored = co_await loadDeviceAuthToken(platform, std::move(tokenKey));
    // A stored device token replaces the shared one. A fallback is possible only when a shared
    // token was configured.
    if (stored && !stored->token.empty()) {
        plan.canFallbackToShared = options.token.has_value();
        plan.token = stored->token;
    }
    co_return plan;
}

ui::Task<std::optional<OrderedJson>> GatewayBrowserClient::State::deviceBlock(const ConnectPlan& plan, const std::string& nonce)
{
    const auto& identity = *plan.identity;
    auto signedAtMs = static_cast<int64_t>(std::floor(platform.clock.now()));
    DeviceAuthPayloadParams payload {
        identity.deviceId,
        options.clientName.value_or(std::string(GATEWAY_CLIENT_IDS.CONTROL_UI)),
        options.mode.value_or(std::string(GATEWAY_CLIENT_MODES.WEBCHAT)),
        std::string(OPERATOR_ROLE),
        std::vector<std::string>(OPERATOR_SCOPES.begin(), OPERATOR_SCOPES.end()),
        signedAtMs,
        plan.token,
        nonce,
    };
    auto signature = co_await signDevicePayload(platform, identity, buildDeviceAuthPayload(payload));
    if (signature.isError()) {
        ui::logError(platform.console, { "[gateway] device signature failed:", signature.error().message });
        // When signing fails, connect goes ahead without a device block.
        co_return std::nullopt;
    }
    // Member order is part of what the gateway sees; keep it as sent.
    OrderedJson block;
    block["id"] = identity.deviceId;
    block["publicKey"] = identity.publicKey;
    block["signature"] = signature.value();
    block["signedAt"] = signedAtMs;
    block["nonce"] = nonce;
    co_return block;
}

OrderedJson GatewayBrowserClient::State::connectParams(const ConnectPlan& plan, std::optional<OrderedJson> device)
{
    OrderedJson client;
    client["id"] = options.clientName.value_or(std::string(GATEWAY_CLIENT_IDS.CONTROL_UI));
    client["version"] = options.clientVersion.value_or("dev");
    auto platformName = options.platform.value_or(platform.environment.navigatorPlatform());
    // An empty platform name is reported as "web".
    client["platform"] = platformName.empty() ? "web" : platformName;
    client["mode"] = options.mode.value_or(std::string(GATEWAY_CLIENT_MODES.WEBCHAT));
    if (options.instanceId)
        client["instanceId"] = *options.instanceId;

    OrderedJson params;
    params["minProtocol"] = GATEWAY_PROTOCOL_VERSION;
    params["maxProtocol"] = GATEWAY_PROTOCOL_VERSION;
    params["client"] = std::move(client);
    params["role"] = OPERATOR_ROLE;
    params["scopes"] = OPERATOR_SCOPES;
    if (device)
        params["device"] = std::move(*device);
    params["caps"] = OrderedJson::array();
    // The auth member is sent only when there is a token or a password.
    if (plan.token || options.password) {
        OrderedJson auth = OrderedJson::object();
        if (plan.token)
            auth["token"] = *plan.token;
        if (options.password)
            auth["password"] = *options.password;
        params["auth"] = std::move(auth);
    }
    params["userAgent"] = platform.environment.userAgent();
    params["locale"] = platform.environment.language();
    return params;
}

void GatewayBrowserClient::State::finishConnect(uint64_t socket, const ConnectPlan& plan, const GatewayResult& result)
{
    if (result.isOk()) {
        auto hello = GatewayHelloOk::fromJson(result.value());
        // The issued token is stored only when this connect used a device identity, and its role
        // defaults to operator.
        if (hello.auth && plan.identity)
            (void)storeDeviceAuthToken(platform, { plan.identity->deviceId,
                hello.auth->role.value_or(std::string(OPERATOR_ROLE)), hello.auth->deviceToken, hello.auth->scopes });
        backoffMs = INITIAL_BACKOFF_MS;
        if (options.onHello)
            options.onHello(hello);
        return;
    }
    const auto* refusal = result.error().gatewayError();
    if (!refusal) {
        // The socket closed or the client stopped before an answer: nothing
        // was refused, so the stored device token stays.
        pendingConnectError.reset();
        return;
    }
    pendingConnectError = GatewayErrorInfo { refusal->gatewayCode, refusal->message, refusal->details };
    // After a refusal, a stored device token is dropped only if a shared token exists to fall back
    // on; the next connect then uses the shared token.
    if (plan.canFallbackToShared && plan.identity)
        (void)clearDeviceAuthToken(platform, { plan.identity->deviceId, std::string(OPERATOR_ROLE) });
    // Closing with the connect-failed code leads to handleClose, which reports pendingConnectError
    // and schedules the retry.
    if (isCurrent(socket))
        ws->close(CONNECT_FAILED_CLOSE_CODE, std::string(CONNECT_FAILED_CLOSE_REASON));
}

namespace {

// An empty string becomes absent, so no empty token or password is ever sent.
std::optional<std::string> nonEmpty(std::optional<std::string> value)
{
    if (value && value->empty())
        return std::nullopt;
    return value;
}

} // namespace

GatewayBrowserClient::GatewayBrowserClient(ui::Platform platform, GatewayBrowserClientOptions options)
{
    options.token = nonEmpty(std::move(options.token));
    options.password = nonEmpty(std::move(options.password));
    state_ = std::make_shared<State>(platform, std::move(options));
}

// Stop runs on destruction; callbacks that still hold weak pointers then find the state closed or
// gone.
GatewayBrowserClient::~GatewayBrowserClient() { state_->stop(); }

void GatewayBrowserClient::start() { state_->start(); }

void GatewayBrowserClient::stop() { state_->stop(); }

bool GatewayBrowserClient::connected() const { return state_->connected(); }

ui::Task<GatewayResult> GatewayBrowserClient::request(std::string method, std::optional<ui::Json> params)
{
    std::optional<std::string> paramsText;
    // Parameters are serialized once here; State sends the text unchanged.
    if (params)
        paramsText = ui::toJsonText(*params);
    return state_->request(method, std::move(paramsText));
}

} // namespace quorvane
