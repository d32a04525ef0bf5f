/*
 * Fake versions of the platform services for native tests, all driven by one FakeClock of virtual
 * time. FakeClock keeps a map of timers and runs them only inside advance, and many fakes here
 * (socket events, routed fetches, crypto, clipboard, bridge calls) deliver their answers through
 * zero-delay timers, so a test sees nothing until it advances the clock. A FakeWebSocket is shared
 * between FakeNetwork::sockets, where the test drives it, and the FakeConnection handed to the
 * client, whose destruction silences queued events. FakeCrypto uses libsodium for real hashes and
 * Ed25519 keys but draws its randomness from a seeded xorshift, so runs repeat. FakePlatform
 * initialises libsodium and bundles its members into a Platform.
 */
#include "fake-platform.hpp"

#include <sodium.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

namespace ui {

// Negative delays clamp to zero; order_ grows with each call, so timers due at the same moment
// fire in the order they were set.
CallbackId FakeClock::setTimeout(double delayMs, std::function<void()> callback)
{
    CallbackId id = nextId_++;
    double delay = delayMs > 0 ? delayMs : 0;
    timers_.emplace(id, Timer { now_ + delay, order_++, std::move(callback) });
    return id;
}

// Erasing an id that has already fired or never existed does nothing.
void FakeClock::clearTimeout(CallbackId id) { timers_.erase(id); }

// A frame is modelled as a 16 ms timer in the same id space, so clearTimeout cancels it too.
CallbackId FakeClock::requestAnimationFrame(std::function<void()> callback)
{
    return setTimeout(16, std::move(callback));
}

// The scan is repeated after each callback because callbacks may add or clear timers. For example,
// advance(100) from 0 with a timer due at 50 that sets a 30 ms timer also runs the new one, due at
// 80, within this same call.
void FakeClock::advance(double ms)
{
    double end = now_ + ms;
    for (;;) {
        auto next = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            if (it->second.due > end)
                continue;
            if (next == timers_.end() || it->second.due < next->second.due
                || (it->second.due == next->second.due && it->second.order < next->second.order))
                next = it;
        }
        if (next == timers_.end())
            break;
        // Keeps virtual time from moving backwards while callbacks run.
        now_ = std::max(now_, next->second.due);
        // The callback is moved out and its timer erased before the call, so it may clear its own
        // id or add timers without breaking the scan.
        auto callback = std::move(next->second.callback);
        timers_.erase(next);
        callback();
    }
    // Time lands exactly on the end even when no timer was due.
    now_ = end;
}

namespace {

// Client-side handle: send and close forward to the shared socket, and its destruction sets
// detached so events still queued are dropped.
class FakeConnection final : public WebSocketConnection {
public:
    explicit FakeConnection(std::shared_ptr<FakeWebSocket> socket) : socket_(std::move(socket)) { }
    ~FakeConnection() override { socket_->detached = true; }
    bool isOpen() const override { return socket_->open; }
    void send(const std::string& text) override { socket_->clientSend(text); }
    void close(int code, const std::string& reason) override { socket_->clientClose(code, reason); }

private:
    std::shared_ptr<FakeWebSocket> socket_;
};

} // namespace

FakeWebSocket::FakeWebSocket(FakeClock& clock, std::string url, WebSocketHandlers handlers)
    : url(std::move(url))
    , clock_(clock)
    , handlers_(std::move(handlers))
{
}

// detached is checked when the timer fires, not when it is queued, so an event queued before the
// connection is dropped is never delivered.
void FakeWebSocket::later(std::function<void(WebSocketHandlers&)> action)
{
    clock_.setTimeout(0, [this, action = std::move(action)] {
        if (!detached)
            action(handlers_);
    });
}

// open becomes true only when the timer runs, so isOpen stays false until the test advances the
// clock.
void FakeWebSocket::accept()
{
    later([this](WebSocketHandlers& handlers) {
        open = true;
        if (handlers.onOpen)
            handlers.onOpen();
    });
}

void FakeWebSocket::receive(const std::string& text)
{
    later([text](WebSocketHandlers& handlers) {
        if (handlers.onMessage)
            handlers.onMessage(text);
    });
}

void FakeWebSocket::closeFromServer(int code, const std::string& reason)
{
    later([this, code, reason](WebSocketHandlers& handlers) {
        open = false;
        closeCode = code;
        closeReason = reason;
        if (handlers.onClose)
            handlers.onClose(code, reason);
    });
}

