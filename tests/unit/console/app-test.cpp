/*
 * Drives the whole console app over the fake platform. Console sets the starting address and any
 * stored settings, sets up translations, attaches the app and runs due timers. Its helpers then
 * play the gateway on the newest fake WebSocket: deliver pushes a JSON frame and runs due timers,
 * requests filters the frames the app sent by method, respond answers one of them by id, and hello
 * walks the accept, challenge and connect handshake. Tests check the results through app state,
 * the fake DOM, location, storage and document.
 */
#include "i18n/lib/translate.hpp"
#include "runtime/fake/fake-platform.hpp"
#include "ui/app-gateway.hpp"
#include "ui/app-settings.hpp"
#include "ui/app.hpp"

#include <gtest/gtest.h>

using namespace quorvane;
using ui::Json;

namespace {

struct Console {
    ui::FakePlatform fake;
    std::unique_ptr<QuorvaneApp> app;

    // An empty storedSettings leaves storage untouched, so the app starts from its defaults.
    explicit Console(const std::string& href = "http://127.0.0.1:18789/overview", const std::string& storedSettings = "")
    {
        fake.location.currentHref = href;
        fake.location.history = { href };
        if (!storedSettings.empty())
            fake.storage.items[SETTINGS_STORAGE_KEY] = storedSettings;
        initI18n(fake.platform());
        app = std::make_unique<QuorvaneApp>(fake.platform());
        // Running timers that are already due lets start-up work finish before a test reads state.
        EXPECT_TRUE(app->attach());
        fake.clock.runDue();
    }
    ~Console() { app.reset(); }

    AppState& state() { return app->state(); }
    // Redraws are coalesced into the next animation frame.
    ui::FakeDom& drawn()
    {
        // Tests call this before searching the DOM, because a redraw only happens on the next
        // frame.
        fake.clock.advance(16);
        return fake.dom;
    }
    // After a reconnect the newest socket is the live one, so older sockets are never addressed.
    ui::FakeWebSocket& socket() { return *fake.network.sockets.back(); }

    void deliver(const Json& frame)
    {
        socket().receive(frame.dump());
        fake.clock.runDue();
    }
    void event(const std::string& name, Json payload, std::optional<double> seq = std::nullopt)
    {
        Json frame = { { "type", "event" }, { "event", name }, { "payload", std::move(payload) } };
        if (seq)
            frame["seq"] = *seq;
        deliver(frame);
    }
    // Only frames sent on the current socket are scanned, so requests made on an earlier socket
    // are not found; each sent text is assumed to parse as JSON.
    std::vector<Json> requests(const std::string& method)
    {
        std::vector<Json> found;
        for (auto& text : socket().sent) {
            auto frame = *ui::parseJson(text);
            if (frame["method"] == method)
                found.push_back(frame);
        }
        return found;
    }
    void respond(const Json& request, Json payload)
    {
        // The reply is matched to its request by copying the request's id.
        deliver({ { "type", "res" }, { "id", request["id"] }, { "ok", true }, { "payload", std::move(payload) } });
    }
    // Plays a gateway that accepts the connect with this snapshot.
    void hello(Json snapshot = Json::object())
    {
        // The app only sends connect after the socket opens and the challenge arrives; the latest
        // connect is answered with hello-ok carrying the given snapshot and a server version that
        // the overview later shows.
        socket().accept();
        fake.clock.runDue();
        event("connect.challenge", { { "nonce", "n1" } });
        auto connects = requests("connect");
        ASSERT_FALSE(connects.empty());
        respond(connects.back(), { { "type", "hello-ok" }, { "protocol", 3 }, { "server", { { "version", "2026.2.1" } } },
                                     { "snapshot", std::move(snapshot) } });
    }
};

} // namespace

// The token goes into settings, the decoded gatewayUrl waits as pending behind a dialog, and the
// hash password is not taken. Both are then stripped while keep=1 survives, and the history length
// of one shows the address was replaced rather than pushed. Only Confirm moves the socket to the
// new URL.
TEST(ConsoleApp, UrlParametersAreTakenOnceAndRemoved)
{
    Console console("http://127.0.0.1:18789/overview?token=abc&gatewayUrl=wss%3A%2F%2Fother%3A1&keep=1#password=pw");
    auto& state = console.state();
    EXPECT_EQ(state.settings.token, "abc");
    EXPECT_EQ(state.pendingGatewayUrl, "wss://other:1");
    EXPECT_EQ(state.password, "");
    EXPECT_EQ(console.fake.location.currentHref, "http://127.0.0.1:18789/overview?keep=1");
    EXPECT_EQ(console.fake.location.history.size(), 1u); // rewritten in place
    EXPECT_TRUE(console.fake.dom.findByText("div", "Change Gateway URL"));
    EXPECT_EQ(console.fake.network.sockets.back()->url, "ws://127.0.0.1:18789"); // still the stored URL

    console.fake.dom.click(console.fake.dom.findByText("button", "Confirm"));
    console.fake.clock.runDue();
    EXPECT_FALSE(state.pendingGatewayUrl);
    EXPECT_EQ(state.settings.gatewayUrl, "wss://other:1");
    EXPECT_EQ(console.fake.network.sockets.back()->url, "wss://other:1");
}

