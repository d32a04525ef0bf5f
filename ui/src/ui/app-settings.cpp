/*
 * Keeps settings, active tab, browser history and theme in step with the state record.
 * applySettings is the write path for settings: it normalises, saves, stores a changed token on
 * its own, applies a changed theme and requests a redraw. Tab changes pass through selectTab,
 * which also starts or stops the log and debug polls; setTab then refreshes and pushes history,
 * while route-driven changes refresh only when connected. Theme changes may be animated by a view
 * transition centred on the pointer or the pressed control, and the marker class and origin styles
 * on the root are cleared afterwards.
 */
#include "app-settings.hpp"
#include "runtime/text.hpp"

#include "settings-token.hpp"

#include "app-gateway.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace quorvane {

namespace {

constexpr const char* DARK_QUERY = "(prefers-color-scheme: dark)";
constexpr const char* REDUCED_MOTION_QUERY = "(prefers-reduced-motion: reduce)";

using ui::trim;

// Replace rewrites the current entry without adding a Back step; Push adds one.
void writeHistory(AppState& state, const std::string& url, HistoryMode mode)
{
    if (mode == HistoryMode::Replace)
        state.platform.location.replaceState(url);
    else
        state.platform.location.pushState(url);
}

void switchPolls(AppState& state, Tab tab)
{
    // Each selection starts or stops both polls, so leaving Logs or Debug always stops its poll.
    if (tab == Tab::Logs)
        startLogsPolling(state);
    else
        stopLogsPolling(state);
    if (tab == Tab::Debug)
        startDebugPolling(state);
    else
        stopDebugPolling(state);
}

void selectTab(AppState& state, Tab tab)
{
    state.tab = tab;
    // Cleared on every entry to Chat.
    if (tab == Tab::Chat)
        state.chatHasAutoScrolled = false;
    switchPolls(state, tab);
    state.requestUpdate();
}

// A fraction for the reveal origin: clamped to 0..1, 0.5 when not a number.
double revealFraction(double value)
{
    if (std::isnan(value))
        return 0.5;
    return std::clamp(value, 0.0, 1.0);
}

// Trims the fixed-point text: 0.25 gives "25.000000", then "25.", then "25%"; 0.125 gives "12.5%";
// 0 gives "0%".
std::string percent(double fraction)
{
    auto text = std::to_string(fraction * 100);
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text + "%";
}

void clearTransitionMarks(ui::Document& document)
{
    document.setRootClass("theme-transition", false);
    document.setRootStyle("--theme-switch-x", "");
    document.setRootStyle("--theme-switch-y", "");
}

} // namespace

void applySettings(AppState& state, UiSettings next)
{
    // For example, a blank last key and a session of " s1 " give "s1"; both blank give "main".
    auto lastActive = trim(next.lastActiveSessionKey);
    auto session = trim(next.sessionKey);
    next.lastActiveSessionKey = !lastActive.empty() ? lastActive : !session.empty() ? session : "main";
    // Compared before settings are overwritten, since afterwards old and new are the same.
    bool tokenChanged = next.token != state.settings.token;
    state.settings = next;
    saveSettings(state.platform.storage, next);
    // Moves the token out of the plain record wherever a protected store exists.
    if (tokenChanged)
        (void)saveSettingsToken(state.platform, next.token);
    // setTheme sets state.theme before calling this, so there this block is skipped and setTheme
    // resolves the theme itself.
    if (next.theme != state.theme) {
        state.theme = next.theme;
        applyResolvedTheme(state, resolveTheme(state.platform.environment, next.theme));
    }
    state.applySessionKey = next.lastActiveSessionKey;
    state.requestUpdate();
}

void setLastActiveSessionKey(AppState& state, const std::string& key)
{
    auto trimmed = trim(key);
    // Blank or unchanged keys return early, avoiding a save and a redraw.
    if (trimmed.empty() || trimmed == state.settings.lastActiveSessionKey)
        return;
    auto next = state.settings;
    next.lastActiveSessionKey = trimmed;
    applySettings(state, next);
}

void setTab(AppState& state, Tab tab)
{
    selectTab(state, tab);
    (void)refreshActiveTab(state);
    // History is written after the tab switch, so the URL carries the session key already set.
    syncUrlWithTab(state, tab, HistoryMode::Push);
}

void setTabFromRoute(AppState& state, Tab tab)
{
    selectTab(state, tab);
    if (state.connected)
        (void)refreshActiveTab(state);
}

void syncTabWithLocation(AppState& state, HistoryMode mode)
{
    auto url = PageUrl::parse(state.platform.location.href());
    // A path that names no tab falls back to Chat, and the URL is then rewritten to match in the
    // given mode.
    auto tab = tabFromPath(url.path, state.basePath).value_or(Tab::Chat);
    setTabFromRoute(state, tab);
    syncUrlWithTab(state, tab, mode);
}