// Mimics an abnormal closure: onError and then onClose with code 1006 and an empty reason;
// closeReason keeps its former value.
void FakeWebSocket::fail()
{
    later([this](WebSocketHandlers& handlers) {
        open = false;
        closeCode = 1006;
        if (handlers.onError)
            handlers.onError();
        if (handlers.onClose)
            handlers.onClose(1006, "");
    });
}

// State changes at once, so isOpen is false right after close(), while onClose comes on a later
// timer and only if still attached.
void FakeWebSocket::clientClose(int code, const std::string& reason)
{
    closedByClient = true;
    open = false;
    closeCode = code;
    closeReason = reason;
    // The browser reports the close event asynchronously.
    later([code, reason](WebSocketHandlers& handlers) {
        if (handlers.onClose)
            handlers.onClose(code, reason);
    });
}

// The socket stays idle until the test calls accept, fail or another driver method on the entry
// recorded in sockets.
std::unique_ptr<WebSocketConnection> FakeNetwork::openWebSocket(const std::string& url, WebSocketHandlers handlers)
{
    auto socket = std::make_shared<FakeWebSocket>(clock_, url, std::move(handlers));
    sockets.push_back(socket);
    return std::make_unique<FakeConnection>(socket);
}

// Every request is logged. Unrouted requests wait in pendingFetches with their callback; routed
// ones get a copy of the route's response on a zero-delay timer, so repeated fetches see the same
// response.
void FakeNetwork::fetch(Request request, std::function<void(Response)> done)
{
    fetchLog.push_back(request);
    auto route = routes.find(request.url);
    if (route == routes.end()) {
        pendingFetches.push_back({ std::move(request), std::move(done) });
        return;
    }
    clock_.setTimeout(0, [response = route->second, done = std::move(done)] { done(response); });
}

std::optional<std::string> FakeStorage::getItem(const std::string& key)
{
    auto found = items.find(key);
    if (found == items.end())
        return std::nullopt;
    return found->second;
}

// With refuseWrites set, items stays unchanged and the write reports failure.
bool FakeStorage::setItem(const std::string& key, const std::string& value)
{
    if (refuseWrites)
        return false;
    items[key] = value;
    return true;
}

// Each byte takes the low eight bits of the seed after one xorshift step (shifts 13, 7, 17), so a
// given seed always yields the same bytes; with hasRandom false the result is empty.
Bytes FakeCrypto::randomBytes(size_t count)
{
    if (!hasRandom)
        return {};
    Bytes bytes(count);
    for (auto& byte : bytes) {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        byte = static_cast<uint8_t>(seed);
    }
    return bytes;
}

std::optional<std::string> FakeCrypto::randomUUID()
{
    if (!hasRandomUUID)
        return std::nullopt;
    auto bytes = randomBytes(16);
    // Sets the version nibble to 4 and the top two variant bits to 10, as a version-4 UUID needs.
    bytes[6] = (bytes[6] & 0x0F) | 0x40;
    bytes[8] = (bytes[8] & 0x3F) | 0x80;
    // 32 hex digits and 4 hyphens make 36 characters, plus the terminator.
    char text[37];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
        bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9],
        bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return std::string(text);
}

void FakeCrypto::sha256(Bytes data, std::function<void(Result<Bytes>)> done)
{
    // The digest is computed synchronously; only its delivery is deferred.
    Bytes digest(crypto_hash_sha256_BYTES);
    crypto_hash_sha256(digest.data(), data.data(), data.size());
    clock_.setTimeout(0, [digest, done = std::move(done)] { done(digest); });
}

void FakeCrypto::ed25519Generate(std::function<void(Result<Ed25519KeyPair>)> done)
{
    // The 32 random bytes serve as the private key: the pair holds the seed, not libsodium's
    // 64-byte secret key.
    Bytes seedBytes = randomBytes(32);
    Bytes publicKey(crypto_sign_PUBLICKEYBYTES), secretKey(crypto_sign_SECRETKEYBYTES);
    crypto_sign_seed_keypair(publicKey.data(), secretKey.data(), seedBytes.data());
    Ed25519KeyPair pair { publicKey, seedBytes };
    clock_.setTimeout(0, [pair, done = std::move(done)] { done(pair); });
}

