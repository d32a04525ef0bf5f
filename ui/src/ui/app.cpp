/*
 * Sets up the console's root element around one AppState: the constructor fills it from stored
 * settings and the page address, attach mounts the renderer and starts URL intake, theme, history,
 * the gateway connection and polling, and detach undoes those steps. Callbacks that outlive attach
 * hold a weak pointer to state.listening and do nothing once detach has set it false or the state
 * is gone.
 */
#include "app.hpp"

#include "app-gateway.hpp"
#include "app-render.hpp"
#include "app-settings.hpp"
#include "settings-token.hpp"
#include "i18n/lib/translate.hpp"

namespace quorvane {

QuorvaneApp::QuorvaneApp(ui::Platform platform) : platform_(platform), state_(std::make_unique<AppState>(platform))
{
    auto& state = *state_;
    state.clientInstanceId = generateUUID(platform_);
    state.settings = loadSettings(platform_.storage, platform_.location.href());
    // The stored locale is applied only when the i18n layer supports it; otherwise the current
    // locale stays.
    if (state.settings.locale && isSupportedLocale(*state.settings.locale))
        (void)i18n().setLocale(*state.settings.locale);
    state.theme = state.settings.theme;
    state.themeResolved = "dark";
    state.sessionKey = state.settings.sessionKey;
    state.splitRatio = state.settings.splitRatio;
    state.applySessionKey = state.settings.lastActiveSessionKey;
    auto onboarding = PageUrl::parse(platform_.location.href()).param("onboarding");
    state.onboarding = onboarding && isOnboardingValue(*onboarding);
}

namespace {

// The shared token may live in the credential vault rather than in the
// settings record, so the first connect waits for it. A token already in
// the record or given in the URL is newer and wins.
ui::Task<void> connectWithStoredToken(AppState& state, std::weak_ptr<bool> listening)
{
    auto stored = co_await loadSettingsToken(state.platform);
    // The vault load may finish after detach; the lock fails once the flag's owner is gone, and a
    // false flag means detach already ran, so nothing connects in either case.
    auto active = listening.lock();
    if (!active || !*active)
        co_return;
    if (state.settings.token.empty())
        state.settings.token = stored;
    connect(state);
}

} // namespace

QuorvaneApp::~QuorvaneApp() { detach(); }

bool QuorvaneApp::attach()
{
    uint32_t mount = platform_.dom.mountPoint("quorvane-app");
    if (!mount)
        return false;
    renderer_ = std::make_unique<ui::Renderer>(platform_.clock, platform_.dom, platform_.console, mount);
    renderer_->setView([this] { return render(); });
    auto& state = *state_;
    state.requestUpdate = [renderer = renderer_.get()] { renderer->requestUpdate(); };
    unsubscribeLocale_ = i18n().subscribe([renderer = renderer_.get()](const std::string&) { renderer->requestUpdate(); });
    *state.listening = true;

    state.basePath = inferBasePath(platform_.location.globalString("__QUORVANE_CONTROL_UI_BASE_PATH__"),
        PageUrl::parse(platform_.location.href()).path);
    (void)loadBootstrapConfig(state);
    // Runs before connectWithStoredToken, so a token given in the URL is already in settings.token
    // and the stored one only fills an empty field.
    applySettingsFromUrl(state);
    syncTabWithLocation(state, HistoryMode::Replace);
    syncThemeWithSettings(state);
    attachThemeListener(state);
    state.popStateSubscribed = true;
    std::weak_ptr<bool> listening = state.listening;
    // Also checks popStateSubscribed, which detach clears, so history events are ignored after
    // detach.
    platform_.location.onPopState([&state, listening] {
        auto active = listening.lock();
        if (active && *active && state.popStateSubscribed)
            onPopState(state);
    });
    connectWithStoredToken(state, listening);
    startNodesPolling(state);
    // Logs and debug polling start only for the tab shown now; nodes polling starts whatever the
    // tab.
    if (state.tab == Tab::Logs)
        startLogsPolling(state);
    if (state.tab == Tab::Debug)
        startDebugPolling(state);
    renderer_->render();
    return true;
}

void QuorvaneApp::detach()
{
    auto& state = *state_;
    // attach sets this flag, so a second detach, such as the destructor's after an explicit call,
    // returns here.
    if (!*state.listening)
        return;
    state.popStateSubscribed = false;
    stopNodesPolling(state);
    stopLogsPolling(state);
    stopDebugPolling(state);
    ++state.clientGeneration;
    if (auto client = std::move(state.client))
        client->stop();
    state.connected = false;
    detachThemeListener(state);
    *state.listening = false;
    if (unsubscribeLocale_)
        unsubscribeLocale_();
    // Leaves a do-nothing callback instead of one holding the renderer's raw pointer; renderer_ is
    // destroyed before state_, since members are destroyed in reverse order.
    state.requestUpdate = [] { };
}

ui::Node QuorvaneApp::render() { return renderApp(*state_, *renderer_); }

} // namespace quorvane