void onPopState(AppState& state)
{
    auto url = PageUrl::parse(state.platform.location.href());
    auto tab = tabFromPath(url.path, state.basePath);
    // A path that names no tab is ignored, leaving the current tab and session as they were.
    if (!tab)
        return;
    auto session = trim(url.param("session").value_or(""));
    if (!session.empty()) {
        state.sessionKey = session;
        auto next = state.settings;
        next.sessionKey = session;
        next.lastActiveSessionKey = session;
        // The session from the URL is adopted before the tab is selected; no history is written,
        // since the browser has already moved.
        applySettings(state, next);
    }
    setTabFromRoute(state, *tab);
}

void syncUrlWithTab(AppState& state, Tab tab, HistoryMode mode)
{
    auto target = normalizePath(pathForTab(tab, state.basePath));
    auto url = PageUrl::parse(state.platform.location.href());
    // The session parameter is kept only on Chat and removed on every other tab.
    if (tab == Tab::Chat && !state.sessionKey.empty())
        url.setParam("session", state.sessionKey);
    else
        url.removeParam("session");
    // Paths are compared normalised, so a path differing only in form is left as written.
    if (normalizePath(url.path) != target)
        url.path = target;
    writeHistory(state, url.toString(), mode);
}

void syncUrlWithSessionKey(AppState& state, const std::string& sessionKey, HistoryMode mode)
{
    auto url = PageUrl::parse(state.platform.location.href());
    url.setParam("session", sessionKey);
    writeHistory(state, url.toString(), mode);
}

std::string getSystemTheme(ui::Environment& environment)
{
    return environment.matchMedia(DARK_QUERY) ? "dark" : "light";
}

std::string resolveTheme(ui::Environment& environment, const std::string& mode)
{
    if (mode == "system")
        return getSystemTheme(environment);
    // Any mode other than "system" or "light" resolves to dark.
    return mode == "light" ? "light" : "dark";
}

void applyResolvedTheme(AppState& state, const std::string& resolved)
{
    state.themeResolved = resolved;
    state.platform.document.setRootAttribute("data-theme", resolved);
    state.platform.document.setRootStyle("color-scheme", resolved);
    state.requestUpdate();
}

void syncThemeWithSettings(AppState& state)
{
    state.theme = state.settings.theme;
    applyResolvedTheme(state, resolveTheme(state.platform.environment, state.theme));
}

void attachThemeListener(AppState& state)
{
    // Subscribes at most once; the flag also lets detachThemeListener silence the callback.
    if (state.themeMediaSubscribed)
        return;
    state.themeMediaSubscribed = true;
    std::weak_ptr<bool> listening = state.listening;
    state.platform.environment.onMediaChange(DARK_QUERY, [&state, listening](bool dark) {
        // The weak pointer fails once the state's flag is released, so a listener that outlives
        // teardown does nothing.
        auto active = listening.lock();
        if (!active || !*active || !state.themeMediaSubscribed || state.theme != "system")
            return;
        applyResolvedTheme(state, dark ? "dark" : "light");
    });
}

void detachThemeListener(AppState& state) { state.themeMediaSubscribed = false; }

void setTheme(AppState& state, const std::string& mode, const ThemeTransitionContext& context)
{
    // Picking the current mode returns before any transition starts.
    if (mode == state.theme)
        return;
    auto apply = [&state, mode] {
        state.theme = mode;
        auto next = state.settings;
        next.theme = mode;
        applySettings(state, next);
        applyResolvedTheme(state, resolveTheme(state.platform.environment, mode));
    };
    startThemeTransition(state, apply, context);
}

void startThemeTransition(AppState& state, std::function<void()> apply, const ThemeTransitionContext& context)
{
    auto& document = state.platform.document;
    // With reduced motion the theme applies at once, and any marks left from earlier are cleared.
    if (state.platform.environment.matchMedia(REDUCED_MOTION_QUERY)) {
        apply();
        clearTransitionMarks(document);
        return;
    }
    double x = 0.5, y = 0.5;
    double width = document.viewportWidth(), height = document.viewportHeight();
    // For example, a click at (300, 200) in a 1200 by 800 viewport gives 0.25 and 0.25, written as
    // "25%"; a box at left 100, width 40 becomes (100 + 20) / 1200, or 10%.
    if (context.pointerClientX && context.pointerClientY) {
        x = *context.pointerClientX / width;
        y = *context.pointerClientY / height;
    } else if (context.elementWidth.value_or(0) > 0 && context.elementHeight.value_or(0) > 0) {
        x = (context.elementLeft.value_or(0) + *context.elementWidth / 2) / width;
        y = (context.elementTop.value_or(0) + *context.elementHeight / 2) / height;
    }
    // Clamping keeps the origin on screen; a zero viewport gives infinity, clamped to 1, or 0/0,
    // which is NaN and becomes 0.5.
    document.setRootStyle("--theme-switch-x", percent(revealFraction(x)));
    document.setRootStyle("--theme-switch-y", percent(revealFraction(y)));
    document.setRootClass("theme-transition", true);
    bool started = false;
    try {
        // A throw from the platform is treated as not started, so the theme still applies below.
        started = document.startViewTransition(apply, [&document] { clearTransitionMarks(document); });
    } catch (...) {
        started = false;
    }
    if (started)
        return;
    // Without a transition the marks are cleared first, then the theme applies with no animation.
    clearTransitionMarks(document);
    apply();
}

} // namespace quorvane
