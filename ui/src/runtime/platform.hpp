#pragma once
// Everything the front ends need from the browser, one interface per
// facility. `web` implements it over the JavaScript platform layer, `fake`
// in memory for native tests. Callbacks always run later on the event loop,
// never inside the call that registered them.
#include "dom-event.hpp"
#include "json.hpp"
#include "result.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

using Bytes = std::vector<uint8_t>;
using CallbackId = uint32_t;

// Receives what the DOM reports back to the renderer.
class DomClient {
public:
    virtual ~DomClient() = default;
    // A delegated event reached the element `id`; returns after handlers ran.
    virtual void handleDomEvent(uint32_t id, DomEvent& event) = 0;
    virtual void handleMeasured(uint32_t request, const Json& metrics) = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() = 0; // Date.now(): milliseconds since the epoch
    virtual CallbackId setTimeout(double delayMs, std::function<void()> callback) = 0;
    virtual void clearTimeout(CallbackId id) = 0;
    virtual CallbackId requestAnimationFrame(std::function<void()> callback) = 0;
    virtual void cancelAnimationFrame(CallbackId id) = 0;
};

class Dom {
public:
    virtual ~Dom() = default;
    // The element a front end mounts into, or 0 when the document lacks it.
    virtual uint32_t mountPoint(const std::string& tagName) = 0;
    virtual void setClient(DomClient* client) = 0;
    // Applies one encoded batch; false when the batch was malformed (the
    // platform then logged it and the DOM may be partly patched).
    virtual bool applyPatch(const Bytes& batch) = 0;
};

struct WebSocketHandlers {
    std::function<void()> onOpen;
    std::function<void(const std::string& text)> onMessage;
    std::function<void(int code, const std::string& reason)> onClose;
    std::function<void()> onError;
};

class WebSocketConnection {
public:
    virtual ~WebSocketConnection() = default;
    virtual bool isOpen() const = 0;
    virtual void send(const std::string& text) = 0;
    virtual void close(int code = 1000, const std::string& reason = "") = 0;
};

class Network {
public:
    virtual ~Network() = default;
    // Never null: a refused URL reports onError and onClose(1006) later.
    virtual std::unique_ptr<WebSocketConnection> openWebSocket(const std::string& url, WebSocketHandlers handlers) = 0;

    struct Request {
        std::string url;
        std::string method = "GET";
        std::vector<std::pair<std::string, std::string>> headers;
        std::optional<std::string> body;
    };
    struct Response {
        int status = 0; // 0 when the request failed before any answer
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        std::string error; // network failure text, empty otherwise
        bool ok() const { return status >= 200 && status < 300; }
    };
    virtual void fetch(Request request, std::function<void(Response)> done) = 0;
};

class Storage {
public:
    virtual ~Storage() = default;
    virtual std::optional<std::string> getItem(const std::string& key) = 0;
    // False when the store refused (quota, private mode).
    virtual bool setItem(const std::string& key, const std::string& value) = 0;
    virtual void removeItem(const std::string& key) = 0;
};

struct Ed25519KeyPair {
    Bytes publicKey; // 32 raw bytes
    Bytes privateKey; // the 32-byte seed
};

class Crypto {
public:
    virtual ~Crypto() = default;
    // Empty when no secure random source exists.
    virtual Bytes randomBytes(size_t count) = 0;
    // crypto.randomUUID() when the browser has it.
    virtual std::optional<std::string> randomUUID() = 0;
    virtual bool isSecureContext() = 0;
    virtual bool hasSubtleCrypto() = 0;
    virtual void sha256(Bytes data, std::function<void(Result<Bytes>)> done) = 0;
    virtual void ed25519Generate(std::function<void(Result<Ed25519KeyPair>)> done) = 0;
    virtual void ed25519PublicKey(Bytes privateKey, std::function<void(Result<Bytes>)> done) = 0;
    virtual void ed25519Sign(Bytes privateKey, Bytes message, std::function<void(Result<Bytes>)> done) = 0;

    // Keys the browser keeps by name and never hands back (WebCrypto keys
    // made non-extractable, kept in IndexedDB): script may use them but not
    // read them. Each operation fails with an Error when there is no such
    // store (no IndexedDB, no secure context).
    // A new Ed25519 pair under `name`, replacing any; answers its raw public key.
    virtual void storedKeyGenerate(const std::string& name, std::function<void(Result<Bytes>)> done) = 0;
    // The pair of the 32-byte seed under `name`, replacing any; answers its raw public key.
    virtual void storedKeyImport(const std::string& name, Bytes privateKey, std::function<void(Result<Bytes>)> done) = 0;
    // The raw public key under `name`, nullopt when none is stored.
    virtual void storedKeyPublicKey(const std::string& name, std::function<void(Result<std::optional<Bytes>>)> done) = 0;
    virtual void storedKeySign(const std::string& name, Bytes message, std::function<void(Result<Bytes>)> done) = 0;
    virtual void storedKeyDelete(const std::string& name, std::function<void(Result<void>)> done) = 0;

