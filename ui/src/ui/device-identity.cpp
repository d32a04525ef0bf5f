#include "device-identity.hpp"

#include "gateway/protocol/base64url.hpp"
#include "runtime/async.hpp"

namespace quorvane {

namespace {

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

ui::Bytes toBytes(std::string_view text) { return ui::Bytes(text.begin(), text.end()); }

ui::Task<ui::Result<std::string>> deviceIdOf(ui::Platform platform, ui::Bytes publicKey)
{
    auto digest = co_await ui::sha256Async(platform.crypto, std::move(publicKey));
    if (digest.isError())
        co_return digest.error();
    co_return toHex(digest.value());
}

ui::Json recordOf(const DeviceIdentity& identity, double createdAtMs)
{
    return { { "version", 1 }, { "deviceId", identity.deviceId }, { "publicKey", identity.publicKey },
        { "privateKey", identity.privateKey }, { "createdAtMs", createdAtMs } };
}

ui::Task<ui::Result<DeviceIdentity>> createIdentity(ui::Platform platform)
{
    auto pair = co_await ui::ed25519GenerateAsync(platform.crypto);
    if (pair.isError())
        co_return pair.error();
    auto deviceId = co_await deviceIdOf(platform, pair.value().publicKey);
    if (deviceId.isError())
        co_return deviceId.error();
    DeviceIdentity identity { deviceId.value(), base64UrlEncode(pair.value().publicKey),
        base64UrlEncode(pair.value().privateKey) };
    // A refused write still leaves a usable identity for this connect; the
    // gateway will simply see a new device next time.
    (void)platform.storage.setItem(std::string(DEVICE_IDENTITY_STORAGE_KEY),
        ui::toJsonText(recordOf(identity, platform.clock.now())));
    co_return identity;
}

struct StoredIdentity {
    ui::Json record;
    DeviceIdentity identity;
    ui::Bytes publicKey;
};

std::optional<StoredIdentity> readStoredIdentity(ui::Storage& storage)
{
    auto text = storage.getItem(std::string(DEVICE_IDENTITY_STORAGE_KEY));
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
    return StoredIdentity { *record, { *deviceId, *publicKey, *privateKey }, std::move(*publicBytes) };
}

} // namespace

ui::Task<ui::Result<DeviceIdentity>> loadOrCreateDeviceIdentity(ui::Platform platform)
{
    auto stored = readStoredIdentity(platform.storage);
    if (!stored)
        co_return co_await createIdentity(platform);
    auto derivedId = co_await deviceIdOf(platform, stored->publicKey);
    if (derivedId.isError())
        co_return derivedId.error();
    if (derivedId.value() == stored->identity.deviceId)
        co_return stored->identity;
    stored->identity.deviceId = derivedId.value();
    stored->record["deviceId"] = derivedId.value();
    (void)platform.storage.setItem(std::string(DEVICE_IDENTITY_STORAGE_KEY), ui::toJsonText(stored->record));
    co_return stored->identity;
}

ui::Task<ui::Result<std::string>> signDevicePayload(ui::Platform platform, std::string privateKey, std::string payload)
{
    auto seed = base64UrlDecode(privateKey);
    if (!seed)
        co_return ui::Error { "DataError", "device private key is not base64url" };
    auto signature = co_await ui::ed25519SignAsync(platform.crypto, std::move(*seed), toBytes(payload));
    if (signature.isError())
        co_return signature.error();
    co_return base64UrlEncode(signature.value());
}

} // namespace quorvane
