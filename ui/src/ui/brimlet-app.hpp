#pragma once
// The product's root element: decides which screen the user sees, restores
// or establishes the signed-in user through the account service, takes
// sign-in tokens from "brimlet:" links, and answers the requests that its
// screens raise as bubbling DOM events.
#include "auth/auth-link.hpp"
#include "lib/account-client.hpp"
#include "runtime/platform.hpp"
#include "runtime/renderer.hpp"
#include "runtime/task.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brimlet {

class BrimletLogin;
class BrimletOnboarding;
class BrimletChat;

enum class View { Loading, Login, Onboarding, Chat };

struct UserRecord {
    std::string id;
    std::string email;
    std::string name;
    std::optional<std::string> instagramId;
    bool onboardingCompleted = false;
};

// How long start-up may take before the user is shown onboarding.
inline constexpr double startupTimeoutMs = 5000;

class BrimletApp {
public:
    BrimletApp(ui::Platform platform, AccountService& accounts);
    ~BrimletApp();
    BrimletApp(const BrimletApp&) = delete;
    BrimletApp& operator=(const BrimletApp&) = delete;

    // Mounts into the document's <brimlet-app> and starts up; false when
    // the element is missing.
    bool attach();
    // Ends the auth-state subscription; nothing routes afterwards.
    void detach();

    View view() const { return view_; }
    const std::optional<UserRecord>& user() const { return user_; }

private:
    enum class Source { Session, Link };

    ui::Node render();
    ui::Node renderScreen();
    void setView(View next);
    void retireScreens();
    // Moves from the loading screen to onboarding; later screens stay.
    void leaveLoading();

    ui::Task<void> initialize();
    ui::Task<void> checkAuth();
    ui::Task<void> restoreSession(AuthTokens tokens);
    ui::Task<void> loadUserAndRoute(std::string userId, Source source);
    void subscribeToAuthChanges();
    void listenForDeepLinks();
    void handleDeepLinkPayload(const ui::Json& payload);
    void handleLinkUrl(const std::string& url);

    void handleLoginRequest(const ui::DomEvent& event);
    ui::Task<void> signIn();
    void handleOnboardingComplete(const ui::DomEvent& event);
    ui::Task<void> completeOnboarding(std::string handle);

    ui::Platform platform_;
    AccountClient accounts_;
    std::unique_ptr<ui::Renderer> renderer_;
    View view_ = View::Loading;
    std::optional<UserRecord> user_;
    std::shared_ptr<BrimletLogin> login_;
    std::shared_ptr<BrimletOnboarding> onboarding_;
    std::shared_ptr<BrimletChat> chat_;
    // Screens replaced inside one of their own handlers live until the
    // next render.
    std::vector<std::shared_ptr<void>> retired_;
    std::function<void()> unsubscribe_;
    ui::CallbackId startupTimer_ = 0;
    uint64_t userLoads_ = 0;
    // The user whose session a link set, until the session ends.
    std::optional<std::string> linkUserId_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace brimlet