    // Text kept by name, encrypted with a non-extractable AES-GCM key of the
    // same store, so a copy of the stored data alone does not reveal it.
    virtual void sealedGet(const std::string& name, std::function<void(Result<std::optional<std::string>>)> done) = 0;
    virtual void sealedSet(const std::string& name, std::string value, std::function<void(Result<void>)> done) = 0;
    virtual void sealedDelete(const std::string& name, std::function<void(Result<void>)> done) = 0;
};

class Location {
public:
    virtual ~Location() = default;
    virtual std::string href() = 0;
    virtual void pushState(const std::string& url) = 0;
    virtual void replaceState(const std::string& url) = 0;
    virtual void onPopState(std::function<void()> callback) = 0;
    // A string injected into the page as window[name], if any.
    virtual std::optional<std::string> globalString(const std::string& name) = 0;
};

class Environment {
public:
    virtual ~Environment() = default;
    virtual bool matchMedia(const std::string& query) = 0;
    virtual void onMediaChange(const std::string& query, std::function<void(bool matches)> callback) = 0;
    virtual std::string userAgent() = 0;
    virtual std::string language() = 0;
    virtual std::vector<std::string> languages() = 0;
    virtual std::string navigatorPlatform() = 0;
};

enum class LogLevel { Debug, Log, Info, Warn, Error };

class Console {
public:
    virtual ~Console() = default;
    // console[level](...args): strings print as text, other JSON as values.
    virtual void log(LogLevel level, const std::vector<Json>& args) = 0;
};

// Locale-aware formatting by the browser's Intl. `options` is the options
// object of the Intl constructor, as JSON; an empty locale means the
// browser's default.
class Intl {
public:
    virtual ~Intl() = default;
    virtual std::string formatNumber(double value, const std::string& locale, const Json& options) = 0;
    virtual std::string formatDateTime(double epochMs, const std::string& locale, const Json& options) = 0;
    virtual std::string defaultLocale() = 0;
    virtual std::string timeZone() = 0; // resolved IANA name, "UTC" when unknown
};

// The document as a whole: its root element, dialogs, new windows, the
// clipboard, downloads and view transitions.
class Document {
public:
    virtual ~Document() = default;
    // Attribute of <html>; nullopt removes it.
    virtual void setRootAttribute(const std::string& name, const std::optional<std::string>& value) = 0;
    // Inline style property of <html> (custom properties too); "" removes it.
    virtual void setRootStyle(const std::string& name, const std::string& value) = 0;
    virtual void setRootClass(const std::string& name, bool present) = 0;
    // Runs `update` inside document.startViewTransition when the browser has
    // it (then `finished` runs when the transition ends) and returns true;
    // otherwise returns false and runs neither.
    virtual bool startViewTransition(std::function<void()> update, std::function<void()> finished) = 0;
    // window.confirm / window.prompt; a missing dialog answers false / nullopt.
    virtual bool confirm(const std::string& message) = 0;
    virtual std::optional<std::string> prompt(const std::string& message, const std::string& initial) = 0;
    // window.open; false when the browser refused.
    virtual bool openWindow(const std::string& url, const std::string& target, const std::string& features) = 0;
    virtual void writeClipboard(const std::string& text, std::function<void(bool ok)> done) = 0;
    virtual void readClipboard(std::function<void(std::optional<std::string>)> done) = 0;
    // Offers `content` as a file to save.
    virtual void download(const std::string& fileName, const std::string& mimeType, const std::string& content) = 0;
    // Reads a file the user picked or dropped (DroppedFile::handle) as a data URL.
    virtual void readFileAsDataUrl(uint32_t handle, std::function<void(Result<std::string>)> done) = 0;
    virtual double viewportWidth() = 0;
    virtual double viewportHeight() = 0;
};

// The desktop shell's script bridge; absent in a plain browser.
class ShellBridge {
public:
    virtual ~ShellBridge() = default;
    virtual bool present() = 0;
    virtual bool canListen() = 0;
    // Calls `handler` with each event's payload.
    virtual void listen(const std::string& event, std::function<void(const Json& payload)> handler) = 0;
    virtual void openUrl(const std::string& url, std::function<void(Result<void>)> done) = 0;
    // A native command of the shell.
    virtual void invoke(const std::string& command, const Json& args, std::function<void(Result<Json>)> done) = 0;
};

// One object per document; front ends reach the facilities through it.
struct Platform {
    Clock& clock;
    Dom& dom;
    Network& network;
    Storage& storage;
    Crypto& crypto;
    Location& location;
    Environment& environment;
    Console& console;
    Intl& intl;
    Document& document;
    ShellBridge& bridge;
};

// Shorthands for developer-console logging.
void logError(Console& console, std::vector<Json> args);
void logWarn(Console& console, std::vector<Json> args);
void logInfo(Console& console, std::vector<Json> args);

} // namespace ui
