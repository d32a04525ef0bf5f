/*
 * Runs one client socket through the gateway protocol. open sends a challenge nonce, receiveText
 * validates each frame, and the first connect request is admitted or refused; only after a
 * successful connect are other requests dispatched to the core's method handlers. Admission
 * combines the rate limiter, the device signature check, the credential check and device pairing,
 * and a successful hello can carry a device token. Responses and events go out through the
 * ConnectionSink, and nothing more is sent once m_closing is set. The core tracks the connection
 * from construction to destruction and is told when it becomes ready or its socket closes.
 */
#include "gateway-connection.hpp"

#include "connect-handshake.hpp"
#include "device-crypto.hpp"
#include "gateway-core.hpp"
#include "gateway/protocol/client-info.hpp"
#include "gateway/protocol/connect-constants.hpp"
#include "gateway/protocol/connect-error-details.hpp"
#include "gateway/protocol/error-codes.hpp"
#include "gateway/protocol/event-names.hpp"
#include "gateway/protocol/frame-types.hpp"

using nlohmann::json;

namespace {

// Standard WebSocket close codes: 1008 signals a policy violation and 1003 data the endpoint
// cannot accept.
constexpr int policyViolationCloseCode = 1008;
constexpr int unsupportedDataCloseCode = 1003;

std::string shortDeviceId(std::string const& deviceId)
{
    // Log lines show at most the first 12 characters; shorter ids come back whole.
    return deviceId.substr(0, 12);
}

std::string_view authMethodName(AuthenticatedBy method)
{
    switch (method) {
    case AuthenticatedBy::SharedToken:
        return "token";
    case AuthenticatedBy::Password:
        return "password";
    case AuthenticatedBy::DeviceToken:
        return "device-token";
    // Open shares the fallback name with any value outside the listed cases.
    case AuthenticatedBy::Open:
        break;
    }
    return "none";
}

} // namespace

GatewayConnection::GatewayConnection(GatewayCore& core, ConnectionSink& sink, PeerInfo peer)
    : m_core(core)
    , m_sink(sink)
    , m_peer(std::move(peer))
    , m_connId(core.nextConnectionId())
    , m_self(std::make_shared<GatewayConnection*>(this))
{
    m_core.attach(*this);
}

GatewayConnection::~GatewayConnection()
{
    *m_self = nullptr;
    // Detaches without an announcement; a closed socket is announced by closed(), which has
    // already removed the connection by then.
    m_core.detach(*this, false);
}

void GatewayConnection::open()
{
    // Each socket gets a fresh nonce that verifyDeviceBlock checks the device's connect signature
    // against, so open must run before any connect is handled.
    m_nonce = randomBase64Url(32);
    json challenge = {
        { "type", GATEWAY_FRAME_TYPES.EVENT },
        { "event", GATEWAY_EVENT_NAMES.CONNECT_CHALLENGE },
        { "payload", { { "nonce", m_nonce }, { "ts", currentTimeMs() } } },
    };
    m_sink.sendText(challenge.dump());
}

void GatewayConnection::receiveText(std::string_view text)
{
    if (m_closing)
        return;
    // Parsing with exceptions turned off yields a discarded value on bad JSON instead of throwing.
    auto frame = json::parse(text, nullptr, false);
    if (frame.is_discarded() || !frame.is_object())
        return closeWith(policyViolationCloseCode, "invalid frame: expected a JSON object");
    auto type = frame.find("type");
    if (type == frame.end() || *type != GATEWAY_FRAME_TYPES.REQUEST)
        return closeWith(policyViolationCloseCode, "invalid frame: only requests are accepted");
    auto id = frame.find("id");
    if (id == frame.end() || !id->is_string() || id->get_ref<std::string const&>().empty())
        return closeWith(policyViolationCloseCode, "invalid frame: request without id");
    auto method = frame.find("method");
    // The id is known from here on, so a bad method gets an error response rather than a close,
    // unlike the three checks above.
    if (method == frame.end() || !method->is_string())
        return sendResponse(*id, makeError(GATEWAY_ERROR_CODES.INVALID_REQUEST, "invalid request: method must be a string"));
    // A frame without params passes JSON null to the handler.
    handleRequest(*id, *method, frame.value("params", json()));
}

void GatewayConnection::receiveBinary()
{
    closeWith(unsupportedDataCloseCode, "binary frames are not supported");
}

void GatewayConnection::closed()
{
    m_closing = true;
    m_core.detach(*this, true);
}

void GatewayConnection::handleRequest(std::string const& id, std::string const& method, json const& params)
{
    if (method == "connect")
        return handleConnect(id, params);
    // Every method except connect needs the session that a successful connect creates.
    if (!m_session)
        return sendResponse(id, makeError(GATEWAY_ERROR_CODES.UNAVAILABLE, "gateway not ready: send connect first"));
    dispatch(id, method, params);
}

