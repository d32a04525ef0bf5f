#pragma once
// The OS secret store as the bridge's `credentials.*` commands use it: text
// secrets by key name, private to this application. Each call fails with
// SECRET_STORE_UNAVAILABLE when no store answers (no keyring service, a
// locked keyring that was not unlocked), so the page can fall back.
#include "result.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace brimlet {

inline constexpr std::string_view SECRET_STORE_UNAVAILABLE = "secret store unavailable";

struct CredentialStore {
    std::function<Result<std::optional<std::string>>(const std::string& key)> get;
    std::function<Result<bool>(const std::string& key, const std::string& value)> set;
    std::function<Result<bool>(const std::string& key)> remove;
};

} // namespace brimlet
