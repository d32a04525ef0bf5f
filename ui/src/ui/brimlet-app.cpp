/*
 * Routes the brimlet shell between its loading, login, onboarding and chat screens according to
 * the account service's session. Start-up arms a timeout, takes sign-in tokens from the page
 * address and then checks the session; later sign-ins, sign-outs and desktop deep links arrive
 * through subscribeToAuthChanges and listenForDeepLinks. Each signed-in path ends in
 * loadUserAndRoute, which combines account, profile and locally stored handle into user_ and picks
 * chat or onboarding. Screens report back only through DOM events caught in render, and each
 * callback and coroutine stops at its next check of its alive_ copy once detach has cleared it.
 */
#include "brimlet-app.hpp"

#include "auth/brimlet-login.hpp"
#include "auth/brimlet-onboarding.hpp"
#include "brimlet-loading-view.hpp"
#include "chat/brimlet-chat.hpp"
#include "runtime/markup.hpp"

namespace brimlet {

using namespace ui::markup;

namespace {

constexpr const char* deepLinkEvent = "deep-link://new-url";

// A missing or unparseable detail becomes an empty Json, so the key lookups that follow find
// nothing.
ui::Json detailOf(const ui::DomEvent& event) { return ui::parseJson(event.detail).value_or(ui::Json()); }

std::optional<std::string> nonEmptyString(const ui::Json& value, std::string_view key)
{
    auto text = ui::getString(value, key);
    if (!text || text->empty())
        return std::nullopt;
    return text;
}

// Only the first entry counts: ["", "bob"] or [7, "bob"] give none rather than "bob".
std::optional<std::string> firstTargetAccount(const std::optional<ui::Json>& profile)
{
    if (!profile)
        return std::nullopt;
    auto* accounts = ui::getArray(*profile, "target_accounts");
    if (!accounts || accounts->empty() || !accounts->front().is_string() || accounts->front().get<std::string>().empty())
        return std::nullopt;
    return accounts->front().get<std::string>();
}

// The name comes from the profile's "name", else the account's full_name, else "User"; the handle
// comes from the profile's first target account, else the local handle. Any non-empty local handle
// also marks onboarding complete, so with no profile and local handle "bob" the record has handle
// "bob" and onboardingCompleted true.
UserRecord buildUserRecord(std::string userId, const std::optional<AccountUser>& account,
    const std::optional<ui::Json>& profile, const std::string& localHandle)
{
    UserRecord record;
    record.id = std::move(userId);
    record.email = account ? account->email : "";
    auto profileName = profile ? nonEmptyString(*profile, "name") : std::nullopt;
    auto fullName = account ? nonEmptyString(account->userMetadata, "full_name") : std::nullopt;
    record.name = profileName.value_or(fullName.value_or("User"));
    record.instagramId = firstTargetAccount(profile);
    if (!record.instagramId && !localHandle.empty())
        record.instagramId = localHandle;
    bool profileCompleted = profile && ui::getBool(*profile, "onboarding_completed").value_or(false);
    record.onboardingCompleted = profileCompleted || !localHandle.empty();
    return record;
}

// The document address without sign-in tokens, or none when it has none.
std::optional<std::string> withoutTokens(const std::string& href)
{
    auto query = href.find('?');
    if (query == std::string::npos)
        return std::nullopt;
    auto fragment = href.find('#', query);
    auto queryText = href.substr(query + 1, fragment == std::string::npos ? std::string::npos : fragment - query - 1);
    std::string kept;
    bool removed = false;
    size_t start = 0;
    while (start <= queryText.size()) {
        auto end = queryText.find('&', start);
        auto pair = queryText.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (pair.starts_with("access_token=") || pair.starts_with("refresh_token="))
            removed = true;
        else if (!pair.empty())
            kept += (kept.empty() ? "" : "&") + pair;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // An address with no token pair gives none, so the caller leaves the history entry as it is.
    if (!removed)
        return std::nullopt;
    return href.substr(0, query) + (kept.empty() ? "" : "?" + kept) + (fragment == std::string::npos ? "" : href.substr(fragment));
}

} // namespace

BrimletApp::BrimletApp(ui::Platform platform, AccountService& accounts)
    : platform_(platform)
    , accounts_(platform, accounts)
{
}

BrimletApp::~BrimletApp()
{
    detach();
    retired_.clear();
    chat_.reset();
}

bool BrimletApp::attach()
{
    uint32_t mount = platform_.dom.mountPoint("brimlet-app");
    if (!mount)
        return false;
    renderer_ = std::make_unique<ui::Renderer>(platform_.clock, platform_.dom, platform_.console, mount);
    renderer_->setView([this] { return render(); });
    // The first render happens before start-up, so a screen shows while the session check is
    // pending.
    renderer_->render();
    // Started in this order; start-up runs on while the rest registers.
    auto starting = initialize();
    subscribeToAuthChanges();
    listenForDeepLinks();
    return true;
}

void BrimletApp::detach()
{
    *alive_ = false;
    // std::exchange empties the member before the call, so a second detach does not unsubscribe
    // twice.
    if (unsubscribe_)
        std::exchange(unsubscribe_, nullptr)();
    if (startupTimer_)
        platform_.clock.clearTimeout(std::exchange(startupTimer_, 0));
    if (chat_)
        chat_->close();
}

ui::Node BrimletApp::render()
{
    // Screens replaced by setView are kept in retired_ until this point because setView usually
    // runs inside one of those screens' own handlers; onboarding's continueStep, for example,
    // raises brimlet-goto-chat and then returns into its own replaced object.
    retired_.clear();
    return el("brimlet-app",
        on("brimlet-login-request", [this](ui::DomEvent& e) { handleLoginRequest(e); }),
        on("brimlet-onboarding-complete", [this](ui::DomEvent& e) { handleOnboardingComplete(e); }),
        on("brimlet-goto-chat", [this] { setView(View::Chat); }),
        on("brimlet-new-chat", [this] { ui::logInfo(platform_.console, { "New chat requested" }); }),
        el("style", "brimlet-app { display: block; min-height: 100vh; }"),
        renderScreen());
}

ui::Node BrimletApp::renderScreen()
{
    switch (view_) {
    case View::Login:
        return login_->render();
    case View::Onboarding:
        return onboarding_->render();
    case View::Chat:
        return chat_->render({ user_ ? user_->name : "User", "" });
    case View::Loading:
        break;
    }
    return renderLoadingView();
}

void BrimletApp::setView(View next)
{
    // Asking for the view already shown does nothing, so a repeated sign-in keeps the open chat.
    // Each real switch builds a new screen, so a login error or typed handle is lost on leaving
    // and coming back.
    if (next == view_ || !*alive_)
        return;
    retireScreens();
    view_ = next;
    if (next == View::Login)
        login_ = std::make_shared<BrimletLogin>(*renderer_);
    else if (next == View::Onboarding)
        onboarding_ = std::make_shared<BrimletOnboarding>(*renderer_);
    else if (next == View::Chat) {
        chat_ = std::make_shared<BrimletChat>(platform_, *renderer_);
        chat_->open();
    }
    renderer_->requestUpdate();
}

void BrimletApp::retireScreens()
{
    // The chat is closed before it is moved out; afterwards login_, onboarding_ and chat_ are all
    // empty until setView creates the one it needs.
    if (chat_)
        chat_->close();
    for (std::shared_ptr<void> screen : { std::shared_ptr<void>(std::move(login_)), std::shared_ptr<void>(std::move(onboarding_)),
             std::shared_ptr<void>(std::move(chat_)) }) {
        if (screen)
            retired_.push_back(std::move(screen));
    }
}

void BrimletApp::leaveLoading()
{
    // Only leaves Loading, so neither the timeout nor the end of checkAuth overrides a view that
    // routing already chose; without a signed-in user this lands on onboarding, not login.
    if (view_ == View::Loading)
        setView(View::Onboarding);
}

ui::Task<void> BrimletApp::initialize()
{
    auto alive = alive_;
    // Armed before anything is awaited, so the timeout covers token restore and the session check
    // alike.
    startupTimer_ = platform_.clock.setTimeout(startupTimeoutMs, [this, alive] {
        if (!*alive)
            return;
        // Zeroed so checkAuth does not later clear a timer that has already fired.
        startupTimer_ = 0;
        ui::logError(platform_.console, { "Init error:", "Auth check timed out after 5000 ms" });
        leaveLoading();
    });
    auto href = platform_.location.href();
    auto start = parseAbsoluteUrl(href);
    if (start.isOk()) {
        // Only the query is searched at start-up; tokens in the page's fragment are not taken
        // here.
        if (auto tokens = tokensFromQuery(start.value().query)) {
            // The tokens are credentials: keep them out of the address bar
            // and the history.
            if (auto cleaned = withoutTokens(href))
                platform_.location.replaceState(*cleaned);
            co_await restoreSession(std::move(*tokens));
            if (!*alive)
                co_return;
        }
    }
    // Runs even after a restore from the address; it clears the timeout and leaves Loading.
    co_await checkAuth();
}

ui::Task<void> BrimletApp::checkAuth()
{
    auto alive = alive_;
    auto session = co_await accounts_.getSession();
    if (!*alive)
        co_return;
    if (session.isError()) {
        ui::logError(platform_.console, { "Auth check failed:", session.error().message });
    } else if (session.value() && session.value()->user) {
        co_await loadUserAndRoute(session.value()->user->id, Source::Session);
        if (!*alive)
            co_return;
    }
    // Cleared only after the user load, so the timeout can still fire while the profile is
    // loading.
    if (startupTimer_)
        platform_.clock.clearTimeout(std::exchange(startupTimer_, 0));
    leaveLoading();
}

ui::Task<void> BrimletApp::restoreSession(AuthTokens tokens)
{
    auto alive = alive_;
    auto result = co_await accounts_.setSession(std::move(tokens.accessToken), std::move(tokens.refreshToken));
    if (!*alive)
        co_return;
    if (result.isError()) {
        ui::logError(platform_.console, { "Failed to set session:", result.error().message });
        co_return;
    }
    auto session = co_await accounts_.getSession();
    if (!*alive)
        co_return;
    if (session.isError()) {
        ui::logError(platform_.console, { "Failed to read the session:", session.error().message });
        co_return;
    }
    if (!session.value() || !session.value()->user)
        co_return;
    // Recorded before the load so that a SIGNED_IN load for the same user, which may finish first,
    // also opens the chat.
    linkUserId_ = session.value()->user->id;
    co_await loadUserAndRoute(*linkUserId_, Source::Link);
}

ui::Task<void> BrimletApp::loadUserAndRoute(std::string userId, Source source)
{
    auto alive = alive_;
    // The newest load decides; an older one still running is stale.
    auto sequence = ++userLoads_;
    auto account = co_await accounts_.getUser();
    if (!*alive)
        co_return;
    auto profile = co_await accounts_.getUserProfile(userId);
    // The sequence is checked once, after both reads: with load 1 running and load 2 started, load
    // 1 sees 1 != 2 here and stops, leaving routing to load 2.
    if (!*alive || sequence != userLoads_)
        co_return;
    // A handle that completeOnboarding saved on this device stands in for a missing profile entry.
    auto localHandle = platform_.storage.getItem(instagramIdStorageKey).value_or("");
    // The session change of a link also raises SIGNED_IN, whose load may
    // finish first or last; for the link's user both open the chat.
    bool fromLink = source == Source::Link || linkUserId_ == userId;
    user_ = buildUserRecord(std::move(userId), account, profile, localHandle);
    if (fromLink || user_->onboardingCompleted)
        setView(View::Chat);
    else
        setView(View::Onboarding);
}

void BrimletApp::subscribeToAuthChanges()
{
    // Only SIGNED_IN with a user and SIGNED_OUT are acted on; other events are ignored.
    unsubscribe_ = accounts_.onAuthStateChange([this, alive = alive_](AuthEvent event, const std::optional<AccountSession>& session) {
        if (!*alive)
            return;
        if (event == AuthEvent::SignedIn && session && session->user) {
            auto loading = loadUserAndRoute(session->user->id, Source::Session);
        } else if (event == AuthEvent::SignedOut) {
            ++userLoads_; // a load still running belongs to the ended session
            linkUserId_.reset();
            user_.reset();
            setView(View::Login);
        }
    });
}

void BrimletApp::listenForDeepLinks()
{
    // Without the desktop bridge, tokens can only arrive through the page address at start-up.
    if (!platform_.bridge.present() || !platform_.bridge.canListen()) {
        ui::logWarn(platform_.console, { "Desktop bridge not available: brimlet: links will not be received" });
        return;
    }
    platform_.bridge.listen(deepLinkEvent, [this, alive = alive_](const ui::Json& payload) {
        if (*alive)
            handleDeepLinkPayload(payload);
    });
}

void BrimletApp::handleDeepLinkPayload(const ui::Json& payload)
{
    // Accepts a plain string, an array whose first element is the string, or an object with a
    // "url" member; for any other type, candidate stays the payload itself and fails the string
    // test.
    const ui::Json* candidate = &payload;
    if (payload.is_array())
        candidate = payload.empty() ? nullptr : &payload.front();
    else if (payload.is_object())
        candidate = ui::member(payload, "url");
    if (!candidate || !candidate->is_string() || candidate->get<std::string>().empty())
        return;
    handleLinkUrl(candidate->get<std::string>());
}

void BrimletApp::handleLinkUrl(const std::string& url)
{
    auto link = parseAbsoluteUrl(url);
    if (link.isError()) {
        ui::logError(platform_.console, { "Failed to parse deep link URL:", link.error().message });
        return;
    }
    // A link without a complete token pair is dropped without a log entry.
    if (auto tokens = tokensFromLink(link.value()))
        auto restoring = restoreSession(std::move(*tokens));
}

void BrimletApp::handleLoginRequest(const ui::DomEvent& event)
{
    if (ui::getString(detailOf(event), "provider") != "google")
        return;
    auto signingIn = signIn();
}

ui::Task<void> BrimletApp::signIn()
{
    auto alive = alive_;
    auto result = co_await accounts_.signInWithGoogle();
    // On success nothing is done here; routing is left to the auth-state and link handlers.
    if (!*alive || result.isOk())
        co_return;
    ui::logError(platform_.console, { "Login failed:", result.error().message });
    // login_ may already be retired after a view change, and then the failure is only logged.
    if (login_)
        login_->showSignInFailure(result.error().message);
}

void BrimletApp::handleOnboardingComplete(const ui::DomEvent& event)
{
    auto handle = ui::getString(detailOf(event), "instagramId");
    if (!handle || handle->empty())
        return;
    auto completing = completeOnboarding(std::move(*handle));
}

ui::Task<void> BrimletApp::completeOnboarding(std::string handle)
{
    auto alive = alive_;
    // Stored first, even with no user loaded, so a later buildUserRecord sees the handle and
    // treats onboarding as complete.
    if (!platform_.storage.setItem(instagramIdStorageKey, handle))
        ui::logWarn(platform_.console, { "Could not keep the Instagram handle in local storage" });
    if (!user_)
        co_return;
    auto userId = user_->id;
    ui::Json changes = ui::Json::object();
    changes["onboarding_completed"] = true;
    changes["target_accounts"] = ui::Json::array();
    changes["target_accounts"].push_back(handle);
    auto written = co_await accounts_.updateUserProfile(userId, std::move(changes));
    if (!*alive)
        co_return;
    // A failed profile write only triggers a warning; the local record below is still updated.
    if (written.isError())
        ui::logWarn(platform_.console, { "Profile update failed:", written.error().message });
    // During the write, a sign-out may clear user_ or another user's load may replace it; only the
    // same user's record is changed.
    if (!user_ || user_->id != userId)
        co_return;
    user_->instagramId = handle;
    user_->onboardingCompleted = true;
}

} // namespace brimlet
