/*
 * Calls the gateway's HTTP logic directly, with no sockets: answerHttpGet gets options, seeded
 * state and a request target, and isWebSocketOriginAllowed gets origin and host pairs. A throwaway
 * bundle on disk serves as the built console. Each case is checked by status, content type and a
 * body fragment. The bootstrap-config and avatar routes are tested with a static directory that
 * does not exist, so they are shown to work without one.
 */
#include "http-site.hpp"

#include "gateway-core.hpp"
#include "gateway-state.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Writes a minimal bundle (an index page, a hashed asset under assets/ and a wasm file) to a temp
// folder named by process id, so test processes running at once do not share it. The caller
// removes the folder.
fs::path makeBundle()
{
    auto folder = fs::temp_directory_path() / ("dev-gateway-bundle-" + std::to_string(::getpid()));
    fs::create_directories(folder / "assets");
    std::ofstream(folder / "index.html") << "<!doctype html><html><head><title>c</title></head><body></body></html>";
    std::ofstream(folder / "assets" / "main-abc.js") << "console.log(1)";
    std::ofstream(folder / "console.wasm") << "\0asm";
    return folder;
}

// Only staticDir and basePath are set, and every other option keeps its default, so the cases vary
// routing alone.
GatewayOptions siteOptions(fs::path const& bundle, std::string basePath)
{
    GatewayOptions options;
    options.staticDir = bundle;
    options.basePath = std::move(basePath);
    return options;
}

} // namespace

TEST(HttpSite, ServesTheBundleWithSinglePageFallback)
{
    auto bundle = makeBundle();
    auto data = seedGatewayState(currentTimeMs()).data;
    // With basePath "", unknown routes such as /chat fall back to index.html. With "/ui", the
    // index gets a script that sets the base-path global just before </head>, "/" redirects with
    // 302 into the prefix, and paths outside it get 404. Paths that climb above the root, whether
    // plain or percent-encoded, and an encoded NUL are rejected with 400.
    static const struct {
        char const* basePath;
        char const* target;
        unsigned status;
        char const* contentType;
        char const* bodyContains;
    } cases[] = {
        { "", "/", 200, "text/html; charset=utf-8", "<title>c</title>" },
        { "", "/chat?session=main", 200, "text/html; charset=utf-8", "<title>c</title>" },
        { "", "/assets/main-abc.js", 200, "text/javascript; charset=utf-8", "console.log" },
        { "", "/console.wasm", 200, "application/wasm", "" },
        { "", "/../../etc/passwd", 400, "text/plain; charset=utf-8", "bad path" },
        { "", "/%2e%2e/%2e%2e/etc/passwd", 400, "text/plain; charset=utf-8", "bad path" },
        { "", "/a%00b", 400, "text/plain; charset=utf-8", "bad path" },
        { "/ui", "/ui/usage", 200, "text/html; charset=utf-8", "window.__QUORVANE_CONTROL_UI_BASE_PATH__=\"/ui\"</script></head>" },
        { "/ui", "/ui", 200, "text/html; charset=utf-8", "__QUORVANE_CONTROL_UI_BASE_PATH__" },
        { "/ui", "/ui/assets/main-abc.js", 200, "text/javascript; charset=utf-8", "console.log" },
        { "/ui", "/", 302, "text/plain; charset=utf-8", "" },
        { "/ui", "/elsewhere", 404, "text/plain; charset=utf-8", "not found" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.basePath) + " " + c.target);
        auto reply = answerHttpGet(siteOptions(bundle, c.basePath), data, c.target);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.contentType, c.contentType);
        // An empty bodyContains always matches, since find("") returns 0, so the wasm and redirect
        // rows check only status and type.
        EXPECT_NE(reply.body.find(c.bodyContains), std::string::npos) << reply.body;
    }
    // Without a base path the index is served untouched, with no injected global.
    EXPECT_EQ(answerHttpGet(siteOptions(bundle, ""), data, "/").body.find("__QUORVANE"), std::string::npos);
    fs::remove_all(bundle);
}

TEST(HttpSite, MissingBundleIsAClear404)
{
    // A static directory that does not exist gives a 404 whose body names the build step to run,
    // not a bare "not found".
    auto reply = answerHttpGet(siteOptions("/nonexistent-bundle", ""), json::object(), "/");
    EXPECT_EQ(reply.status, 404u);
    EXPECT_NE(reply.body.find("npm run build"), std::string::npos);
}

TEST(HttpSite, BootstrapFileAndAvatarsLiveUnderTheBasePath)
{
    auto data = seedGatewayState(currentTimeMs()).data;
    // The bundle path does not exist, so the 200 answers below come from generated routes, not
    // files.
    auto options = siteOptions("/nonexistent-bundle", "/ui");

    auto bootstrap = answerHttpGet(options, data, "/ui/__quorvane/control-ui-config.json");
    ASSERT_EQ(bootstrap.status, 200u);
    EXPECT_EQ(json::parse(bootstrap.body),
        json({ { "basePath", "/ui" }, { "assistantName", "Quill" }, { "assistantAvatar", "🦉" }, { "assistantAgentId", "main" } }));

    // With ?meta=1 the route returns JSON whose avatarUrl keeps the /ui prefix. Without it the
    // route returns an SVG with a one-letter label, O for ops. An agent id missing from the state
    // gives 404.
    auto meta = answerHttpGet(options, data, "/ui/avatar/ops?meta=1");
    ASSERT_EQ(meta.status, 200u);
    EXPECT_EQ(json::parse(meta.body)["avatarUrl"], "/ui/avatar/ops");
    auto image = answerHttpGet(options, data, "/ui/avatar/ops");
    EXPECT_EQ(image.contentType, "image/svg+xml");
    EXPECT_NE(image.body.find(">O</text>"), std::string::npos);
    EXPECT_EQ(answerHttpGet(options, data, "/ui/avatar/ghost?meta=1").status, 404u);
}

TEST(HttpSite, WebSocketOriginsAreLimitedToThePageAndLoopback)
{
    GatewayOptions options;
    options.allowedOrigins = { "brimlet://app" };
    static const struct {
        char const* origin;
        char const* host;
        bool allowed;
    } cases[] = {
        { "", "127.0.0.1:18789", true },
        { "http://127.0.0.1:18789", "127.0.0.1:18789", true },
        { "http://gateway.lan:18789", "gateway.lan:18789", true },
        { "http://localhost:5173", "127.0.0.1:18789", true },
        { "http://[::1]:5173", "127.0.0.1:18789", true },
        { "brimlet://app", "127.0.0.1:18789", true },
        { "https://evil.example", "127.0.0.1:18789", false },
        { "http://localhost.evil.example", "127.0.0.1:18789", false },
        { "null", "127.0.0.1:18789", false },
        { "file://", "127.0.0.1:18789", false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.origin);
        EXPECT_EQ(isWebSocketOriginAllowed(c.origin, c.host, options), c.allowed);
    }
}
