#pragma once
// The hosted account service as the product reaches it: OAuth sign-in, the
// stored session and the `user_profiles` table. The web implementation sits
// on the service's JavaScript client; native tests use an in-memory fake.
// Like the platform's facilities, callbacks run later on the event loop,
// never inside the call that registered them.
#include "runtime/json.hpp"
#include "runtime/result.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace brimlet {

struct AccountUser {
    std::string id;
    std::string email; // empty when unknown
    ui::Json userMetadata = ui::Json::object();
};

// The product reads nothing of a session but its user; the tokens stay
// inside the service's client.
struct AccountSession {
    std::optional<AccountUser> user;
};

struct OAuthRequest {
    std::string provider;
    std::string redirectTo;
    ui::Json queryParams = ui::Json::object(); // passed on to the provider
    // When set the client sends the window to the authorisation address;
    // otherwise it only reports the address.
    bool navigate = true;
};

enum class AuthEvent { SignedIn, SignedOut, Other };

class AccountService {
public:
    using AuthListener = std::function<void(AuthEvent event, const std::optional<AccountSession>& session)>;

    virtual ~AccountService() = default;

    // False when the build names no project (and no override is present).
    virtual bool configured() = 0;
    // Reports the authorisation address.
    virtual void signInWithOAuth(OAuthRequest request, std::function<void(ui::Result<std::string>)> done) = 0;
    virtual void setSession(std::string accessToken, std::string refreshToken, std::function<void(ui::Result<void>)> done) = 0;
    virtual void getSession(std::function<void(ui::Result<std::optional<AccountSession>>)> done) = 0;
    // Asks the service; none when there is no session or it was refused.
    virtual void getUser(std::function<void(std::optional<AccountUser>)> done) = 0;
    virtual uint32_t subscribe(AuthListener listener) = 0;
    virtual void unsubscribe(uint32_t subscription) = 0;
    // The one row of `user_profiles` with this id; no row or several rows
    // are errors.
    virtual void selectProfile(std::string userId, std::function<void(ui::Result<ui::Json>)> done) = 0;
    // Inserts `row`, or merges it into the row with the same id.
    virtual void upsertProfile(ui::Json row, std::function<void(ui::Result<void>)> done) = 0;
};

// Reads the client's user / session records; a wrong shape reads as none.
std::optional<AccountUser> accountUserFromJson(const ui::Json& value);
std::optional<AccountSession> accountSessionFromJson(const ui::Json& value);
AuthEvent authEventFromName(const std::string& name);

} // namespace brimlet
