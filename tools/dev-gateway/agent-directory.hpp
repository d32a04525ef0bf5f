#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

// Reads the agents of the state ("agents": {defaultId, list[]}). Used by the
// identity method and by the HTTP side (bootstrap file, avatars).

[[nodiscard]] std::string defaultAgentId(nlohmann::json const& data);
[[nodiscard]] nlohmann::json const* findAgent(nlohmann::json const& data, std::string_view agentId);

// `{agentId, name, avatar, emoji}` of a listed agent. Avatars the gateway
// serves itself ("/avatar/{id}") come back under the base path.
[[nodiscard]] nlohmann::json agentIdentity(nlohmann::json const& agent, std::string_view basePath);

// The agent of an agent-scoped session key ("agent:{id}:…"), if any.
[[nodiscard]] std::optional<std::string> agentIdFromSessionKey(std::string_view sessionKey);