void FakeCrypto::ed25519PublicKey(Bytes privateKey, std::function<void(Result<Bytes>)> done)
{
    // Private keys are 32-byte seeds; any other size answers DataError on a timer, like the
    // success path.
    if (privateKey.size() != 32) {
        clock_.setTimeout(0, [done = std::move(done)] { done(Error { "DataError", "invalid Ed25519 private key" }); });
        return;
    }
    Bytes publicKey(crypto_sign_PUBLICKEYBYTES), secretKey(crypto_sign_SECRETKEYBYTES);
    crypto_sign_seed_keypair(publicKey.data(), secretKey.data(), privateKey.data());
    clock_.setTimeout(0, [publicKey, done = std::move(done)] { done(publicKey); });
}

void FakeCrypto::ed25519Sign(Bytes privateKey, Bytes message, std::function<void(Result<Bytes>)> done)
{
    if (privateKey.size() != 32) {
        clock_.setTimeout(0, [done = std::move(done)] { done(Error { "DataError", "invalid Ed25519 private key" }); });
        return;
    }
    // The secret key is rebuilt from the seed on each call; nothing is cached.
    Bytes publicKey(crypto_sign_PUBLICKEYBYTES), secretKey(crypto_sign_SECRETKEYBYTES);
    crypto_sign_seed_keypair(publicKey.data(), secretKey.data(), privateKey.data());
    Bytes signature(crypto_sign_BYTES);
    crypto_sign_detached(signature.data(), nullptr, message.data(), message.size(), secretKey.data());
    clock_.setTimeout(0, [signature, done = std::move(done)] { done(signature); });
}

// keyStoreAvailable is read when answer is called and, when false, replaces any result, success or
// error, with UnknownError.
template <typename T>
void FakeCrypto::answer(std::function<void(Result<T>)> done, Result<T> result)
{
    if (!keyStoreAvailable)
        result = Error { "UnknownError", "no key store" };
    clock_.setTimeout(0, [result, done = std::move(done)] { done(result); });
}

void FakeCrypto::storedKeyGenerate(const std::string& name, std::function<void(Result<Bytes>)> done)
{
    // Generation is an import of 32 fresh random bytes.
    storedKeyImport(name, randomBytes(32), std::move(done));
}

void FakeCrypto::storedKeyImport(const std::string& name, Bytes privateKey, std::function<void(Result<Bytes>)> done)
{
    // If the key store is unavailable the DataError built here is replaced by answer with
    // UnknownError; only a wrong key size reaches the caller as DataError.
    if (privateKey.size() != 32 || !keyStoreAvailable)
        return answer<Bytes>(std::move(done), Error { "DataError", "invalid Ed25519 private key" });
    Bytes publicKey(crypto_sign_PUBLICKEYBYTES), secretKey(crypto_sign_SECRETKEYBYTES);
    crypto_sign_seed_keypair(publicKey.data(), secretKey.data(), privateKey.data());
    // Importing under an existing name replaces that key.
    storedKeys[name] = std::move(privateKey);
    answer<Bytes>(std::move(done), publicKey);
}

void FakeCrypto::storedKeyPublicKey(const std::string& name, std::function<void(Result<std::optional<Bytes>>)> done)
{
    auto found = storedKeys.find(name);
    // An unknown name answers an empty optional rather than an error.
    if (found == storedKeys.end())
        return answer<std::optional<Bytes>>(std::move(done), std::optional<Bytes>());
    Bytes publicKey(crypto_sign_PUBLICKEYBYTES), secretKey(crypto_sign_SECRETKEYBYTES);
    crypto_sign_seed_keypair(publicKey.data(), secretKey.data(), found->second.data());
    answer<std::optional<Bytes>>(std::move(done), std::optional<Bytes>(publicKey));
}

void FakeCrypto::storedKeySign(const std::string& name, Bytes message, std::function<void(Result<Bytes>)> done)
{
    auto found = storedKeys.find(name);
    if (found == storedKeys.end())
        return answer<Bytes>(std::move(done), Error { "NotFoundError", "no stored key " + name });
    // The signature passes through two zero-delay timers, one in ed25519Sign and one in answer; a
    // single advance runs both because advance rescans. keyStoreAvailable is checked again when
    // the signature arrives.
    ed25519Sign(found->second, std::move(message), [this, done = std::move(done)](Result<Bytes> signature) {
        answer<Bytes>(done, std::move(signature));
    });
}

