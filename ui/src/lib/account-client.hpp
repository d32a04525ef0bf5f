#pragma once
// The product's operations on the account service. Failures come back as
// error values carrying the service's message; nothing here throws. With no
// account service configured the product runs signed out: there is never a
// session, and starting a sign-in fails with `signInUnavailableMessage`.
#include "account-service.hpp"
#include "runtime/platform.hpp"
#include "runtime/task.hpp"

#include <functional>

namespace brimlet {

inline constexpr const char* signInUnavailableMessage = "Sign-in is not available: no account service is configured.";
// Where the system browser hands a desktop sign-in back to the application.
inline constexpr const char* desktopAuthRedirect = "brimlet://auth";

class AccountClient {
public:
    AccountClient(ui::Platform platform, AccountService& service);

    // Starts the Google sign-in. In a plain browser the window goes to the
    // authorisation page and comes back to this document; inside the
    // desktop shell the page opens in the system browser (providers refuse
    // embedded web views) and comes back as a "brimlet://auth" link.
    ui::Task<ui::Result<void>> signInWithGoogle();
    ui::Task<ui::Result<void>> setSession(std::string accessToken, std::string refreshToken);
    ui::Task<ui::Result<std::optional<AccountSession>>> getSession();
    ui::Task<std::optional<AccountUser>> getUser();
    // Returns the function that ends the subscription.
    std::function<void()> onAuthStateChange(AccountService::AuthListener listener);
    // A failed read is logged and reads as no profile.
    ui::Task<std::optional<ui::Json>> getUserProfile(std::string userId);
    // Upserts `partialRow` with `id` and `updated_at` (now) added.
    ui::Task<ui::Result<void>> updateUserProfile(std::string userId, ui::Json partialRow);

private:
    ui::Platform platform_;
    AccountService& service_;
};

// The document's origin ("scheme://host[:port]") of an absolute URL, or ""
// when it has none.
std::string originOf(const std::string& url);
// ISO 8601 in UTC with milliseconds and "Z", as Date.toISOString().
std::string isoTimestamp(double epochMs);

} // namespace brimlet
