/*
 * Provides device pairing: listing what the state's device store describes, and approving or
 * rejecting a pairing request by id. Approve and reject share one path. It checks the caller's
 * scopes and resolves the request in the store. It then marks the state changed, logs the decision
 * and broadcasts it as a pair-resolved event.
 */
#include "gateway-connection.hpp"
#include "gateway-core.hpp"
#include "gateway/protocol/error-codes.hpp"
#include "gateway/protocol/event-names.hpp"
#include "methods/method-params.hpp"
#include "methods/register-methods.hpp"

#include <algorithm>

using nlohmann::json;

namespace {

// Either operator.pairing or operator.admin is enough.
bool mayPair(ClientSession const& client)
{
    auto const& scopes = client.scopes;
    return std::find(scopes.begin(), scopes.end(), "operator.pairing") != scopes.end()
        || std::find(scopes.begin(), scopes.end(), "operator.admin") != scopes.end();
}

Result<json> resolvePairing(MethodContext& context, json const& params, bool approve)
{
    // Scopes are checked before params, so a caller without them gets UNAUTHORIZED even when
    // requestId is missing.
    if (!mayPair(context.client))
        return makeError(GATEWAY_ERROR_CODES.UNAUTHORIZED, "missing scope: operator.pairing");
    auto requestId = requiredStringParam(params, "requestId");
    if (requestId.isError())
        return requestId.error();
    auto& devices = context.state.devices;
    std::string deviceId;
    // Approval returns the device so its id can be reported; rejection only says whether the
    // request existed, so a rejected answer carries an empty deviceId.
    if (approve) {
        auto const* device = devices.approve(requestId.value(), context.nowMs);
        if (!device)
            return makeError(GATEWAY_ERROR_CODES.NOT_FOUND, "unknown pairing request: " + requestId.value());
        deviceId = device->deviceId;
    } else if (!devices.reject(requestId.value())) {
        return makeError(GATEWAY_ERROR_CODES.NOT_FOUND, "unknown pairing request: " + requestId.value());
    }
    // Reached only after the request was found, so an unknown requestId changes no state, logs
    // nothing and broadcasts nothing.
    context.core.stateChanged();
    context.core.log(std::string(approve ? "pairing approved" : "pairing rejected") + " (request " + requestId.value() + ")");
    context.core.broadcast(GATEWAY_EVENT_NAMES.DEVICE_PAIR_RESOLVED,
        { { "requestId", requestId.value() }, { "deviceId", deviceId }, { "decision", approve ? "approved" : "rejected" },
            { "ts", context.nowMs } });
    return json { { "requestId", requestId.value() }, { "deviceId", deviceId } };
}

} // namespace

void registerDevicesMethods(MethodRegistry& registry)
{
    registry.add("device.pair.list", [](MethodContext& context, json const&) -> Result<json> {
        return context.state.devices.describe();
    });
    registry.add("device.pair.approve", [](MethodContext& context, json const& params) {
        return resolvePairing(context, params, true);
    });
    registry.add("device.pair.reject", [](MethodContext& context, json const& params) {
        return resolvePairing(context, params, false);
    });
}
