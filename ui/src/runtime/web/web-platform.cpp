/*
 * Implements the platform interfaces for the browser by calling named functions on a JavaScript
 * object, and exports entry points that JavaScript calls back. For an asynchronous request, the
 * C++ callback goes into a CallbackTable and its numeric id is passed to JavaScript. The matching
 * entry point later takes the callback by that id and runs it once. All facilities live in one
 * lazily built WebFacilities instance, which the interface objects and the entry points both reach
 * through facilities(). Every entry point runs inside guarded, so an exception is logged to the
 * console instead of reaching JavaScript.
 */
#include "web-platform.hpp"

#include "../async.hpp"

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <map>
#include <unordered_map>

using emscripten::val;

namespace ui {

namespace {

// Every call looks up this module property again instead of caching it.
val layer() { return val::module_property("brimletPlatform"); }

Bytes bytesFromJs(const val& array) { return emscripten::vecFromJSArray<uint8_t>(array); }

val bytesToJs(const Bytes& bytes)
{
    // The typed_memory_view points into wasm memory only while this call runs. Building a
    // Uint8Array from it copies the bytes, so JavaScript keeps no reference into the vector.
    return val::global("Uint8Array").new_(emscripten::typed_memory_view(bytes.size(), bytes.data()));
}

// One table of pending callbacks per kind, keyed by the id given to JS.
template <typename Callback>
class CallbackTable {
public:
    uint32_t add(Callback callback)
    {
        // Ids start at 1 and grow by one per add, so a removed or taken id is not handed out again
        // by this table.
        uint32_t id = next_++;
        entries_.emplace(id, std::move(callback));
        return id;
    }
    // take erases the entry, so each callback runs at most once. A late reply for an id that was
    // removed or already taken gets nullopt and is ignored.
    std::optional<Callback> take(uint32_t id)
    {
        auto found = entries_.find(id);
        if (found == entries_.end())
            return std::nullopt;
        auto callback = std::move(found->second);
        entries_.erase(found);
        return callback;
    }
    void remove(uint32_t id) { entries_.erase(id); }

private:
    uint32_t next_ = 1;
    std::unordered_map<uint32_t, Callback> entries_;
};

class WebClock final : public Clock {
public:
    double now() override { return val::global("Date").call<double>("now"); }
    CallbackId setTimeout(double delayMs, std::function<void()> callback) override
    {
        // Timeouts and animation frames share one table, so their ids are distinct and runCallback
        // serves both kinds.
        auto id = timers.add(std::move(callback));
        layer().call<void>("setTimeout", id, delayMs);
        return id;
    }
    void clearTimeout(CallbackId id) override
    {
        // With the entry removed, a JavaScript callback already queued for this id finds nothing
        // and does nothing.
        timers.remove(id);
        layer().call<void>("clearTimeout", id);
    }
    CallbackId requestAnimationFrame(std::function<void()> callback) override
    {
        auto id = timers.add(std::move(callback));
        layer().call<void>("requestAnimationFrame", id);
        return id;
    }
    void cancelAnimationFrame(CallbackId id) override
    {
        timers.remove(id);
        layer().call<void>("cancelAnimationFrame", id);
    }

    CallbackTable<std::function<void()>> timers;
};

class WebDom final : public Dom {
public:
    uint32_t mountPoint(const std::string& tagName) override { return layer().call<uint32_t>("mountPoint", tagName); }
    // domEvent and domMeasured forward to this client. While it is null, those entry points do
    // nothing.
    void setClient(DomClient* client) override { this->client = client; }
    bool applyPatch(const Bytes& batch) override
    {
        // JavaScript receives the address and length of the batch in wasm memory and reads it
        // during this synchronous call.
        return layer().call<bool>("applyPatch", reinterpret_cast<uintptr_t>(batch.data()), batch.size());
    }

