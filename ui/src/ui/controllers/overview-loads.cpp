/*
 * Each loader sends one gateway request through state.client, writes the answer into its own area
 * of AppState, then asks for a redraw. Loaders with a loading flag return at once while that flag
 * is set or without a connected client, so overlapping calls collapse into one. The flag is set
 * before the first await and cleared once the result is stored. loadOverview runs five of these
 * loads together and waits for all of them.
 */
#include "overview-loads.hpp"

#include "presence.hpp"
#include "ui/format.hpp"

#include <cmath>

namespace quorvane {

namespace {

bool ready(const AppState& state) { return state.client && state.connected; }

} // namespace

ui::Task<void> loadChannels(AppState& state, Probe probe)
{
    if (!ready(state) || state.channelsLoading)
        co_return;
    state.channelsLoading = true;
    state.channelsError.reset();
    ui::Json params = { { "probe", probe == Probe::On }, { "timeoutMs", 8000 } };
    auto result = co_await state.client->request("channels.status", params);
    if (result.isError()) {
        state.channelsError = result.error().text();
    } else {
        state.channelsSnapshot = result.value();
        // The snapshot and its success time change only on success, so a failed refresh keeps the
        // last good snapshot on screen.
        state.channelsLastSuccess = state.platform.clock.now();
    }
    state.channelsLoading = false;
    state.requestUpdate();
}

ui::Task<void> loadSessions(AppState& state, std::optional<double> activeMinutes)
{
    if (!ready(state) || state.sessionsLoading)
        co_return;
    state.sessionsLoading = true;
    state.sessionsError.reset();
    // An explicit activeMinutes argument wins over the filter field. Values not above zero are
    // left out of the params below.
    double active = activeMinutes.value_or(toNumber(state.sessionsFilterActive, 0));
    double limit = toNumber(state.sessionsFilterLimit, 0);
    ui::Json params = { { "includeGlobal", state.sessionsIncludeGlobal }, { "includeUnknown", state.sessionsIncludeUnknown } };
    if (active > 0)
        params["activeMinutes"] = active;
    if (limit > 0)
        params["limit"] = limit;
    auto result = co_await state.client->request("sessions.list", params);
    if (result.isError())
        state.sessionsError = result.error().text();
    else if (!result.value().is_null())
        state.sessionsResult = result.value();
    state.sessionsLoading = false;
    state.requestUpdate();
}

ui::Task<void> loadCronStatus(AppState& state)
{
    // Cron status has no loading flag and no error field: a failure changes nothing and causes no
    // redraw.
    if (!ready(state))
        co_return;
    auto result = co_await state.client->request("cron.status", ui::Json::object());
    if (result.isOk()) {
        state.cronStatus = result.value();
        state.requestUpdate();
    }
}

ui::Task<void> loadDebug(AppState& state)
{
    if (!ready(state) || state.debugLoading)
        co_return;
    state.debugLoading = true;
    auto& client = *state.client;
    // All four requests are created before any is awaited, and their results are collected in this
    // order, which the indices below rely on.
    auto status = client.request("status", ui::Json::object());
    auto health = client.request("health", ui::Json::object());
    auto models = client.request("models.list", ui::Json::object());
    auto heartbeat = client.request("last-heartbeat", ui::Json::object());
    std::vector<GatewayResult> results;
    results.push_back(co_await status);
    results.push_back(co_await health);
    results.push_back(co_await models);
    results.push_back(co_await heartbeat);
    // The first failing call sets the error; none of the four snapshots is changed when any call
    // fails.
    for (auto& result : results) {
        if (result.isError()) {
            state.debugCallError = result.error().text();
            state.debugLoading = false;
            state.requestUpdate();
            co_return;
        }
    }
    state.debugStatus = results[0].value();
    state.debugHealth = results[1].value();
    // An answer without a "models" array gives an empty list.
    const ui::Json* list = ui::getArray(results[2].value(), "models");
    state.debugModels = list ? std::vector<ui::Json>(list->begin(), list->end()) : std::vector<ui::Json> {};
    state.debugHeartbeat = results[3].value();
    state.debugLoading = false;
    state.requestUpdate();
}

ui::Task<void> loadNodes(AppState& state, Quiet quiet)
{
    if (!ready(state) || state.nodesLoading)
        co_return;
    state.nodesLoading = true;
    auto result = co_await state.client->request("node.list", ui::Json::object());
    if (result.isOk()) {
        const ui::Json* list = ui::getArray(result.value(), "nodes");
        state.nodes = list ? std::vector<ui::Json>(list->begin(), list->end()) : std::vector<ui::Json> {};
    } else if (quiet == Quiet::No) {
        state.lastError = result.error().text();
    }
    state.nodesLoading = false;
    state.requestUpdate();
}

ui::Task<void> loadDevices(AppState& state, Quiet quiet)
{
    if (!ready(state) || state.devicesLoading)
        co_return;
    state.devicesLoading = true;
    // A quiet load keeps the previous error visible until a result replaces it.
    if (quiet == Quiet::No)
        state.devicesError.reset();
    auto result = co_await state.client->request("device.pair.list", ui::Json::object());
    if (result.isOk())
        state.devicesList = result.value();
    else if (quiet == Quiet::No)
        state.devicesError = result.error().text();
    state.devicesLoading = false;
    state.requestUpdate();
}

ui::Task<void> loadOverview(AppState& state)
{
    // Each load keeps its own guard, so one that is already running returns at once, and whenAll
    // still completes.
    std::vector<ui::Task<void>> loads;
    loads.push_back(loadChannels(state, Probe::Off));
    loads.push_back(loadPresence(state));
    loads.push_back(loadSessions(state));
    loads.push_back(loadCronStatus(state));
    loads.push_back(loadDebug(state));
    co_await ui::whenAll(std::move(loads));
}

} // namespace quorvane
