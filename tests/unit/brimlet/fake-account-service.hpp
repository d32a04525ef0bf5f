#pragma once
// An in-memory account service for native tests: a session, users by
// access token, profile rows, and switches for failures. Answers arrive on
// the next turn of the fake clock, like the real client's.
#include "lib/account-service.hpp"
#include "runtime/fake/fake-platform.hpp"

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace brimlet {

class FakeAccountService final : public AccountService {
public:
    explicit FakeAccountService(ui::FakeClock& clock) : clock_(clock) { }

    bool configured() override { return isConfigured; }
    void signInWithOAuth(OAuthRequest request, std::function<void(ui::Result<std::string>)> done) override;
    void setSession(std::string accessToken, std::string refreshToken, std::function<void(ui::Result<void>)> done) override;
    void getSession(std::function<void(ui::Result<std::optional<AccountSession>>)> done) override;
    void getUser(std::function<void(std::optional<AccountUser>)> done) override;
    uint32_t subscribe(AuthListener listener) override;
    void unsubscribe(uint32_t subscription) override { listeners.erase(subscription); }
    void selectProfile(std::string userId, std::function<void(ui::Result<ui::Json>)> done) override;
    void upsertProfile(ui::Json row, std::function<void(ui::Result<void>)> done) override;

    // Test controls.
    void signInAs(const AccountUser& user) { session = AccountSession { user }; }
    // Raises an auth event on the next turn.
    void emit(AuthEvent event, std::optional<AccountSession> eventSession);
    // Answers the oldest held session check.
    void releaseSessionCheck();

    bool isConfigured = true;
    std::optional<AccountSession> session;
    // Access tokens setSession accepts, with the user each belongs to.
    std::map<std::string, AccountUser> usersByAccessToken;
    std::map<std::string, ui::Json> profiles;
    std::optional<std::string> sessionError;
    std::optional<std::string> profileError;
    std::optional<std::string> upsertError;
    std::optional<std::string> signInError;
    // setSession raises SIGNED_IN; the real client does so before it answers,
    // but its answer may still overtake the event on the way to the product.
    bool signedInBeforeSetSessionAnswers = true;
    // Session checks wait in heldSessionChecks until released.
    bool holdSessionChecks = false;
    std::deque<std::function<void()>> heldSessionChecks;
    std::vector<OAuthRequest> oauthRequests;
    std::vector<ui::Json> upserts;
    std::map<uint32_t, AuthListener> listeners;

private:
    void later(std::function<void()> action) { clock_.setTimeout(0, std::move(action)); }

    ui::FakeClock& clock_;
    uint32_t nextListener_ = 1;
};

} // namespace brimlet
