/*
 * Fills the presence area of AppState, either from a pushed list or from a system-presence
 * request. Both paths clear the error and status before setting new ones.
 */
#include "presence.hpp"

namespace quorvane {

void applyPresenceList(AppState& state, const ui::Json& list)
{
    state.presenceEntries = std::vector<ui::Json>(list.begin(), list.end());
    state.presenceError.reset();
    state.presenceStatus.reset();
    state.requestUpdate();
}

ui::Task<void> loadPresence(AppState& state)
{
    if (!state.client || !state.connected || state.presenceLoading)
        co_return;
    state.presenceLoading = true;
    state.presenceError.reset();
    state.presenceStatus.reset();
    // This redraw shows the loading state before the request is awaited.
    state.requestUpdate();
    auto result = co_await state.client->request("system-presence", ui::Json::object());
    if (result.isError()) {
        state.presenceError = result.error().text();
    } else if (result.value().is_array()) {
        state.presenceEntries = std::vector<ui::Json>(result.value().begin(), result.value().end());
        // An empty array is a success with a status message rather than an error.
        if (state.presenceEntries.empty())
            state.presenceStatus = "No instances yet.";
    } else {
        // A non-array answer clears the entries instead of keeping stale ones.
        state.presenceEntries.clear();
        state.presenceStatus = "No presence payload.";
    }
    state.presenceLoading = false;
    state.requestUpdate();
}

} // namespace quorvane
