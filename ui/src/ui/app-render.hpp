#pragma once
// The console's frame around the active tab: top bar, navigation, update
// banner, page header, the tab's view and the overlays.
#include "app-state.hpp"
#include "runtime/node.hpp"
#include "runtime/renderer.hpp"

namespace quorvane {

ui::Node renderApp(AppState& state, ui::Renderer& renderer);
ui::Node renderTab(AppState& state, Tab tab);
ui::Node renderThemeToggle(AppState& state, ui::Renderer& renderer);

} // namespace quorvane
