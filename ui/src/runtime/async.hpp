#pragma once
// Awaitable forms of the platform's callback facilities.
#include "platform.hpp"
#include "task.hpp"

#include <exception>
#include <functional>

namespace ui {

// Resumes after `delayMs` on the platform's clock.
Task<void> delay(Clock& clock, double delayMs);

Task<Network::Response> fetchAsync(Network& network, Network::Request request);

Task<Result<Bytes>> sha256Async(Crypto& crypto, Bytes data);
Task<Result<Ed25519KeyPair>> ed25519GenerateAsync(Crypto& crypto);
Task<Result<Bytes>> ed25519SignAsync(Crypto& crypto, Bytes privateKey, Bytes message);
Task<Result<Bytes>> storedKeyGenerateAsync(Crypto& crypto, std::string name);
Task<Result<Bytes>> storedKeyImportAsync(Crypto& crypto, std::string name, Bytes privateKey);
Task<Result<std::optional<Bytes>>> storedKeyPublicKeyAsync(Crypto& crypto, std::string name);
Task<Result<Bytes>> storedKeySignAsync(Crypto& crypto, std::string name, Bytes message);
Task<Result<std::optional<std::string>>> sealedGetAsync(Crypto& crypto, std::string name);
Task<Result<void>> sealedSetAsync(Crypto& crypto, std::string name, std::string value);
Task<Result<void>> sealedDeleteAsync(Crypto& crypto, std::string name);

// Where errors of tasks that nobody awaited go (default: standard error).
void setDetachedTaskErrorHandler(std::function<void(std::exception_ptr)> handler);

// The text of an exception for logs: its what(), or "unknown error".
std::string describeException(std::exception_ptr error);

} // namespace ui
