// A page-side harness around the real gateway client, compiled to
// WebAssembly: the browser tests drive connects and signatures through it,
// and the benchmark feeds it bursts of event frames.
#include "runtime/web/web-platform.hpp"
#include "ui/device-auth.hpp"
#include "ui/device-identity.hpp"
#include "ui/gateway.hpp"

#include <emscripten/bind.h>

#include <map>
#include <memory>

namespace {

using namespace quorvane;

// Counters and logs that the client callbacks installed in connectGateway fill and status() reads
// back; each connect starts a fresh one.
struct Observed {
    int hellos = 0;
    int events = 0;
    double lastSeq = 0;
    ui::Json closes = ui::Json::array();
    ui::Json gaps = ui::Json::array();
    ui::Json lastHello;
};

// Shared with the callbacks, which are capture-free lambdas and can reach state only through these
// globals.
std::unique_ptr<GatewayBrowserClient> client;
Observed observed;
// Keyed by the caller's id; a later signature under the same id overwrites the earlier answer.
std::map<int, std::string> signatures;

// Has no body: all state is built by connectGateway.
void start() { }

// Replaces any earlier client; an empty token means none.
void connectGateway(std::string url, std::string token)
{
    // The old client is stopped before observed is reset and the new client is built, so the
    // counts start from zero for the new connection.
    if (client)
        client->stop();
    observed = Observed {};
    GatewayBrowserClientOptions options;
    options.url = std::move(url);
    if (!token.empty())
        options.token = std::move(token);
    options.instanceId = generateUUID(ui::webPlatform());
    options.onHello = [](const GatewayHelloOk& hello) {
        ++observed.hellos;
        observed.lastHello = hello.raw;
    };
    options.onEvent = [](const GatewayEventFrame& event) {
        ++observed.events;
        // An event without a seq keeps the previous value, so lastSeq is the last seq seen, or 0
        // before any.
        observed.lastSeq = event.seq.value_or(observed.lastSeq);
    };
    options.onClose = [](const GatewayCloseInfo& close) {
        ui::Json entry = { { "code", close.code }, { "reason", close.reason } };
        if (close.error) {
            // detailCode is the empty string when no detail code resolves from the error.
            entry["error"] = { { "code", close.error->code }, { "message", close.error->message },
                { "detailCode", resolveGatewayErrorDetailCode(*close.error).value_or("") } };
        }
        observed.closes.push_back(entry);
    };
    options.onGap = [](const GatewayGapInfo& gap) { observed.gaps.push_back({ gap.expected, gap.received }); };
    client = std::make_unique<GatewayBrowserClient>(ui::webPlatform(), std::move(options));
    client->start();
}

void stopGateway()
{
    // This only stops the client. The client object and observed stay, so status() still reports
    // the counts after a stop.
    if (client)
        client->stop();
}

// What the client reported so far, as JSON text.
std::string status()
{
    // connected is false when no client was ever created.
    ui::Json report = { { "connected", client && client->connected() }, { "hellos", observed.hellos },
        { "events", observed.events }, { "lastSeq", observed.lastSeq }, { "closes", observed.closes },
        { "gaps", observed.gaps }, { "lastHello", observed.lastHello } };
    return ui::toJsonText(report);
}

std::string fromHex(const std::string& hex)
{
    std::string bytes;
    // Reads pairs of hex digits, so "a7ff" yields the bytes 0xa7 and 0xff; a trailing odd digit is
    // dropped.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

ui::Task<void> sign(int id, std::string privateKey, std::string message)
{
    auto result = co_await signDevicePayload(ui::webPlatform(), std::move(privateKey), std::move(message));
    // A failure is stored as text with an "error: " prefix, which is the only way callers can tell
    // it from a signature.
    signatures[id] = result.isOk() ? result.value() : "error: " + result.error().message;
}

// Signs through the page's WebCrypto; the answer appears in signature(id).
void signHex(int id, std::string privateKey, std::string messageHex) { (void)sign(id, std::move(privateKey), fromHex(messageHex)); }

std::string signature(int id)
{
    auto found = signatures.find(id);
    // An empty string means nothing is stored for this id yet, whether the signature is still
    // pending or was never requested.
    return found == signatures.end() ? "" : found->second;
}

// Set back to null at the start of each readCredentials pass and filled only at its end, or on an
// identity error.
ui::Json credentialReport = nullptr;

// The device id and the operator token as the console reads them, wherever
// they are kept; the answer appears in credentials().
ui::Task<void> readCredentials(std::optional<std::string> plantedToken)
{
    credentialReport = nullptr;
    auto platform = ui::webPlatform();
    // Loads the stored identity or creates one; on failure the report carries only the error
    // message.
    auto identity = co_await loadOrCreateDeviceIdentity(platform);
    if (identity.isError()) {
        credentialReport = { { "error", identity.error().message } };
        co_return;
    }
    auto deviceId = identity.value().deviceId;
    if (plantedToken) {
        // Stores the planted token for the operator role with empty scopes. The store's result is
        // ignored, and the load below runs either way.
        StoreDeviceAuthTokenParams params { deviceId, "operator", *plantedToken, {} };
        (void)co_await storeDeviceAuthToken(platform, std::move(params));
    }
    DeviceAuthTokenKey key { deviceId, "operator" };
    auto token = co_await loadDeviceAuthToken(platform, std::move(key));
    // Signing a fixed "probe" payload shows whether the identity's private key can sign; on
    // failure the signature field is empty.
    auto signature = co_await signDevicePayload(platform, identity.value(), std::string("probe"));
    credentialReport = { { "deviceId", deviceId }, { "publicKey", identity.value().publicKey },
        { "holdsPrivateKey", !identity.value().privateKey.empty() },
        { "signature", signature.isOk() ? signature.value() : "" },
        { "token", token ? ui::Json(token->token) : ui::Json(nullptr) },
        { "scopes", token ? ui::Json(token->scopes) : ui::Json(nullptr) } };
}

// Both run the same pass; planting differs only in storing a token before the read.
void requestCredentials() { (void)readCredentials(std::nullopt); }
void plantOperatorToken(std::string token) { (void)readCredentials(std::move(token)); }
std::string credentials() { return ui::toJsonText(credentialReport); }

} // namespace

EMSCRIPTEN_BINDINGS(gateway_harness)
{
    emscripten::function("start", &start);
    emscripten::function("connectGateway", &connectGateway);
    emscripten::function("stopGateway", &stopGateway);
    emscripten::function("status", &status);
    emscripten::function("signHex", &signHex);
    emscripten::function("signature", &signature);
    emscripten::function("requestCredentials", &requestCredentials);
    emscripten::function("plantOperatorToken", &plantOperatorToken);
    emscripten::function("credentials", &credentials);
}
