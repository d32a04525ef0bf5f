/*
 * Answers the gateway's plain HTTP GET requests and decides which browser origins may open the
 * WebSocket. answerHttpGet splits off the query, percent-decodes the path and strips the base
 * path. It then routes to the bootstrap config JSON, a generated SVG avatar, or a file from the
 * static bundle. Paths that match no file get index.html, with the base path injected as a script
 * global, so client-side routes still load the console.
 */
#include "http-site.hpp"

#include "agent-directory.hpp"
#include "gateway-state.hpp"
#include "gateway/protocol/connect-constants.hpp"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <optional>

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // -1 marks a non-hex character, so percentDecode can reject the escape.
    return -1;
}

// Undoes %XX escapes; a broken escape or an encoded NUL makes the path invalid.
std::optional<std::string> percentDecode(std::string_view text)
{
    std::string decoded;
    for (size_t index = 0; index < text.size(); ++index) {
        if (text[index] != '%') {
            decoded += text[index];
            continue;
        }
        // Both digits must exist: "%4" at the end fails, "%2F" decodes to '/', and "%00" is
        // refused.
        int high = index + 2 < text.size() ? hexValue(text[index + 1]) : -1;
        int low = index + 2 < text.size() ? hexValue(text[index + 2]) : -1;
        if (high < 0 || low < 0 || (high == 0 && low == 0))
            return std::nullopt;
        decoded += static_cast<char>(high * 16 + low);
        index += 2;
    }
    return decoded;
}

HttpReply textReply(unsigned status, std::string body)
{
    return { status, "text/plain; charset=utf-8", std::move(body), {} };
}

HttpReply jsonReply(json const& value)
{
    // no-store makes clients fetch these answers again every time.
    return { 200, "application/json; charset=utf-8", value.dump(), { { "Cache-Control", "no-store" } } };
}

std::string_view contentTypeFor(fs::path const& file)
{
    static constexpr std::pair<std::string_view, std::string_view> types[] = {
        { ".html", "text/html; charset=utf-8" }, { ".js", "text/javascript; charset=utf-8" },
        { ".mjs", "text/javascript; charset=utf-8" }, { ".css", "text/css; charset=utf-8" },
        { ".json", "application/json; charset=utf-8" }, { ".wasm", "application/wasm" },
        { ".svg", "image/svg+xml" }, { ".png", "image/png" }, { ".ico", "image/x-icon" },
        { ".webp", "image/webp" }, { ".woff2", "font/woff2" }, { ".map", "application/json; charset=utf-8" },
        { ".txt", "text/plain; charset=utf-8" },
    };
    // Only the last extension is compared, and case matters: "page.HTML" is served as
    // application/octet-stream.
    auto extension = file.extension().string();
    for (auto const& [suffix, type] : types) {
        if (extension == suffix)
            return type;
    }
    return "application/octet-stream";
}

// Compares whole '&'-separated segments: "a=2&meta=1" matches "meta=1", but "meta=10" does not.
bool hasQueryFlag(std::string_view query, std::string_view flag)
{
    while (!query.empty()) {
        auto end = query.find('&');
        if (query.substr(0, end) == flag)
            return true;
        if (end == std::string_view::npos)
            break;
        query.remove_prefix(end + 1);
    }
    return false;
}

std::string injectBasePath(std::string html, std::string const& basePath)
{
    if (basePath.empty())
        return html;
    // The base path was restricted to URL-safe characters at start-up, so it
    // cannot end the string or the script element.
    auto script = "<script>window." + std::string(CONTROL_UI_BASE_PATH_GLOBAL) + "=\"" + basePath + "\"</script>";
    // With base "/console", a script setting the global to "/console" goes just before </head>, or
    // at the very start when there is no </head>.
    auto head = html.find("</head>");
    html.insert(head == std::string::npos ? 0 : head, script);
    return html;
}

HttpReply serveIndex(GatewayOptions const& options)
{
    auto index = options.staticDir / "index.html";
    std::string html;
    if (!readWholeFile(index, html))
        return textReply(404, "Console bundle not found at " + index.string() + ". Build it with `npm run build`, or pass --static DIR.\n");
    // no-cache makes browsers revalidate the index, so a new build is picked up.
    return { 200, "text/html; charset=utf-8", injectBasePath(std::move(html), options.basePath), { { "Cache-Control", "no-cache" } } };
}

std::string avatarSvg(json const& agent)
{
    auto identity = agent.value("identity", json::object());
    auto name = identity.value("name", agent.value("name", "?"));
    // The letter is the first alphanumeric character of the identity name, else of the agent name,
    // else '?', and it is upper-cased: "  ada" gives 'A'.
    auto initial = std::find_if(name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c); });
    char letter = initial == name.end() ? '?' : static_cast<char>(std::toupper(static_cast<unsigned char>(*initial)));
    // The hue is the hash of the id modulo 360. std::hash is only required to be stable within one
    // run, so colours may differ between builds.
    auto colour = std::hash<std::string> {}(agent.value("id", "")) % 360;
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"96\" height=\"96\" viewBox=\"0 0 96 96\">"
           "<circle cx=\"48\" cy=\"48\" r=\"48\" fill=\"hsl("
        + std::to_string(colour) + ",55%,45%)\"/><text x=\"48\" y=\"62\" font-family=\"sans-serif\" font-size=\"44\" "
                                   "text-anchor=\"middle\" fill=\"#fff\">"
        + std::string(1, letter) + "</text></svg>";
}

