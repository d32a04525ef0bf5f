/*
 * Wraps each callback facility of Clock, Network and Crypto in a Task. It uses Task::fromCallback
 * with a Resolver that the facility's completion callback resolves. The crypto calls that return a
 * Result share one adapter, so each Result, error or value, reaches the awaiting code unchanged.
 * The file also holds the process-wide handler for errors of tasks nobody awaits, and the text
 * used to describe an exception in logs.
 */
#include "async.hpp"

#include <cstdio>
#include <stdexcept>

namespace ui {

namespace {

// The handler is a function-local static, so it exists whenever it is first reached, even from
// other static initialisers.
std::function<void(std::exception_ptr)>& detachedHandler()
{
    static std::function<void(std::exception_ptr)> handler;
    return handler;
}

template <typename T>
Task<Result<T>> fromResultCallback(const std::function<void(std::function<void(Result<T>)>)>& start)
{
    // The resolver is copied into the completion callback, which forwards the facility's Result as
    // it is.
    return Task<Result<T>>::fromCallback([&](Resolver<Result<T>> resolver) {
        start([resolver](Result<T> result) { resolver.resolve(std::move(result)); });
    });
}

} // namespace

void reportDetachedTaskError(std::exception_ptr error)
{
    // Once a handler is set it receives every report and nothing goes to standard error. Setting
    // an empty function restores the standard-error default.
    if (detachedHandler()) {
        detachedHandler()(error);
        return;
    }
    std::fprintf(stderr, "unhandled error in task: %s\n", describeException(error).c_str());
}

void setDetachedTaskErrorHandler(std::function<void(std::exception_ptr)> handler)
{
    detachedHandler() = std::move(handler);
}

std::string describeException(std::exception_ptr error)
{
    // A null pointer and an exception not derived from std::exception both give "unknown error".
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& exception) {
        return exception.what();
    } catch (...) {
    }
    return "unknown error";
}

Task<void> delay(Clock& clock, double delayMs)
{
    return Task<void>::fromCallback([&](Resolver<void> resolver) {
        // The timeout callback carries its own copy of the resolver.
        clock.setTimeout(delayMs, [resolver] { resolver.resolve(); });
    });
}

Task<Network::Response> fetchAsync(Network& network, Network::Request request)
{
    return Task<Network::Response>::fromCallback([&](Resolver<Network::Response> resolver) {
        // The response is moved into the resolver unchanged.
        network.fetch(std::move(request), [resolver](Network::Response response) { resolver.resolve(std::move(response)); });
    });
}

Task<Result<Bytes>> sha256Async(Crypto& crypto, Bytes data)
{
    // Arguments taken by value, such as data and keys, are moved into the facility call rather
    // than copied again.
    return fromResultCallback<Bytes>([&](auto done) { crypto.sha256(std::move(data), std::move(done)); });
}

Task<Result<Ed25519KeyPair>> ed25519GenerateAsync(Crypto& crypto)
{
    return fromResultCallback<Ed25519KeyPair>([&](auto done) { crypto.ed25519Generate(std::move(done)); });
}

Task<Result<Bytes>> ed25519SignAsync(Crypto& crypto, Bytes privateKey, Bytes message)
{
    return fromResultCallback<Bytes>([&](auto done) {
        crypto.ed25519Sign(std::move(privateKey), std::move(message), std::move(done));
    });
}

Task<Result<Bytes>> storedKeyGenerateAsync(Crypto& crypto, std::string name)
{
    return fromResultCallback<Bytes>([&](auto done) { crypto.storedKeyGenerate(name, std::move(done)); });
}

Task<Result<Bytes>> storedKeyImportAsync(Crypto& crypto, std::string name, Bytes privateKey)
{
    return fromResultCallback<Bytes>([&](auto done) { crypto.storedKeyImport(name, std::move(privateKey), std::move(done)); });
}

Task<Result<std::optional<Bytes>>> storedKeyPublicKeyAsync(Crypto& crypto, std::string name)
{
    return fromResultCallback<std::optional<Bytes>>([&](auto done) { crypto.storedKeyPublicKey(name, std::move(done)); });
}

Task<Result<Bytes>> storedKeySignAsync(Crypto& crypto, std::string name, Bytes message)
{
    return fromResultCallback<Bytes>([&](auto done) { crypto.storedKeySign(name, std::move(message), std::move(done)); });
}

Task<Result<std::optional<std::string>>> sealedGetAsync(Crypto& crypto, std::string name)
{
    return fromResultCallback<std::optional<std::string>>([&](auto done) { crypto.sealedGet(name, std::move(done)); });
}

Task<Result<void>> sealedSetAsync(Crypto& crypto, std::string name, std::string value)
{
    return fromResultCallback<void>([&](auto done) { crypto.sealedSet(name, std::move(value), std::move(done)); });
}

Task<Result<void>> sealedDeleteAsync(Crypto& crypto, std::string name)
{
    return fromResultCallback<void>([&](auto done) { crypto.sealedDelete(name, std::move(done)); });
}

} // namespace ui
