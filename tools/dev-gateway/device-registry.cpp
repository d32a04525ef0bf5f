/*
 * Keeps pending pairing requests and paired devices in two vectors, and stores the role tokens
 * issued to each paired device only as SHA-256 digests. A device asks with requestPairing, and
 * approve moves its request into the paired list. After that, issueToken hands out a secret and
 * acceptToken checks a secret presented later. describe produces a listing without token digests,
 * while toJson and fromJson round-trip the full state, digests included, through JSON. Devices and
 * requests are found by linear search on their ids.
 */
#include "device-registry.hpp"

#include "device-crypto.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

// Returns the first token of the role that has no revocation time, or nullptr; issueToken and
// acceptToken act only on this token.
DeviceToken* liveToken(PairedDevice& device, std::string const& role)
{
    for (auto& token : device.tokens) {
        if (token.role == role && !token.revokedAtMs)
            return &token;
    }
    return nullptr;
}

json optionalTime(std::optional<std::int64_t> value)
{
    // Absent times are written as JSON null, which readOptionalTime reads back as nullopt, so a
    // missing rotation time survives a save and load.
    return value ? json(*value) : json(nullptr);
}

json tokenToJson(DeviceToken const& token, bool withDigest)
{
    json entry = {
        { "role", token.role },
        { "scopes", token.scopes },
        { "createdAtMs", token.createdAtMs },
        { "rotatedAtMs", optionalTime(token.rotatedAtMs) },
        { "revokedAtMs", optionalTime(token.revokedAtMs) },
        { "lastUsedAtMs", optionalTime(token.lastUsedAtMs) },
    };
    // Digests go only into the state file; describe passes false, so listings never carry them.
    if (withDigest)
        entry["tokenSha256"] = token.tokenSha256;
    return entry;
}

json pairedToJson(PairedDevice const& device, bool withDigests)
{
    json tokens = json::array();
    for (auto const& token : device.tokens)
        tokens.push_back(tokenToJson(token, withDigests));
    return {
        { "deviceId", device.deviceId },
        { "publicKey", device.publicKey },
        { "displayName", device.displayName },
        { "remoteIp", device.remoteIp },
        { "roles", device.roles },
        { "scopes", device.scopes },
        { "tokens", tokens },
        { "createdAtMs", device.createdAtMs },
        { "approvedAtMs", device.approvedAtMs },
    };
}

json pendingToJson(PairingRequest const& request)
{
    return {
        { "requestId", request.requestId },
        { "deviceId", request.deviceId },
        { "publicKey", request.publicKey },
        { "displayName", request.displayName },
        { "role", request.role },
        { "scopes", request.scopes },
        { "remoteIp", request.remoteIp },
        { "isRepair", request.isRepair },
        { "ts", request.ts },
    };
}

std::optional<std::int64_t> readOptionalTime(json const& entry, char const* key)
{
    auto member = entry.find(key);
    // Anything other than an integer, including null or a string, counts as absent rather than
    // failing the load.
    if (member == entry.end() || !member->is_number_integer())
        return std::nullopt;
    return member->get<std::int64_t>();
}

DeviceToken tokenFromJson(json const& entry)
{
    DeviceToken token;
    // role and tokenSha256 are read with at(), so a token lacking either throws a json exception;
    // fromJson catches it and drops the whole device that owns the token, not just the token.
    token.role = entry.at("role").get<std::string>();
    token.scopes = entry.value("scopes", std::vector<std::string> {});
    token.tokenSha256 = entry.at("tokenSha256").get<std::string>();
    token.createdAtMs = entry.value("createdAtMs", std::int64_t { 0 });
    token.rotatedAtMs = readOptionalTime(entry, "rotatedAtMs");
    token.revokedAtMs = readOptionalTime(entry, "revokedAtMs");
    token.lastUsedAtMs = readOptionalTime(entry, "lastUsedAtMs");
    return token;
}

PairedDevice pairedFromJson(json const& entry)
{
    PairedDevice device;
    // deviceId is the only required field here; every other field defaults to empty or zero when
    // missing.
    device.deviceId = entry.at("deviceId").get<std::string>();
    device.publicKey = entry.value("publicKey", "");
    device.displayName = entry.value("displayName", "");
    device.remoteIp = entry.value("remoteIp", "");
    device.roles = entry.value("roles", std::vector<std::string> {});
    device.scopes = entry.value("scopes", std::vector<std::string> {});
    device.createdAtMs = entry.value("createdAtMs", std::int64_t { 0 });
    device.approvedAtMs = entry.value("approvedAtMs", std::int64_t { 0 });
    for (auto const& token : entry.value("tokens", json::array()))
        device.tokens.push_back(tokenFromJson(token));
    return device;
}

PairingRequest pendingFromJson(json const& entry)
{
    PairingRequest request;
    // requestId and deviceId are both required; fromJson skips a request that lacks either.
    request.requestId = entry.at("requestId").get<std::string>();
    request.deviceId = entry.at("deviceId").get<std::string>();
    request.publicKey = entry.value("publicKey", "");
    request.displayName = entry.value("displayName", "");
    request.role = entry.value("role", "");
    request.scopes = entry.value("scopes", std::vector<std::string> {});
    request.remoteIp = entry.value("remoteIp", "");
    request.isRepair = entry.value("isRepair", false);
    request.ts = entry.value("ts", std::int64_t { 0 });
    return request;
}

} // namespace

PairedDevice const* DeviceRegistry::findPaired(std::string const& deviceId) const
{
    // The pointer aims into m_paired, so it stays usable only until that vector next changes.
    auto found = std::find_if(m_paired.begin(), m_paired.end(), [&](auto const& d) { return d.deviceId == deviceId; });
    return found == m_paired.end() ? nullptr : &*found;
}

