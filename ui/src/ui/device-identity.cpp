/*
 * Loads or creates the device's Ed25519 identity and signs payloads with it.
 * loadOrCreateDeviceIdentity tries the shell's secret store first, then the browser's key store,
 * and finally plain local storage, all under the one key identityKey. Whichever store a record
 * comes from, parseStoredIdentity reads it and withDerivedId recomputes its id from the public
 * key, so a record with a wrong id is rewritten. Signing uses the stored seed when the identity
 * carries one, and otherwise asks the key store to sign with the key it holds.
 */
#include "device-identity.hpp"

#include "credential-vault.hpp"
#include "gateway/protocol/base64url.hpp"
#include "runtime/async.hpp"

namespace quorvane {

namespace {

// Each byte becomes two lower-case digits, high nibble first, so 0xAB gives "ab" and a 32-byte
// digest gives 64 characters.
std::string toHex(const ui::Bytes& bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (auto byte : bytes) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0F]);
    }
    return text;
}

// The text's bytes are taken unchanged, so a UTF-8 payload is signed as its UTF-8 bytes.
ui::Bytes toBytes(std::string_view text) { return ui::Bytes(text.begin(), text.end()); }

// The id is the hex SHA-256 of the raw public key bytes, not of their base64url text; a hashing
// error is passed through to the caller.
ui::Task<ui::Result<std::string>> deviceIdOf(ui::Platform platform, ui::Bytes publicKey)
{
    auto digest = co_await ui::sha256Async(platform.crypto, std::move(publicKey));
    if (digest.isError())
        co_return digest.error();
    co_return toHex(digest.value());
}

// Writes version 1, which is the only version parseStoredIdentity accepts, so a record written
// here always reads back.
ui::Json recordOf(const DeviceIdentity& identity, double createdAtMs)
{
    return { { "version", 1 }, { "deviceId", identity.deviceId }, { "publicKey", identity.publicKey },
        { "privateKey", identity.privateKey }, { "createdAtMs", createdAtMs } };
}

const std::string identityKey(DEVICE_IDENTITY_STORAGE_KEY);

struct StoredIdentity {
    ui::Json record;
    DeviceIdentity identity;
    ui::Bytes publicKey;
};

// Every failure returns nullopt, so callers treat an unusable record exactly like a missing one.
// Only the public key is decoded here; the private key is kept as text.
std::optional<StoredIdentity> parseStoredIdentity(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    auto record = ui::parseJson(*text);
    if (!record || ui::getNumber(*record, "version") != 1.0)
        return std::nullopt;
    auto deviceId = ui::getString(*record, "deviceId");
    auto publicKey = ui::getString(*record, "publicKey");
    auto privateKey = ui::getString(*record, "privateKey");
    if (!deviceId || !publicKey || !privateKey)
        return std::nullopt;
    auto publicBytes = base64UrlDecode(*publicKey);
    if (!publicBytes)
        return std::nullopt;
    // The parsed JSON is kept whole so that a rewrite changes only deviceId and preserves members
    // such as createdAtMs.
    return StoredIdentity { *record, { *deviceId, *publicKey, *privateKey }, std::move(*publicBytes) };
}

// The record with its id derived from its public key; `corrected` tells
// whether that changed it.
ui::Task<ui::Result<StoredIdentity>> withDerivedId(ui::Platform platform, StoredIdentity stored, bool& corrected)
{
    auto derivedId = co_await deviceIdOf(platform, stored.publicKey);
    if (derivedId.isError())
        co_return derivedId.error();
    // The comparison runs before the overwrite; otherwise corrected would always be false.
    corrected = derivedId.value() != stored.identity.deviceId;
    stored.identity.deviceId = derivedId.value();
    stored.record["deviceId"] = derivedId.value();
    co_return stored;
}

ui::Task<ui::Result<DeviceIdentity>> generateIdentity(ui::Platform platform)
{
    auto pair = co_await ui::ed25519GenerateAsync(platform.crypto);
    if (pair.isError())
        co_return pair.error();
    auto deviceId = co_await deviceIdOf(platform, pair.value().publicKey);
    if (deviceId.isError())
        co_return deviceId.error();
    co_return DeviceIdentity { deviceId.value(), base64UrlEncode(pair.value().publicKey),
        base64UrlEncode(pair.value().privateKey) };
}

// Without any protected store: the record in local storage, as it was kept
// before credentials were protected.
ui::Task<ui::Result<DeviceIdentity>> loadFromLocalStorage(ui::Platform platform)
{
    if (auto stored = parseStoredIdentity(platform.storage.getItem(identityKey))) {
        bool corrected = false;
        auto checked = co_await withDerivedId(platform, std::move(*stored), corrected);
        if (checked.isError())
            co_return checked.error();
        // The record is rewritten only when its id changed; an unchanged record causes no write.
        if (corrected)
            (void)platform.storage.setItem(identityKey, ui::toJsonText(checked.value().record));
        co_return checked.value().identity;
    }
    auto created = co_await generateIdentity(platform);
    if (created.isError())
        co_return created.error();
    // A refused write still leaves a usable identity for this connect; the
    // gateway will simply see a new device next time.
    (void)platform.storage.setItem(identityKey, ui::toJsonText(recordOf(created.value(), platform.clock.now())));
    co_return created.value();
}

