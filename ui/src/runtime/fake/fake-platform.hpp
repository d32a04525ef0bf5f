#pragma once
// The fake platform for native tests: a virtual clock that only moves when a
// test advances it, scripted WebSockets, canned fetch answers, in-memory
// storage, deterministic crypto and a recorded DOM.
#include "../platform.hpp"
#include "fake-dom.hpp"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace ui {

class FakeClock final : public Clock {
public:
    double now() override { return now_; }
    CallbackId setTimeout(double delayMs, std::function<void()> callback) override;
    void clearTimeout(CallbackId id) override;
    // Frames come every 16 ms of virtual time.
    CallbackId requestAnimationFrame(std::function<void()> callback) override;
    void cancelAnimationFrame(CallbackId id) override { clearTimeout(id); }

    // Moves time forward, running every timer that falls due on the way in
    // order of due time (then of creation).
    void advance(double ms);
    // Runs what is due now without moving time (zero-delay timers).
    void runDue() { advance(0); }
    void setNow(double epochMs) { now_ = epochMs; }
    size_t pendingCount() const { return timers_.size(); }

private:
    struct Timer {
        double due;
        uint64_t order;
        std::function<void()> callback;
    };
    double now_ = 1'767'225'600'000; // 2026-01-01T00:00:00Z
    uint64_t order_ = 0;
    CallbackId nextId_ = 1;
    std::map<CallbackId, Timer> timers_;
};

class FakeWebSocket;

class FakeNetwork final : public Network {
public:
    explicit FakeNetwork(FakeClock& clock) : clock_(clock) { }

    std::unique_ptr<WebSocketConnection> openWebSocket(const std::string& url, WebSocketHandlers handlers) override;
    void fetch(Request request, std::function<void(Response)> done) override;

    // The sockets opened so far, oldest first; the server side of each.
    std::vector<std::shared_ptr<FakeWebSocket>> sockets;
    // Canned answers by URL; a request without one waits in pendingFetches.
    std::map<std::string, Response> routes;
    struct PendingFetch {
        Request request;
        std::function<void(Response)> done;
    };
    std::deque<PendingFetch> pendingFetches;
    std::vector<Request> fetchLog;

private:
    FakeClock& clock_;
};

// Both ends of one scripted socket: the client's view (WebSocketConnection)
// and test controls for the server side.
class FakeWebSocket {
public:
    FakeWebSocket(FakeClock& clock, std::string url, WebSocketHandlers handlers);

    // Server side; each delivers on the next turn of the clock.
    void accept();
    void receive(const std::string& text);
    void closeFromServer(int code, const std::string& reason = "");
    void fail(); // error, then close 1006

    const std::string url;
    std::vector<std::string> sent;
    bool open = false;
    bool closedByClient = false;
    int closeCode = 0;
    std::string closeReason;
    bool detached = false; // the client dropped its handle

    void clientSend(const std::string& text) { sent.push_back(text); }
    void clientClose(int code, const std::string& reason);

private:
    void later(std::function<void(WebSocketHandlers&)> action);

    FakeClock& clock_;
    WebSocketHandlers handlers_;
};

class FakeStorage final : public Storage {
public:
    std::optional<std::string> getItem(const std::string& key) override;
    bool setItem(const std::string& key, const std::string& value) override;
    void removeItem(const std::string& key) override { items.erase(key); }

    std::map<std::string, std::string> items;
    bool refuseWrites = false;
};

class FakeCrypto final : public Crypto {
public:
    explicit FakeCrypto(FakeClock& clock) : clock_(clock) { }

    Bytes randomBytes(size_t count) override;
    std::optional<std::string> randomUUID() override;
    bool isSecureContext() override { return secureContext; }
    bool hasSubtleCrypto() override { return subtleCrypto; }
    void sha256(Bytes data, std::function<void(Result<Bytes>)> done) override;
    void ed25519Generate(std::function<void(Result<Ed25519KeyPair>)> done) override;
    void ed25519PublicKey(Bytes privateKey, std::function<void(Result<Bytes>)> done) override;
    void ed25519Sign(Bytes privateKey, Bytes message, std::function<void(Result<Bytes>)> done) override;
    void storedKeyGenerate(const std::string& name, std::function<void(Result<Bytes>)> done) override;
    void storedKeyImport(const std::string& name, Bytes privateKey, std::function<void(Result<Bytes>)> done) override;
    void storedKeyPublicKey(const std::string& name, std::function<void(Result<std::optional<Bytes>>)> done) override;
    void storedKeySign(const std::string& name, Bytes message, std::function<void(Result<Bytes>)> done) override;
    void storedKeyDelete(const std::string& name, std::function<void(Result<void>)> done) override;
    void sealedGet(const std::string& name, std::function<void(Result<std::optional<std::string>>)> done) override;
    void sealedSet(const std::string& name, std::string value, std::function<void(Result<void>)> done) override;
    void sealedDelete(const std::string& name, std::function<void(Result<void>)> done) override;

    bool secureContext = true;
    bool subtleCrypto = true;
    bool hasRandom = true;
    bool hasRandomUUID = true;
    uint64_t seed = 42;
    // The browser's key store: off makes every stored-key and sealed
    // operation fail as without IndexedDB. The fake keeps the seeds it would
    // hide, so tests can check which key signs.
    bool keyStoreAvailable = true;
    std::map<std::string, Bytes> storedKeys; // name to seed
    std::map<std::string, std::string> sealedValues;

private:
    template <typename T>
    void answer(std::function<void(Result<T>)> done, Result<T> result);

