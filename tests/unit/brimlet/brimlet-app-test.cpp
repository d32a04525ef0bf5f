/*
 * Drives the whole product through startProduct and its fakes. It checks routing between the
 * loading, login, onboarding and chat views, and the user record built from the profile, the auth
 * metadata and local storage. It also covers deep-link and start-address sign-in, the Google
 * sign-in start, onboarding's writes and the logging. Tests configure the fake account service,
 * storage, bridge or location, mostly before start. They then settle and read the view, the user,
 * the DOM or the console.
 */
#include "product.hpp"

#include "ui/auth/brimlet-login.hpp"

#include <gtest/gtest.h>

using namespace brimlet;

namespace {

// Maps a view to text so EXPECT_STREQ prints a readable name on mismatch; the trailing return
// covers an out-of-range enum value.
const char* viewName(View view)
{
    switch (view) {
    case View::Loading:
        return "loading";
    case View::Login:
        return "login";
    case View::Onboarding:
        return "onboarding";
    case View::Chat:
        return "chat";
    }
    return "?";
}

// Signs in testUser and stores a completed profile under user-1, which the routing and user-record
// cases expect to lead to the chat.
void withCompletedProfile(Product& product)
{
    product.accounts.signInAs(testUser());
    product.accounts.profiles["user-1"] = { { "id", "user-1" }, { "name", "Jamie" }, { "onboarding_completed", true },
        { "target_accounts", { "jamie.makes" } } };
}

// A node counts as disabled only when its disabled property is exactly true; an absent property
// means enabled.
bool isDisabled(const ui::FakeNode& node)
{
    auto found = node.properties.find("disabled");
    return found != node.properties.end() && found->second == ui::PropertyValue(true);
}

// Starts with the desktop bridge present and with the fake service accepting good-access as the
// token of user-link; no session exists, so start-up settles in onboarding.
std::unique_ptr<Product> startInShell()
{
    return startProduct([](Product& product) {
        product.fake.bridge.isPresent = true;
        product.accounts.usersByAccessToken["good-access"] = testUser("user-link");
    });
}

} // namespace

TEST(BrimletApp, RoutesByTheStoredSessionAndProfile)
{
    struct Case {
        const char* name;
        std::function<void(Product&)> setup;
        View expected;
    };
    // A stored local handle stands in for a completed profile, even when the profile read fails. A
    // failed session check or a missing service falls back to onboarding, not to login.
    const Case cases[] = {
        { "no session", [](Product&) { }, View::Onboarding },
        { "no account service", [](Product& p) { p.accounts.isConfigured = false; }, View::Onboarding },
        { "completed profile", withCompletedProfile, View::Chat },
        { "no profile, local handle",
            [](Product& p) {
                p.accounts.signInAs(testUser());
                p.fake.storage.items["brimlet_instagram_id"] = "jamie.makes";
            },
            View::Chat },
        { "no profile, no handle", [](Product& p) { p.accounts.signInAs(testUser()); }, View::Onboarding },
        { "profile not completed",
            [](Product& p) {
                p.accounts.signInAs(testUser());
                p.accounts.profiles["user-1"] = { { "id", "user-1" }, { "onboarding_completed", false } };
            },
            View::Onboarding },
        { "profile read fails, local handle",
            [](Product& p) {
                p.accounts.signInAs(testUser());
                p.accounts.profileError = "connection refused";
                p.fake.storage.items["brimlet_instagram_id"] = "jamie.makes";
            },
            View::Chat },
        { "session check fails", [](Product& p) { p.accounts.sessionError = "fetch failed"; }, View::Onboarding },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh product, so no session or storage carries over.
        auto product = startProduct(c.setup);
        product->settle();
        EXPECT_STREQ(viewName(product->view()), viewName(c.expected));
    }
}

TEST(BrimletApp, LogsAFailedAuthCheck)
{
    auto product = startProduct([](Product& p) { p.accounts.sessionError = "fetch failed"; });
    product->settle();
    EXPECT_TRUE(product->fake.console.contains("Auth check failed: fetch failed"));
}

