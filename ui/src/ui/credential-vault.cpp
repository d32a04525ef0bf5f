/*
 * Stores credentials in a chain of places. The first is the desktop shell's store, reached through
 * bridge commands. The second is the browser's sealed store, used only in a secure context with
 * subtle crypto. The last is plain local storage. protectedGet and protectedSet try the shell
 * first and fall back to the sealed store only when the shell fails and a key store exists.
 * readCredential moves plain copies into the protected store, and the writers drop a plain copy
 * once a protected write succeeds.
 */
#include "credential-vault.hpp"

#include "runtime/async.hpp"

namespace quorvane {

namespace {

ui::Task<ui::Result<ui::Json>> invokeShell(ui::Platform platform, std::string command, ui::Json args)
{
    // Outside the shell this returns an "unavailable" error without calling the bridge.
    if (!platform.bridge.present())
        co_return ui::Error { "unavailable", "not inside the desktop shell" };
    // fromCallback turns the bridge's callback into an awaitable result; the resolver is copied
    // into the callback.
    co_return co_await ui::Task<ui::Result<ui::Json>>::fromCallback([&](ui::Resolver<ui::Result<ui::Json>> resolver) {
        platform.bridge.invoke(command, args, [resolver](ui::Result<ui::Json> result) { resolver.resolve(std::move(result)); });
    });
}

bool hasKeyStore(ui::Platform platform) { return platform.crypto.isSecureContext() && platform.crypto.hasSubtleCrypto(); }

// The shell's store first, then the browser's; an Error when neither answers.
ui::Task<ui::Result<std::optional<std::string>>> protectedGet(ui::Platform platform, std::string key)
{
    auto shell = co_await shellCredentialGet(platform, key);
    // A successful shell answer is final even when it holds no credential, so the sealed store is
    // then not consulted.
    if (shell.isOk() || !hasKeyStore(platform))
        co_return shell;
    co_return co_await ui::sealedGetAsync(platform.crypto, key);
}

ui::Task<ui::Result<void>> protectedSet(ui::Platform platform, std::string key, std::string value)
{
    auto shell = co_await shellCredentialSet(platform, key, value);
    if (shell.isOk() || !hasKeyStore(platform))
        co_return shell;
    co_return co_await ui::sealedSetAsync(platform.crypto, key, value);
}

void warnPlainFallback(ui::Platform platform)
{
    // The static flag limits the warning to one per module lifetime.
    static bool warned = false;
    if (warned)
        return;
    warned = true;
    ui::logWarn(platform.console, { "[gateway] no protected credential store: credentials stay in local storage" });
}

} // namespace

ui::Task<ui::Result<std::optional<std::string>>> shellCredentialGet(ui::Platform platform, std::string key)
{
    ui::Json args = { { "key", key } };
    auto answer = co_await invokeShell(platform, std::string("credentials.get"), std::move(args));
    if (answer.isError())
        co_return answer.error();
    // A non-string answer means "no credential", not an error.
    if (answer.value().is_string())
        co_return std::optional<std::string>(answer.value().get<std::string>());
    co_return std::optional<std::string>();
}

ui::Task<ui::Result<void>> shellCredentialSet(ui::Platform platform, std::string key, std::string value)
{
    ui::Json args = { { "key", key }, { "value", value } };
    auto answer = co_await invokeShell(platform, std::string("credentials.set"), std::move(args));
    if (answer.isError())
        co_return answer.error();
    co_return ui::Ok {};
}

ui::Task<std::optional<std::string>> readCredential(ui::Platform platform, std::string key)
{
    auto stored = co_await protectedGet(platform, key);
    if (stored.isOk() && stored.value()) {
        // A plain copy left from a time without the protected store must
        // not linger next to it.
        platform.storage.removeItem(key);
        co_return stored.value();
    }
    auto plain = platform.storage.getItem(key);
    // An error means no protected store answered, so the plain copy is returned as it stands.
    if (stored.isError()) {
        warnPlainFallback(platform);
        co_return plain;
    }
    if (!plain)
        co_return std::nullopt;
    // Plain copy found and a protected store present: it is moved there, and kept in local storage
    // if the move fails.
    auto moved = co_await protectedSet(platform, key, *plain);
    if (moved.isOk())
        platform.storage.removeItem(key);
    co_return plain;
}

ui::Task<bool> writeCredential(ui::Platform platform, std::string key, std::string value)
{
    auto stored = co_await protectedSet(platform, key, value);
    if (stored.isOk()) {
        platform.storage.removeItem(key);
        co_return true;
    }
    warnPlainFallback(platform);
    // The return value is whatever local storage reports for the plain write.
    co_return platform.storage.setItem(key, value);
}

ui::Task<bool> writeProtectedCredential(ui::Platform platform, std::string key, std::string value)
{
    auto stored = co_await protectedSet(platform, key, value);
    co_return stored.isOk();
}

ui::Task<void> deleteCredential(ui::Platform platform, std::string key)
{
    // The plain copy goes first. The sealed store is cleared only when the shell fails and a key
    // store exists, and that result is ignored.
    platform.storage.removeItem(key);
    ui::Json args = { { "key", key } };
    auto shell = co_await invokeShell(platform, std::string("credentials.delete"), std::move(args));
    if (shell.isError() && hasKeyStore(platform))
        (void)co_await ui::sealedDeleteAsync(platform.crypto, key);
}

} // namespace quorvane
