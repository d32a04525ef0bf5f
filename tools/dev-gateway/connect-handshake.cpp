/*
 * Handles the connect frame in three stages. parseConnectRequest checks shapes and fills a
 * ConnectRequest, verifyDeviceBlock checks an optional device signature against this socket's
 * challenge, and authenticateConnect decides which credential admits the client under the
 * configured auth mode. Every failure is a GatewayError: shape errors carry INVALID_REQUEST, and
 * refusals carry UNAUTHORIZED with a detail code in details.code. verifyDeviceBlock dereferences
 * request.device, so callers use it only when a device block was parsed.
 */
#include "connect-handshake.hpp"

#include "device-crypto.hpp"
#include "device-registry.hpp"
#include "gateway/protocol/base64url.hpp"
#include "gateway/protocol/connect-constants.hpp"
#include "gateway/protocol/connect-error-details.hpp"
#include "gateway/protocol/device-auth-payload.hpp"
#include "gateway/protocol/error-codes.hpp"

using nlohmann::json;

namespace {

GatewayError invalid(std::string message)
{
    return makeError(GATEWAY_ERROR_CODES.INVALID_REQUEST, std::move(message));
}

GatewayError deviceRefusal(std::string_view detailCode, std::string message)
{
    return connectRefusal(GATEWAY_ERROR_CODES.UNAUTHORIZED, detailCode, std::move(message));
}

// Authentication refusals get an "unauthorized: " prefix on top of their detail code.
GatewayError authRefusal(std::string_view detailCode, std::string message)
{
    return connectRefusal(GATEWAY_ERROR_CODES.UNAUTHORIZED, detailCode, "unauthorized: " + std::move(message));
}

// A missing member and a non-string member both give nullopt. Callers that must reject a wrong
// type check with contains first, as for nonce, role and auth.
std::optional<std::string> optionalString(json const& object, char const* key)
{
    auto member = object.find(key);
    if (member == object.end() || !member->is_string())
        return std::nullopt;
    return member->get<std::string>();
}

bool protocolInRange(json const& params)
{
    auto min = params.find("minProtocol");
    auto max = params.find("maxProtocol");
    if (min == params.end() || max == params.end() || !min->is_number_integer() || !max->is_number_integer())
        return false;
    // The client's range is inclusive at both ends. For example, min 1 and max 5 accept any
    // gateway version from 1 to 5, and non-integer bounds are refused.
    return min->get<std::int64_t>() <= GATEWAY_PROTOCOL_VERSION && GATEWAY_PROTOCOL_VERSION <= max->get<std::int64_t>();
}

Result<DeviceBlock> parseDeviceBlock(json const& device)
{
    if (!device.is_object())
        return invalid("invalid connect params: device must be an object");
    auto id = optionalString(device, "id");
    auto publicKey = optionalString(device, "publicKey");
    auto signature = optionalString(device, "signature");
    auto nonce = optionalString(device, "nonce");
    auto signedAt = device.find("signedAt");
    // The nonce may be absent and becomes "" below, which verifyDeviceBlock later refuses.
    if (!id || !publicKey || !signature || signedAt == device.end() || !signedAt->is_number_integer())
        return invalid("invalid connect params: device needs id, publicKey, signature and signedAt");
    if (device.contains("nonce") && !nonce)
        return invalid("invalid connect params: device.nonce must be a string");
    return DeviceBlock { *id, *publicKey, *signature, signedAt->get<std::int64_t>(), nonce.value_or("") };
}

Outcome readAuth(json const& params, ConnectRequest& request)
{
    auto auth = params.find("auth");
    // No auth, or null auth, means no credentials; token and password stay nullopt.
    if (auth == params.end() || auth->is_null())
        return Success {};
    if (!auth->is_object())
        return invalid("invalid connect params: auth must be an object");
    // Types are checked before reading, because optionalString would silently turn a non-string
    // secret into nullopt.
    if ((auth->contains("token") && !(*auth)["token"].is_string()) || (auth->contains("password") && !(*auth)["password"].is_string()))
        return invalid("invalid connect params: auth.token and auth.password must be strings");
    request.token = optionalString(*auth, "token");
    request.password = optionalString(*auth, "password");
    return Success {};
}

Result<std::vector<std::string>> readScopes(json const& params)
{
    auto scopes = params.find("scopes");
    // Absent scopes mean an empty list. A single non-string element rejects the whole list.
    if (scopes == params.end())
        return std::vector<std::string> {};
    if (!scopes->is_array())
        return invalid("invalid connect params: scopes must be a list of strings");
    std::vector<std::string> list;
    for (auto const& scope : *scopes) {
        if (!scope.is_string())
            return invalid("invalid connect params: scopes must be a list of strings");
        list.push_back(scope.get<std::string>());
    }
    return list;
}

bool present(std::optional<std::string> const& value)
{
    // An empty string counts as not given, so empty credentials never match or trigger token
    // checks.
    return value && !value->empty();
}

} // namespace

