/*
 * Tests the handler for messages the web view sends to the desktop host. Each message is a JSON
 * envelope with a token, a command name and arguments; it is checked and then dispatched to a
 * command that reaches the host through a BridgeEnvironment. FakeHost supplies that environment
 * and records opened URLs, so tests can confirm that a rejected message had no effect. Token
 * generation is checked separately.
 */
#include "bridge-commands.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace brimlet {
namespace {

using Json = nlohmann::json;

// Holds what the commands touch. environment() returns lambdas that capture this, so the host must
// outlive the calls that use them.
struct FakeHost {
    std::vector<std::string> opened;
    CurrentUrls urls;

    BridgeEnvironment environment()
    {
        // The token matches message()'s default, and the window size is fixed so the innerSize
        // answer is known.
        return {
            .token = "secret",
            .openUrl = [this](const std::string& url) -> Result<bool> { opened.push_back(url); return true; },
            .currentUrls = [this]() -> const CurrentUrls& { return urls; },
            .innerSize = [] { return InnerSize { 1100, 750 }; },
        };
    }
};

// Builds the envelope as a JSON string; passing a different token tests rejection.
std::string message(const std::string& command, const Json& args, const std::string& token = "secret")
{
    return Json { { "token", token }, { "cmd", command }, { "args", args } }.dump();
}

TEST(BridgeCommands, GreetEmbedsTheName)
{
    FakeHost host;
    auto reply = handleBridgeMessage(message("greet", { { "name", "Ada" } }), host.environment());
    ASSERT_TRUE(reply.isOk()) << reply.error().message;
    ASSERT_TRUE(reply.value().is_string());
    EXPECT_NE(reply.value().get<std::string>().find("Ada"), std::string::npos);
}

TEST(BridgeCommands, BadCallsAnswerAnErrorAndChangeNothing)
{
    static const struct {
        const char* label;
        std::string message;
        ErrorCode code;
    } cases[] = {
        { "greet without name", message("greet", Json::object()), ErrorCode::InvalidArgument },
        { "greet with a number", message("greet", { { "name", 42 } }), ErrorCode::InvalidArgument },
        { "greet with null args", message("greet", nullptr), ErrorCode::InvalidArgument },
        { "unknown command", message("shell.execute", { { "name", "x" } }), ErrorCode::InvalidArgument },
        { "not JSON", "{", ErrorCode::InvalidArgument },
        { "not an object", "[1,2]", ErrorCode::InvalidArgument },
        { "no command", Json { { "token", "secret" } }.dump(), ErrorCode::InvalidArgument },
        { "wrong token", message("greet", { { "name", "Ada" } }, "guess"), ErrorCode::Refused },
        { "no token", Json { { "cmd", "greet" }, { "args", { { "name", "Ada" } } } }.dump(), ErrorCode::Refused },
        { "javascript: URL", message("opener.openUrl", { { "url", "javascript:alert(1)" } }), ErrorCode::Refused },
        { "file URL", message("opener.openUrl", { { "url", "file:///etc/passwd" } }), ErrorCode::Refused },
        { "URL not a string", message("opener.openUrl", { { "url", 5 } }), ErrorCode::InvalidArgument },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.label);
        FakeHost host;
        auto reply = handleBridgeMessage(c.message, host.environment());
        ASSERT_TRUE(reply.isError());
        // Missing or wrong tokens and disallowed URL schemes are Refused. Malformed JSON, bad
        // envelopes, unknown commands and wrongly typed arguments are InvalidArgument.
        EXPECT_EQ(reply.error().code, c.code);
        EXPECT_TRUE(host.opened.empty());
        // No failure may open a URL or set the current link list.
        EXPECT_FALSE(host.urls.get().has_value());
    }
}

TEST(BridgeCommands, OpenerAcceptsMailTelAndWebUrlsOfAnyHost)
{
    static const char* urls[] = {
        "https://example.com/a?b=c",
        "http://192.168.1.4:8080/",
        "HTTPS://EXAMPLE.COM/",
        "mailto:someone@example.com",
        "tel:+15550100",
    };
    for (auto const* url : urls) {
        SCOPED_TRACE(url);
        FakeHost host;
        auto reply = handleBridgeMessage(message("opener.openUrl", { { "url", url } }), host.environment());
        ASSERT_TRUE(reply.isOk()) << reply.error().message;
        // Any host is allowed, and the URL is handed over exactly as sent, upper case included.
        EXPECT_EQ(host.opened, std::vector<std::string> { url });
    }
}

TEST(BridgeCommands, CurrentUrlsAreNullUntilALinkArrivesThenTheLatestList)
{
    FakeHost host;
    auto before = handleBridgeMessage(message("deepLink.getCurrent", Json::object()), host.environment());
    ASSERT_TRUE(before.isOk());
    // Before any link arrives, the answer is JSON null rather than an empty list.
    EXPECT_TRUE(before.value().is_null());

    host.urls.replace({ "brimlet://auth?a=1" });
    host.urls.replace({ "brimlet://auth?a=2", "brimlet://x" });
    auto after = handleBridgeMessage(message("deepLink.getCurrent", Json::object()), host.environment());
    ASSERT_TRUE(after.isOk());
    // replace swaps the whole list, so only the second call's two URLs remain.
    EXPECT_EQ(after.value(), (Json { "brimlet://auth?a=2", "brimlet://x" }));
}

TEST(BridgeCommands, AnswersTheApplicationAndWindowQueries)
{
    static const struct {
        const char* command;
        Json expected;
    } cases[] = {
        { "app.getName", "Brimlet" },
        { "app.getVersion", "0.1.0" },
        { "app.getIdentifier", "com.brimlet.desktop" },
        { "window.getLabel", "main" },
        { "window.getTitle", "Brimlet" },
        { "window.innerSize", { { "width", 1100 }, { "height", 750 } } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.command);
        FakeHost host;
        auto reply = handleBridgeMessage(message(c.command, Json::object()), host.environment());
        ASSERT_TRUE(reply.isOk()) << reply.error().message;
        // These answers are fixed, except innerSize, which reports the environment's size as an
        // object with width and height.
        EXPECT_EQ(reply.value(), c.expected);
    }
}

TEST(BridgeCommands, TokensAreFreshRandomHex)
{
    auto first = makeBridgeToken();
    auto second = makeBridgeToken();
    EXPECT_EQ(first.size(), 64u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
    // A token is 64 lowercase hex characters, and two calls in a row must differ.
    EXPECT_NE(first, second);
}

} // namespace
} // namespace brimlet
