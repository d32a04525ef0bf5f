/*
 * Tests how the desktop shell serves bundled web assets. A request path is percent-decoded,
 * matched against the bundle's table by fallback rules, decompressed, and given a content type
 * from its extension. An unknown path falls back to the index document and leaves one debug line
 * naming the decoded path; only a missing index gives NotFound. RecordingLog captures those lines,
 * and TestBundle builds tables, corrupt entries included, from in-memory files.
 */
#include "asset-lookup.hpp"
#include "test-assets.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace brimlet {
namespace {

using testing::TestBundle;
using Files = std::vector<std::pair<std::string, std::string>>;

struct LogLine {
    LogLevel level;
    std::string text;
};

// Collects every line passed to its sink. The sink captures this, so the log must outlive any call
// that uses it.
struct RecordingLog {
    std::vector<LogLine> lines;
    LogSink sink()
    {
        return [this](LogLevel level, std::string_view text) { lines.push_back({ level, std::string(text) }); };
    }
};

std::string text(const std::vector<unsigned char>& bytes)
{
    return { bytes.begin(), bytes.end() };
}

TestBundle productBundle()
{
    // Besides the two HTML entry points, a hashed script and a nested index, the bundle holds a
    // name with a literal percent sign and the name the replacement-character cases expect.
    return TestBundle({
        { "/brimlet.html", "<product>" },
        { "/index.html", "<console>" },
        { "/assets/brimlet-BQf3dmZx.js", "export const product = 1;" },
        { "/docs/index.html", "<docs>" },
        { "/100%.txt", "percent" },
        { "/\xEF\xBF\xBD.txt", "replacement" },
    });
}

TEST(AssetLookup, ResolvesRequestPathsByTheFallbackRules)
{
    static const struct {
        const char* request;
        const char* servedPath;
        const char* content;
        const char* contentType;
        const char* loggedMissingKey; // null when nothing is logged
    } cases[] = {
        { "/", "/index.html", "<console>", "text/html", nullptr },
        { "", "/index.html", "<console>", "text/html", nullptr },
        { "/brimlet", "/brimlet.html", "<product>", "text/html", nullptr },
        { "/brimlet.html", "/brimlet.html", "<product>", "text/html", nullptr },
        { "/brimlet%2Ehtml", "/brimlet.html", "<product>", "text/html", nullptr },
        { "/brimlet%2ehtml", "/brimlet.html", "<product>", "text/html", nullptr },
        { "/sessions", "/index.html", "<console>", "text/html", "/sessions" },
        { "/assets/brimlet-BQf3dmZx.js", "/assets/brimlet-BQf3dmZx.js", "export const product = 1;", "text/javascript", nullptr },
        { "/docs", "/docs/index.html", "<docs>", "text/html", nullptr },
        // One '/' is dropped and "docs/" plus "/index.html" has two: no match.
        { "/docs/", "/index.html", "<console>", "text/html", "/docs/" },
        // A '%' without two hex digits after it stays a literal '%'.
        { "/100%.txt", "/100%.txt", "percent", "application/octet-stream", nullptr },
        { "/brimlet%2.html", "/index.html", "<console>", "text/html", "/brimlet%2.html" },
        // Bytes that are not UTF-8 decode to U+FFFD, one per maximal subpart.
        { "/%FF.txt", "/\xEF\xBF\xBD.txt", "replacement", "application/octet-stream", nullptr },
        { "/%E2%82.txt", "/\xEF\xBF\xBD.txt", "replacement", "application/octet-stream", nullptr },
    };
    // An extensionless path also tries its .html name, and percent escapes decode in either letter
    // case before matching.
    auto bundle = productBundle();
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string("request \"") + c.request + "\"");
        RecordingLog log;
        // Every case must succeed, because an unknown path still serves the index. The log is what
        // tells a fallback apart from a real match.
        auto served = serveAsset(bundle.table(), c.request, log.sink());
        ASSERT_TRUE(served.isOk()) << served.error().message;
        EXPECT_EQ(served.value().path, c.servedPath);
        EXPECT_EQ(text(served.value().bytes), c.content);
        EXPECT_EQ(served.value().contentType, c.contentType);
        if (!c.loggedMissingKey) {
            EXPECT_TRUE(log.lines.empty());
            continue;
        }
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].level, LogLevel::Debug);
        EXPECT_NE(log.lines[0].text.find(c.loggedMissingKey), std::string::npos) << log.lines[0].text;
    }
}

