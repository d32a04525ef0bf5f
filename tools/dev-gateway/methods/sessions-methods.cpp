/*
 * Answers sessions.list. It filters the state's session list with options read from params and
 * returns the kept rows with their count, the store path and the defaults.
 */
#include "gateway-core.hpp"
#include "methods/method-params.hpp"
#include "methods/register-methods.hpp"

using nlohmann::json;

namespace {

// Zero activeMinutes or limit means no bound; rows of kind global or unknown are hidden unless
// their flag is set.
struct SessionFilter {
    bool includeGlobal = false;
    bool includeUnknown = false;
    std::int64_t activeMinutes = 0;
    std::int64_t limit = 0;
};

Result<SessionFilter> readSessionFilter(json const& params)
{
    auto includeGlobal = optionalBoolParam(params, "includeGlobal");
    auto includeUnknown = optionalBoolParam(params, "includeUnknown");
    auto activeMinutes = optionalIntegerParam(params, "activeMinutes");
    auto limit = optionalIntegerParam(params, "limit");
    // All four are read first; the first error in the order includeGlobal, includeUnknown,
    // activeMinutes, limit is the one returned.
    for (auto const* error : { includeGlobal.isError() ? &includeGlobal.error() : nullptr,
             includeUnknown.isError() ? &includeUnknown.error() : nullptr,
             activeMinutes.isError() ? &activeMinutes.error() : nullptr, limit.isError() ? &limit.error() : nullptr }) {
        if (error)
            return *error;
    }
    return SessionFilter { includeGlobal.value().value_or(false), includeUnknown.value().value_or(false),
        activeMinutes.value().value_or(0), limit.value().value_or(0) };
}

bool passes(json const& row, SessionFilter const& filter, std::int64_t nowMs)
{
    auto kind = row.value("kind", "");
    if (kind == "global" && !filter.includeGlobal)
        return false;
    if (kind == "unknown" && !filter.includeUnknown)
        return false;
    // A row without updatedAt counts as 0 and is dropped whenever activeMinutes is set. Example:
    // now 1,000,000 and activeMinutes 10 give a cutoff of 400,000, so a row at 350,000 is
    // excluded.
    if (filter.activeMinutes > 0 && row.value("updatedAt", std::int64_t { 0 }) < nowMs - filter.activeMinutes * 60'000)
        return false;
    return true;
}

Result<json> sessionsList(MethodContext& context, json const& rawParams)
{
    auto params = requireParamsObject(rawParams);
    if (params.isError())
        return params.error();
    auto filter = readSessionFilter(params.value());
    if (filter.isError())
        return filter.error();
    auto store = context.state.data.value("sessions", json::object());
    json rows = json::array();
    for (auto const& row : store.value("list", json::array())) {
        // Compares kept rows, not rows examined, so at most limit rows return; a zero or negative
        // limit sets no bound.
        if (filter.value().limit > 0 && static_cast<std::int64_t>(rows.size()) >= filter.value().limit)
            break;
        if (passes(row, filter.value(), context.nowMs))
            rows.push_back(row);
    }
    return json {
        { "ts", context.nowMs },
        { "path", store.value("path", "") },
        { "count", rows.size() },
        { "defaults", store.value("defaults", json::object()) },
        { "sessions", rows },
    };
}

} // namespace

void registerSessionsMethods(MethodRegistry& registry)
{
    registry.add("sessions.list", sessionsList);
}