TEST(BrimletApp, ShowsOnboardingAfterFiveSecondsAndSwitchesWhenTheLateUserArrives)
{
    auto product = startProduct([](Product& p) {
        withCompletedProfile(p);
        // Session checks are held, so the start-up load cannot finish until releaseSessionCheck is
        // called.
        p.accounts.holdSessionChecks = true;
    });
    // At 4999 ms the loading screen is still up. The next millisecond reaches the five-second
    // limit, which logs an init error and falls back to onboarding.
    product->fake.clock.advance(4999);
    EXPECT_EQ(product->view(), View::Loading);
    EXPECT_NE(product->fake.dom.findByAttribute("class", "loading-screen"), nullptr);
    product->fake.clock.advance(1);
    EXPECT_EQ(product->view(), View::Onboarding);
    EXPECT_TRUE(product->fake.console.contains("Init error:"));

    // The late answer is still applied after the timeout and switches to the chat with the
    // profile's name and handle.
    product->accounts.releaseSessionCheck();
    product->settle();
    EXPECT_EQ(product->view(), View::Chat);
    ASSERT_TRUE(product->app->user());
    EXPECT_EQ(product->app->user()->name, "Jamie");
    EXPECT_EQ(product->app->user()->instagramId, "jamie.makes");
}

TEST(BrimletApp, BuildsTheUserRecordFromProfileMetadataAndStorage)
{
    struct Case {
        const char* name;
        std::function<void(Product&)> setup;
        std::string expectedName;
        std::optional<std::string> expectedHandle;
    };
    // The name falls back from the profile name to the metadata full name to "User". The handle
    // comes from the profile's target accounts or, with no profile, from local storage.
    const Case cases[] = {
        { "profile name wins", withCompletedProfile, "Jamie", "jamie.makes" },
        { "metadata full name", [](Product& p) { p.accounts.signInAs(testUser()); }, "Jamie Lee", std::nullopt },
        { "nothing known",
            [](Product& p) {
                p.accounts.signInAs({ "user-1", "", ui::Json::object() });
                p.fake.storage.items["brimlet_instagram_id"] = "local.handle";
            },
            "User", "local.handle" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto product = startProduct(c.setup);
        product->settle();
        ASSERT_TRUE(product->app->user());
        EXPECT_EQ(product->app->user()->name, c.expectedName);
        EXPECT_EQ(product->app->user()->instagramId, c.expectedHandle);
    }
}

TEST(BrimletApp, SignOutShowsTheSignInScreenAndSignInRoutes)
{
    auto product = startProduct(withCompletedProfile);
    product->settle();
    ASSERT_EQ(product->view(), View::Chat);

    // Sign-out clears the user and shows the sign-up heading; a later SignedIn event routes back
    // to the chat through the stored profile.
    product->accounts.emit(AuthEvent::SignedOut, std::nullopt);
    product->settle();
    EXPECT_EQ(product->view(), View::Login);
    EXPECT_FALSE(product->app->user());
    EXPECT_NE(product->find("h1", "Sign up to brimlet"), nullptr);

    product->accounts.emit(AuthEvent::SignedIn, AccountSession { testUser() });
    product->settle();
    EXPECT_EQ(product->view(), View::Chat);
}

TEST(BrimletApp, DeepLinkPayloadsOfEveryShapeSetTheSession)
{
    const ui::Json goodLink = "brimlet://auth?access_token=good-access&refresh_token=r1";
    // A payload may be an array whose first entry is the link, a bare string, or an object with a
    // url member. Extra array entries are ignored, and tokens in the fragment work too.
    const ui::Json payloads[] = {
        ui::Json::array({ goodLink, "brimlet://ignored" }),
        goodLink,
        { { "url", goodLink } },
        ui::Json::array({ "brimlet://auth#access_token=good-access&refresh_token=r1&expires_in=3600" }),
    };
    for (auto& payload : payloads) {
        SCOPED_TRACE(payload.dump());
        auto product = startInShell();
        product->settle();
        ASSERT_EQ(product->view(), View::Onboarding);
        product->fake.bridge.emit("deep-link://new-url", payload);
        product->settle();
        EXPECT_EQ(product->view(), View::Chat);
        ASSERT_TRUE(product->app->user());
        EXPECT_EQ(product->app->user()->id, "user-link");
    }
}

TEST(BrimletApp, ALinkOpensTheChatEvenBeforeOnboardingIsDone)
{
    // The link's session change also raises SIGNED_IN, whose load alone
    // would route this user to onboarding; whichever load ends last, the
    // link's user gets the chat.
    for (bool eventFirst : { true, false }) {
        SCOPED_TRACE(eventFirst ? "event first" : "answer first");
        auto product = startInShell();
        // The flag chooses whether the SignedIn event comes before or after setSession answers, so
        // both orders of the two loads are checked.
        product->accounts.signedInBeforeSetSessionAnswers = eventFirst;
        product->settle();
        product->fake.bridge.emit("deep-link://new-url", ui::Json::array({ "brimlet://auth?access_token=good-access&refresh_token=r1" }));
        // One second of fake time lets both loads end. The user has not completed onboarding yet
        // still lands in the chat.
        product->fake.clock.advance(1000);
        EXPECT_EQ(product->view(), View::Chat);
        EXPECT_FALSE(product->app->user()->onboardingCompleted);
    }
}

TEST(BrimletApp, ALoadRunningAtSignOutDoesNotBringTheUserBack)
{
    auto product = startProduct(withCompletedProfile);
    product->settle();
    // The sign-out arrives while the sign-in's load waits for the service.
    product->accounts.emit(AuthEvent::SignedIn, AccountSession { testUser() });
    // Both events are emitted before settle runs. The view must end on login with no user,
    // whatever the pending load returns.
    product->accounts.emit(AuthEvent::SignedOut, std::nullopt);
    product->settle();
    EXPECT_EQ(product->view(), View::Login);
    EXPECT_FALSE(product->app->user());
}

TEST(BrimletApp, DeepLinksWithoutBothTokensOrOfTheWrongShapeChangeNothing)
{
    // Each payload lacks a token, splits the tokens across query and fragment, holds no string
    // link, uses a key other than url, or is not a URL; none may set a session.
    const ui::Json payloads[] = {
        ui::Json::array({ "brimlet://auth?access_token=good-access" }),
        ui::Json::array({ "brimlet://auth?refresh_token=r1" }),
        ui::Json::array({ "brimlet://auth?access_token=good-access#refresh_token=r1" }),
        ui::Json::array(),
        ui::Json::array({ 42 }),
        { { "url", 7 } },
        { { "href", "brimlet://auth?access_token=good-access&refresh_token=r1" } },
        nullptr,
        "",
        "not a url",
    };
    for (auto& payload : payloads) {
        SCOPED_TRACE(payload.dump());
        auto product = startInShell();
        // An unrelated storage key checks that a bad link does not clear storage.
        product->fake.storage.items["keep"] = "me";
        product->settle();
        product->fake.bridge.emit("deep-link://new-url", payload);
        product->settle();
        EXPECT_EQ(product->view(), View::Onboarding);
        EXPECT_FALSE(product->accounts.session);
        EXPECT_EQ(product->fake.storage.items["keep"], "me");
    }
}

TEST(BrimletApp, LogsMalformedLinksAndRefusedTokens)
{
    auto product = startInShell();
    product->settle();
    // Both links are emitted before settling. The unparsable one is logged, and the token the fake
    // service refuses is logged with the service's error.
    product->fake.bridge.emit("deep-link://new-url", ui::Json::array({ "::not a url" }));
    product->fake.bridge.emit("deep-link://new-url", ui::Json::array({ "brimlet://auth?access_token=forged&refresh_token=r" }));
    product->settle();
    EXPECT_TRUE(product->fake.console.contains("Failed to parse deep link URL:"));
    EXPECT_TRUE(product->fake.console.contains("Failed to set session: Invalid JWT"));
    EXPECT_EQ(product->view(), View::Onboarding);
}

TEST(BrimletApp, WithoutTheBridgeOnlyWarns)
{
    // With no bridge, no deep-link listener is registered and at least one warning is logged, but
    // routing is unchanged.
    auto product = startProduct();
    product->settle();
    EXPECT_TRUE(product->fake.bridge.listeners.empty());
    EXPECT_TRUE(std::any_of(product->fake.console.entries.begin(), product->fake.console.entries.end(),
        [](auto& entry) { return entry.level == ui::LogLevel::Warn; }));
    EXPECT_EQ(product->view(), View::Onboarding);
}

TEST(BrimletApp, TokensInTheStartAddressOpenTheChatAndLeaveTheAddressBar)
{
    auto product = startProduct([](Product& p) {
        withCompletedProfile(p);
        // The session is dropped, so only the tokens in the start address can sign the user in.
        p.accounts.session.reset();
        p.accounts.usersByAccessToken["good-access"] = testUser();
        p.fake.location.currentHref = "http://127.0.0.1:5173/brimlet.html?access_token=good-access&refresh_token=r1&x=1";
    });
    product->settle();
    EXPECT_EQ(product->view(), View::Chat);
    // Both tokens are removed from the address bar, while other query members such as x stay.
    EXPECT_EQ(product->fake.location.href(), "http://127.0.0.1:5173/brimlet.html?x=1");
    ASSERT_TRUE(product->app->user());
    EXPECT_EQ(product->app->user()->id, "user-1");
}

TEST(BrimletApp, RefusedStartTokensEndInOnboarding)
{
    auto product = startProduct([](Product& p) {
        // The fake service refuses this access token; the failure is logged and start-up still
        // ends in onboarding.
        p.fake.location.currentHref = "http://127.0.0.1:5173/brimlet.html?access_token=bad&refresh_token=r1";
    });
    product->settle();
    EXPECT_EQ(product->view(), View::Onboarding);
    EXPECT_TRUE(product->fake.console.contains("Failed to set session:"));
}

TEST(BrimletApp, SignInStartsInThisWindowInABrowser)
{
    auto product = startProduct();
    product->settle();
    // Signing out first brings up the login screen that holds the Google button.
    product->accounts.emit(AuthEvent::SignedOut, std::nullopt);
    product->settle();
    product->fake.dom.click(product->find("button", "Continue with Google"));
    product->settle();
    ASSERT_EQ(product->accounts.oauthRequests.size(), 1u);
    auto& request = product->accounts.oauthRequests[0];
    EXPECT_EQ(request.provider, "google");
    // In a browser the redirect is this page's own address and the service navigates the window
    // itself. Offline access and a consent prompt are requested.
    EXPECT_EQ(request.redirectTo, "http://127.0.0.1:5173/brimlet.html");
    EXPECT_TRUE(request.navigate);
    EXPECT_EQ(request.queryParams, ui::Json({ { "access_type", "offline" }, { "prompt", "consent" } }));
    EXPECT_TRUE(product->fake.bridge.openedUrls.empty());
    // After a successful start the button keeps its busy label.
    EXPECT_NE(product->find("button", "Signing in..."), nullptr);
}

TEST(BrimletApp, SignInInTheDesktopShellUsesTheSystemBrowser)
{
    auto product = startInShell();
    product->settle();
    product->accounts.emit(AuthEvent::SignedOut, std::nullopt);
    product->settle();
    product->fake.dom.click(product->find("button", "Continue with Google"));
    product->settle();
    ASSERT_EQ(product->accounts.oauthRequests.size(), 1u);
    // In the shell the redirect uses the custom scheme and the service does not navigate; the
    // authorize URL it returns is passed to the bridge to open.
    EXPECT_EQ(product->accounts.oauthRequests[0].redirectTo, "brimlet://auth");
    EXPECT_FALSE(product->accounts.oauthRequests[0].navigate);
    EXPECT_EQ(product->fake.bridge.openedUrls,
        std::vector<std::string> { "https://accounts.test/auth/v1/authorize?provider=google" });
}

TEST(BrimletApp, AFailedSignInStartShowsItsReasonAndEndsTheBusyState)
{
    struct Case {
        const char* name;
        std::function<void(FakeAccountService&)> breakService;
        std::string message;
    };
    const Case cases[] = {
        { "no account service", [](FakeAccountService& s) { s.isConfigured = false; },
            "Sign-in is not available: no account service is configured." },
        { "service refuses", [](FakeAccountService& s) { s.signInError = "Unsupported provider"; }, "Unsupported provider" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto product = startProduct();
        product->settle();
        product->accounts.emit(AuthEvent::SignedOut, std::nullopt);
        product->settle();
        // The service is broken only after the login screen is up, so start-up itself is
        // unaffected.
        c.breakService(product->accounts);
        product->fake.dom.click(product->find("button", "Continue with Google"));
        product->settle();
        EXPECT_TRUE(product->fake.console.contains("Login failed: " + c.message));
        EXPECT_NE(product->find("div", c.message), nullptr);
        auto* button = product->find("button", "Continue with Google");
        ASSERT_NE(button, nullptr);
        // The failure re-enables the button under its original label and shows the message in the
        // page.
        EXPECT_FALSE(isDisabled(*button));
        EXPECT_EQ(product->view(), View::Login);
    }
}

TEST(BrimletApp, OnboardingStoresTheHandleWritesTheProfileAndOpensTheChat)
{
    auto product = startProduct([](Product& p) { p.accounts.signInAs(testUser()); });
    product->settle();
    ASSERT_EQ(product->view(), View::Onboarding);
    product->fake.dom.click(product->find("button", "Get Started"));
    product->settle();
    // The typed handle has a leading @, which is stripped before the handle is stored and written
    // as a target account.
    product->fake.dom.type(product->fake.dom.findByAttribute("placeholder", "username"), "@jamie.makes");
    product->fake.dom.click(product->find("button", "Continue"));
    product->settle();

    EXPECT_EQ(product->view(), View::Chat);
    EXPECT_EQ(product->fake.storage.items["brimlet_instagram_id"], "jamie.makes");
    ASSERT_EQ(product->accounts.upserts.size(), 1u);
    auto& row = product->accounts.upserts[0];
    EXPECT_EQ(row["id"], "user-1");
    EXPECT_EQ(row["onboarding_completed"], true);
    EXPECT_EQ(row["target_accounts"], ui::Json::array({ "jamie.makes" }));
    // Only the whole-second prefix is checked, since the milliseconds depend on how far settle
    // moved the clock.
    EXPECT_TRUE(row["updated_at"].get<std::string>().starts_with("2026-01-01T00:00:00."));
    ASSERT_TRUE(product->app->user());
    EXPECT_TRUE(product->app->user()->onboardingCompleted);
    EXPECT_EQ(product->app->user()->instagramId, "jamie.makes");
    EXPECT_NE(product->element("brimlet-chat"), nullptr);
}

TEST(BrimletApp, AFailedProfileWriteKeepsTheLocalHandle)
{
    auto product = startProduct([](Product& p) {
        p.accounts.signInAs(testUser());
        // Upserts fail with this error, yet the handle is still stored locally and the chat still
        // opens.
        p.accounts.upsertError = "permission denied";
    });
    product->settle();
    product->fake.dom.click(product->find("button", "Get Started"));
    product->settle();
    product->fake.dom.type(product->fake.dom.findByAttribute("placeholder", "username"), "jamie.makes");
    product->fake.dom.click(product->find("button", "Continue"));
    product->settle();
    EXPECT_EQ(product->view(), View::Chat);
    EXPECT_EQ(product->fake.storage.items["brimlet_instagram_id"], "jamie.makes");
    EXPECT_TRUE(product->fake.console.contains("permission denied"));
}

TEST(BrimletApp, NewChatRequestIsOnlyLogged)
{
    auto product = startProduct(withCompletedProfile);
    product->settle();
    // The new-chat control only logs and leaves the chat view in place.
    product->fake.dom.click(product->fake.dom.findByAttribute("aria-label", "New chat"));
    product->settle();
    EXPECT_TRUE(product->fake.console.contains("New chat requested"));
    EXPECT_EQ(product->view(), View::Chat);
}