    DomClient* client = nullptr;
};

class WebSocketHandle final : public WebSocketConnection {
public:
    // The open flag is shared with the socket's SocketEntry, so the open and close updates made in
    // webSocketEvent show up in isOpen.
    WebSocketHandle(uint32_t id, std::shared_ptr<bool> open) : id_(id), open_(std::move(open)) { }
    ~WebSocketHandle() override;
    bool isOpen() const override { return *open_; }
    void send(const std::string& text) override { layer().call<void>("webSocketSend", id_, text); }
    void close(int code, const std::string& reason) override { layer().call<void>("webSocketClose", id_, code, reason); }

private:
    uint32_t id_;
    std::shared_ptr<bool> open_;
};

struct SocketEntry {
    WebSocketHandlers handlers;
    std::shared_ptr<bool> open;
};

class WebNetwork final : public Network {
public:
    std::unique_ptr<WebSocketConnection> openWebSocket(const std::string& url, WebSocketHandlers handlers) override
    {
        // Stays false until JavaScript reports the open event for this id.
        auto open = std::make_shared<bool>(false);
        uint32_t id = nextSocket++;
        // The entry is registered before JavaScript is asked to open, so an event reported for
        // this id finds its handlers.
        sockets.emplace(id, SocketEntry { std::move(handlers), open });
        layer().call<void>("webSocketOpen", id, url);
        return std::make_unique<WebSocketHandle>(id, open);
    }
    void fetch(Request request, std::function<void(Response)> done) override
    {
        auto id = fetches.add(std::move(done));
        // Headers travel as JSON text of [name, value] pairs. A missing body is sent as null
        // rather than as an empty string.
        Json headers = Json::array();
        for (auto& [name, value] : request.headers)
            headers.push_back({ name, value });
        layer().call<void>("fetch", id, request.url, request.method, toJsonText(headers),
            request.body ? val(*request.body) : val::null());
    }

    uint32_t nextSocket = 1;
    std::map<uint32_t, SocketEntry> sockets;
    CallbackTable<std::function<void(Response)>> fetches;
};

// Declared here so the handle's destructor can reach the network instance that is defined later,
// inside WebFacilities.
WebNetwork& network();

// After the entry is erased, webSocketEvent calls for this id return early, so no handler runs
// once the handle is destroyed.
WebSocketHandle::~WebSocketHandle()
{
    // The owner let go: no handler may run for this socket any more.
    network().sockets.erase(id_);
    layer().call<void>("webSocketRelease", id_);
}

class WebStorage final : public Storage {
public:
    std::optional<std::string> getItem(const std::string& key) override
    {
        val value = layer().call<val>("storageGet", key);
        // Both null and undefined from JavaScript mean the key is absent.
        if (value.isNull() || value.isUndefined())
            return std::nullopt;
        return value.as<std::string>();
    }
    bool setItem(const std::string& key, const std::string& value) override
    {
        return layer().call<bool>("storageSet", key, value);
    }
    void removeItem(const std::string& key) override { layer().call<void>("storageRemove", key); }
};

class WebCrypto final : public Crypto {
public:
    Bytes randomBytes(size_t count) override
    {
        val bytes = layer().call<val>("randomBytes", count);
        // A null reply yields an empty vector.
        return bytes.isNull() ? Bytes {} : bytesFromJs(bytes);
    }
    std::optional<std::string> randomUUID() override
    {
        val uuid = layer().call<val>("randomUUID");
        if (uuid.isNull() || uuid.isUndefined())
            return std::nullopt;
        return uuid.as<std::string>();
    }
    bool isSecureContext() override { return layer().call<bool>("isSecureContext"); }
    bool hasSubtleCrypto() override { return layer().call<bool>("hasSubtleCrypto"); }
    void sha256(Bytes data, std::function<void(Result<Bytes>)> done) override
    {
        layer().call<void>("sha256", bytesRequests.add(std::move(done)), bytesToJs(data));
    }
    void ed25519Generate(std::function<void(Result<Ed25519KeyPair>)> done) override
    {
        layer().call<void>("ed25519Generate", keyRequests.add(std::move(done)));
    }
    void ed25519PublicKey(Bytes privateKey, std::function<void(Result<Bytes>)> done) override
    {
        layer().call<void>("ed25519PublicKey", bytesRequests.add(std::move(done)), bytesToJs(privateKey));
    }
    void ed25519Sign(Bytes privateKey, Bytes message, std::function<void(Result<Bytes>)> done) override
    {
        layer().call<void>("ed25519Sign", bytesRequests.add(std::move(done)), bytesToJs(privateKey), bytesToJs(message));
    }
    void storedKeyGenerate(const std::string& name, std::function<void(Result<Bytes>)> done) override
    {
        layer().call<void>("storedKeyGenerate", bytesRequests.add(std::move(done)), name);
    }
    void storedKeyImport(const std::string& name, Bytes privateKey, std::function<void(Result<Bytes>)> done) override
    {
        layer().call<void>("storedKeyImport", bytesRequests.add(std::move(done)), name, bytesToJs(privateKey));
    }
    void storedKeyPublicKey(const std::string& name, std::function<void(Result<std::optional<Bytes>>)> done) override
    {
        layer().call<void>("storedKeyPublicKey", foundKeyRequests.add(std::move(done)), name);
    }
    void storedKeySign(const std::string& name, Bytes message, std::function<void(Result<Bytes>)> done) override
    {
        layer().call<void>("storedKeySign", bytesRequests.add(std::move(done)), name, bytesToJs(message));
    }
    void storedKeyDelete(const std::string& name, std::function<void(Result<void>)> done) override
    {
        layer().call<void>("storedKeyDelete", keyStoreRequests.add(std::move(done)), name);
    }
    void sealedGet(const std::string& name, std::function<void(Result<std::optional<std::string>>)> done) override
    {
        layer().call<void>("sealedGet", sealedReads.add(std::move(done)), name);
    }
    void sealedSet(const std::string& name, std::string value, std::function<void(Result<void>)> done) override
    {
        // sealedSet and the delete calls share keyStoreRequests, since they all complete with a
        // Result<void> through keyStoreDone.
        layer().call<void>("sealedSet", keyStoreRequests.add(std::move(done)), name, value);
    }
    void sealedDelete(const std::string& name, std::function<void(Result<void>)> done) override
    {
        layer().call<void>("sealedDelete", keyStoreRequests.add(std::move(done)), name);
    }

