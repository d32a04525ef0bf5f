#pragma once
// The shared gateway token of the settings, kept in the credential vault
// instead of the plain settings record wherever a protected store exists.
// For the settings module to call: loadSettingsToken once after
// loadSettings, saveSettingsToken whenever the token changes.
#include "runtime/platform.hpp"
#include "runtime/task.hpp"

#include <string>
#include <string_view>

namespace quorvane {

inline constexpr std::string_view SETTINGS_TOKEN_CREDENTIAL_KEY = "quorvane.control.token.v1";

// The token: one still held in the stored settings record is moved into
// the vault and blanked in the record; else the vault's ("" when none).
// Without a protected store, the record's token as it is.
ui::Task<std::string> loadSettingsToken(ui::Platform platform);
// Keeps the token in the vault and blanks it in the stored settings record;
// without a protected store the record keeps it. "" deletes it everywhere.
ui::Task<void> saveSettingsToken(ui::Platform platform, std::string token);

} // namespace quorvane
