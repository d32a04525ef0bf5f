/*
 * Converts the JSON records produced by the service's client into the product's account types,
 * reading any wrong shape as none, and maps the client's event names onto AuthEvent.
 */
#include "account-service.hpp"

namespace brimlet {

std::optional<AccountUser> accountUserFromJson(const ui::Json& value)
{
    auto id = ui::getString(value, "id");
    // A user needs a non-empty string id. A missing email becomes "", and the metadata stays an
    // empty object unless "user_metadata" is found by getObject.
    if (!id || id->empty())
        return std::nullopt;
    AccountUser user { *id, ui::getString(value, "email").value_or("") };
    if (auto* metadata = ui::getObject(value, "user_metadata"))
        user.userMetadata = *metadata;
    return user;
}

std::optional<AccountSession> accountSessionFromJson(const ui::Json& value)
{
    // Any object makes a session. Its user is none when "user" is absent or fails
    // accountUserFromJson.
    if (!value.is_object())
        return std::nullopt;
    AccountSession session;
    if (auto* user = ui::member(value, "user"))
        session.user = accountUserFromJson(*user);
    return session;
}

AuthEvent authEventFromName(const std::string& name)
{
    // Names are matched exactly and case-sensitively; any other name is Other.
    if (name == "SIGNED_IN")
        return AuthEvent::SignedIn;
    if (name == "SIGNED_OUT")
        return AuthEvent::SignedOut;
    return AuthEvent::Other;
}

} // namespace brimlet
