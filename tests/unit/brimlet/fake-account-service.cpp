/*
 * Implements the in-memory account service. Each call records what a test may inspect, then
 * answers through later(), a zero-delay timeout on the fake clock, so callbacks arrive only when
 * the test advances the clock. Failures come from the optional error strings, read when the answer
 * runs. setSession accepts access tokens found in usersByAccessToken and raises SignedIn through
 * emit, which is itself deferred. Session checks can wait in a queue until releaseSessionCheck,
 * and upsertProfile merges rows that selectProfile later returns.
 */
#include "fake-account-service.hpp"

namespace brimlet {

void FakeAccountService::signInWithOAuth(OAuthRequest request, std::function<void(ui::Result<std::string>)> done)
{
    // Recorded at once, so a test can inspect the request before its answer arrives.
    oauthRequests.push_back(request);
    later([this, request, done] {
        // The switch is read when the answer runs, so setting signInError after the call still
        // fails it.
        if (signInError)
            return done(ui::Error { "account-service", *signInError });
        done("https://accounts.test/auth/v1/authorize?provider=" + request.provider);
    });
}

void FakeAccountService::setSession(std::string accessToken, std::string refreshToken, std::function<void(ui::Result<void>)> done)
{
    later([this, accessToken, refreshToken, done] {
        auto found = usersByAccessToken.find(accessToken);
        // An empty refresh token is refused even when the access token is known.
        if (found == usersByAccessToken.end() || refreshToken.empty())
            return done(ui::Error { "account-service", "Invalid JWT" });
        session = AccountSession { found->second };
        // Both branches call done in this turn; they differ only in whether the SignedIn timeout
        // is queued before or after anything done itself queues.
        if (signedInBeforeSetSessionAnswers) {
            emit(AuthEvent::SignedIn, session);
            done(ui::Ok {});
            return;
        }
        done(ui::Ok {});
        emit(AuthEvent::SignedIn, session);
    });
}

void FakeAccountService::getSession(std::function<void(ui::Result<std::optional<AccountSession>>)> done)
{
    // The closure reads sessionError and session when it runs, not when getSession was called.
    auto answer = [this, done] {
        if (sessionError)
            return done(ui::Error { "account-service", *sessionError });
        done(session);
    };
    // A held check gets no timeout at all until releaseSessionCheck queues it.
    if (holdSessionChecks) {
        heldSessionChecks.push_back(answer);
        return;
    }
    later(answer);
}

void FakeAccountService::releaseSessionCheck()
{
    // Releasing with nothing held does nothing.
    if (heldSessionChecks.empty())
        return;
    // The oldest held check goes first, and it still answers through later, on a following clock
    // turn.
    auto answer = std::move(heldSessionChecks.front());
    heldSessionChecks.pop_front();
    later(answer);
}

void FakeAccountService::getUser(std::function<void(std::optional<AccountUser>)> done)
{
    // The user comes from whatever session exists at answer time; with none, the answer is
    // nullopt.
    later([this, done] { done(session ? session->user : std::nullopt); });
}

uint32_t FakeAccountService::subscribe(AuthListener listener)
{
    // Ids start at 1 and only grow, so an id freed by unsubscribe is never handed out again.
    uint32_t id = nextListener_++;
    listeners.emplace(id, std::move(listener));
    return id;
}

void FakeAccountService::selectProfile(std::string userId, std::function<void(ui::Result<ui::Json>)> done)
{
    later([this, userId, done] {
        if (profileError)
            return done(ui::Error { "account-service", *profileError });
        auto found = profiles.find(userId);
        if (found == profiles.end())
            return done(ui::Error { "PGRST116", "JSON object requested, multiple (or no) rows returned" });
        done(found->second);
    });
}

void FakeAccountService::upsertProfile(ui::Json row, std::function<void(ui::Result<void>)> done)
{
    // The raw row is recorded even when upsertError will make the write fail.
    upserts.push_back(row);
    later([this, row, done] {
        if (upsertError)
            return done(ui::Error { "account-service", *upsertError });
        // A row without a string id is stored under the empty key.
        auto id = ui::getString(row, "id").value_or("");
        auto& stored = profiles[id];
        // The first write for an id starts a fresh object; update then merges, so keys absent from
        // a later row keep their earlier values.
        if (!stored.is_object())
            stored = ui::Json::object();
        stored.update(row);
        done(ui::Ok {});
    });
}

void FakeAccountService::emit(AuthEvent event, std::optional<AccountSession> eventSession)
{
    later([this, event, eventSession] {
        // Iterates a copy, so a listener that subscribes or unsubscribes during dispatch cannot
        // disturb the loop; the session passed is the one captured when emit was called.
        auto current = listeners;
        for (auto& [id, listener] : current)
            listener(event, eventSession);
    });
}

} // namespace brimlet
