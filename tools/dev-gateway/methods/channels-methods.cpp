/*
 * Serves channels.status from the state's channel section, adding the current time. When probe is
 * true, each channel gets a probe result derived only from its own configured flag.
 */
#include "gateway-core.hpp"
#include "methods/method-params.hpp"
#include "methods/register-methods.hpp"

using nlohmann::json;

namespace {

// A probe reports what the fixture says about each channel; nothing leaves
// the machine.
void probeChannels(json& channels, std::int64_t nowMs)
{
    // Members that are not objects are left as they are.
    for (auto& [id, channel] : channels.items()) {
        if (!channel.is_object())
            continue;
        bool configured = channel.value("configured", false);
        channel["lastProbeAt"] = nowMs;
        // Example: configured true gives ok true, status 200, error null; a missing or false flag
        // gives ok false, status 0, error "not configured".
        channel["probe"] = { { "ok", configured }, { "status", configured ? 200 : 0 },
            { "error", configured ? json(nullptr) : json("not configured") } };
    }
}

Result<json> channelsStatus(MethodContext& context, json const& rawParams)
{
    auto params = requireParamsObject(rawParams);
    if (params.isError())
        return params.error();
    auto probe = optionalBoolParam(params.value(), "probe");
    if (probe.isError())
        return probe.error();
    // Works on a copy, so neither ts nor probe results are written back into the state.
    auto report = context.state.data.value("channels", json::object());
    report["ts"] = context.nowMs;
    // An absent or null probe reads as false, and nothing is probed when the report has no
    // "channels" member.
    if (probe.value().value_or(false) && report.contains("channels"))
        probeChannels(report["channels"], context.nowMs);
    return report;
}

} // namespace

void registerChannelsMethods(MethodRegistry& registry)
{
    registry.add("channels.status", channelsStatus);
}
