#include "settings-token.hpp"

#include "credential-vault.hpp"
#include "storage.hpp"

namespace quorvane {

namespace {

const std::string tokenKey(SETTINGS_TOKEN_CREDENTIAL_KEY);

std::optional<std::string> plainToken(ui::Storage& storage)
{
    auto record = ui::parseJson(storage.getItem(SETTINGS_STORAGE_KEY).value_or(""));
    if (!record)
        return std::nullopt;
    return ui::getString(*record, "token");
}

// Leaves every other field of the record as the settings module wrote it.
void setPlainToken(ui::Storage& storage, const std::string& token)
{
    auto record = ui::parseJson(storage.getItem(SETTINGS_STORAGE_KEY).value_or(""));
    if (!record || !record->is_object())
        record = ui::Json::object();
    if (ui::getString(*record, "token").value_or("") == token)
        return;
    (*record)["token"] = token;
    (void)storage.setItem(SETTINGS_STORAGE_KEY, ui::toJsonText(*record));
}

void blankPlainToken(ui::Storage& storage) { setPlainToken(storage, ""); }

} // namespace

ui::Task<std::string> loadSettingsToken(ui::Platform platform)
{
    // A token in the record was written there last (by a save without a
    // protected store, or by an older console), so it wins.
    auto plain = plainToken(platform.storage).value_or("");
    if (!plain.empty()) {
        auto moved = co_await writeProtectedCredential(platform, tokenKey, plain);
        if (moved)
            blankPlainToken(platform.storage);
        co_return plain;
    }
    auto kept = co_await readCredential(platform, tokenKey);
    co_return kept.value_or("");
}

ui::Task<void> saveSettingsToken(ui::Platform platform, std::string token)
{
    if (token.empty()) {
        co_await deleteCredential(platform, tokenKey);
        blankPlainToken(platform.storage);
        co_return;
    }
    auto kept = co_await writeProtectedCredential(platform, tokenKey, token);
    // Without a protected store the plain record is the only place left.
    setPlainToken(platform.storage, kept ? "" : token);
}

} // namespace quorvane