void FakeCrypto::storedKeyDelete(const std::string& name, std::function<void(Result<void>)> done)
{
    // When the key store is unavailable the key is kept and answer reports UnknownError.
    if (keyStoreAvailable)
        storedKeys.erase(name);
    answer<void>(std::move(done), Result<void>());
}

void FakeCrypto::sealedGet(const std::string& name, std::function<void(Result<std::optional<std::string>>)> done)
{
    auto found = sealedValues.find(name);
    std::optional<std::string> value;
    if (found != sealedValues.end())
        value = found->second;
    // The lookup happens even without a key store, but answer then replaces the value with
    // UnknownError.
    answer<std::optional<std::string>>(std::move(done), value);
}

void FakeCrypto::sealedSet(const std::string& name, std::string value, std::function<void(Result<void>)> done)
{
    if (keyStoreAvailable)
        sealedValues[name] = std::move(value);
    answer<void>(std::move(done), Result<void>());
}

void FakeCrypto::sealedDelete(const std::string& name, std::function<void(Result<void>)> done)
{
    if (keyStoreAvailable)
        sealedValues.erase(name);
    answer<void>(std::move(done), Result<void>());
}

void FakeLocation::pushState(const std::string& url)
{
    currentHref = url;
    history.push_back(url);
}

// Overwrites the last history entry, so history must hold at least one entry.
void FakeLocation::replaceState(const std::string& url)
{
    currentHref = url;
    history.back() = url;
}

std::optional<std::string> FakeLocation::globalString(const std::string& name)
{
    auto found = globals.find(name);
    if (found == globals.end())
        return std::nullopt;
    return found->second;
}

void FakeLocation::back()
{
    // At least one entry must remain to become the current href; popstate handlers run after
    // currentHref is updated.
    if (history.size() < 2)
        return;
    history.pop_back();
    currentHref = history.back();
    for (auto& handler : popStateHandlers)
        handler();
}

void FakeEnvironment::onMediaChange(const std::string& query, std::function<void(bool)> callback)
{
    // Several listeners may share a query; setMedia calls each of them, even when the value did
    // not change.
    mediaListeners.emplace(query, std::move(callback));
}

void FakeEnvironment::setMedia(const std::string& query, bool matches)
{
    media[query] = matches;
    auto [begin, end] = mediaListeners.equal_range(query);
    for (auto it = begin; it != end; ++it)
        it->second(matches);
}

std::string FakeConsole::Entry::text() const
{
    std::string joined;
    for (auto& arg : args) {
        if (!joined.empty())
            joined += " ";
        // Strings print raw and other values as JSON text, joined by single spaces.
        joined += arg.is_string() ? arg.get<std::string>() : arg.dump();
    }
    return joined;
}

bool FakeConsole::contains(const std::string& fragment) const
{
    for (auto& entry : entries) {
        if (entry.text().find(fragment) != std::string::npos)
            return true;
    }
    return false;
}

FakePlatform::FakePlatform()
{
    // libsodium must be initialised before any FakeCrypto call; failure ends the process.
    if (sodium_init() < 0)
        std::abort();
}

Platform FakePlatform::platform()
{
    return Platform { clock, dom, network, storage, crypto, location, environment, console, intl, document, bridge };
}

} // namespace ui