    // Each table holds one result type. bytesDone, keyPairDone, storedKeyFound, sealedRead and
    // keyStoreDone each take from their own table by id, so ids in different tables may repeat
    // without clashing.
    CallbackTable<std::function<void(Result<Bytes>)>> bytesRequests;
    CallbackTable<std::function<void(Result<Ed25519KeyPair>)>> keyRequests;
    CallbackTable<std::function<void(Result<std::optional<Bytes>>)>> foundKeyRequests;
    CallbackTable<std::function<void(Result<std::optional<std::string>>)>> sealedReads;
    CallbackTable<std::function<void(Result<void>)>> keyStoreRequests;
};

class WebLocation final : public Location {
public:
    std::string href() override { return layer().call<std::string>("locationHref"); }
    void pushState(const std::string& url) override { layer().call<void>("historyPush", url); }
    void replaceState(const std::string& url) override { layer().call<void>("historyReplace", url); }
    void onPopState(std::function<void()> callback) override
    {
        popStateHandlers.push_back(std::move(callback));
        // JavaScript is asked to listen only when the first handler is added. Later handlers just
        // join the list, and popState runs them in order.
        if (popStateHandlers.size() == 1)
            layer().call<void>("listenPopState");
    }
    std::optional<std::string> globalString(const std::string& name) override
    {
        val value = layer().call<val>("globalString", name);
        if (value.isNull() || value.isUndefined())
            return std::nullopt;
        return value.as<std::string>();
    }

    std::vector<std::function<void()>> popStateHandlers;
};

class WebEnvironment final : public Environment {
public:
    bool matchMedia(const std::string& query) override { return layer().call<bool>("matchMedia", query); }
    void onMediaChange(const std::string& query, std::function<void(bool)> callback) override
    {
        // Listeners are only ever added, so size + 1 gives a fresh id: 1, 2, 3 and so on.
        uint32_t id = static_cast<uint32_t>(mediaListeners.size()) + 1;
        mediaListeners.emplace(id, std::move(callback));
        layer().call<void>("listenMedia", id, query);
    }
    std::string userAgent() override { return layer().call<std::string>("userAgent"); }
    std::string language() override { return layer().call<std::string>("language"); }
    std::vector<std::string> languages() override
    {
        return emscripten::vecFromJSArray<std::string>(layer().call<val>("languages"));
    }
    std::string navigatorPlatform() override { return layer().call<std::string>("navigatorPlatform"); }