void GatewayConnection::handleConnect(std::string const& id, json const& params)
{
    if (m_connectAttempted)
        return sendResponse(id, makeError(GATEWAY_ERROR_CODES.INVALID_REQUEST, "connect was already sent on this socket"));
    // The flag is set before admission, so even a refused connect uses up the socket's single
    // attempt.
    m_connectAttempted = true;
    auto request = parseConnectRequest(params);
    auto hello = request.isError() ? Result<json>(request.error()) : admit(request.value());
    if (hello.isError()) {
        // The log uses the connect detail code from the error details when there is one, and
        // otherwise the error's own code.
        auto detail = readConnectErrorDetailCode(hello.error().details).value_or(hello.error().code);
        m_core.log("connect refused " + m_connId + " from " + m_peer.address + ": " + detail);
        // The refusal is sent before closing because closeWith sets m_closing, after which
        // sendResponse sends nothing.
        sendResponse(id, hello);
        return closeWith(policyViolationCloseCode, std::string(CONNECT_FAILED_CLOSE_REASON));
    }
    sendResponse(id, hello);
    // helloFor has already set m_session by this point, so the presence that the core announces
    // includes this client.
    m_core.connectionReady(*this);
}

Result<json> GatewayConnection::admit(ConnectRequest const& request)
{
    auto& core = m_core;
    auto now = currentTimeMs();
    auto steadyNow = AuthRateLimiter::Clock::now();
    // The rate limit by peer address is checked first, so a blocked address gets no signature or
    // credential checks; retryAfterMs tells the client how long to wait.
    if (auto wait = core.rateLimiter().retryAfter(m_peer.address, steadyNow))
        return connectRefusal(GATEWAY_ERROR_CODES.UNAUTHORIZED, ConnectErrorDetailCodes.AUTH_RATE_LIMITED,
            "unauthorized: too many failed attempts; retry later", { { "retryAfterMs", wait->count() } });
    if (request.device) {
        // The device signature is checked before the credentials, and a failure of either counts
        // against the address; the identity and pairing refusals further down do not.
        auto verified = verifyDeviceBlock(request, m_nonce, now, core.options().signedAtSkew);
        if (verified.isError()) {
            core.rateLimiter().recordFailure(m_peer.address, steadyNow);
            return verified.error();
        }
    }
    auto auth = authenticateConnect(request, core.options(), core.state().devices, now);
    if (auth.isError()) {
        core.rateLimiter().recordFailure(m_peer.address, steadyNow);
        return auth.error();
    }
    // Clients without a device block get in only when allowInsecureAuth is set; Control UI clients
    // get their own detail code.
    if (!request.device && !core.options().allowInsecureAuth) {
        bool controlUi = request.clientId == GATEWAY_CLIENT_IDS.CONTROL_UI;
        return connectRefusal(GATEWAY_ERROR_CODES.UNAUTHORIZED,
            controlUi ? ConnectErrorDetailCodes.CONTROL_UI_DEVICE_IDENTITY_REQUIRED : ConnectErrorDetailCodes.DEVICE_IDENTITY_REQUIRED,
            "device identity required: open the console over HTTPS or on localhost so it can sign");
    }
    if (request.device && !core.state().devices.findPaired(request.device->id)) {
        // Unknown devices need approval unless autoApproveLoopback is on and the peer is loopback;
        // in that case a pending request is created and approved at once.
        if (!(core.options().autoApproveLoopback && m_peer.loopback))
            return requirePairing(request);
        auto const& pending = core.state().devices.requestPairing({ randomBase64Url(12), request.device->id,
            request.device->publicKey, request.clientId, request.role, request.scopes, m_peer.address, false, now });
        // The id is copied because approve erases the pending entry that the returned reference
        // points to.
        core.state().devices.approve(std::string(pending.requestId), now);
        core.log("paired " + shortDeviceId(request.device->id) + " automatically (loopback)");
    }
    // A client that authenticated with its device token gets that same token back in the hello;
    // other device clients get a newly issued one.
    bool byDeviceToken = auth.value() == AuthenticatedBy::DeviceToken;
    m_core.log("connect ok " + m_connId + " client=" + request.clientId + " auth=" + std::string(authMethodName(auth.value()))
        + (request.device ? " device=" + shortDeviceId(request.device->id) : ""));
    return helloFor(request, byDeviceToken ? request.token : std::nullopt);
}

Result<json> GatewayConnection::requirePairing(ConnectRequest const& request)
{
    auto now = currentTimeMs();
    // requestPairing keeps an existing request's id for this device, so repeated connects report
    // the same requestId; the display name comes from the client block, falling back to clientId.
    auto const& pending = m_core.state().devices.requestPairing({ randomBase64Url(12), request.device->id,
        request.device->publicKey, request.client.value("displayName", request.clientId), request.role, request.scopes,
        m_peer.address, false, now });
    auto requestId = pending.requestId;
    m_core.log("pairing requested by " + shortDeviceId(request.device->id) + " (request " + requestId + ")");
    // The state is saved and the request broadcast before the refusal, so connected approvers
    // learn of it even though this socket is about to close.
    m_core.stateChanged();
    m_core.broadcast(GATEWAY_EVENT_NAMES.DEVICE_PAIR_REQUESTED,
        { { "requestId", requestId }, { "deviceId", request.device->id }, { "role", request.role }, { "ts", now } });
    return connectRefusal(GATEWAY_ERROR_CODES.NOT_PAIRED, ConnectErrorDetailCodes.PAIRING_REQUIRED,
        "pairing required: approve this device on the gateway (request " + requestId + ")", { { "requestId", requestId } });
}