GatewayError connectRefusal(std::string_view code, std::string_view detailCode, std::string message, json extraDetails)
{
    // The detail code overwrites any "code" already present in extraDetails.
    extraDetails["code"] = detailCode;
    return makeError(code, std::move(message), std::move(extraDetails));
}

Result<ConnectRequest> parseConnectRequest(json const& params)
{
    // Checks run in a fixed order (object, protocol, client, role, scopes, device, auth), and the
    // first failure is the one returned.
    if (!params.is_object())
        return invalid("invalid connect params: expected an object");
    if (!protocolInRange(params))
        return invalid("protocol mismatch: this gateway speaks protocol 3");
    ConnectRequest request;
    auto client = params.find("client");
    if (client == params.end() || !client->is_object() || !optionalString(*client, "id") || !optionalString(*client, "mode"))
        return invalid("invalid connect params: client needs string id and mode");
    request.client = *client;
    request.clientId = (*client)["id"].get<std::string>();
    request.clientMode = (*client)["mode"].get<std::string>();
    if (params.contains("role") && !params["role"].is_string())
        return invalid("invalid connect params: role must be a string");
    // A missing role defaults to the operator role.
    request.role = optionalString(params, "role").value_or(std::string(OPERATOR_ROLE));
    auto scopes = readScopes(params);
    if (scopes.isError())
        return scopes.error();
    request.scopes = scopes.releaseValue();
    // A null device is treated like an absent one, so request.device stays empty.
    if (auto device = params.find("device"); device != params.end() && !device->is_null()) {
        auto block = parseDeviceBlock(*device);
        if (block.isError())
            return block.error();
        request.device = block.releaseValue();
    }
    auto auth = readAuth(params, request);
    if (auth.isError())
        return auth.error();
    return request;
}

Outcome verifyDeviceBlock(ConnectRequest const& request, std::string_view challengeNonce, std::int64_t nowMs,
    std::chrono::milliseconds skew)
{
    auto const& device = *request.device;
    // The key must decode to 32 bytes, the Ed25519 public key size, and the device id must be the
    // SHA-256 hex digest of those raw bytes.
    auto publicKey = base64UrlDecode(device.publicKey);
    if (!publicKey || publicKey->size() != 32)
        return deviceRefusal("DEVICE_PUBLIC_KEY_INVALID", "device public key is not a 32-byte base64url key");
    if (sha256Hex(*publicKey) != device.id)
        return deviceRefusal("DEVICE_ID_MISMATCH", "device id does not match its public key");
    // The challenge always goes out first, so an empty nonce means the
    // signature is not bound to this socket and could be replayed.
    if (device.nonce.empty())
        return deviceRefusal("DEVICE_NONCE_REQUIRED", "device signature must include the connect challenge nonce");
    if (device.nonce != challengeNonce)
        return deviceRefusal("DEVICE_NONCE_MISMATCH", "device nonce does not match the connect challenge");
    // The difference is absolute, so signatures dated in the future are limited too. For example,
    // with a 60000 ms skew, now = 1000000 and signedAt = 930000 differ by 70000 and are refused.
    if (std::abs(nowMs - device.signedAt) > skew.count())
        return deviceRefusal("DEVICE_SIGNATURE_EXPIRED", "device signature is outside the allowed clock skew");
    // The payload is rebuilt from the values actually sent, so a change to client id, mode, role,
    // scopes, signing time, token or nonce invalidates the signature.
    auto payload = buildDeviceAuthPayload({ device.id, request.clientId, request.clientMode, request.role, request.scopes,
        device.signedAt, request.token, device.nonce });
    auto signature = base64UrlDecode(device.signature);
    if (!signature || !verifyEd25519(*publicKey, payload, *signature))
        return deviceRefusal("DEVICE_SIGNATURE_INVALID", "device signature invalid");
    return Success {};
}