// A gatewayUrl equal to the current one raises no dialog, yet is still removed, and " ops " is
// trimmed to "ops" in state, settings and the address.
TEST(ConsoleApp, SameGatewayUrlShowsNoDialogButIsRemoved)
{
    Console console("http://127.0.0.1:18789/chat?gatewayUrl=ws%3A%2F%2F127.0.0.1%3A18789&session=%20ops%20");
    EXPECT_FALSE(console.state().pendingGatewayUrl);
    EXPECT_EQ(console.state().sessionKey, "ops");
    EXPECT_EQ(console.state().settings.lastActiveSessionKey, "ops");
    EXPECT_EQ(console.fake.location.currentHref, "http://127.0.0.1:18789/chat?session=ops");
}

TEST(ConsoleApp, OnboardingValues)
{
    static const struct {
        const char* value;
        bool on;
    } cases[] = { { "Yes", true }, { " on ", true }, { "1", true }, { "TRUE", true }, { "2", false }, { "", false } };
    for (auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(isOnboardingValue(c.value), c.on);
    }
    Console console("http://127.0.0.1:18789/chat?onboarding=Yes");
    EXPECT_TRUE(console.state().onboarding);
}

// "main" and empty map to mainSessionKey, spaces are trimmed, and keys for another agent or
// unrelated names pass through. After hello with these defaults, the session key is rewritten in
// state, settings and stored settings.
TEST(ConsoleApp, SessionDefaultsMapMainAliases)
{
    Json defaults = { { "mainSessionKey", "agent:ops:main" }, { "mainKey", "main" }, { "defaultAgentId", "ops" } };
    static const struct {
        const char* key;
        const char* normalised;
    } cases[] = {
        { "main", "agent:ops:main" }, { " agent:ops:main ", "agent:ops:main" }, { "agent:other:main", "agent:other:main" },
        { "", "agent:ops:main" }, { "chat-7", "chat-7" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(normalizeSessionKeyForDefaults(c.key, defaults), c.normalised);
    }

    Console console;
    console.hello({ { "sessionDefaults", defaults } });
    EXPECT_EQ(console.state().sessionKey, "agent:ops:main");
    EXPECT_EQ(console.state().settings.sessionKey, "agent:ops:main");
    EXPECT_EQ(console.state().settings.lastActiveSessionKey, "agent:ops:main");
    EXPECT_NE(console.fake.storage.items[SETTINGS_STORAGE_KEY].find("agent:ops:main"), std::string::npos);
}

// Close code 1006 with an empty reason yields "disconnected (1006): no reason" and a danger pill.
// After 800 ms a new socket exists for hello to accept, and a 1012 close with "service restart"
// leaves no error text or code.
TEST(ConsoleApp, CloseTextsAndRestart)
{
    Console console;
    console.hello();
    EXPECT_TRUE(console.state().connected);
    console.socket().closeFromServer(1006, "");
    console.fake.clock.runDue();
    EXPECT_FALSE(console.state().connected);
    EXPECT_EQ(console.state().lastError, "disconnected (1006): no reason");
    EXPECT_TRUE(console.drawn().find([](const ui::FakeNode& node) { return node.attribute("class") == "pill danger"; }));

    console.fake.clock.advance(800);
    console.hello();
    EXPECT_FALSE(console.state().lastError);
    console.socket().closeFromServer(1012, "service restart");
    console.fake.clock.runDue();
    EXPECT_FALSE(console.state().lastError);
    EXPECT_FALSE(console.state().lastErrorCode);
}

TEST(ConsoleApp, RefusedConnectKeepsItsDetailCode)
{
    Console console;
    console.socket().accept();
    console.fake.clock.runDue();
    console.event("connect.challenge", { { "nonce", "n1" } });
    auto connect = console.requests("connect").back();
    // A refused connect keeps the message as lastError and takes lastErrorCode from details.code,
    // not from error.code, which drives the auth hint.
    console.deliver({ { "type", "res" }, { "id", connect["id"] }, { "ok", false },
        { "error", { { "code", "INVALID_REQUEST" }, { "message", "unauthorized: gateway token missing" },
                       { "details", { { "code", "AUTH_TOKEN_MISSING" } } } } } });
    console.fake.clock.runDue();
    EXPECT_EQ(console.state().lastError, "unauthorized: gateway token missing");
    EXPECT_EQ(console.state().lastErrorCode, "AUTH_TOKEN_MISSING");
    EXPECT_TRUE(console.drawn().findByText("p", "This gateway requires auth."));
}

TEST(ConsoleApp, GapAndMalformedEventsNeverStopTheConsole)
{
    Console console;
    console.hello();
    // After seq 5 the app expects 6, so 8 reports a gap. The malformed presence payload and the
    // incomplete approval request that follow do not stop the later update event from rendering.
    console.event("tick", Json::object(), 5);
    console.event("tick", Json::object(), 8);
    EXPECT_EQ(console.state().lastError, "event gap detected (expected seq 6, got 8); refresh recommended");
    console.event("presence", "not an object");
    console.event("exec.approval.requested", { { "id", "x" } });
    console.event("update.available", { { "updateAvailable", { { "currentVersion", "1" }, { "latestVersion", "2" } } } });
    EXPECT_TRUE(console.drawn().findByText("strong", "Update available:"));
}

TEST(ConsoleApp, EventBufferKeepsTheNewest250)
{
    Console console("http://127.0.0.1:18789/logs");
    console.hello();
    // 300 ticks against the limit keep only the newest, newest first: the front holds n=299 and
    // the back holds n=50, since 300 - 250 = 50.
    for (int i = 0; i < 300; ++i)
        console.event("tick", { { "n", i } });
    auto& state = console.state();
    ASSERT_EQ(state.eventLogBuffer.size(), EVENT_LOG_LIMIT);
    EXPECT_EQ(state.eventLogBuffer.front().payload["n"], 299);
    EXPECT_EQ(state.eventLogBuffer.back().payload["n"], 50);
    // The visible log stays empty until the Debug tab is opened and its requests are answered;
    // then it holds the full limit.
    EXPECT_TRUE(state.eventLog.empty());
    setTab(state, Tab::Debug);
    console.fake.clock.runDue();
    for (auto& request : console.requests("status"))
        console.respond(request, Json::object());
    for (auto method : { "health", "models.list", "last-heartbeat" }) {
        for (auto& request : console.requests(method))
            console.respond(request, Json::object());
    }
    EXPECT_EQ(state.eventLog.size(), EVENT_LOG_LIMIT);
}

TEST(ConsoleApp, ApprovalRequestsExpireHalfASecondAfterTheirDeadline)
{
    Console console;
    console.hello();
    double now = console.fake.clock.now();
    auto request = [&](const std::string& id, double expires) {
        return Json { { "id", id }, { "request", { { "command", "rm -rf build" } } }, { "createdAtMs", now },
            { "expiresAtMs", expires } };
    };
    // A request already past its deadline is dropped at once.
    console.event("exec.approval.requested", request("past", now - 2000));
    console.fake.clock.runDue();
    EXPECT_TRUE(console.state().execApprovalQueue.empty());

    console.event("exec.approval.requested", request("soon", now + 10'000));
    ASSERT_EQ(console.state().execApprovalQueue.size(), 1u);
    EXPECT_TRUE(console.drawn().findByText("div", "Exec approval needed"));
    // At 10 400 ms past the deadline base the request remains, and by 10 600 ms it is gone, which
    // fits removal 500 ms after expiresAtMs.
    console.fake.clock.advance(10'400);
    EXPECT_EQ(console.state().execApprovalQueue.size(), 1u);
    console.fake.clock.advance(200);
    EXPECT_TRUE(console.state().execApprovalQueue.empty());

    console.event("exec.approval.requested", request("resolved", console.fake.clock.now() + 10'000));
    // The resolved id is trimmed before matching, so " resolved " removes "resolved".
    console.event("exec.approval.resolved", { { "id", " resolved " } });
    EXPECT_TRUE(console.state().execApprovalQueue.empty());
}

TEST(ConsoleApp, OverviewShowsTheHandshakeAndCounters)
{
    Console console;
    // The uptime of 7 200 000 ms shows as "2h", the tick interval shows raw with "ms", and the two
    // presence entries, the session count of 7 and the enabled cron all feed the overview once
    // their requests are answered.
    console.hello({ { "uptimeMs", 7'200'000 }, { "policy", { { "tickIntervalMs", 30000 } } },
        { "presence", Json::array({ { { "host", "gw" } }, { { "host", "mac" } } }) } });
    for (auto& request : console.requests("sessions.list"))
        console.respond(request, { { "count", 7 }, { "sessions", Json::array() } });
    for (auto& request : console.requests("cron.status"))
        console.respond(request, { { "enabled", true }, { "nextWakeAtMs", 0 } });
    console.fake.clock.advance(16);
    auto& dom = console.fake.dom;
    EXPECT_TRUE(dom.findByText("div", "2h"));
    EXPECT_TRUE(dom.findByText("div", "30000ms"));
    EXPECT_TRUE(dom.findByText("div", "Enabled"));
    EXPECT_TRUE(dom.findByText("div", "7"));
    EXPECT_TRUE(dom.findByText("span", "2026.2.1"));
}

TEST(ConsoleApp, TabsFollowTheAddressAndHistory)
{
    // An unknown path becomes the base path, the tab falls back to Chat, and the address is
    // rewritten to base/chat with session=main.
    Console console("http://127.0.0.1:18789/ui/nowhere");
    auto& state = console.state();
    EXPECT_EQ(state.basePath, "/ui/nowhere");
    EXPECT_EQ(state.tab, Tab::Chat);
    EXPECT_EQ(console.fake.location.currentHref, "http://127.0.0.1:18789/ui/nowhere/chat?session=main");

    auto* logs = console.fake.dom.findByAttribute("href", "/ui/nowhere/logs");
    ASSERT_TRUE(logs);
    ui::DomEvent ctrlClick;
    ctrlClick.type = "click";
    ctrlClick.ctrlKey = true;
    // A ctrl-click is left alone and does not switch tabs; a plain click switches and updates the
    // address, and going back restores Chat.
    console.fake.dom.dispatch(logs, ctrlClick);
    EXPECT_EQ(state.tab, Tab::Chat);
    console.fake.dom.click(logs);
    EXPECT_EQ(state.tab, Tab::Logs);
    EXPECT_EQ(console.fake.location.currentHref, "http://127.0.0.1:18789/ui/nowhere/logs");
    console.fake.location.back();
    console.fake.clock.runDue();
    EXPECT_EQ(state.tab, Tab::Chat);
}

TEST(ConsoleApp, InjectedBasePathMovesAnUnknownPath)
{
    ui::FakePlatform fake;
    fake.location.currentHref = "http://127.0.0.1:18789/x/chat";
    // The injected base path "console" gains a leading slash and replaces the unknown /x prefix;
    // detach is called explicitly because no Console helper owns this app.
    fake.location.globals["__QUORVANE_CONTROL_UI_BASE_PATH__"] = "console";
    initI18n(fake.platform());
    QuorvaneApp app(fake.platform());
    ASSERT_TRUE(app.attach());
    EXPECT_EQ(app.state().basePath, "/console");
    EXPECT_EQ(fake.location.currentHref, "http://127.0.0.1:18789/console/chat?session=main");
    app.detach();
}

TEST(ConsoleApp, ThemeSwitchRevealsFromTheButton)
{
    Console console;
    auto& state = console.state();
    auto& document = console.fake.document;
    // "system" resolves to light, so choosing system again neither saves settings nor starts a
    // view transition.
    EXPECT_EQ(document.rootAttributes["data-theme"], "light"); // system, and the fake reports no dark preference
    auto saved = console.fake.storage.items[SETTINGS_STORAGE_KEY];
    setTheme(state, "system");
    EXPECT_EQ(console.fake.storage.items[SETTINGS_STORAGE_KEY], saved);
    EXPECT_EQ(document.viewTransitionCount, 0);

    ThemeTransitionContext pressed;
    pressed.elementLeft = 1180;
    pressed.elementTop = 14;
    pressed.elementWidth = 32;
    pressed.elementHeight = 28;
    // A theme change with a pressed element starts one view transition and sets --theme-switch-y
    // from that element's rectangle; the theme itself applies once due timers run.
    setTheme(state, "dark", pressed);
    EXPECT_EQ(document.viewTransitionCount, 1);
    EXPECT_EQ(document.rootStyles["--theme-switch-y"], "3.5%");
    console.fake.clock.runDue();
    EXPECT_EQ(document.rootAttributes["data-theme"], "dark");
    EXPECT_EQ(state.settings.theme, "dark");

    // With reduced motion on, no new transition starts and the theme applies at once.
    console.fake.environment.setMedia("(prefers-reduced-motion: reduce)", true);
    setTheme(state, "light");
    EXPECT_EQ(document.viewTransitionCount, 1);
    EXPECT_EQ(document.rootAttributes["data-theme"], "light");
}
