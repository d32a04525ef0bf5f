/*
 * Reads agent settings from a JSON state and turns them into values for clients: the default agent
 * id with a fallback, a listed agent looked up by id, an identity object with name and avatar
 * fallbacks, and the agent id inside an agent-scoped session key.
 */
#include "agent-directory.hpp"

using nlohmann::json;

std::string defaultAgentId(json const& data)
{
    // value copies the agents object. A missing "agents" gives an empty object, so the result
    // falls back to "main".
    auto agents = data.value("agents", json::object());
    if (auto id = agents.find("defaultId"); id != agents.end() && id->is_string())
        return id->get<std::string>();
    return "main";
}

json const* findAgent(json const& data, std::string_view agentId)
{
    auto agents = data.find("agents");
    if (agents == data.end() || !agents->is_object() || !agents->contains("list") || !(*agents)["list"].is_array())
        return nullptr;
    // The first object entry with a matching id wins, and non-object entries are skipped. The
    // returned pointer points into data and stays valid only while data is unchanged.
    for (auto const& agent : (*agents)["list"]) {
        if (agent.is_object() && agent.value("id", "") == agentId)
            return &agent;
    }
    return nullptr;
}

json agentIdentity(json const& agent, std::string_view basePath)
{
    auto identity = agent.value("identity", json::object());
    // The avatar comes from avatar, else emoji, else empty. A served path such as "/avatar/main"
    // with base "/ui" becomes "/ui/avatar/main", and an empty avatar is sent as null.
    std::string avatar = identity.value("avatar", identity.value("emoji", ""));
    if (avatar.starts_with("/avatar/"))
        avatar = std::string(basePath) + avatar;
    return {
        { "agentId", agent.value("id", "") },
        { "name", identity.value("name", agent.value("name", "Assistant")) },
        { "avatar", avatar.empty() ? json(nullptr) : json(avatar) },
        { "emoji", identity.value("emoji", "") },
    };
}

std::optional<std::string> agentIdFromSessionKey(std::string_view sessionKey)
{
    constexpr std::string_view prefix = "agent:";
    if (!sessionKey.starts_with(prefix))
        return std::nullopt;
    auto rest = sessionKey.substr(prefix.size());
    // "agent:main:chat" gives "main". "agent::x" has an empty id and "agent:main" has no closing
    // colon, so both give nullopt.
    auto end = rest.find(':');
    if (end == 0 || end == std::string_view::npos)
        return std::nullopt;
    return std::string(rest.substr(0, end));
}