    std::map<uint32_t, std::function<void(bool)>> mediaListeners;
};

class WebConsole final : public Console {
public:
    void log(LogLevel level, const std::vector<Json>& args) override
    {
        // The level's integer value indexes this table of names, and the arguments travel as the
        // text of one JSON array.
        static const char* names[] = { "debug", "log", "info", "warn", "error" };
        layer().call<void>("consoleLog", std::string(names[static_cast<int>(level)]), toJsonText(Json(args)));
    }
};

class WebIntl final : public Intl {
public:
    std::string formatNumber(double value, const std::string& locale, const Json& options) override
    {
        return layer().call<std::string>("formatNumber", value, locale, toJsonText(options));
    }
    std::string formatDateTime(double epochMs, const std::string& locale, const Json& options) override
    {
        return layer().call<std::string>("formatDateTime", epochMs, locale, toJsonText(options));
    }
    std::string defaultLocale() override { return layer().call<std::string>("defaultLocale"); }
    std::string timeZone() override { return layer().call<std::string>("timeZone"); }
};

class WebDocument final : public Document {
public:
    void setRootAttribute(const std::string& name, const std::optional<std::string>& value) override
    {
        layer().call<void>("setRootAttribute", name, value ? val(*value) : val::null());
    }
    void setRootStyle(const std::string& name, const std::string& value) override
    {
        layer().call<void>("setRootStyle", name, value);
    }
    void setRootClass(const std::string& name, bool present) override { layer().call<void>("setRootClass", name, present); }
    bool startViewTransition(std::function<void()> update, std::function<void()> finished) override
    {
        // Both callbacks are registered before the call so JavaScript can run them by id. If no
        // transition starts, both entries are removed, and documentCallback will find neither.
        uint32_t updateId = callbacks.add(std::move(update));
        uint32_t finishedId = callbacks.add(std::move(finished));
        bool started = layer().call<bool>("startViewTransition", updateId, finishedId);
        if (!started) {
            callbacks.remove(updateId);
            callbacks.remove(finishedId);
        }
        return started;
    }
    bool confirm(const std::string& message) override { return layer().call<bool>("confirm", message); }
    std::optional<std::string> prompt(const std::string& message, const std::string& initial) override
    {
        val answer = layer().call<val>("prompt", message, initial);
        // Any answer that is not a string, null for example, becomes nullopt.
        if (!answer.isString())
            return std::nullopt;
        return answer.as<std::string>();
    }
    bool openWindow(const std::string& url, const std::string& target, const std::string& features) override
    {
        return layer().call<bool>("openWindow", url, target, features);
    }
    void writeClipboard(const std::string& text, std::function<void(bool)> done) override
    {
        layer().call<void>("writeClipboard", flags.add(std::move(done)), text);
    }
    void readClipboard(std::function<void(std::optional<std::string>)> done) override
    {
        layer().call<void>("readClipboard", texts.add(std::move(done)));
    }
    void download(const std::string& fileName, const std::string& mimeType, const std::string& content) override
    {
        layer().call<void>("download", fileName, mimeType, content);
    }
    void readFileAsDataUrl(uint32_t handle, std::function<void(Result<std::string>)> done) override
    {
        layer().call<void>("readFileAsDataUrl", files.add(std::move(done)), handle);
    }
    double viewportWidth() override { return layer().call<double>("viewportWidth"); }
    double viewportHeight() override { return layer().call<double>("viewportHeight"); }

    CallbackTable<std::function<void()>> callbacks;
    CallbackTable<std::function<void(bool)>> flags;
    CallbackTable<std::function<void(std::optional<std::string>)>> texts;
    CallbackTable<std::function<void(Result<std::string>)>> files;
};

class WebShellBridge final : public ShellBridge {
public:
    bool present() override { return layer().call<bool>("bridgePresent"); }
    bool canListen() override { return layer().call<bool>("bridgeCanListen"); }
    void listen(const std::string& event, std::function<void(const Json&)> handler) override
    {
        // Same id scheme as the media listeners: entries are only added, so size + 1 is unused.
        uint32_t id = static_cast<uint32_t>(listeners.size()) + 1;
        listeners.emplace(id, std::move(handler));
        layer().call<void>("bridgeListen", id, event);
    }
    void openUrl(const std::string& url, std::function<void(Result<void>)> done) override
    {
        layer().call<void>("bridgeOpenUrl", voids.add(std::move(done)), url);
    }
    void invoke(const std::string& command, const Json& args, std::function<void(Result<Json>)> done) override
    {
        layer().call<void>("bridgeInvoke", values.add(std::move(done)), command, toJsonText(args));
    }

