/*
 * Builds the console's node tree from the state record on each render. renderApp wraps a shell
 * holding the top bar, the navigation and the main area (update banner, page header, the active
 * tab's view), then adds the exec-approval prompt and the gateway URL confirmation beside the
 * shell when their state is present. Handlers made here capture the state and act through
 * applySettings, setTab, setTheme and the gateway operations, which request a redraw so the next
 * render shows the change. The shell's classes and the navigation's inert attribute come from the
 * same flags (active tab, focus mode, onboarding, collapsed navigation), so layout and
 * accessibility stay in step.
 */
#include "app-render.hpp"
#include "runtime/text.hpp"

#include "app-gateway.hpp"
#include "app-settings.hpp"
#include "components/external-links.hpp"
#include "controllers/overview-loads.hpp"
#include "controllers/presence.hpp"
#include "i18n/lib/translate.hpp"
#include "icons.hpp"
#include "runtime/markup.hpp"
#include "views/dialogs.hpp"
#include "views/instances.hpp"
#include "views/overview.hpp"

#include <array>

namespace quorvane {

using namespace ui::markup;

namespace {

constexpr const char* DOCS_URL = "https://docs.quorvane.ai";
// The order matters: renderThemeToggle pairs each position with the same position in its label
// table and with the --theme-index value.
const std::array<std::string, 3> THEME_MODES = { "system", "light", "dark" };

using ui::trim;

// Shows the update only when the record is an object and the two version lookups differ; both
// missing compare equal, so an object with neither field shows nothing.
bool updateShown(const AppState& state)
{
    auto latest = ui::getString(state.updateAvailable, "latestVersion");
    auto current = ui::getString(state.updateAvailable, "currentVersion");
    return state.updateAvailable.is_object() && latest != current;
}

// Falls back in order: the trimmed server version from the hello, then the update record's current
// version, then the translated "not available" text.
std::string gatewayVersion(const AppState& state)
{
    if (state.hello && !trim(state.hello->server.version).empty())
        return trim(state.hello->server.version);
    if (auto current = ui::getString(state.updateAvailable, "currentVersion"))
        return *current;
    return t("common.na");
}

void toggleNavigation(AppState& state)
{
    // Edits a copy and hands it to applySettings so the change is saved and a redraw requested;
    // writing state.settings directly would skip both.
    auto next = state.settings;
    next.navCollapsed = !next.navCollapsed;
    applySettings(state, next);
}

ui::Node topbar(AppState& state, ui::Renderer& renderer)
{
    auto navLabel = state.settings.navCollapsed ? t("nav.expand") : t("nav.collapse");
    // With a base path of "/ui" the logo is "/ui/favicon.svg"; an empty base path gives
    // "/favicon.svg".
    auto logo = (state.basePath.empty() ? std::string() : state.basePath) + "/favicon.svg";
    return header(cls("topbar"),
        div(cls("topbar-left"),
            button(cls("nav-toggle"), attr("title", navLabel), attr("aria-label", navLabel),
                on("click", [&state] { toggleNavigation(state); }), icon("menu")),
            div(cls("brand"), img(cls("brand-logo"), attr("src", logo), attr("alt", "Quorvane")),
                div(cls("brand-text"), div(cls("brand-title"), "QUORVANE"), div(cls("brand-sub"), "Gateway Dashboard")))),
        div(cls("topbar-status"),
            div(cls("pill"), span(cls(updateShown(state) ? "statusDot warn" : "statusDot ok")),
                span(cls("pill-label"), t("common.version")), span(cls("pill-value mono"), gatewayVersion(state))),
            div(cls("pill"), span(cls(state.connected ? "statusDot ok" : "statusDot")),
                span(cls("pill-label"), t("common.health")),
                span(cls("pill-value"), state.connected ? t("common.ok") : t("common.offline"))),
            renderThemeToggle(state, renderer)));
}

void toggleGroup(AppState& state, const std::string& label)
{
    auto next = state.settings;
    // operator[] inserts false for a label never toggled, so the first click on such a group
    // collapses it.
    next.navGroupsCollapsed[label] = !next.navGroupsCollapsed[label];
    applySettings(state, next);
}

ui::Node navigation(AppState& state)
{
    std::vector<ui::Node> groups;
    for (auto& group : TAB_GROUPS()) {
        std::string label(group.label);
        // A lookup rather than operator[], so rendering never adds entries to the saved map.
        auto found = state.settings.navGroupsCollapsed.find(label);
        bool collapsed = found != state.settings.navGroupsCollapsed.end() && found->second;
        // A collapsed group that holds the active tab keeps its items visible, so the current tab
        // never disappears from view.
        bool holdsActive = std::find(group.tabs.begin(), group.tabs.end(), state.tab) != group.tabs.end();
        std::vector<ui::Node> items;
        for (auto tab : group.tabs)
            items.push_back(renderTab(state, tab));
        groups.push_back(div(cls(collapsed ? "nav-group collapsed" : "nav-group"), key(label),
            button(cls("nav-label"), attr("aria-expanded", collapsed ? "false" : "true"),
                on("click", [&state, label] { toggleGroup(state, label); }),
                span(cls("nav-label-text"), t("nav." + label)), span(cls("nav-chevron"), collapsed ? "+" : "\u2212")),
            div(cls("nav-items"), attrIf(collapsed && !holdsActive, "hidden"), std::move(items))));
    }
    // The extra text is for the title tooltip only; the visible link text stays the plain
    // translation.
    auto docsTitle = t("common.docs") + " (opens in new tab)";
    groups.push_back(div(cls("nav-group nav-resources"), key("resources"),
        div(cls("nav-label nav-label-static"), span(cls("nav-label-text"), t("common.resources"))),
        div(cls("nav-items"),
            a(cls("nav-item"), attr("href", DOCS_URL), attr("target", EXTERNAL_LINK_TARGET), attr("rel", buildExternalLinkRel()),
                attr("title", docsTitle), span(cls("nav-item-icon"), icon("book")), span(cls("nav-item-text"), t("common.docs"))))));
    // The same conditions that give the shell its collapsed or chat-focus classes also make the
    // navigation inert, so hidden links cannot be reached by keyboard.
    bool inert = state.settings.navCollapsed || (state.tab == Tab::Chat && (state.settings.chatFocusMode || state.onboarding));
    return nav(cls("nav"), attr("aria-label", "Main"), attrIf(inert, "inert"), std::move(groups));
}

// Reads sessionDefaults from the hello snapshot, taking mainSessionKey and then mainKey, each
// trimmed and used only when non-empty; with no hello or no defaults the result is "main".
std::string mainSessionKey(const AppState& state)
{
    if (state.hello) {
        if (auto defaults = ui::getObject(state.hello->snapshot, "sessionDefaults")) {
            auto main = trim(ui::getString(*defaults, "mainSessionKey").value_or(""));
            if (!main.empty())
                return main;
            auto key = trim(ui::getString(*defaults, "mainKey").value_or(""));
            if (!key.empty())
                return key;
        }
    }
    return "main";
}

void selectFromNavigation(AppState& state, Tab tab)
{
    if (tab == Tab::Chat) {
        // The navigation's Chat entry always opens the main session; the draft is cleared and
        // identity reloaded only when that actually switches sessions.
        auto main = mainSessionKey(state);
        if (main != state.sessionKey) {
            // The session key is set before setTab, because setTab writes it into the URL's
            // session parameter.
            state.sessionKey = main;
            state.chatMessage.clear();
            auto next = state.settings;
            next.sessionKey = main;
            next.lastActiveSessionKey = main;
            applySettings(state, next);
            (void)loadAssistantIdentity(state, main);
        }
    }
    setTab(state, tab);
}

ui::Node updateBanner(AppState& state)
{
    if (!updateShown(state))
        return text("");
    // updateShown only proves the versions differ, so one of them may be missing and print as a
    // bare "v".
    auto latest = ui::getString(state.updateAvailable, "latestVersion").value_or("");
    auto current = ui::getString(state.updateAvailable, "currentVersion").value_or("");
    return div(cls("update-banner callout"), attr("role", "alert"), strong("Update available:"),
        " v" + latest + " (running v" + current + ").",
        button(cls("btn btn-sm"), disabled(state.updateRunning || !state.connected),
            state.updateRunning ? "Updating\u2026" : "Update now"));
}

OverviewProps overviewProps(AppState& state)
{
    // A fresh props record each render; the snapshot is copied from the hello, or JSON null before
    // any hello.
    OverviewProps props;
    props.connected = state.connected;
    props.snapshot = state.hello ? state.hello->snapshot : ui::Json(nullptr);
    if (state.hello) {
        const ui::Json* policy = ui::getObject(state.hello->snapshot, "policy");
        // The tick interval stays empty unless the snapshot has a policy object with that number.
        props.tickIntervalMs = policy ? ui::getNumber(*policy, "tickIntervalMs") : std::nullopt;
    }
    props.gatewayUrl = state.settings.gatewayUrl;
    props.token = state.settings.token;
    props.password = state.password;
    props.sessionKey = state.sessionKey;
    props.locale = i18n().getLocale();
    props.lastError = state.lastError;
    props.lastErrorCode = state.lastErrorCode;
    props.secureContext = state.platform.crypto.isSecureContext();
    props.presenceCount = state.presenceEntries.size();
    props.sessionsCount = ui::getNumber(state.sessionsResult, "count");
    props.cronEnabled = ui::getBool(state.cronStatus, "enabled");
    props.cronNextWakeAtMs = ui::getNumber(state.cronStatus, "nextWakeAtMs");
    props.lastChannelsRefresh = state.channelsLastSuccess;
    props.nowMs = state.platform.clock.now();
    props.intl = &state.platform.intl;
    // Callbacks keep a pointer to the state so they read the live record when invoked, not values
    // copied into these props.
    auto* s = &state;
    props.onGatewayUrlChange = [s](std::string url) { auto next = s->settings; next.gatewayUrl = url; applySettings(*s, next); };
    props.onTokenChange = [s](std::string token) { auto next = s->settings; next.token = token; applySettings(*s, next); };
    // The password lives only in memory, so it bypasses applySettings and just asks for a redraw.
    props.onPasswordChange = [s](std::string password) { s->password = password; s->requestUpdate(); };
    // Same session switch as the navigation's Chat entry, but the tab and URL are left as they
    // are.
    props.onSessionKeyChange = [s](std::string key) {
        s->sessionKey = key;
        s->chatMessage.clear();
        auto next = s->settings;
        next.sessionKey = key;
        next.lastActiveSessionKey = key;
        applySettings(*s, next);
        (void)loadAssistantIdentity(*s);
    };
    props.onLocaleChange = [s](std::string locale) {
        (void)i18n().setLocale(locale);
        auto next = s->settings;
        next.locale = locale;
        applySettings(*s, next);
    };
    props.onConnect = [s] { connect(*s); };
    props.onRefresh = [s] { (void)loadOverview(*s); };
    return props;
}

ui::Node tabView(AppState& state)
{
    switch (state.tab) {
    case Tab::Overview:
        return renderOverview(overviewProps(state));
    case Tab::Instances: {
        auto* s = &state;
        // The refresh callback captures the state pointer, like the overview's handlers.
        return renderInstances({ state.presenceLoading, state.presenceEntries, state.presenceError, state.presenceStatus,
            state.platform.clock.now(), [s] { (void)loadPresence(*s); } });
    }
    default:
        // Tabs whose area is not built yet show an empty content area.
        return div(cls("tab-empty"));
    }
}

ui::Node pageHeader(AppState& state)
{
    // The Usage tab draws its own heading, so the frame adds none.
    if (state.tab == Tab::Usage)
        return text("");
    return section(cls("content-header"),
        div(div(cls("page-title"), titleForTab(state.tab)), div(cls("page-sub"), subtitleForTab(state.tab))),
        div(cls("page-meta"), state.lastError ? std::optional(div(cls("pill danger"), *state.lastError)) : std::nullopt));
}

std::string shellClasses(const AppState& state)
{
    // For example, the chat tab in focus mode with collapsed navigation gives "shell shell--chat
    // shell--chat-focus shell--nav-collapsed".
    std::string classes = "shell";
    bool chat = state.tab == Tab::Chat;
    if (chat)
        classes += " shell--chat";
    if (chat && (state.settings.chatFocusMode || state.onboarding))
        classes += " shell--chat-focus";
    if (state.settings.navCollapsed)
        classes += " shell--nav-collapsed";
    if (state.onboarding)
        classes += " shell--onboarding";
    return classes;
}

} // namespace

ui::Node renderTab(AppState& state, Tab tab)
{
    // A real href keeps the item usable as a plain link for opening in a new tab.
    auto href = pathForTab(tab, state.basePath);
    auto title = titleForTab(tab);
    bool active = state.tab == tab;
    return a(cls(active ? "nav-item active" : "nav-item"), key(std::string(tabName(tab))), attr("href", href),
        attr("title", title), attrIf(active, "aria-current", "page"),
        on("click", [&state, tab](ui::DomEvent& e) {
            // Modified clicks, non-primary buttons and events already handled fall through to the
            // browser's own link handling; only a plain left click is routed inside the console.
            if (e.defaultPrevented || e.button != 0 || e.ctrlKey || e.metaKey || e.shiftKey || e.altKey)
                return;
            // Stops the browser from loading the href, since selectFromNavigation pushes its own
            // history entry.
            e.preventDefault();
            selectFromNavigation(state, tab);
        }),
        span(cls("nav-item-icon"), icon(iconForTab(tab))), span(cls("nav-item-text"), title));
}

ui::Node renderThemeToggle(AppState& state, ui::Renderer& renderer)
{
    static const std::array<std::pair<const char*, const char*>, 3> labels = { { { "System", "monitor" },
        { "Light", "sun" }, { "Dark", "moon" } } };
    auto position = std::find(THEME_MODES.begin(), THEME_MODES.end(), state.theme);
    // An unknown theme highlights position 0 ("system") rather than nothing.
    size_t index = position == THEME_MODES.end() ? 0 : position - THEME_MODES.begin();
    std::vector<ui::Node> buttons;
    for (size_t i = 0; i < THEME_MODES.size(); ++i) {
        auto mode = THEME_MODES[i];
        auto refName = "theme-" + mode;
        // The ref lets the click handler measure this button later when no pointer position is
        // known.
        buttons.push_back(button(cls(i == index ? "theme-toggle__button active" : "theme-toggle__button"), key(mode), ref(refName),
            attr("title", labels[i].first), attr("aria-label", std::string(labels[i].first) + " theme"),
            attr("aria-pressed", i == index ? "true" : "false"),
            on("click", [&state, &renderer, mode, refName](ui::DomEvent& e) {
                // Nonzero client coordinates are passed on as the reveal origin; a press at
                // exactly (0,0) is treated as having no pointer.
                if (e.clientX != 0 || e.clientY != 0) {
                    ThemeTransitionContext context;
                    context.pointerClientX = e.clientX;
                    context.pointerClientY = e.clientY;
                    setTheme(state, mode, context);
                    return;
                }
                // A keyboard press has no pointer: reveal from the button's centre.
                renderer.measure(refName, [&state, mode](const ui::ElementMetrics& box) {
                    // The box fills elementLeft, elementTop, elementWidth and elementHeight in
                    // that order; the pointer fields stay empty so the transition centres on the
                    // box.
                    setTheme(state, mode, { box.left, box.top, box.width, box.height, std::nullopt, std::nullopt });
                });
                renderer.requestUpdate();
            }),
            icon(labels[i].second)));
    }
    // The selected position is exposed to the style sheet, e.g. "dark" gives --theme-index 2.
    return div(cls("theme-toggle"), attr("role", "group"), attr("aria-label", "Theme"), style("--theme-index", std::to_string(index)),
        div(cls("theme-toggle__indicator")), std::move(buttons));
}

ui::Node renderApp(AppState& state, ui::Renderer& renderer)
{
    auto* s = &state;
    std::optional<ui::Node> approval;
    // Only the front of the approval queue is shown, along with the queue's length.
    if (!state.execApprovalQueue.empty()) {
        approval = renderExecApprovalPrompt({ state.execApprovalQueue.front().request, state.execApprovalQueue.front().expiresAtMs,
            state.execApprovalQueue.size(), state.execApprovalBusy, state.execApprovalError, state.platform.clock.now(),
            [s](std::string decision) { (void)handleExecApprovalDecision(*s, decision); } });
    }
    std::optional<ui::Node> confirmation;
    if (state.pendingGatewayUrl) {
        confirmation = renderGatewayUrlConfirmation(*state.pendingGatewayUrl, [s] { handleGatewayUrlConfirm(*s); },
            [s] { handleGatewayUrlCancel(*s); });
    }
    // Both overlays are siblings of the shell, so they draw outside the shell's layout.
    return el("quorvane-app",
        div(cls(shellClasses(state)),
            topbar(state, renderer),
            navigation(state),
            el("main", cls("content"), updateBanner(state), pageHeader(state), tabView(state))),
        std::move(approval), std::move(confirmation));
}

} // namespace quorvane