    FakeClock& clock_;
};

class FakeLocation final : public Location {
public:
    std::string href() override { return currentHref; }
    void pushState(const std::string& url) override;
    void replaceState(const std::string& url) override;
    void onPopState(std::function<void()> callback) override { popStateHandlers.push_back(std::move(callback)); }
    std::optional<std::string> globalString(const std::string& name) override;

    // Test control: go back one entry and fire popstate.
    void back();

    std::string currentHref = "http://127.0.0.1:18789/";
    std::vector<std::string> history { "http://127.0.0.1:18789/" };
    std::map<std::string, std::string> globals;
    std::vector<std::function<void()>> popStateHandlers;
};

class FakeEnvironment final : public Environment {
public:
    bool matchMedia(const std::string& query) override { return media[query]; }
    void onMediaChange(const std::string& query, std::function<void(bool)> callback) override;
    std::string userAgent() override { return "FakeBrowser/1.0"; }
    std::string language() override { return languageTags.empty() ? "en-US" : languageTags.front(); }
    std::vector<std::string> languages() override { return languageTags; }
    std::string navigatorPlatform() override { return "Linux x86_64"; }

    // Test control: change a query's answer and notify listeners.
    void setMedia(const std::string& query, bool matches);

    std::map<std::string, bool> media;
    std::vector<std::string> languageTags { "en-US" };
    std::multimap<std::string, std::function<void(bool)>> mediaListeners;
};

class FakeConsole final : public Console {
public:
    struct Entry {
        LogLevel level;
        std::vector<Json> args;
        std::string text() const; // args joined by spaces, strings unquoted
    };
    void log(LogLevel level, const std::vector<Json>& args) override { entries.push_back({ level, args }); }
    // Whether an entry's text contains `fragment`.
    bool contains(const std::string& fragment) const;

    std::vector<Entry> entries;
};

// Formats like en-US whatever the locale: digit groups of three with ",",
// and the fraction digits the options ask for (default at most 3).
class FakeIntl final : public Intl {
public:
    std::string formatNumber(double value, const std::string& locale, const Json& options) override;
    std::string formatDateTime(double epochMs, const std::string& locale, const Json& options) override;
    std::string defaultLocale() override { return locale; }
    std::string timeZone() override { return zone; }

    std::string locale = "en-US";
    std::string zone = "UTC";
};

class FakeDocument final : public Document {
public:
    explicit FakeDocument(FakeClock& clock) : clock_(clock) { }

    void setRootAttribute(const std::string& name, const std::optional<std::string>& value) override;
    void setRootStyle(const std::string& name, const std::string& value) override;
    void setRootClass(const std::string& name, bool present) override;
    bool startViewTransition(std::function<void()> update, std::function<void()> finished) override;
    bool confirm(const std::string& message) override;
    std::optional<std::string> prompt(const std::string& message, const std::string& initial) override;
    bool openWindow(const std::string& url, const std::string& target, const std::string& features) override;
    void writeClipboard(const std::string& text, std::function<void(bool)> done) override;
    void readClipboard(std::function<void(std::optional<std::string>)> done) override;
    void download(const std::string& fileName, const std::string& mimeType, const std::string& content) override;
    void readFileAsDataUrl(uint32_t handle, std::function<void(Result<std::string>)> done) override;
    double viewportWidth() override { return width; }
    double viewportHeight() override { return height; }

    std::map<std::string, std::string> rootAttributes;
    std::map<std::string, std::string> rootStyles;
    std::set<std::string> rootClasses;
    bool viewTransitions = true;
    int viewTransitionCount = 0;
    std::deque<bool> confirmAnswers; // empty: answers true
    std::vector<std::string> confirmMessages;
    std::optional<std::string> promptAnswer;
    std::vector<std::string> openedWindows;
    std::optional<std::string> clipboard;
    struct Download {
        std::string fileName, mimeType, content;
    };
    std::vector<Download> downloads;
    std::map<uint32_t, std::string> files; // handle to data URL
    double width = 1280, height = 800;

private:
    FakeClock& clock_;
};

class FakeShellBridge final : public ShellBridge {
public:
    explicit FakeShellBridge(FakeClock& clock) : clock_(clock) { }

    bool present() override { return isPresent; }
    bool canListen() override { return isPresent && listenable; }
    void listen(const std::string& event, std::function<void(const Json&)> handler) override;
    void openUrl(const std::string& url, std::function<void(Result<void>)> done) override;
    void invoke(const std::string& command, const Json& args, std::function<void(Result<Json>)> done) override;

    // Test control: deliver an event to its listeners on the next turn.
    void emit(const std::string& event, const Json& payload);

    bool isPresent = false;
    bool listenable = true;
    std::vector<std::string> openedUrls;
    std::function<Result<Json>(const std::string& command, const Json& args)> commands;
    std::multimap<std::string, std::function<void(const Json&)>> listeners;

private:
    FakeClock& clock_;
};

class FakePlatform {
public:
    FakePlatform();

    Platform platform();

    FakeClock clock;
    FakeDom dom;
    FakeNetwork network { clock };
    FakeStorage storage;
    FakeCrypto crypto { clock };
    FakeLocation location;
    FakeEnvironment environment;
    FakeConsole console;
    FakeIntl intl;
    FakeDocument document { clock };
    FakeShellBridge bridge { clock };
};

} // namespace ui
