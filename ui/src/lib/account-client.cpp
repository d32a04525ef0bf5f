/*
 * Turns each AccountService callback operation into an awaitable task and adds the product's rules
 * on top. Every method first asks configured(). When no service is configured it answers with the
 * unconfigured error, an empty result or a do-nothing unsubscriber, without calling the service.
 * Otherwise results flow from the service's done callback through a Resolver into the caller's
 * co_await. Two free helpers sit alongside: originOf builds the browser redirect address, and
 * isoTimestamp stamps profile upserts.
 */
#include "account-client.hpp"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace brimlet {

namespace {

// Adapts a service method that takes a single done callback into a Task<T>. The resolver is copied
// into that callback, so it still works when the service answers after start has returned.
template <typename T>
ui::Task<T> fromService(std::function<void(std::function<void(T)>)> start)
{
    return ui::Task<T>::fromCallback([&](ui::Resolver<T> resolver) {
        start([resolver](T value) { resolver.resolve(std::move(value)); });
    });
}

// Opens the authorisation address through the desktop shell's bridge and passes the bridge's
// result on unchanged.
ui::Task<ui::Result<void>> openInSystemBrowser(ui::ShellBridge& bridge, std::string url)
{
    co_return co_await ui::Task<ui::Result<void>>::fromCallback([&](ui::Resolver<ui::Result<void>> resolver) {
        bridge.openUrl(url, [resolver](ui::Result<void> result) { resolver.resolve(std::move(result)); });
    });
}

// Sent to the provider on every Google sign-in: offline access and the consent prompt.
ui::Json googleQueryParams() { return { { "access_type", "offline" }, { "prompt", "consent" } }; }

} // namespace

AccountClient::AccountClient(ui::Platform platform, AccountService& service)
    : platform_(platform)
    , service_(service)
{
}

ui::Task<ui::Result<void>> AccountClient::signInWithGoogle()
{
    if (!service_.configured())
        co_return ui::Error { "unconfigured", signInUnavailableMessage };
    // Inside the shell the redirect is the fixed app link and navigate is false, so the service
    // only reports the address. In a browser the redirect is this document's origin plus
    // "/brimlet.html", and the service's client moves the window itself.
    bool desktop = platform_.bridge.present();
    OAuthRequest request { "google", desktop ? desktopAuthRedirect : originOf(platform_.location.href()) + "/brimlet.html",
        googleQueryParams(), !desktop };
    auto address = co_await fromService<ui::Result<std::string>>([&](auto done) { service_.signInWithOAuth(request, done); });
    if (address.isError())
        co_return address.error();
    // In a browser the window is already on its way to the provider, so there is nothing left to
    // open.
    if (!desktop)
        co_return ui::Ok {};
    co_return co_await openInSystemBrowser(platform_.bridge, address.value());
}

ui::Task<ui::Result<void>> AccountClient::setSession(std::string accessToken, std::string refreshToken)
{
    if (!service_.configured())
        co_return ui::Error { "unconfigured", signInUnavailableMessage };
    co_return co_await fromService<ui::Result<void>>(
        [&](auto done) { service_.setSession(accessToken, refreshToken, done); });
}

ui::Task<ui::Result<std::optional<AccountSession>>> AccountClient::getSession()
{
    using SessionResult = ui::Result<std::optional<AccountSession>>;
    if (!service_.configured())
        co_return SessionResult(std::nullopt);
    co_return co_await fromService<SessionResult>([&](auto done) { service_.getSession(done); });
}

ui::Task<std::optional<AccountUser>> AccountClient::getUser()
{
    if (!service_.configured())
        co_return std::nullopt;
    co_return co_await fromService<std::optional<AccountUser>>([&](auto done) { service_.getUser(done); });
}

std::function<void()> AccountClient::onAuthStateChange(AccountService::AuthListener listener)
{
    // With no service configured there is nothing to subscribe to, so the returned function does
    // nothing.
    if (!service_.configured())
        return [] { };
    uint32_t subscription = service_.subscribe(std::move(listener));
    // Captures the service by reference, so the unsubscriber must not be called after the
    // AccountService it came from is destroyed.
    return [&service = service_, subscription] { service.unsubscribe(subscription); };
}

ui::Task<std::optional<ui::Json>> AccountClient::getUserProfile(std::string userId)
{
    if (!service_.configured())
        co_return std::nullopt;
    auto row = co_await fromService<ui::Result<ui::Json>>([&](auto done) { service_.selectProfile(userId, done); });
    if (row.isError()) {
        ui::logError(platform_.console, { "getUserProfile error:", row.error().message });
        co_return std::nullopt;
    }
    // Every successful read is logged with the whole row.
    ui::logInfo(platform_.console, { "getUserProfile result:", row.value() });
    co_return row.value();
}

ui::Task<ui::Result<void>> AccountClient::updateUserProfile(std::string userId, ui::Json partialRow)
{
    if (!service_.configured())
        co_return ui::Error { "unconfigured", signInUnavailableMessage };
    // A non-object partial row becomes an empty object, so the upsert then carries only id and
    // updated_at. Both are written after the caller's fields and override any the caller passed.
    ui::Json row = partialRow.is_object() ? std::move(partialRow) : ui::Json::object();
    row["id"] = userId;
    row["updated_at"] = isoTimestamp(platform_.clock.now());
    co_return co_await fromService<ui::Result<void>>([&](auto done) { service_.upsertProfile(row, done); });
}

std::string originOf(const std::string& url)
{
    // The origin is everything up to the first '/', '?' or '#' after "://". With "://" at index 5,
    // the search starts at index 8; when none of those characters follows, the whole URL is the
    // origin. A URL without "://", or one that starts with it, yields "".
    auto schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos || schemeEnd == 0)
        return {};
    auto hostEnd = url.find_first_of("/?#", schemeEnd + 3);
    return url.substr(0, hostEnd);
}

std::string isoTimestamp(double epochMs)
{
    // Flooring rather than truncating keeps millis in 0..999 for times before 1970. For -1 ms,
    // seconds is -1 and millis is 999, giving 1969-12-31T23:59:59.999Z. For 1500.7 ms, seconds is
    // 1 and millis is 500.
    double wholeSeconds = std::floor(epochMs / 1000);
    auto seconds = static_cast<std::time_t>(wholeSeconds);
    int millis = static_cast<int>(epochMs - wholeSeconds * 1000);
    std::tm parts {};
    gmtime_r(&seconds, &parts);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900, parts.tm_mon + 1,
        parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, millis);
    return text;
}

} // namespace brimlet