// Inside the shell: the record in the OS secret store (`text` is what it
// holds), else a plain record moved there, else a new identity.
ui::Task<ui::Result<DeviceIdentity>> loadFromSecretStore(ui::Platform platform, std::optional<std::string> text)
{
    auto stored = parseStoredIdentity(text);
    // This remembers where the record came from, because a record already in the secret store
    // needs no move.
    bool fromLocalStorage = !stored;
    if (fromLocalStorage)
        stored = parseStoredIdentity(platform.storage.getItem(identityKey));
    if (!stored) {
        auto created = co_await generateIdentity(platform);
        if (created.isError())
            co_return created.error();
        auto record = ui::toJsonText(recordOf(created.value(), platform.clock.now()));
        auto kept = co_await shellCredentialSet(platform, identityKey, record);
        // If the secret store refuses, the new record goes to local storage so the same identity
        // is found next time.
        if (kept.isError())
            (void)platform.storage.setItem(identityKey, record);
        co_return created.value();
    }
    bool corrected = false;
    auto checked = co_await withDerivedId(platform, std::move(*stored), corrected);
    if (checked.isError())
        co_return checked.error();
    // The record is already in the secret store and its id is correct, so nothing is written.
    if (!fromLocalStorage && !corrected)
        co_return checked.value().identity;
    auto record = ui::toJsonText(checked.value().record);
    auto moved = co_await shellCredentialSet(platform, identityKey, record);
    // The plain copy is removed only after the secret store accepts the record. If the move fails,
    // a corrected local record is rewritten in place; a secret-store record that fails to rewrite
    // is left as it was, and the corrected identity is still returned.
    if (moved.isOk())
        platform.storage.removeItem(identityKey);
    else if (fromLocalStorage && corrected)
        (void)platform.storage.setItem(identityKey, record);
    co_return checked.value().identity;
}

ui::Task<ui::Result<DeviceIdentity>> identityOfHeldKey(ui::Platform platform, ui::Bytes publicKey)
{
    auto deviceId = co_await deviceIdOf(platform, publicKey);
    if (deviceId.isError())
        co_return deviceId.error();
    // The empty private key marks an identity whose key is held by the key store;
    // signDevicePayload relies on this.
    co_return DeviceIdentity { deviceId.value(), base64UrlEncode(publicKey), "" };
}

// In a browser: the non-extractable key in the browser's key store, else a
// plain record's key imported there, else a new key made there. Fails when
// there is no key store (or it refuses), and the caller falls back.
ui::Task<ui::Result<DeviceIdentity>> loadFromKeyStore(ui::Platform platform)
{
    auto held = co_await ui::storedKeyPublicKeyAsync(platform.crypto, identityKey);
    // An error here tells loadOrCreateDeviceIdentity to fall back to local storage.
    if (held.isError())
        co_return held.error();
    if (held.value())
        co_return co_await identityOfHeldKey(platform, *held.value());
    std::optional<ui::Bytes> seed;
    if (auto plain = parseStoredIdentity(platform.storage.getItem(identityKey)))
        seed = base64UrlDecode(plain->identity.privateKey);
    auto making = seed ? ui::storedKeyImportAsync(platform.crypto, identityKey, std::move(*seed))
                       : ui::storedKeyGenerateAsync(platform.crypto, identityKey);
    auto publicKey = co_await std::move(making);
    if (publicKey.isError())
        co_return publicKey.error();
    auto identity = co_await identityOfHeldKey(platform, std::move(publicKey.value()));
    // The plain record is deleted only once the held key has produced a usable identity.
    if (identity.isOk())
        platform.storage.removeItem(identityKey);
    co_return identity;
}

} // namespace

ui::Task<ui::Result<DeviceIdentity>> loadOrCreateDeviceIdentity(ui::Platform platform)
{
    // Any successful read, even an empty one, selects the secret-store path; only an error moves
    // on to the key store.
    auto secret = co_await shellCredentialGet(platform, identityKey);
    if (secret.isOk())
        co_return co_await loadFromSecretStore(platform, std::move(secret.value()));
    auto held = co_await loadFromKeyStore(platform);
    if (held.isOk())
        co_return held;
    co_return co_await loadFromLocalStorage(platform);
}

ui::Task<ui::Result<std::string>> signDevicePayload(ui::Platform platform, std::string privateKey, std::string payload)
{
    auto seed = base64UrlDecode(privateKey);
    // The seed must decode before signing is attempted; otherwise the call fails with a DataError.
    if (!seed)
        co_return ui::Error { "DataError", "device private key is not base64url" };
    auto signature = co_await ui::ed25519SignAsync(platform.crypto, std::move(*seed), toBytes(payload));
    if (signature.isError())
        co_return signature.error();
    co_return base64UrlEncode(signature.value());
}

} // namespace quorvane

namespace quorvane {

ui::Task<ui::Result<std::string>> signDevicePayload(ui::Platform platform, DeviceIdentity identity, std::string payload)
{
    // An identity with a seed is signed with it directly; one without a seed is signed by the key
    // store using the key held under identityKey.
    if (!identity.privateKey.empty())
        co_return co_await signDevicePayload(platform, std::move(identity.privateKey), std::move(payload));
    auto signature = co_await ui::storedKeySignAsync(platform.crypto, identityKey, toBytes(payload));
    if (signature.isError())
        co_return signature.error();
    co_return base64UrlEncode(signature.value());
}

} // namespace quorvane
