/*
 * Registers the overview methods: agent identity, presence, health, status and last heartbeat.
 * Most answers are copies of sections of the state's data with the current time added. Status also
 * takes version, uptime, auth mode and the presence count from the core. Missing sections read as
 * empty objects, or as null for the heartbeat.
 */
#include "agent-directory.hpp"
#include "gateway-connection.hpp"
#include "gateway-core.hpp"
#include "gateway/protocol/error-codes.hpp"
#include "methods/method-params.hpp"
#include "methods/register-methods.hpp"

using nlohmann::json;

namespace {

Result<json> agentIdentityGet(MethodContext& context, json const& rawParams)
{
    auto params = requireParamsObject(rawParams);
    if (params.isError())
        return params.error();
    auto agentIdParam = optionalStringParam(params.value(), "agentId");
    if (agentIdParam.isError())
        return agentIdParam.error();
    auto sessionKey = optionalStringParam(params.value(), "sessionKey");
    if (sessionKey.isError())
        return sessionKey.error();
    auto const& data = context.state.data;
    auto basePath = context.core.options().basePath;
    // An explicit agentId takes precedence, and one that names no agent is NOT_FOUND rather than
    // falling back to the default.
    if (auto requested = trimmed(agentIdParam.value().value_or("")); !requested.empty()) {
        auto const* agent = findAgent(data, requested);
        if (!agent)
            return makeError(GATEWAY_ERROR_CODES.NOT_FOUND, "unknown agent: " + requested);
        return agentIdentity(*agent, basePath);
    }
    // Without agentId, the lookup tries the agent named by the session key, then the default
    // agent, then a placeholder identity.
    auto fromKey = agentIdFromSessionKey(trimmed(sessionKey.value().value_or("")));
    auto const* agent = fromKey ? findAgent(data, *fromKey) : nullptr;
    if (!agent)
        agent = findAgent(data, defaultAgentId(data));
    if (!agent)
        return json { { "agentId", defaultAgentId(data) }, { "name", "Assistant" }, { "avatar", nullptr }, { "emoji", "" } };
    return agentIdentity(*agent, basePath);
}

Result<json> health(MethodContext& context, json const&)
{
    // A copy, so the added ts never reaches the stored data.
    auto report = context.state.data.value("health", json::object());
    report["ts"] = context.nowMs;
    return report;
}

Result<json> status(MethodContext& context, json const&)
{
    auto report = context.state.data.value("status", json::object());
    report["ts"] = context.nowMs;
    report["version"] = context.core.options().version;
    report["uptimeMs"] = context.core.uptimeMs();
    report["authMode"] = authModeName(context.core.options().authMode);
    // Counts the entries of the core's presence JSON.
    report["presenceCount"] = context.core.presence().size();
    return report;
}

} // namespace

void registerOverviewMethods(MethodRegistry& registry)
{
    registry.add("agent.identity.get", agentIdentityGet);
    registry.add("system-presence", [](MethodContext& context, json const&) -> Result<json> {
        return context.core.presence();
    });
    registry.add("health", health);
    registry.add("status", status);
    registry.add("last-heartbeat", [](MethodContext& context, json const&) -> Result<json> {
        // Null when the data holds no heartbeat.
        return context.state.data.value("lastHeartbeat", json(nullptr));
    });
}
