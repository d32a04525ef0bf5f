/*
 * Keeps one record in the credential vault under DEVICE_AUTH_STORAGE_KEY: version 1, a device id,
 * and a tokens object keyed by normalized role. Every operation reads the whole record, changes
 * one role's entry and writes the whole record back. A record for another device id counts as
 * absent, so storing a token for a new device starts from an empty tokens object.
 */
#include "device-auth.hpp"

#include "credential-vault.hpp"
#include "runtime/js-number.hpp"

#include <algorithm>

namespace quorvane {

namespace {

struct Store {
    std::string deviceId;
    ui::Json tokens;
};

// The stored record, or nullopt when it is missing or of the wrong shape.
std::optional<Store> parseStore(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    auto parsed = ui::parseJson(*text);
    // Only a numeric version of 1 is accepted; any other version reads as no record.
    if (!parsed || ui::getNumber(*parsed, "version") != 1.0)
        return std::nullopt;
    auto deviceId = ui::getString(*parsed, "deviceId");
    const auto* tokens = ui::getObject(*parsed, "tokens");
    // An empty device id, or a missing tokens object, makes the record unusable.
    if (!deviceId || deviceId->empty() || !tokens)
        return std::nullopt;
    return Store { *deviceId, *tokens };
}

ui::Task<std::optional<Store>> readStore(ui::Platform platform)
{
    auto text = co_await readCredential(platform, std::string(DEVICE_AUTH_STORAGE_KEY));
    co_return parseStore(text);
}

ui::Task<void> writeStore(ui::Platform platform, Store store)
{
    ui::Json record = { { "version", 1 }, { "deviceId", store.deviceId }, { "tokens", store.tokens } };
    // A refused write only costs the device token: the shared token still works.
    (void)co_await writeCredential(platform, std::string(DEVICE_AUTH_STORAGE_KEY), ui::toJsonText(record));
}

// Non-string scopes are skipped, and a missing list gives no scopes.
std::vector<std::string> readScopes(const ui::Json& entry)
{
    std::vector<std::string> scopes;
    if (const auto* list = ui::getArray(entry, "scopes")) {
        for (const auto& scope : *list) {
            if (scope.is_string())
                scopes.push_back(scope.get<std::string>());
        }
    }
    return scopes;
}

} // namespace

std::string normalizeDeviceAuthRole(std::string_view role) { return ui::jsTrim(role); }

std::vector<std::string> normalizeDeviceAuthScopes(const std::vector<std::string>& scopes)
{
    std::vector<std::string> normalized;
    for (const auto& scope : scopes) {
        auto trimmed = ui::jsTrim(scope);
        if (!trimmed.empty())
            normalized.push_back(std::move(trimmed));
    }
    // Sorting before unique removes every duplicate. For example, [" b", "a", "b", ""] becomes
    // ["a", "b"].
    std::sort(normalized.begin(), normalized.end());
    normalized.erase(std::unique(normalized.begin(), normalized.end()), normalized.end());
    return normalized;
}

ui::Task<std::optional<DeviceAuthEntry>> loadDeviceAuthToken(ui::Platform platform, DeviceAuthTokenKey key)
{
    auto store = co_await readStore(platform);
    // Tokens stored for another device are never returned.
    if (!store || store->deviceId != key.deviceId)
        co_return std::nullopt;
    const auto* entry = ui::member(store->tokens, normalizeDeviceAuthRole(key.role));
    if (!entry)
        co_return std::nullopt;
    auto token = ui::getString(*entry, "token");
    if (!token)
        co_return std::nullopt;
    // The stored role falls back to the requested role after trimming; a missing updatedAtMs reads
    // as 0.
    co_return DeviceAuthEntry { *token, ui::getString(*entry, "role").value_or(normalizeDeviceAuthRole(key.role)),
        readScopes(*entry), ui::getNumber(*entry, "updatedAtMs").value_or(0) };
}

ui::Task<DeviceAuthEntry> storeDeviceAuthToken(ui::Platform platform, StoreDeviceAuthTokenParams params)
{
    auto role = normalizeDeviceAuthRole(params.role);
    // Tokens from the existing record are carried over only when its device id matches.
    Store next { params.deviceId, ui::Json::object() };
    auto existing = co_await readStore(platform);
    if (existing && existing->deviceId == params.deviceId)
        next.tokens = existing->tokens;
    DeviceAuthEntry entry { params.token, role, normalizeDeviceAuthScopes(params.scopes), platform.clock.now() };
    // Only this role's entry is replaced; entries for other roles are written back unchanged.
    next.tokens[role] = { { "token", entry.token }, { "role", entry.role }, { "scopes", entry.scopes },
        { "updatedAtMs", entry.updatedAtMs } };
    // A failed write is ignored and the entry is still returned.
    co_await writeStore(platform, std::move(next));
    co_return entry;
}

ui::Task<void> clearDeviceAuthToken(ui::Platform platform, DeviceAuthTokenKey key)
{
    auto store = co_await readStore(platform);
    auto role = normalizeDeviceAuthRole(key.role);
    // When there is no matching record or role, nothing is written.
    if (!store || store->deviceId != key.deviceId || !store->tokens.contains(role))
        co_return;
    store->tokens.erase(role);
    co_await writeStore(platform, std::move(*store));
}

} // namespace quorvane
