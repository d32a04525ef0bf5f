#pragma once
// The loads the overview page shows, each guarded by its own area's flag.
// Failures land in the area's error field; a quiet load leaves it alone.
#include "ui/app-state.hpp"
#include "runtime/task.hpp"

namespace quorvane {

enum class Probe { Off, On };
enum class Quiet { No, Yes };

ui::Task<void> loadChannels(AppState& state, Probe probe);
ui::Task<void> loadSessions(AppState& state, std::optional<double> activeMinutes = std::nullopt);
ui::Task<void> loadCronStatus(AppState& state);
ui::Task<void> loadDebug(AppState& state);
ui::Task<void> loadNodes(AppState& state, Quiet quiet);
ui::Task<void> loadDevices(AppState& state, Quiet quiet);
// Channels without probe, presence, sessions, cron status and debug
// snapshots, all at once.
ui::Task<void> loadOverview(AppState& state);

} // namespace quorvane
