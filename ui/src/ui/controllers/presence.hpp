#pragma once
#include "ui/app-state.hpp"
#include "runtime/task.hpp"

namespace quorvane {

// Loads the presence beacons (`system-presence`); dropped without a
// connection or while a load runs.
ui::Task<void> loadPresence(AppState& state);
// A `presence` event or snapshot list replaces the entries.
void applyPresenceList(AppState& state, const ui::Json& list);

} // namespace quorvane