namespace ui {

// The locale is ignored. With default options 1234567.5 prints as "1234567.500" with three digits,
// trims to fraction "5" and groups to "1,234,567.5". The sign is taken from value and the digits
// from its absolute value.
std::string FakeIntl::formatNumber(double value, const std::string&, const Json& options)
{
    int maximumFraction = static_cast<int>(getNumber(options, "maximumFractionDigits").value_or(3));
    int minimumFraction = static_cast<int>(getNumber(options, "minimumFractionDigits").value_or(0));
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", maximumFraction, std::fabs(value));
    std::string text(buffer);
    std::string integer = text.substr(0, text.find('.'));
    std::string fraction = text.find('.') == std::string::npos ? "" : text.substr(text.find('.') + 1);
    // Trailing zeros are dropped only down to minimumFractionDigits; with a minimum of 2, "500"
    // becomes "50".
    while (static_cast<int>(fraction.size()) > minimumFraction && !fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    std::string grouped;
    for (size_t i = 0; i < integer.size(); ++i) {
        // A comma goes before a digit when the count of digits from it to the end is a multiple of
        // three.
        if (i > 0 && (integer.size() - i) % 3 == 0)
            grouped += ',';
        grouped += integer[i];
    }
    return (value < 0 ? "-" : "") + grouped + (fraction.empty() ? "" : "." + fraction);
}

std::string FakeIntl::formatDateTime(double epochMs, const std::string&, const Json&)
{
    // floor keeps times before the epoch in the right second; the output is always UTC,
    // month/day/year with a 24-hour clock.
    std::time_t seconds = static_cast<std::time_t>(std::floor(epochMs / 1000));
    std::tm parts {};
    gmtime_r(&seconds, &parts);
    char buffer[64];
    std::strftime(buffer, sizeof buffer, "%m/%d/%Y, %H:%M:%S", &parts);
    return buffer;
}

void FakeDocument::setRootAttribute(const std::string& name, const std::optional<std::string>& value)
{
    if (value)
        rootAttributes[name] = *value;
    else
        rootAttributes.erase(name);
}

void FakeDocument::setRootStyle(const std::string& name, const std::string& value)
{
    // An empty value removes the style instead of storing it.
    if (value.empty())
        rootStyles.erase(name);
    else
        rootStyles[name] = value;
}

void FakeDocument::setRootClass(const std::string& name, bool present)
{
    if (present)
        rootClasses.insert(name);
    else
        rootClasses.erase(name);
}

// When disabled, neither callback ever runs; otherwise update runs on the next timer and finished
// 400 ms later.
bool FakeDocument::startViewTransition(std::function<void()> update, std::function<void()> finished)
{
    if (!viewTransitions)
        return false;
    ++viewTransitionCount;
    clock_.setTimeout(0, std::move(update));
    clock_.setTimeout(400, std::move(finished));
    return true;
}

// Every message is recorded; queued answers are used in order, and true is returned once the queue
// is empty.
bool FakeDocument::confirm(const std::string& message)
{
    confirmMessages.push_back(message);
    if (confirmAnswers.empty())
        return true;
    bool answer = confirmAnswers.front();
    confirmAnswers.pop_front();
    return answer;
}

// The same promptAnswer is returned on every call until the test changes it.
std::optional<std::string> FakeDocument::prompt(const std::string&, const std::string&) { return promptAnswer; }

bool FakeDocument::openWindow(const std::string& url, const std::string&, const std::string&)
{
    openedWindows.push_back(url);
    return true;
}

void FakeDocument::writeClipboard(const std::string& text, std::function<void(bool)> done)
{
    clipboard = text;
    clock_.setTimeout(0, [done = std::move(done)] { done(true); });
}

void FakeDocument::readClipboard(std::function<void(std::optional<std::string>)> done)
{
    clock_.setTimeout(0, [text = clipboard, done = std::move(done)] { done(text); });
}

void FakeDocument::download(const std::string& fileName, const std::string& mimeType, const std::string& content)
{
    downloads.push_back({ fileName, mimeType, content });
}

void FakeDocument::readFileAsDataUrl(uint32_t handle, std::function<void(Result<std::string>)> done)
{
    auto found = files.find(handle);
    // The handle is looked up at call time, so removing the file later does not change an answer
    // already queued.
    Result<std::string> result = found == files.end() ? Result<std::string>(Error { "file", "file is no longer available" })
                                                      : Result<std::string>(found->second);
    clock_.setTimeout(0, [result, done = std::move(done)] { done(result); });
}

void FakeShellBridge::listen(const std::string& event, std::function<void(const Json&)> handler)
{
    listeners.emplace(event, std::move(handler));
}

void FakeShellBridge::openUrl(const std::string& url, std::function<void(Result<void>)> done)
{
    openedUrls.push_back(url);
    clock_.setTimeout(0, [done = std::move(done)] { done(Result<void>()); });
}

void FakeShellBridge::invoke(const std::string& command, const Json& args, std::function<void(Result<Json>)> done)
{
    // The commands hook runs synchronously; only the delivery of its result waits for the clock.
    Result<Json> result = commands ? commands(command, args) : Result<Json>(Error { "bridge", "unknown command" });
    clock_.setTimeout(0, [result, done = std::move(done)] { done(result); });
}

void FakeShellBridge::emit(const std::string& event, const Json& payload)
{
    // Listeners are looked up when the timer runs, so one added after emit but before the clock
    // advances still receives the payload.
    clock_.setTimeout(0, [this, event, payload] {
        auto [begin, end] = listeners.equal_range(event);
        for (auto it = begin; it != end; ++it)
            it->second(payload);
    });
}

} // namespace ui