PairingRequest const& DeviceRegistry::requestPairing(PairingRequest request)
{
    auto existing = std::find_if(m_pending.begin(), m_pending.end(), [&](auto const& r) { return r.deviceId == request.deviceId; });
    if (existing != m_pending.end()) {
        // The first requestId is kept while all other fields are refreshed, so an id already shown
        // to an approver stays valid; the new request's own id is discarded.
        request.requestId = existing->requestId;
        *existing = std::move(request);
        return *existing;
    }
    m_pending.push_back(std::move(request));
    return m_pending.back();
}

PairedDevice const* DeviceRegistry::approve(std::string const& requestId, std::int64_t nowMs)
{
    auto request = std::find_if(m_pending.begin(), m_pending.end(), [&](auto const& r) { return r.requestId == requestId; });
    if (request == m_pending.end())
        return nullptr;
    PairedDevice device;
    device.deviceId = request->deviceId;
    device.publicKey = request->publicKey;
    device.displayName = request->displayName;
    device.remoteIp = request->remoteIp;
    // A paired device starts with only the single role its request asked for; createdAtMs keeps
    // the request time and approvedAtMs the approval time.
    device.roles = { request->role };
    device.scopes = request->scopes;
    device.createdAtMs = request->ts;
    device.approvedAtMs = nowMs;
    // The entry is erased only after all its fields are copied, since the iterator and the request
    // it points to are gone afterwards.
    m_pending.erase(request);
    // An earlier record of the same device is removed together with its tokens, so approving a
    // repair replaces that device instead of adding a duplicate.
    std::erase_if(m_paired, [&](auto const& d) { return d.deviceId == device.deviceId; });
    m_paired.push_back(std::move(device));
    return &m_paired.back();
}

bool DeviceRegistry::reject(std::string const& requestId)
{
    // True when at least one pending request had that id.
    return std::erase_if(m_pending, [&](auto const& r) { return r.requestId == requestId; }) > 0;
}

std::string DeviceRegistry::issueToken(std::string const& deviceId, std::string const& role,
    std::vector<std::string> const& scopes, std::int64_t nowMs)
{
    auto device = std::find_if(m_paired.begin(), m_paired.end(), [&](auto const& d) { return d.deviceId == deviceId; });
    if (device == m_paired.end())
        return {};
    // Only the SHA-256 of the base64url text of 32 random bytes is stored; the plain secret leaves
    // this function once, as its return value.
    auto secret = randomBase64Url(32);
    DeviceToken token { role, scopes, sha256Hex(secret), nowMs, std::nullopt, std::nullopt, std::nullopt };
    // Rotation: a live token of the same role is overwritten in place, keeping its createdAtMs and
    // setting rotatedAtMs to nowMs, so the old secret stops matching at once.
    if (auto* current = liveToken(*device, role)) {
        token.createdAtMs = current->createdAtMs;
        token.rotatedAtMs = nowMs;
        *current = std::move(token);
        return secret;
    }
    // With no live token, revoked tokens of that role are removed before the new one is appended;
    // for example, a device holding only a revoked operator token ends with one fresh operator
    // token whose createdAtMs is nowMs.
    std::erase_if(device->tokens, [&](auto const& t) { return t.role == role; });
    device->tokens.push_back(std::move(token));
    return secret;
}

bool DeviceRegistry::acceptToken(std::string const& deviceId, std::string const& role, std::string const& token,
    std::int64_t nowMs)
{
    auto device = std::find_if(m_paired.begin(), m_paired.end(), [&](auto const& d) { return d.deviceId == deviceId; });
    if (device == m_paired.end())
        return false;
    auto* live = liveToken(*device, role);
    // A missing or revoked token fails before any comparison; otherwise the presented secret is
    // hashed and compared digest to digest, so the stored digest is all that is needed.
    if (!live || !secretsEqual(sha256Hex(token), live->tokenSha256))
        return false;
    // Only a successful check updates lastUsedAtMs, and only in memory; nothing is saved here.
    live->lastUsedAtMs = nowMs;
    return true;
}

bool DeviceRegistry::hasLiveToken(std::string const& deviceId, std::string const& role) const
{
    auto const* device = findPaired(deviceId);
    if (!device)
        return false;
    // Applies the same rule as liveToken, written out here because this method is const.
    return std::any_of(device->tokens.begin(), device->tokens.end(),
        [&](auto const& t) { return t.role == role && !t.revokedAtMs; });
}

json DeviceRegistry::describe() const
{
    json pending = json::array();
    for (auto const& request : m_pending)
        pending.push_back(pendingToJson(request));
    json paired = json::array();
    for (auto const& device : m_paired)
        paired.push_back(pairedToJson(device, false));
    return { { "pending", pending }, { "paired", paired } };
}

json DeviceRegistry::toJson() const
{
    json value = describe();
    // The paired list from describe is replaced as a whole, so the pending part is shared and only
    // paired entries gain digests.
    value["paired"] = json::array();
    for (auto const& device : m_paired)
        value["paired"].push_back(pairedToJson(device, true));
    return value;
}

DeviceRegistry DeviceRegistry::fromJson(json const& value)
{
    DeviceRegistry registry;
    // Anything other than a JSON object yields an empty registry.
    if (!value.is_object())
        return registry;
    // Each entry is parsed on its own, so one malformed device or request is skipped while the
    // rest still load.
    for (auto const& entry : value.value("paired", json::array())) {
        try {
            registry.m_paired.push_back(pairedFromJson(entry));
        } catch (json::exception const&) {
        }
    }
    for (auto const& entry : value.value("pending", json::array())) {
        try {
            registry.m_pending.push_back(pendingFromJson(entry));
        } catch (json::exception const&) {
        }
    }
    return registry;
}
