/*
 * Implements AccountService by calling methods on a JavaScript layer object and matching its
 * asynchronous replies back to C++ callbacks. Each request stores its callback in answers_ under a
 * fresh number and passes that number to JavaScript. JavaScript later calls the exported
 * accountDone with the number, the result as JSON text and an error string. Auth events come back
 * the same way through accountAuthEvent, keyed by subscription number. The single service lives in
 * a function-local static, and the file-level instance pointer is how both entry points find it.
 */
#include "web-account-service.hpp"

#include "runtime/platform.hpp"

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <map>
#include <unordered_map>

using emscripten::val;

namespace brimlet {

namespace {

// The layer is read from the Module object on every call rather than kept.
val layer() { return val::module_property("brimletAccountService"); }

using Answer = std::function<void(const ui::Json& value, const std::string& error)>;

class WebAccountService final : public AccountService {
public:
    explicit WebAccountService(AccountServiceSettings settings) : settings_(std::move(settings)) { }

    bool configured() override
    {
        // The layer's first answer to configure is cached, and later calls do not ask again.
        if (!configured_)
            configured_ = layer().call<bool>("configure", settings_.projectUrl, settings_.anonKey);
        return *configured_;
    }

    void signInWithOAuth(OAuthRequest request, std::function<void(ui::Result<std::string>)> done) override
    {
        layer().call<void>("signInWithOAuth", expect([done](const ui::Json& value, const std::string& error) {
            if (!error.empty())
                return done(ui::Error { "account-service", error });
            // A non-string result with no error reports an empty address.
            done(value.is_string() ? value.get<std::string>() : std::string());
        }), request.provider, request.redirectTo, ui::toJsonText(request.queryParams), request.navigate);
    }

    void setSession(std::string accessToken, std::string refreshToken, std::function<void(ui::Result<void>)> done) override
    {
        layer().call<void>("setSession", expect(voidAnswer(done)), accessToken, refreshToken);
    }

    void getSession(std::function<void(ui::Result<std::optional<AccountSession>>)> done) override
    {
        layer().call<void>("getSession", expect([done](const ui::Json& value, const std::string& error) {
            if (!error.empty())
                return done(ui::Error { "account-service", error });
            done(accountSessionFromJson(value));
        }));
    }

    void getUser(std::function<void(std::optional<AccountUser>)> done) override
    {
        // The error string is ignored here, so an error or any non-user value reads as no user.
        layer().call<void>("getUser", expect([done](const ui::Json& value, const std::string&) {
            done(accountUserFromJson(value));
        }));
    }

    uint32_t subscribe(AuthListener listener) override
    {
        // The listener is stored before the layer is told, so the first event for this number
        // finds it.
        uint32_t id = nextListener_++;
        listeners_.emplace(id, std::move(listener));
        layer().call<void>("subscribe", id);
        return id;
    }

    void unsubscribe(uint32_t subscription) override
    {
        // After this, an event still arriving for the number is dropped by authEvent.
        listeners_.erase(subscription);
        layer().call<void>("unsubscribe", subscription);
    }

    void selectProfile(std::string userId, std::function<void(ui::Result<ui::Json>)> done) override
    {
        layer().call<void>("selectProfile", expect([done](const ui::Json& value, const std::string& error) {
            if (!error.empty())
                return done(ui::Error { "account-service", error });
            done(value);
        }), userId);
    }

    void upsertProfile(ui::Json row, std::function<void(ui::Result<void>)> done) override
    {
        layer().call<void>("upsertProfile", expect(voidAnswer(done)), ui::toJsonText(row));
    }

    void answer(uint32_t id, const std::string& resultJson, const std::string& error)
    {
        auto found = answers_.find(id);
        // Unknown numbers are ignored, and that includes a second reply to a request already
        // answered.
        if (found == answers_.end())
            return;
        // The callback is moved out and its entry erased before it runs. The callback may start
        // another request, and that request's expect() inserts into answers_, which can rehash the
        // map.
        auto done = std::move(found->second);
        answers_.erase(found);
        // Result text that does not parse is handed on as a null JSON value.
        done(ui::parseJson(resultJson).value_or(ui::Json()), error);
    }

    void authEvent(uint32_t id, const std::string& event, const std::string& sessionJson)
    {
        auto found = listeners_.find(id);
        if (found == listeners_.end())
            return;
        // Session text that does not parse, or that is not an object, reads as no session.
        found->second(authEventFromName(event), accountSessionFromJson(ui::parseJson(sessionJson).value_or(ui::Json())));
    }

private:
    uint32_t expect(Answer answer)
    {
        // Answer numbers and listener numbers are counted separately, each starting at 1.
        uint32_t id = nextAnswer_++;
        answers_.emplace(id, std::move(answer));
        return id;
    }

    static Answer voidAnswer(std::function<void(ui::Result<void>)> done)
    {
        return [done](const ui::Json&, const std::string& error) {
            done(error.empty() ? ui::Result<void>() : ui::Result<void>(ui::Error { "account-service", error }));
        };
    }

    AccountServiceSettings settings_;
    std::optional<bool> configured_;
    std::unordered_map<uint32_t, Answer> answers_;
    std::map<uint32_t, AuthListener> listeners_;
    uint32_t nextAnswer_ = 1;
    uint32_t nextListener_ = 1;
};

WebAccountService* instance = nullptr;

// A throwing callback must not unwind into the JavaScript that called us.
template <typename Action>
void guarded(Action&& action)
{
    try {
        action();
    } catch (const std::exception& error) {
        val::global("console").call<void>("error", std::string("[account] callback error:"), std::string(error.what()));
    } catch (...) {
        val::global("console").call<void>("error", std::string("[account] callback error"));
    }
}

void accountDone(uint32_t id, std::string resultJson, std::string error)
{
    guarded([&] {
        // A reply that arrives before webAccountService has been called has nowhere to go and is
        // dropped.
        if (instance)
            instance->answer(id, resultJson, error);
    });
}

void accountAuthEvent(uint32_t id, std::string event, std::string sessionJson)
{
    guarded([&] {
        if (instance)
            instance->authEvent(id, event, sessionJson);
    });
}

} // namespace

AccountService& webAccountService(const AccountServiceSettings& settings)
{
    // Only the first call's settings are used; every later call returns the same service.
    static WebAccountService service(settings);
    instance = &service;
    return service;
}

} // namespace brimlet

// Exports the two reply entry points to JavaScript under these names.
EMSCRIPTEN_BINDINGS(brimlet_account_service)
{
    emscripten::function("accountDone", &brimlet::accountDone);
    emscripten::function("accountAuthEvent", &brimlet::accountAuthEvent);
}
