/*
 * Drives the client through the connect handshake against a scripted gateway and checks the
 * connect request it sends: the member order, the client and device fields, the device signature,
 * and how stored device tokens and shared tokens are chosen, stored and dropped. The helpers in
 * the anonymous namespace read the device identity and operator token back through the same
 * storage calls the client uses. Each of those calls is followed by clock.runDue(), so the task is
 * done before finished() reads it. verifiedPayload rebuilds the signed string on its own, so any
 * drift between the client and this format in field order or content fails the signature check.
 */
#include "gateway-test-support.hpp"

#include "gateway/protocol/base64url.hpp"
#include "ui/device-auth.hpp"
#include "ui/device-identity.hpp"

#include <sodium.h>

using namespace gateway_test;

namespace {

// Checks the device block's signature over the payload the gateway would
// rebuild from the request, and returns that payload.
std::string verifiedPayload(const ui::Json& params)
{
    const auto& device = params["device"];
    std::string token = params.contains("auth") ? params["auth"].value("token", "") : "";
    // Rebuilds the pipe-separated string in a fixed order: version tag, device id, client id,
    // mode, role, comma-joined scopes, signedAt, token and nonce. A missing auth block contributes
    // an empty token.
    std::string payload = "v2|" + device["id"].get<std::string>() + "|quorvane-control-ui|webchat|operator|"
        + "operator.admin,operator.approvals,operator.pairing|" + std::to_string(device["signedAt"].get<int64_t>())
        + "|" + token + "|" + device["nonce"].get<std::string>();
    auto publicKey = base64UrlDecode(device["publicKey"].get<std::string>());
    auto signature = base64UrlDecode(device["signature"].get<std::string>());
    EXPECT_TRUE(publicKey && signature);
    // The size checks guard the libsodium call, which reads a 64-byte signature and a 32-byte
    // public key without being given their lengths. On any bad input an empty payload is returned
    // instead of calling it.
    if (!publicKey || !signature || signature->size() != 64 || publicKey->size() != 32)
        return "";
    // A zero result means the Ed25519 signature matches this exact payload, so a single differing
    // byte in any field fails the check.
    EXPECT_EQ(crypto_sign_verify_detached(signature->data(), reinterpret_cast<const unsigned char*>(payload.data()),
                  payload.size(), publicKey->data()),
        0);
    return payload;
}

std::vector<std::string> memberOrder(const std::string& frameText)
{
    // Parsed as ordered_json so the members keep the order they had in the sent text, which the
    // member-order check depends on.
    auto frame = nlohmann::ordered_json::parse(frameText);
    std::vector<std::string> names;
    for (auto& [name, value] : frame["params"].items())
        names.push_back(name);
    return names;
}

std::string connectText(const ui::FakeWebSocket& socket)
{
    for (const auto& text : socket.sent) {
        // Returns the raw text rather than parsed JSON so that memberOrder can see the wire order.
        // The empty string means no connect was sent.
        if (ui::parseJson(text).value()["method"] == "connect")
            return text;
    }
    return "";
}

std::string deviceIdOf(ui::FakePlatform& fake)
{
    // Where the client already made an identity on this platform, this loads that same one. On a
    // fresh platform it creates and persists one, which storeOperatorToken relies on to key the
    // token before the client starts.
    auto task = loadOrCreateDeviceIdentity(fake.platform());
    fake.clock.runDue();
    return finished(task).value().deviceId;
}

std::optional<DeviceAuthEntry> operatorToken(ui::FakePlatform& fake)
{
    // Tokens are looked up by the pair of device id and role, so only the operator entry for this
    // platform's identity is read.
    auto task = loadDeviceAuthToken(fake.platform(), { deviceIdOf(fake), "operator" });
    fake.clock.runDue();
    return finished(task);
}

void storeOperatorToken(ui::FakePlatform& fake, const std::string& token)
{
    // Called before the client starts, so the first connect finds this token already stored. The
    // empty braces leave its scopes empty.
    auto task = storeDeviceAuthToken(fake.platform(), { deviceIdOf(fake), "operator", token, {} });
    fake.clock.runDue();
}

ui::Json refusal(const char* detailCode)
{
    // The detail code nested under details is what resolveGatewayErrorDetailCode reads back from
    // the close error.
    return { { "code", "INVALID_REQUEST" }, { "message", "unauthorized: device token mismatch" },
        { "details", { { "code", detailCode } } } };
}

} // namespace