    std::map<uint32_t, std::function<void(const Json&)>> listeners;
    CallbackTable<std::function<void(Result<void>)>> voids;
    CallbackTable<std::function<void(Result<Json>)>> values;
};

// One instance of each facility. webPlatform hands out references to these members.
struct WebFacilities {
    WebClock clock;
    WebDom dom;
    WebNetwork network;
    WebStorage storage;
    WebCrypto crypto;
    WebLocation location;
    WebEnvironment environment;
    WebConsole console;
    WebIntl intl;
    WebDocument document;
    WebShellBridge bridge;
};

// A function-local static, built on first use and kept for the life of the program, so the
// callback tables persist across calls.
WebFacilities& facilities()
{
    static WebFacilities instance;
    return instance;
}

WebNetwork& network() { return facilities().network; }

// Entry points the JavaScript layer calls. Each catches everything: an
// exception must never unwind into the browser's event dispatch.
template <typename Function>
void guarded(const char* area, Function&& function)
{
    // The area tags the logged line, for example "[fetch] error:" followed by the described
    // exception.
    try {
        function();
    } catch (...) {
        logError(facilities().console, { std::string("[") + area + "] error:", describeException(std::current_exception()) });
    }
}

void runCallback(uint32_t id)
{
    guarded("timer", [&] {
        // take removes the entry before it runs, so the callback may schedule a new timer without
        // touching its own entry.
        if (auto callback = facilities().clock.timers.take(id))
            (*callback)();
    });
}

void webSocketEvent(uint32_t id, std::string kind, std::string text, int code)
{
    guarded("websocket", [&] {
        auto& sockets = facilities().network.sockets;
        auto found = sockets.find(id);
        if (found == sockets.end())
            return;
        // Copy: a handler may drop the connection and so erase the entry.
        auto handlers = found->second.handlers;
        // The shared flag is copied too, so it stays valid even if a handler erases the entry.
        auto open = found->second.open;
        // Unknown kinds are ignored. For close, code carries the close code and text the reason.
        if (kind == "open") {
            *open = true;
            if (handlers.onOpen)
                handlers.onOpen();
        } else if (kind == "message") {
            if (handlers.onMessage)
                handlers.onMessage(text);
        } else if (kind == "error") {
            if (handlers.onError)
                handlers.onError();
        } else if (kind == "close") {
            *open = false;
            if (handlers.onClose)
                handlers.onClose(code, text);
        }
    });
}

void fetchDone(uint32_t id, int status, std::string headersJson, std::string body, std::string error)
{
    guarded("fetch", [&] {
        auto done = facilities().network.fetches.take(id);
        if (!done)
            return;
        Network::Response response;
        response.status = status;
        response.body = std::move(body);
        response.error = std::move(error);
        // Headers come back in the same [name, value] pair shape that fetch sends. Unparsable JSON
        // leaves the list empty, and malformed pairs are skipped.
        if (auto headers = parseJson(headersJson); headers && headers->is_array()) {
            for (auto& pair : *headers) {
                if (pair.is_array() && pair.size() == 2 && pair[0].is_string() && pair[1].is_string())
                    response.headers.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
            }
        }
        (*done)(std::move(response));
    });
}

void bytesDone(uint32_t id, val bytes, std::string error)
{
    guarded("crypto", [&] {
        auto done = facilities().crypto.bytesRequests.take(id);
        if (!done)
            return;
        // A non-empty error string means failure and becomes an Error with code "crypto".
        // Otherwise the JavaScript bytes are converted to a vector.
        if (!error.empty())
            (*done)(Error { "crypto", error });
        else
            (*done)(bytesFromJs(bytes));
    });
}

void keyPairDone(uint32_t id, val publicKey, val privateKey, std::string error)
{
    guarded("crypto", [&] {
        auto done = facilities().crypto.keyRequests.take(id);
        if (!done)
            return;
        // The same error rule applies. On success both keys are converted into one Ed25519KeyPair.
        if (!error.empty())
            (*done)(Error { "crypto", error });
        else
            (*done)(Ed25519KeyPair { bytesFromJs(publicKey), bytesFromJs(privateKey) });
    });
}

void storedKeyFound(uint32_t id, val publicKey, std::string error)
{
    guarded("crypto", [&] {
        auto done = facilities().crypto.foundKeyRequests.take(id);
        if (!done)
            return;
        // A null public key means no key is stored under that name. It is reported as an empty
        // optional, not as an error.
        if (!error.empty())
            (*done)(Error { "crypto", error });
        else if (publicKey.isNull())
            (*done)(std::optional<Bytes>());
        else
            (*done)(std::optional<Bytes>(bytesFromJs(publicKey)));
    });
}

void sealedRead(uint32_t id, val text, std::string error)
{
    guarded("crypto", [&] {
        auto done = facilities().crypto.sealedReads.take(id);
        if (!done)
            return;
        // Text that is not a string, null for example, means nothing is stored under the name.
        if (!error.empty())
            (*done)(Error { "crypto", error });
        else if (text.isString())
            (*done)(std::optional<std::string>(text.as<std::string>()));
        else
            (*done)(std::optional<std::string>());
    });
}

void keyStoreDone(uint32_t id, std::string error)
{
    guarded("crypto", [&] {
        // An empty error string gives a successful Result<void>.
        if (auto done = facilities().crypto.keyStoreRequests.take(id))
            (*done)(error.empty() ? Result<void>() : Result<void>(Error { "crypto", error }));
    });
}

void popState()
{
    guarded("history", [&] {
        // The loop runs over a copy, so a handler that registers another pop-state handler cannot
        // invalidate it.
        auto handlers = facilities().location.popStateHandlers;
        for (auto& handler : handlers)
            handler();
    });
}

void mediaChanged(uint32_t id, bool matches)
{
    guarded("media", [&] {
        auto& listeners = facilities().environment.mediaListeners;
        // An id with no listener is ignored.
        if (auto found = listeners.find(id); found != listeners.end())
            found->second(matches);
    });
}

std::string readString(const val& object, const char* name)
{
    // A missing or non-string field reads as an empty string, and readNumber gives 0 for
    // non-numbers, so a partial event object still converts.
    val value = object[name];
    return value.isString() ? value.as<std::string>() : std::string();
}

double readNumber(const val& object, const char* name)
{
    val value = object[name];
    return value.isNumber() ? value.as<double>() : 0;
}

bool readBool(const val& object, const char* name) { return object[name].as<bool>(); }

DomEvent eventFromJs(const val& js)
{
    DomEvent event;
    event.type = readString(js, "type");
    event.value = readString(js, "value");
    event.checked = readBool(js, "checked");
    event.key = readString(js, "key");
    event.code = readString(js, "code");
    event.isComposing = readBool(js, "isComposing");
    event.repeat = readBool(js, "repeat");
    event.altKey = readBool(js, "altKey");
    event.ctrlKey = readBool(js, "ctrlKey");
    event.metaKey = readBool(js, "metaKey");
    event.shiftKey = readBool(js, "shiftKey");
    event.button = static_cast<int>(readNumber(js, "button"));
    event.clientX = readNumber(js, "clientX");
    event.clientY = readNumber(js, "clientY");
    event.scrollTop = readNumber(js, "scrollTop");
    event.scrollLeft = readNumber(js, "scrollLeft");
    event.scrollHeight = readNumber(js, "scrollHeight");
    event.scrollWidth = readNumber(js, "scrollWidth");
    event.clientHeight = readNumber(js, "clientHeight");
    event.clientWidth = readNumber(js, "clientWidth");
    event.detail = readString(js, "detail");
    // An empty detail becomes the JSON text null, so later parsing always sees a valid JSON value.
    if (event.detail.empty())
        event.detail = "null";
    // The dataset arrives flattened as name, value, name, value, and an odd trailing name is
    // dropped. Example: ["id","7","x"] gives the single pair (id, 7).
    auto dataset = emscripten::vecFromJSArray<std::string>(js["dataset"]);
    for (size_t i = 0; i + 1 < dataset.size(); i += 2)
        event.dataset.emplace_back(dataset[i], dataset[i + 1]);
    val files = js["files"];
    // Each file carries its name, type, size and a numeric handle, which readFileAsDataUrl later
    // passes back to JavaScript.
    int fileCount = files["length"].as<int>();
    for (int i = 0; i < fileCount; ++i) {
        val file = files[i];
        event.files.push_back({ readString(file, "name"), readString(file, "type"), readNumber(file, "size"),
            static_cast<uint32_t>(readNumber(file, "handle")) });
    }
    return event;
}

// Returns bit 1 for preventDefault and bit 2 for stopPropagation.
int domEvent(uint32_t id, val js)
{
    // Stays 0 when no client is set or the handler throws. Example: preventDefault alone returns
    // 1, and both flags together return 3.
    int flags = 0;
    guarded("runtime", [&] {
        auto* client = facilities().dom.client;
        if (!client)
            return;
        DomEvent event = eventFromJs(js);
        client->handleDomEvent(id, event);
        flags = (event.defaultPrevented ? 1 : 0) | (event.propagationStopped ? 2 : 0);
    });
    return flags;
}

void domMeasured(uint32_t request, std::string metricsJson)
{
    guarded("runtime", [&] {
        if (auto* client = facilities().dom.client)
            client->handleMeasured(request, parseJson(metricsJson).value_or(Json::object()));
    });
}

void documentCallback(uint32_t id)
{
    guarded("document", [&] {
        if (auto callback = facilities().document.callbacks.take(id))
            (*callback)();
    });
}

void clipboardWritten(uint32_t id, bool ok)
{
    guarded("clipboard", [&] {
        if (auto done = facilities().document.flags.take(id))
            (*done)(ok);
    });
}

void clipboardRead(uint32_t id, val text)
{
    guarded("clipboard", [&] {
        if (auto done = facilities().document.texts.take(id))
            (*done)(text.isString() ? std::optional<std::string>(text.as<std::string>()) : std::nullopt);
    });
}

void fileRead(uint32_t id, std::string dataUrl, std::string error)
{
    guarded("file", [&] {
        auto done = facilities().document.files.take(id);
        if (!done)
            return;
        if (!error.empty())
            (*done)(Error { "file", error });
        else
            (*done)(std::move(dataUrl));
    });
}

void bridgeEvent(uint32_t id, std::string payloadJson)
{
    guarded("bridge", [&] {
        auto& listeners = facilities().bridge.listeners;
        if (auto found = listeners.find(id); found != listeners.end())
            found->second(parseJson(payloadJson).value_or(Json()));
    });
}

void bridgeOpened(uint32_t id, std::string error)
{
    guarded("bridge", [&] {
        if (auto done = facilities().bridge.voids.take(id))
            (*done)(error.empty() ? Result<void>() : Result<void>(Error { "bridge", error }));
    });
}

void bridgeInvoked(uint32_t id, std::string resultJson, std::string error)
{
    guarded("bridge", [&] {
        auto done = facilities().bridge.values.take(id);
        if (!done)
            return;
        // Bridge failures use the Error code "bridge", and a result that fails to parse becomes a
        // default Json.
        if (!error.empty())
            (*done)(Error { "bridge", error });
        else
            (*done)(parseJson(resultJson).value_or(Json()));
    });
}

} // namespace

Platform webPlatform()
{
    auto& f = facilities();
    // The detached-task error handler is installed on the first call only. Every call returns
    // references to the same facilities.
    static bool reportingInstalled = false;
    if (!reportingInstalled) {
        reportingInstalled = true;
        setDetachedTaskErrorHandler([](std::exception_ptr error) {
            logError(facilities().console, { "[task] unhandled error:", describeException(error) });
        });
    }
    return Platform { f.clock, f.dom, f.network, f.storage, f.crypto, f.location, f.environment, f.console,
        f.intl, f.document, f.bridge };
}

} // namespace ui