TEST(AssetLookup, NamesTheDecodedMissingPathInTheDebugLine)
{
    auto bundle = productBundle();
    RecordingLog log;
    auto served = serveAsset(bundle.table(), "/chat%3Fsession%3Dmain", log.sink());
    ASSERT_TRUE(served.isOk());
    ASSERT_EQ(log.lines.size(), 1u);
    // The escapes decode to ? and =, which stay part of the path rather than starting a query.
    EXPECT_NE(log.lines[0].text.find("/chat?session=main"), std::string::npos) << log.lines[0].text;
}

TEST(AssetLookup, AnswersNotFoundWhenEvenTheIndexDocumentIsAbsent)
{
    TestBundle bundle(Files { { "/brimlet.html", "<product>" } });
    RecordingLog log;
    auto served = serveAsset(bundle.table(), "/missing", log.sink());
    ASSERT_TRUE(served.isError());
    // Even with no index to fall back to, the miss is logged once before NotFound is returned.
    EXPECT_EQ(served.error().code, ErrorCode::NotFound);
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST(AssetLookup, ACorruptEntryFailsAloneAndTheRestStillServes)
{
    auto bundle = productBundle();
    bundle.addCorruptEntry("/assets/broken-AAAAAAAA.js", 64);
    // An empty sink is passed, so nothing is logged. The error is confined to the corrupt entry,
    // and the table stays usable for the others.
    auto broken = serveAsset(bundle.table(), "/assets/broken-AAAAAAAA.js", {});
    ASSERT_TRUE(broken.isError());
    EXPECT_EQ(broken.error().code, ErrorCode::Corrupt);

    auto product = serveAsset(bundle.table(), "/brimlet.html", {});
    ASSERT_TRUE(product.isOk());
    EXPECT_EQ(text(product.value().bytes), "<product>");
}

TEST(AssetLookup, AStreamThatDecodesToAnotherLengthIsCorrupt)
{
    TestBundle bundle(Files { { "/index.html", "<console>" } });
    auto entry = bundle.table()[0];
    // The decoded length must equal the entry's recorded size exactly, so one byte short or one
    // byte over is corrupt.
    for (std::size_t claimed : { entry.size - 1, entry.size + 1 }) {
        SCOPED_TRACE(claimed);
        auto forged = entry;
        forged.size = claimed;
        auto bytes = decompressAsset(forged);
        ASSERT_TRUE(bytes.isError());
        EXPECT_EQ(bytes.error().code, ErrorCode::Corrupt);
    }
}

TEST(AssetLookup, ContentTypeFollowsTheExtension)
{
    static const struct {
        const char* path;
        const char* contentType;
    } cases[] = {
        { "/brimlet.html", "text/html" },
        { "/assets/main-D6I8Us_K.js", "text/javascript" },
        { "/assets/main-Din_mjhB.css", "text/css" },
        { "/favicon.svg", "image/svg+xml" },
        { "/favicon.ico", "image/x-icon" },
        { "/favicon-32.png", "image/png" },
        { "/assets/brimlet-abc.wasm", "application/wasm" },
        { "/assets/manifest.json", "application/json" },
        { "/INDEX.HTML", "text/html" },
        { "/assets/font.woff2", "application/octet-stream" },
        { "/LICENSE", "application/octet-stream" },
        { "/dir.js/file", "application/octet-stream" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        // Extensions match in any case and only in the last segment, so /dir.js/file and unknown
        // types get application/octet-stream.
        EXPECT_EQ(contentTypeForPath(c.path), c.contentType);
    }
}

} // namespace
} // namespace brimlet