TEST(GatewayConnect, ChallengeSendsASignedConnectAtOnce)
{
    ui::FakePlatform fake;
    Recorder recorder;
    auto options = recordingOptions(recorder);
    options.token = "shared";
    options.instanceId = "instance-1";
    GatewayBrowserClient client(fake.platform(), options);
    client.start();
    auto& socket = socketAt(fake, 0);
    acceptSocket(fake, socket);
    // The 100 ms wait stays under the 750 ms fallback timer, so the connect answers this challenge
    // and carries its nonce.
    fake.clock.advance(100);
    challenge(fake, socket, "nonce-abc");

    auto params = connectRequest(socket)["params"];
    EXPECT_EQ(memberOrder(connectText(socket)), (std::vector<std::string> { "minProtocol", "maxProtocol", "client", "role",
                                                    "scopes", "device", "caps", "auth", "userAgent", "locale" }));
    EXPECT_EQ(params["minProtocol"], 3);
    EXPECT_EQ(params["maxProtocol"], 3);
    EXPECT_EQ(params["client"], (ui::Json { { "id", "quorvane-control-ui" }, { "version", "dev" },
                                    { "platform", "Linux x86_64" }, { "mode", "webchat" }, { "instanceId", "instance-1" } }));
    EXPECT_EQ(params["role"], "operator");
    EXPECT_EQ(params["scopes"], (ui::Json { "operator.admin", "operator.approvals", "operator.pairing" }));
    EXPECT_EQ(params["caps"], ui::Json::array());
    EXPECT_EQ(params["auth"], (ui::Json { { "token", "shared" } }));
    EXPECT_EQ(params["userAgent"], "FakeBrowser/1.0");
    EXPECT_EQ(params["locale"], "en-US");
    // The identity read back must be the one the client signed with, since the client persisted it
    // while connecting.
    EXPECT_EQ(params["device"]["id"], deviceIdOf(fake));
    EXPECT_EQ(params["device"]["nonce"], "nonce-abc");
    // signedAt equals fake.clock.now() because nothing advances the clock between the challenge
    // and this check.
    EXPECT_EQ(params["device"]["signedAt"], static_cast<int64_t>(fake.clock.now()));
    auto payload = verifiedPayload(params);
    // The 17-character suffix is '|shared|nonce-abc' (1 + 6 + 1 + 9 characters), so token and
    // nonce are the last two signed fields.
    EXPECT_EQ(payload.substr(payload.size() - 17), "|shared|nonce-abc");

    // A second challenge on the same socket, even 2000 ms later, must not produce a second
    // connect.
    fake.clock.advance(2000);
    challenge(fake, socket, "nonce-second");
    EXPECT_EQ(sentRequests(socket, "connect").size(), 1u);
}

TEST(GatewayConnect, WithoutAChallengeTheFallbackSignsAnEmptyNonce)
{
    ui::FakePlatform fake;
    Recorder recorder;
    GatewayBrowserClient client(fake.platform(), recordingOptions(recorder));
    client.start();
    auto& socket = socketAt(fake, 0);
    acceptSocket(fake, socket);
    // At 749 ms nothing has been sent. One more millisecond reaches 750 and sends the fallback
    // connect, so the late challenge finds it already sent and its nonce is never used.
    fake.clock.advance(749);
    EXPECT_TRUE(sentRequests(socket, "connect").empty());
    fake.clock.advance(1);
    challenge(fake, socket, "late-nonce");

    auto params = connectRequest(socket)["params"];
    EXPECT_EQ(params["device"]["nonce"], "");
    // With no token or password in the options the auth member is left out entirely. Without an
    // instanceId, the client object has none either.
    EXPECT_FALSE(params.contains("auth"));
    EXPECT_FALSE(params["client"].contains("instanceId"));
    auto payload = verifiedPayload(params);
    auto signedAt = std::to_string(params["device"]["signedAt"].get<int64_t>());
    // The suffix 'signedAt||' shows an empty token and an empty nonce as the last two fields. For
    // example, signedAt 1234 gives a payload ending '1234||'.
    EXPECT_EQ(payload.substr(payload.size() - signedAt.size() - 2), signedAt + "||");
}

TEST(GatewayConnect, WithoutSecureCryptographyNoDeviceIsSent)
{
    ui::FakePlatform fake;
    // Without subtle crypto the client skips the device identity entirely, so no device block is
    // signed and nothing is stored under the identity key.
    fake.crypto.subtleCrypto = false;
    fake.environment.languageTags = { "pt-BR" };
    Recorder recorder;
    auto options = recordingOptions(recorder);
    options.token = "shared";
    options.password = "secret";
    options.clientVersion = "1.2.3";
    GatewayBrowserClient client(fake.platform(), options);
    client.start();
    auto& socket = socketAt(fake, 0);
    acceptSocket(fake, socket);
    challenge(fake, socket, "n");

    auto params = connectRequest(socket)["params"];
    EXPECT_FALSE(params.contains("device"));
    // Token and password travel together in auth when both are set.
    EXPECT_EQ(params["auth"], (ui::Json { { "token", "shared" }, { "password", "secret" } }));
    EXPECT_EQ(params["client"]["version"], "1.2.3");
    EXPECT_EQ(params["locale"], "pt-BR");
    EXPECT_FALSE(fake.storage.getItem(std::string(DEVICE_IDENTITY_STORAGE_KEY)));
}