// Exposes each entry point to JavaScript on the module, under the same name as its C++ function.
EMSCRIPTEN_BINDINGS(brimlet_platform)
{
    emscripten::function("runCallback", &ui::runCallback);
    emscripten::function("webSocketEvent", &ui::webSocketEvent);
    emscripten::function("fetchDone", &ui::fetchDone);
    emscripten::function("bytesDone", &ui::bytesDone);
    emscripten::function("keyPairDone", &ui::keyPairDone);
    emscripten::function("storedKeyFound", &ui::storedKeyFound);
    emscripten::function("sealedRead", &ui::sealedRead);
    emscripten::function("keyStoreDone", &ui::keyStoreDone);
    emscripten::function("popState", &ui::popState);
    emscripten::function("mediaChanged", &ui::mediaChanged);
    emscripten::function("domEvent", &ui::domEvent);
    emscripten::function("domMeasured", &ui::domMeasured);
    emscripten::function("documentCallback", &ui::documentCallback);
    emscripten::function("clipboardWritten", &ui::clipboardWritten);
    emscripten::function("clipboardRead", &ui::clipboardRead);
    emscripten::function("fileRead", &ui::fileRead);
    emscripten::function("bridgeEvent", &ui::bridgeEvent);
    emscripten::function("bridgeOpened", &ui::bridgeOpened);
    emscripten::function("bridgeInvoked", &ui::bridgeInvoked);
}
