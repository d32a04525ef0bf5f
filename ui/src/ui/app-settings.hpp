#pragma once
// Settings, navigation and theme as operations over the state record.
#include "app-state.hpp"

#include <optional>

namespace quorvane {

// The only way settings change: normalises the last active session key,
// saves, applies a changed theme at once (no animation).
void applySettings(AppState& state, UiSettings next);
void setLastActiveSessionKey(AppState& state, const std::string& key);

enum class HistoryMode { Push, Replace };

// A click in the console: loads the tab even while disconnected and adds a
// history entry.
void setTab(AppState& state, Tab tab);
// A change that came from the URL: loads only while connected.
void setTabFromRoute(AppState& state, Tab tab);
void syncTabWithLocation(AppState& state, HistoryMode mode);
void onPopState(AppState& state);
void syncUrlWithTab(AppState& state, Tab tab, HistoryMode mode);
void syncUrlWithSessionKey(AppState& state, const std::string& sessionKey, HistoryMode mode);

std::string getSystemTheme(ui::Environment& environment);
std::string resolveTheme(ui::Environment& environment, const std::string& mode);
void applyResolvedTheme(AppState& state, const std::string& resolved);
void syncThemeWithSettings(AppState& state);
void attachThemeListener(AppState& state);
void detachThemeListener(AppState& state);

struct ThemeTransitionContext {
    // The pressed control's box in client pixels, when known.
    std::optional<double> elementLeft, elementTop, elementWidth, elementHeight;
    std::optional<double> pointerClientX, pointerClientY;
};

// Sets, saves and applies the mode, revealing it through a view transition
// when the platform has one and reduced motion is not asked for.
void setTheme(AppState& state, const std::string& mode, const ThemeTransitionContext& context = {});
void startThemeTransition(AppState& state, std::function<void()> apply, const ThemeTransitionContext& context);

} // namespace quorvane
