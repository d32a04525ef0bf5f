#include "bridge-commands.hpp"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace brimlet {
namespace {

using Json = nlohmann::json;

// The OS secret store in memory; `available` false answers as a machine
// without a keyring service.
struct FakeSecrets {
    // Key to stored value; the tests read this map directly to see exactly what reached the store.
    std::map<std::string, std::string> items;
    bool available = true;

    // The three lambdas capture this, so every environment built from the returned store shares
    // this object's items and available flag. Each lambda checks available before touching items,
    // so a refused call leaves the map as it was.
    CredentialStore store()
    {
        // The same Platform error with SECRET_STORE_UNAVAILABLE is used for all three operations;
        // the test with no store at all expects that same message.
        auto refused = [] { return Error { ErrorCode::Platform, std::string(SECRET_STORE_UNAVAILABLE) }; };
        return {
            .get = [this, refused](const std::string& key) -> Result<std::optional<std::string>> {
                if (!available)
                    return refused();
                auto found = items.find(key);
                // An absent key is a successful empty optional, not an error; the round-trip test
                // expects it to reach the caller as JSON null.
                return found == items.end() ? std::nullopt : std::optional<std::string>(found->second);
            },
            .set = [this, refused](const std::string& key, const std::string& value) -> Result<bool> {
                if (!available)
                    return refused();
                items[key] = value;
                return true;
            },
            .remove = [this, refused](const std::string& key) -> Result<bool> {
                if (!available)
                    return refused();
                // Erasing a key that is not there still succeeds, because std::map::erase by key
                // simply removes nothing.
                items.erase(key);
                return true;
            },
        };
    }
};

BridgeEnvironment environmentWith(CredentialStore store)
{
    // The token matches the one call() puts into every message, so requests pass the token check
    // and reach the credential handlers.
    return { .token = "secret", .credentials = std::move(store) };
}

Result<Json> call(const BridgeEnvironment& environment, const std::string& command, const Json& args)
{
    // The message is dumped to text, so each test goes through parsing as well as dispatch.
    return handleBridgeMessage(Json { { "token", "secret" }, { "cmd", command }, { "args", args } }.dump(), environment);
}

TEST(CredentialCommands, SetGetAndDeleteGoThroughTheSecretStore)
{
    FakeSecrets secrets;
    auto environment = environmentWith(secrets.store());
    const std::string key = "quorvane.device.auth.v1";

    EXPECT_EQ(call(environment, "credentials.get", { { "key", key } }).value(), Json(nullptr));
    ASSERT_TRUE(call(environment, "credentials.set", { { "key", key }, { "value", "{\"token\":\"t\"}" } }).isOk());
    // The value is stored as the exact string sent; JSON-looking text is not parsed or
    // reformatted.
    EXPECT_EQ(secrets.items.at(key), "{\"token\":\"t\"}");
    EXPECT_EQ(call(environment, "credentials.get", { { "key", key } }).value(), Json("{\"token\":\"t\"}"));
    ASSERT_TRUE(call(environment, "credentials.delete", { { "key", key } }).isOk());
    EXPECT_TRUE(secrets.items.empty());
}

TEST(CredentialCommands, FailuresAnswerAnErrorAndStoreNothing)
{
    // The invalid-argument rows reject an empty key, a key with a slash, a 129-character key, a
    // non-string value and a missing key. All of them run with the store available, so the check
    // on the arguments, not the store, produces the error.
    static const struct {
        const char* label;
        const char* command;
        Json args;
        bool storeAvailable;
        ErrorCode code;
        const char* message; // nullptr: any
    } cases[] = {
        { "no secret store", "credentials.get", { { "key", "k" } }, false, ErrorCode::Platform, "secret store unavailable" },
        { "no secret store on set", "credentials.set", { { "key", "k" }, { "value", "v" } }, false, ErrorCode::Platform,
            "secret store unavailable" },
        { "empty key", "credentials.set", { { "key", "" }, { "value", "v" } }, true, ErrorCode::InvalidArgument, nullptr },
        { "key with a slash", "credentials.get", { { "key", "a/b" } }, true, ErrorCode::InvalidArgument, nullptr },
        { "key too long", "credentials.get", { { "key", std::string(129, 'k') } }, true, ErrorCode::InvalidArgument, nullptr },
        { "value not a string", "credentials.set", { { "key", "k" }, { "value", 5 } }, true, ErrorCode::InvalidArgument, nullptr },
        { "no key", "credentials.delete", Json::object(), true, ErrorCode::InvalidArgument, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh fake for each case means nothing written by an earlier case can satisfy the
        // empty-map check below.
        FakeSecrets secrets;
        secrets.available = c.storeAvailable;
        auto reply = call(environmentWith(secrets.store()), c.command, c.args);
        ASSERT_TRUE(reply.isError());
        EXPECT_EQ(reply.error().code, c.code);
        if (c.message)
            EXPECT_EQ(reply.error().message, c.message);
        // Whatever the error, nothing may have been written to the map.
        EXPECT_TRUE(secrets.items.empty());
    }
}

TEST(CredentialCommands, AShellWithoutAStoreSaysSo)
{
    // environmentWith({}) passes a default-constructed CredentialStore with no functions set. The
    // reply is still expected to be the unavailable message, not a crash.
    auto reply = call(environmentWith({}), "credentials.get", { { "key", "k" } });
    ASSERT_TRUE(reply.isError());
    EXPECT_EQ(reply.error().message, SECRET_STORE_UNAVAILABLE);
}

} // namespace
} // namespace brimlet
