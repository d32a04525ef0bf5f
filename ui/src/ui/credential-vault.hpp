#pragma once
// Where the console keeps its credentials (device tokens, the shared gateway
// token, and inside the desktop shell the device key). In order of
// preference: the desktop shell's OS secret store, through its
// `credentials.*` commands; text sealed by the browser's key store; and,
// when neither exists, local storage in plain form. Records found in plain
// form in local storage are moved into the protected store when one exists.
#include "runtime/platform.hpp"
#include "runtime/task.hpp"

#include <optional>
#include <string>

namespace quorvane {

// The shell's secret store. Fails when the page runs outside the shell or
// the shell has no secret store (it then answers "secret store unavailable").
ui::Task<ui::Result<std::optional<std::string>>> shellCredentialGet(ui::Platform platform, std::string key);
ui::Task<ui::Result<void>> shellCredentialSet(ui::Platform platform, std::string key, std::string value);

// The credential under `key`, or nullopt. A plain copy in local storage is
// moved into the protected store and then removed from local storage; when
// the move fails it stays where it is and is still returned.
ui::Task<std::optional<std::string>> readCredential(ui::Platform platform, std::string key);
// Writes to the protected store and drops any plain copy; without a
// protected store, writes local storage. False when nothing could be written.
ui::Task<bool> writeCredential(ui::Platform platform, std::string key, std::string value);
// Writes to the protected store only; false when there is none.
ui::Task<bool> writeProtectedCredential(ui::Platform platform, std::string key, std::string value);
// Removes the credential from every place it may be kept.
ui::Task<void> deleteCredential(ui::Platform platform, std::string key);

} // namespace quorvane