HttpReply serveAvatar(GatewayOptions const& options, json const& data, std::string const& agentId, std::string_view query)
{
    auto const* agent = findAgent(data, agentId);
    if (!agent)
        return textReply(404, "unknown agent\n");
    // With meta=1 the avatar's URL is returned as JSON instead of the image.
    if (hasQueryFlag(query, "meta=1"))
        return jsonReply({ { "avatarUrl", options.basePath + "/avatar/" + agentId } });
    return { 200, "image/svg+xml", avatarSvg(*agent), { { "Cache-Control", "no-cache" } } };
}

HttpReply serveStatic(GatewayOptions const& options, std::string const& path)
{
    // relative_path drops the leading '/', and lexically_normal resolves "a/./b" and "a/../b". Any
    // ".." still left afterwards, as in "/../x", would climb out of staticDir, so it is refused.
    auto relative = fs::path(path).relative_path().lexically_normal();
    bool escapes = std::any_of(relative.begin(), relative.end(), [](auto const& part) { return part == ".."; });
    if (escapes)
        return textReply(400, "bad path\n");
    auto file = options.staticDir / relative;
    std::error_code error;
    // An empty path, index.html itself, or anything that is not a regular file (missing, a
    // directory) gets the index with its base path injected.
    if (relative.empty() || relative.filename() == "index.html" || !fs::is_regular_file(file, error))
        return serveIndex(options);
    std::string body;
    if (!readWholeFile(file, body))
        return textReply(500, "cannot read file\n");
    // Files under assets/ are cached for a year as immutable, and everything else is revalidated.
    bool hashed = relative.begin() != relative.end() && *relative.begin() == "assets";
    return { 200, std::string(contentTypeFor(file)), std::move(body),
        { { "Cache-Control", hashed ? "public, max-age=31536000, immutable" : "no-cache" } } };
}

// The path below the base path, or nullopt when `path` lies outside it.
std::optional<std::string> pathBelowBase(std::string const& path, std::string const& basePath)
{
    // With base "/q": "/q" gives "/", "/q/app.js" gives "/app.js", and "/qx" gives nullopt.
    if (basePath.empty())
        return path;
    if (path == basePath)
        return std::string("/");
    if (path.starts_with(basePath + "/"))
        return path.substr(basePath.size());
    return std::nullopt;
}

} // namespace

HttpReply answerHttpGet(GatewayOptions const& options, json const& data, std::string_view target)
{
    auto queryStart = target.find('?');
    // The query is kept raw and is never percent-decoded.
    auto query = queryStart == std::string_view::npos ? std::string_view() : target.substr(queryStart + 1);
    auto path = percentDecode(target.substr(0, queryStart));
    if (!path || !path->starts_with("/"))
        return textReply(400, "bad path\n");
    auto below = pathBelowBase(*path, options.basePath);
    if (!below) {
        // Only the root outside the base path is redirected, and every other outside path is 404.
        if (*path == "/")
            return { 302, "text/plain; charset=utf-8", "", { { "Location", options.basePath + "/" } } };
        return textReply(404, "not found\n");
    }
    if (*below == CONTROL_UI_BOOTSTRAP_CONFIG_PATH) {
        auto agentId = defaultAgentId(data);
        auto const* agent = findAgent(data, agentId);
        auto identity = agent ? agentIdentity(*agent, options.basePath) : json::object();
        return jsonReply({ { "basePath", options.basePath }, { "assistantName", identity.value("name", "Assistant") },
            { "assistantAvatar", identity.value("avatar", json("")) }, { "assistantAgentId", agentId } });
    }
    if (below->starts_with("/avatar/"))
        return serveAvatar(options, data, below->substr(8), query);
    return serveStatic(options, *below);
}

bool isWebSocketOriginAllowed(std::string_view origin, std::string_view host, GatewayOptions const& options)
{
    // A request without an Origin header is accepted. Otherwise the origin is checked in order
    // against the configured list, the same authority as Host, and then loopback hostnames.
    if (origin.empty())
        return true;
    if (std::find(options.allowedOrigins.begin(), options.allowedOrigins.end(), origin) != options.allowedOrigins.end())
        return true;
    auto schemeEnd = origin.find("://");
    if (schemeEnd == std::string_view::npos)
        return false;
    auto scheme = origin.substr(0, schemeEnd);
    auto authority = origin.substr(schemeEnd + 3);
    if (scheme != "http" && scheme != "https")
        return false;
    if (!host.empty() && authority == host)
        return true;
    // "[::1]:5173" gives "[::1]" and "localhost:5173" gives "localhost". A '[' with no ']' yields
    // an empty hostname, which is refused.
    auto hostname = authority.starts_with("[") ? authority.substr(0, authority.find(']') + 1) : authority.substr(0, authority.find(':'));
    return hostname == "localhost" || hostname == "127.0.0.1" || hostname == "[::1]";
}
