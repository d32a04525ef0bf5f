/*
 * Tests loadOrCreateDeviceIdentity and signDevicePayload. An identity is a libsodium signing key
 * pair, and its device id is the lowercase hex SHA-256 of the raw public key; keys and signatures
 * pass between calls base64url-encoded. Where the identity lives depends on the fake platform:
 * plain JSON in local storage when no key store exists, the fake key store in a browser (the
 * returned privateKey is then empty), or the shell's secret store. Helpers verify signatures
 * independently with libsodium, and plainRecord builds a local-storage record on a second fake so
 * that migration from it can be checked.
 */
#include "credential-test-support.hpp"
#include "gateway/protocol/base64url.hpp"
#include "ui/device-identity.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

using namespace quorvane;

namespace {

const std::string identityKey(DEVICE_IDENTITY_STORAGE_KEY);

using credential_test::finish;

// Runs the task to completion and records a test failure if the result is not ok.
DeviceIdentity load(ui::FakePlatform& fake)
{
    auto result = finish(fake, loadOrCreateDeviceIdentity(fake.platform()));
    EXPECT_TRUE(result.isOk());
    return result.value();
}

// Reads the plain local-storage record. at() throws when none is stored, so use it only while the
// key store is off.
ui::Json storedRecord(ui::FakePlatform& fake) { return *ui::parseJson(fake.storage.items.at(identityKey)); }

// The 32-byte digest becomes 64 hex characters plus the terminator, which is the form a device id
// must have.
std::string hexSha256(const std::vector<uint8_t>& bytes)
{
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, bytes.data(), bytes.size());
    char hex[sizeof digest * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

// The output is sized to half the input, so inputs must have even length. The empty message of the
// first vector decodes to an empty vector.
std::vector<uint8_t> fromHex(const std::string& hex)
{
    std::vector<uint8_t> bytes(hex.size() / 2);
    sodium_hex2bin(bytes.data(), bytes.size(), hex.data(), hex.size(), nullptr, nullptr, nullptr);
    return bytes;
}

} // namespace

TEST(DeviceIdentity, CreatesOnceAndReusesTheStoredKey)
{
    ui::FakePlatform fake;
    // With the key store off, the identity is saved as plain JSON in local storage, where
    // storedRecord can read it.
    fake.crypto.keyStoreAvailable = false;
    auto created = load(fake);

    auto publicKey = base64UrlDecode(created.publicKey);
    ASSERT_TRUE(publicKey);
    // 32 raw bytes encode to 43 unpadded base64url characters (32 × 4 / 3 = 42.67, rounded up).
    // The private key has the same length, so it also carries 32 bytes.
    EXPECT_EQ(publicKey->size(), 32u);
    EXPECT_EQ(created.publicKey.size(), 43u);
    EXPECT_EQ(created.privateKey.size(), 43u);
    EXPECT_EQ(created.deviceId, hexSha256(*publicKey));
    auto record = storedRecord(fake);
    EXPECT_EQ(record["version"], 1);
    EXPECT_EQ(record["deviceId"], created.deviceId);
    EXPECT_EQ(record["createdAtMs"], fake.clock.now());

    // Loading again 5000 ms later returns the same key and keeps createdAtMs, which shows the
    // record is reused, not recreated.
    fake.clock.advance(5000);
    auto again = load(fake);
    EXPECT_EQ(again.deviceId, created.deviceId);
    EXPECT_EQ(again.privateKey, created.privateKey);
    EXPECT_EQ(storedRecord(fake)["createdAtMs"], record["createdAtMs"]);
}

TEST(DeviceIdentity, AWrongStoredIdIsCorrectedInPlace)
{
    ui::FakePlatform fake;
    fake.crypto.keyStoreAvailable = false;
    auto original = load(fake);
    auto record = storedRecord(fake);
    // The wrong id is recomputed from the public key and written back, while other fields such as
    // createdAtMs (1234 here) are kept. The record is repaired, not replaced.
    record["deviceId"] = "abc";
    record["createdAtMs"] = 1234;
    fake.storage.items[identityKey] = record.dump();

    auto loaded = load(fake);
    EXPECT_EQ(loaded.deviceId, original.deviceId);
    EXPECT_EQ(loaded.deviceId.size(), 64u);
    EXPECT_EQ(loaded.privateKey, original.privateKey);
    auto rewritten = storedRecord(fake);
    EXPECT_EQ(rewritten["deviceId"], original.deviceId);
    EXPECT_EQ(rewritten["createdAtMs"], 1234);
}

TEST(DeviceIdentity, UnusableRecordsAreReplacedByANewKey)
{
    static const struct {
        const char* name;
        // Each spoil function breaks one thing in a valid record. The "not JSON" case drops the
        // opening brace. Any of them makes load create a fresh key and store a new version-1
        // record whose id matches it.
        std::function<std::string(ui::Json)> spoil;
    } cases[] = {
        { "version 2", [](ui::Json r) { r["version"] = 2; return r.dump(); } },
        { "missing private key", [](ui::Json r) { r.erase("privateKey"); return r.dump(); } },
        { "numeric public key", [](ui::Json r) { r["publicKey"] = 5; return r.dump(); } },
        { "undecodable public key", [](ui::Json r) { r["publicKey"] = "not*base64"; return r.dump(); } },
        { "not an object", [](ui::Json) { return std::string(R"("identity")"); } },
        { "not JSON", [](ui::Json r) { return r.dump().substr(1); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::FakePlatform fake;
        fake.crypto.keyStoreAvailable = false;
        auto original = load(fake);
        fake.storage.items[identityKey] = c.spoil(storedRecord(fake));

        auto replaced = load(fake);
        EXPECT_NE(replaced.privateKey, original.privateKey);
        EXPECT_EQ(storedRecord(fake)["deviceId"], replaced.deviceId);
        EXPECT_EQ(storedRecord(fake)["version"], 1);
    }
}

TEST(DeviceIdentity, ARefusedStoreStillGivesAnIdentity)
{
    ui::FakePlatform fake;
    fake.crypto.keyStoreAvailable = false;
    // When neither store can hold the identity, load still returns a 64-character id, but nothing
    // is persisted.
    fake.storage.refuseWrites = true;
    auto identity = load(fake);
    EXPECT_EQ(identity.deviceId.size(), 64u);
    EXPECT_FALSE(fake.storage.getItem(identityKey));
}

TEST(DeviceIdentity, SignsRfc8032Vectors)
{
    // Each case gives a hex secret seed, a hex message and the expected hex signature. The seed is
    // passed base64url-encoded as the private key. A 64-byte signature encodes to 86 characters
    // (64 × 4 / 3 = 85.33, rounded up), and since this signing is deterministic the match must be
    // exact.
    static const struct {
        const char* secret;
        const char* message;
        const char* signature;
    } cases[] = {
        { "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60", "",
            "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b" },
        { "4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb", "72",
            "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00" },
        { "c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7", "af82",
            "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc027beceea1ec40a" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.secret);
        ui::FakePlatform fake;
        auto message = fromHex(c.message);
        auto result = finish(fake, signDevicePayload(fake.platform(), base64UrlEncode(fromHex(c.secret)),
                                       std::string(message.begin(), message.end())));
        ASSERT_TRUE(result.isOk());
        EXPECT_EQ(result.value().size(), 86u);
        EXPECT_EQ(result.value(), base64UrlEncode(fromHex(c.signature)));
    }
}

TEST(DeviceIdentity, SigningWithAMalformedKeyFails)
{
    ui::FakePlatform fake;
    // "***" is not valid base64url, so signing must return an error result.
    auto result = finish(fake, signDevicePayload(fake.platform(), "***", "payload"));
    EXPECT_TRUE(result.isError());
}

namespace {

// A signature that does not decode, or whose length is not exactly crypto_sign_BYTES, counts as
// failing, as does an undecodable public key.
bool verifies(const DeviceIdentity& identity, const std::string& payload, const std::string& signature)
{
    auto publicKey = base64UrlDecode(identity.publicKey);
    auto bytes = base64UrlDecode(signature);
    if (!publicKey || !bytes || bytes->size() != crypto_sign_BYTES)
        return false;
    return crypto_sign_verify_detached(bytes->data(), reinterpret_cast<const unsigned char*>(payload.data()),
               payload.size(), publicKey->data())
        == 0;
}

// Signs with whichever store holds the identity's key. On failure it returns an empty string, so
// verifies then fails instead of the test crashing.
std::string sign(ui::FakePlatform& fake, const DeviceIdentity& identity, const std::string& payload)
{
    auto signature = finish(fake, signDevicePayload(fake.platform(), identity, payload));
    EXPECT_TRUE(signature.isOk());
    return signature.isOk() ? signature.value() : "";
}

// A record as an earlier console left it in local storage.
ui::Json plainRecord(ui::FakePlatform& fake)
{
    // A separate fake with the key store off creates the plain record, and the record is copied
    // into the target's local storage. The target's key store and shell stay untouched.
    ui::FakePlatform maker;
    maker.crypto.keyStoreAvailable = false;
    maker.crypto.seed = 7;
    (void)load(maker);
    auto record = storedRecord(maker);
    fake.storage.items[identityKey] = record.dump();
    return record;
}

} // namespace

TEST(DeviceIdentity, InABrowserTheKeyIsHeldByTheKeyStore)
{
    // By default a key store exists. The private key stays inside it, so the returned privateKey
    // is empty and local storage gets nothing, yet signatures still verify against the public key,
    // also after a reload.
    ui::FakePlatform fake;
    auto created = load(fake);
    EXPECT_TRUE(created.privateKey.empty());
    EXPECT_EQ(created.deviceId, hexSha256(*base64UrlDecode(created.publicKey)));
    EXPECT_FALSE(fake.storage.items.contains(identityKey));
    EXPECT_TRUE(verifies(created, "v2|payload", sign(fake, created, "v2|payload")));

    auto reloaded = load(fake);
    EXPECT_EQ(reloaded.deviceId, created.deviceId);
    EXPECT_TRUE(verifies(created, "again", sign(fake, reloaded, "again")));
}

TEST(DeviceIdentity, APlainRecordMovesAndKeepsItsDevice)
{
    static const struct {
        const char* name;
        bool insideShell;
        const char* storedId; // nullptr keeps the record's own id
    } cases[] = {
        { "into the key store", false, nullptr },
        { "into the key store, id corrected", false, "abc" },
        { "into the shell's secret store", true, nullptr },
        { "into the shell's secret store, id corrected", true, "abc" },
    };
    // The cases cross two destinations, the key store and the shell's secrets, with an intact or a
    // wrong stored id. In each case the moved identity keeps the record's public key and true id,
    // and the plain copy is removed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::FakePlatform fake;
        auto shellSecrets = c.insideShell ? credential_test::installShellSecretStore(fake) : nullptr;
        auto record = plainRecord(fake);
        if (c.storedId) {
            auto spoiled = record;
            spoiled["deviceId"] = c.storedId;
            fake.storage.items[identityKey] = spoiled.dump();
        }

        auto moved = load(fake);
        EXPECT_EQ(moved.deviceId, record["deviceId"]);
        EXPECT_EQ(moved.publicKey, record["publicKey"]);
        EXPECT_FALSE(fake.storage.items.contains(identityKey));
        // In the shell, the whole record with its correct id is kept as JSON. In a browser, the
        // key store holds the raw private-key bytes decoded from the record.
        if (c.insideShell) {
            auto kept = *ui::parseJson(shellSecrets->at(identityKey));
            EXPECT_EQ(kept, record);
        } else {
            EXPECT_EQ(fake.crypto.storedKeys.at(identityKey), *base64UrlDecode(record["privateKey"].get<std::string>()));
        }
        EXPECT_TRUE(verifies(moved, "p", sign(fake, moved, "p")));
        // A second load reads from the protected store and yields the same device.
        EXPECT_EQ(load(fake).deviceId, moved.deviceId);
    }
}

TEST(DeviceIdentity, InsideTheShellANewIdentityGoesToTheSecretStore)
{
    ui::FakePlatform fake;
    auto shellSecrets = credential_test::installShellSecretStore(fake);
    // Inside the shell a new identity goes only to the secret store, never to local storage or the
    // key store. Its private key is returned, stays the same across loads and never reaches the
    // console.
    auto created = load(fake);
    EXPECT_FALSE(fake.storage.items.contains(identityKey));
    EXPECT_TRUE(fake.crypto.storedKeys.empty());
    auto kept = *ui::parseJson(shellSecrets->at(identityKey));
    EXPECT_EQ(kept["deviceId"], created.deviceId);
    EXPECT_EQ(kept["version"], 1);
    EXPECT_EQ(load(fake).privateKey, created.privateKey);
    EXPECT_FALSE(fake.console.contains(created.privateKey));
}

TEST(DeviceIdentity, AShellWithoutASecretStoreFallsBackToTheKeyStore)
{
    ui::FakePlatform fake;
    // When the shell's secret store errors, the move goes to the browser key store instead, so
    // privateKey comes back empty.
    credential_test::installShellWithoutSecretStore(fake);
    auto record = plainRecord(fake);
    auto moved = load(fake);
    EXPECT_EQ(moved.deviceId, record["deviceId"]);
    EXPECT_TRUE(moved.privateKey.empty());
    EXPECT_TRUE(fake.crypto.storedKeys.contains(identityKey));
    EXPECT_FALSE(fake.storage.items.contains(identityKey));
}

TEST(DeviceIdentity, WithoutAKeyStoreAPlainRecordIsStillUsed)
{
    ui::FakePlatform fake;
    // With no key store, a plain record is used as it is and left unchanged in local storage.
    fake.crypto.keyStoreAvailable = false;
    auto record = plainRecord(fake);
    auto loaded = load(fake);
    EXPECT_EQ(loaded.deviceId, record["deviceId"]);
    EXPECT_EQ(loaded.privateKey, record["privateKey"]);
    EXPECT_EQ(storedRecord(fake), record);
}