TEST(GatewayConnect, HelloStoresTheIssuedTokenWithSortedScopes)
{
    ui::FakePlatform fake;
    Recorder recorder;
    GatewayBrowserClient client(fake.platform(), recordingOptions(recorder));
    client.start();
    auto& socket = socketAt(fake, 0);
    // The hello's auth block carries the issued device token, with its scopes deliberately
    // unsorted.
    connectSocket(fake, socket,
        helloPayload({ { "deviceToken", "issued" }, { "role", "operator" }, { "scopes", { "operator.pairing", "operator.admin" } },
            { "issuedAtMs", 5 } }));

    ASSERT_EQ(recorder.hellos.size(), 1u);
    EXPECT_EQ(recorder.hellos[0].server.version, "2026.1.0");
    EXPECT_EQ(recorder.hellos[0].tickIntervalMs, 30000);
    EXPECT_EQ(recorder.hellos[0].snapshot["uptimeMs"], 10);
    auto entry = operatorToken(fake);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->token, "issued");
    // Stored scopes are sorted: pairing, admin becomes admin, pairing.
    EXPECT_EQ(entry->scopes, (std::vector<std::string> { "operator.admin", "operator.pairing" }));

    // The next socket authenticates with the device token.
    socket.closeFromServer(1012);
    // 800 ms is the first reconnect delay, which the back-off test in gateway-test.cpp pins down.
    fake.clock.advance(800);
    auto& next = socketAt(fake, 1);
    acceptSocket(fake, next);
    challenge(fake, next, "n2");
    EXPECT_EQ(connectRequest(next)["params"]["auth"]["token"], "issued");
    // The signed payload must carry the issued token as well as the new nonce.
    EXPECT_NE(verifiedPayload(connectRequest(next)["params"]).find("|issued|n2"), std::string::npos);
}

TEST(GatewayConnect, ARefusedDeviceTokenFallsBackToTheSharedToken)
{
    // Each case starts with a stored operator device token. Only the presence of a shared token
    // decides whether the refused device token is deleted.
    static const struct {
        const char* name;
        std::optional<std::string> sharedToken;
        bool tokenKept;
    } cases[] = {
        { "with a shared token", "shared", false },
        { "device token only", std::nullopt, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::FakePlatform fake;
        storeOperatorToken(fake, "device-token");
        Recorder recorder;
        auto options = recordingOptions(recorder);
        options.token = c.sharedToken;
        GatewayBrowserClient client(fake.platform(), options);
        client.start();
        auto& socket = socketAt(fake, 0);
        acceptSocket(fake, socket);
        challenge(fake, socket, "n1");
        // A stored device token takes precedence over the shared token on the first connect.
        EXPECT_EQ(connectRequest(socket)["params"]["auth"]["token"], "device-token");

        // The AUTH_DEVICE_TOKEN_MISMATCH refusal makes the client close the socket itself with
        // 4008 and report the refusal as the close error.
        refuse(fake, socket, connectRequest(socket), refusal("AUTH_DEVICE_TOKEN_MISMATCH"));
        EXPECT_TRUE(socket.closedByClient);
        EXPECT_EQ(socket.closeCode, 4008);
        EXPECT_EQ(socket.closeReason, "connect failed");
        ASSERT_EQ(recorder.closes.size(), 1u);
        ASSERT_TRUE(recorder.closes[0].error);
        EXPECT_EQ(recorder.closes[0].code, 4008);
        EXPECT_EQ(recorder.closes[0].error->message, "unauthorized: device token mismatch");
        EXPECT_EQ(resolveGatewayErrorDetailCode(*recorder.closes[0].error), "AUTH_DEVICE_TOKEN_MISMATCH");
        // With a shared token the device token is cleared. Without one it is kept, and the next
        // connect retries it.
        EXPECT_EQ(operatorToken(fake).has_value(), c.tokenKept);

        fake.clock.advance(800);
        auto& next = socketAt(fake, 1);
        acceptSocket(fake, next);
        challenge(fake, next, "n2");
        EXPECT_EQ(connectRequest(next)["params"]["auth"]["token"], c.tokenKept ? "device-token" : "shared");
    }
}

TEST(GatewayConnect, ASocketLostDuringConnectKeepsTheDeviceToken)
{
    ui::FakePlatform fake;
    storeOperatorToken(fake, "device-token");
    Recorder recorder;
    auto options = recordingOptions(recorder);
    options.token = "shared";
    GatewayBrowserClient client(fake.platform(), options);
    client.start();
    auto& socket = socketAt(fake, 0);
    acceptSocket(fake, socket);
    challenge(fake, socket, "n1");
    // The socket fails after the connect went out but before any response, so no refusal is ever
    // seen.
    socket.fail();
    fake.clock.runDue();

    ASSERT_EQ(recorder.closes.size(), 1u);
    // A transport failure closes without an error, and the stored device token survives it.
    EXPECT_FALSE(recorder.closes[0].error);
    EXPECT_TRUE(operatorToken(fake));
}