// Picks the credential that admits the client, or the refusal whose detail code tells the client
// what to fix.
Result<AuthenticatedBy> authenticateConnect(ConnectRequest const& request, GatewayOptions const& options,
    DeviceRegistry& devices, std::int64_t nowMs)
{
    auto const& codes = ConnectErrorDetailCodes;
    bool hasToken = present(request.token);
    bool hasPassword = present(request.password);
    // A device token accepted by the registry admits the client before the auth mode is consulted,
    // so it works even when the mode expects a shared token or password.
    if (request.device && hasToken && devices.acceptToken(request.device->id, request.role, *request.token, nowMs))
        return AuthenticatedBy::DeviceToken;
    // This changes only the refusal code. When the shared secret fails and the device has a live
    // token, the client is told its device token mismatched.
    bool heldDeviceToken = request.device && devices.hasLiveToken(request.device->id, request.role);

    switch (options.authMode) {
    case AuthMode::None:
        // Open mode admits every request, whatever credentials were sent.
        return AuthenticatedBy::Open;
    case AuthMode::Token:
        if (options.token.empty())
            return authRefusal(codes.AUTH_TOKEN_NOT_CONFIGURED, "gateway token auth is selected but no token is configured");
        if (!hasToken && !hasPassword)
            return authRefusal(codes.AUTH_REQUIRED, "gateway token required");
        // A password sent in token mode is refused as a missing token, not as missing auth.
        if (!hasToken)
            return authRefusal(codes.AUTH_TOKEN_MISSING, "gateway token missing");
        if (secretsEqual(*request.token, options.token))
            return AuthenticatedBy::SharedToken;
        if (heldDeviceToken)
            return authRefusal(codes.AUTH_DEVICE_TOKEN_MISMATCH, "device token mismatch");
        return authRefusal(codes.AUTH_TOKEN_MISMATCH, "gateway token mismatch");
    case AuthMode::Password:
        if (options.password.empty())
            return authRefusal(codes.AUTH_PASSWORD_NOT_CONFIGURED, "gateway password auth is selected but no password is configured");
        if (!hasToken && !hasPassword)
            return authRefusal(codes.AUTH_REQUIRED, "gateway password required");
        // In password mode a token alone never matches. It leads either to the device-token
        // refusal or to a missing password.
        if (hasPassword && secretsEqual(*request.password, options.password))
            return AuthenticatedBy::Password;
        if (hasPassword)
            return authRefusal(codes.AUTH_PASSWORD_MISMATCH, "gateway password mismatch");
        if (heldDeviceToken)
            return authRefusal(codes.AUTH_DEVICE_TOKEN_MISMATCH, "device token mismatch");
        return authRefusal(codes.AUTH_PASSWORD_MISSING, "gateway password missing");
    }
    // Reached only if authMode holds a value outside the enumerators handled above.
    return authRefusal(codes.AUTH_UNAUTHORIZED, "unknown auth mode");
}
