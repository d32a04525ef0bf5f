/*
 * Handles one message from the page's bridge. handleBridgeMessage parses it as JSON and rejects it
 * unless its token equals the environment's token. It then hands the `cmd` name and the `args`
 * object to dispatch, which picks a handler by exact name. Handlers read string arguments through
 * stringArgument and pass every error up through TRY, so the first failing step decides the
 * result. makeBridgeToken builds the random token that messages must carry.
 */
#include "bridge-commands.hpp"

#include "app-config.hpp"
#include "url-policy.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <random>

namespace brimlet {
namespace {

using Json = nlohmann::json;

Error invalid(std::string message)
{
    return Error { ErrorCode::InvalidArgument, std::move(message) };
}

Result<std::string> stringArgument(const Json& args, const char* name)
{
    // Fails when args is not an object, lacks the name, or holds a non-string under it.
    if (!args.is_object() || !args.contains(name) || !args[name].is_string())
        return invalid(std::string("invalid args: `") + name + "` must be a string");
    return args[name].get<std::string>();
}

Result<Json> greet(const Json& args)
{
    auto name = TRY(stringArgument(args, "name"));
    return Json("Hello, " + name + "! Brimlet's shell greets you.");
}

Result<Json> openUrl(const Json& args, const BridgeEnvironment& environment)
{
    auto url = TRY(stringArgument(args, "url"));
    // The kind of URL is checked before the environment's opener is called.
    if (!isOpenableExternally(url))
        return Error { ErrorCode::Refused, "opening this kind of URL is not allowed (mailto, tel, http and https only)" };
    TRY(environment.openUrl(url));
    return Json(nullptr);
}

// Key names are the page's own record names; anything else is refused
// before it reaches the secret store.
Result<std::string> credentialKey(const Json& args)
{
    auto key = TRY(stringArgument(args, "key"));
    auto allowed = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_'; };
    // For example, "device.auth-token_1" passes. An empty key, one of 129 characters, or one
    // containing '/' or a space is refused.
    if (key.empty() || key.size() > 128 || !std::all_of(key.begin(), key.end(), allowed))
        return invalid("invalid args: `key` must be 1 to 128 letters, digits, '.', '-' or '_'");
    return key;
}

Result<Json> credentialCommand(const std::string& command, const Json& args, const CredentialStore& store)
{
    auto key = TRY(credentialKey(args));
    // An empty get function stands for no secret store. It is checked after the key, so a bad key
    // still reports InvalidArgument.
    if (!store.get)
        return Error { ErrorCode::Platform, std::string(SECRET_STORE_UNAVAILABLE) };
    if (command == "credentials.get") {
        auto value = TRY(store.get(key));
        return value ? Json(*value) : Json(nullptr);
    }
    if (command == "credentials.set") {
        auto value = TRY(stringArgument(args, "value"));
        TRY(store.set(key, value));
        return Json(nullptr);
    }
    // dispatch routes only three names here, so the remaining one is credentials.delete.
    TRY(store.remove(key));
    return Json(nullptr);
}

Result<Json> currentUrls(const BridgeEnvironment& environment)
{
    auto const& urls = environment.currentUrls().get();
    // No current URLs gives JSON null.
    if (!urls)
        return Json(nullptr);
    return Json(*urls);
}

Result<Json> dispatch(const std::string& command, const Json& args, const BridgeEnvironment& environment)
{
    auto const& config = appConfig();
    if (command == "greet")
        return greet(args);
    if (command == "opener.openUrl")
        return openUrl(args, environment);
    if (command == "deepLink.getCurrent")
        return currentUrls(environment);
    if (command == "app.getName")
        return Json(config.productName);
    if (command == "app.getVersion")
        return Json(config.version);
    if (command == "app.getIdentifier")
        return Json(config.identifier);
    if (command == "window.getLabel")
        return Json(config.window.label);
    if (command == "window.getTitle")
        return Json(config.window.title);
    if (command == "credentials.get" || command == "credentials.set" || command == "credentials.delete")
        return credentialCommand(command, args, environment.credentials);
    if (command == "window.innerSize") {
        auto size = environment.innerSize();
        return Json { { "width", size.width }, { "height", size.height } };
    }
    return invalid("unknown command: " + command);
}

} // namespace

Result<Json> handleBridgeMessage(std::string_view message, const BridgeEnvironment& environment)
{
    // Parsing with exceptions turned off yields a discarded value on bad JSON instead of throwing.
    auto parsed = Json::parse(message, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return invalid("malformed bridge message");
    auto token = parsed.find("token");
    // A missing, non-string or different token is refused before the command is read.
    if (token == parsed.end() || !token->is_string() || *token != environment.token)
        return Error { ErrorCode::Refused, "bridge refused: this page is not part of the application" };
    auto command = parsed.find("cmd");
    if (command == parsed.end() || !command->is_string())
        return invalid("malformed bridge message: `cmd` must be a string");
    // Missing args default to an empty object, so a command that needs a string argument then
    // fails in stringArgument.
    auto args = parsed.value("args", Json::object());
    return dispatch(command->get<std::string>(), args, environment);
}

std::string makeBridgeToken()
{
    static constexpr std::string_view digits = "0123456789abcdef";
    std::random_device random;
    std::string token;
    for (int index = 0; index < 32; ++index) {
        // Each of the 32 bytes becomes two lowercase hex digits, high nibble first: 0xa7 gives
        // "a7", so the token has 64 characters.
        auto byte = random() & 0xFF;
        token.push_back(digits[byte >> 4]);
        token.push_back(digits[byte & 0xF]);
    }
    return token;
}

} // namespace brimlet