json GatewayConnection::helloFor(ConnectRequest const& request, std::optional<std::string> const& reusedToken)
{
    auto now = currentTimeMs();
    // Setting m_session makes the connection ready: isReady turns true and later requests are
    // dispatched.
    m_session = ClientSession { m_connId, request.client, request.role, request.scopes,
        request.device ? std::optional(request.device->id) : std::nullopt, m_peer.address, now };
    auto methods = m_core.methods().names();
    // connect is listed first because it is handled here rather than through the method table.
    methods.insert(methods.begin(), "connect");
    json hello = {
        { "type", GATEWAY_FRAME_TYPES.HELLO_OK },
        { "protocol", GATEWAY_PROTOCOL_VERSION },
        { "server", { { "version", m_core.options().version }, { "connId", m_connId } } },
        { "features", { { "methods", methods }, { "events", m_core.eventNames() } } },
        { "snapshot", m_core.helloSnapshot() },
        { "policy", { { "tickIntervalMs", m_core.options().tickInterval.count() }, { "maxPayload", m_core.options().maxFrameBytes } } },
    };
    if (!request.device)
        return hello;
    // issueToken rotates the live token of this role, so any earlier secret for the role stops
    // matching; the device is paired by this point, so issueToken returns a secret rather than an
    // empty string.
    auto token = reusedToken ? *reusedToken : m_core.state().devices.issueToken(request.device->id, request.role, request.scopes, now);
    // The state is saved on every device hello, whether the token was reused or newly issued.
    m_core.stateChanged();
    hello["auth"] = { { "deviceToken", token }, { "role", request.role }, { "scopes", request.scopes }, { "issuedAtMs", now } };
    return hello;
}

void GatewayConnection::dispatch(std::string const& id, std::string const& method, json const& params)
{
    auto const* handler = m_core.methods().find(method);
    if (!handler)
        return sendResponse(id, makeError(GATEWAY_ERROR_CODES.INVALID_REQUEST, "unknown method: " + method));
    // replied is shared with the reply callback, so the catch below can tell whether the handler
    // answered before it threw.
    auto replied = std::make_shared<bool>(false);
    std::weak_ptr<GatewayConnection*> self = m_self;
    // The callback may run after this connection is destroyed; locking the weak copy and checking
    // the inner pointer turns such late replies into no-ops.
    MethodReply reply = [self, id, replied](Result<json> result) {
        *replied = true;
        auto owner = self.lock();
        if (owner && *owner)
            (*owner)->sendResponse(id, result);
    };
    // Handlers receive the core, its state, this session and the time of the request; m_session is
    // always set here because handleRequest dispatches only after connect.
    MethodContext context { m_core, m_core.state(), *m_session, currentTimeMs() };
    try {
        (*handler)(context, params, reply);
    } catch (std::exception const& error) {
        // Handlers read params with checked accessors; whatever slips past
        // them is still the caller's bad input, not a reason to go down.
        if (!*replied)
            sendResponse(id, makeError(GATEWAY_ERROR_CODES.INVALID_REQUEST, "invalid " + method + " params: " + error.what()));
    }
}

void GatewayConnection::sendResponse(std::string const& id, Result<json> const& result)
{
    // Nothing is sent once closing has started, whether through closeWith or closed().
    if (m_closing)
        return;
    json frame = { { "type", GATEWAY_FRAME_TYPES.RESPONSE }, { "id", id }, { "ok", !result.isError() } };
    if (!result.isError()) {
        // A success whose value is null is sent without a payload key.
        if (!result.value().is_null())
            frame["payload"] = result.value();
    } else {
        auto const& error = result.error();
        frame["error"] = { { "code", error.code }, { "message", error.message } };
        if (!error.details.is_null())
            frame["error"]["details"] = error.details;
    }
    // The replace handler substitutes invalid UTF-8 instead of letting dump throw, so a bad string
    // in a payload cannot abort the reply.
    m_sink.sendText(frame.dump(-1, ' ', false, json::error_handler_t::replace));
}

void GatewayConnection::sendEvent(std::string_view event, json payload, json stateVersion)
{
    if (m_closing)
        return;
    // seq counts the events on this connection, starting at 1; responses do not use it.
    json frame = { { "type", GATEWAY_FRAME_TYPES.EVENT }, { "event", event }, { "payload", std::move(payload) }, { "seq", m_nextSeq++ } };
    if (!stateVersion.is_null())
        frame["stateVersion"] = std::move(stateVersion);
    m_sink.sendText(frame.dump(-1, ' ', false, json::error_handler_t::replace));
}

void GatewayConnection::closeWith(int code, std::string reason)
{
    if (m_closing)
        return;
    // The flag is set before the sink closes, so responses or events triggered during the close
    // are dropped and repeated calls close only once.
    m_closing = true;
    m_sink.close(code, std::move(reason));
}
