/*
 * Answers cron.status with a summary of the state's cron section, and models.list with the state's
 * model list. Sections missing from the data read as empty, and cron is then reported as enabled.
 */
#include "gateway-core.hpp"
#include "methods/register-methods.hpp"

#include <optional>

using nlohmann::json;

namespace {

// Returns the smallest nextRunAtMs among enabled jobs, or nothing when none qualify. A job without
// "enabled" counts as enabled, and a missing or non-numeric nextRunAtMs is skipped. Example:
// enabled jobs at 5000 and 3000 plus a disabled one at 1000 give 3000.
std::optional<std::int64_t> nextWake(json const& jobs)
{
    std::optional<std::int64_t> earliest;
    for (auto const& job : jobs) {
        if (!job.is_object() || !job.value("enabled", true))
            continue;
        auto state = job.value("state", json::object());
        auto next = state.find("nextRunAtMs");
        if (next == state.end() || !next->is_number())
            continue;
        auto at = next->get<std::int64_t>();
        if (!earliest || at < *earliest)
            earliest = at;
    }
    return earliest;
}

Result<json> cronStatus(MethodContext& context, json const&)
{
    auto cron = context.state.data.value("cron", json::object());
    auto jobs = cron.value("jobs", json::array());
    auto next = nextWake(jobs);
    // "jobs" carries the number of jobs, not the jobs themselves.
    return json {
        { "enabled", cron.value("enabled", true) },
        { "jobs", jobs.size() },
        { "nextWakeAtMs", next ? json(*next) : json(nullptr) },
        { "storePath", cron.value("storePath", "") },
    };
}

} // namespace

void registerCronMethods(MethodRegistry& registry)
{
    registry.add("cron.status", cronStatus);
    registry.add("models.list", [](MethodContext& context, json const&) -> Result<json> {
        return json { { "models", context.state.data.value("models", json::array()) } };
    });
}
