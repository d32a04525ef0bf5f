// The table compiled into the shell, whichever bundle it was built from.
#include "asset-lookup.hpp"
#include "asset-table.hpp"

#include <gtest/gtest.h>
#include <string>

namespace brimlet {
namespace {

// Failure is turned into an "<error: ...>" string so that it shows up in the assertion message
// instead of stopping the test.
std::string servedText(std::string_view path)
{
    auto served = serveAsset(embeddedAssets(), path, {});
    if (served.isError())
        return "<error: " + served.error().message + ">";
    return { served.value().bytes.begin(), served.value().bytes.end() };
}

// The "./assets/..." (or "/assets/...") references of a document, as keys.
std::vector<std::string> assetReferences(const std::string& document)
{
    std::vector<std::string> keys;
    // Each search resumes at at + 1, so every occurrence of "assets/" is visited once.
    for (auto at = document.find("assets/"); at != std::string::npos; at = document.find("assets/", at + 1)) {
        // Only matches preceded by "\"./" or "\"/" count, that is quoted references; for
        // "\"./assets/app.js\"" the key becomes "/assets/app.js".
        bool relative = at >= 3 && document.compare(at - 3, 3, "\"./") == 0;
        bool absolute = at >= 2 && document.compare(at - 2, 2, "\"/") == 0;
        if (!relative && !absolute)
            continue;
        // Without a closing quote, end is npos and substr takes the rest of the document.
        auto end = document.find('"', at);
        keys.push_back("/" + document.substr(at, end - at));
    }
    return keys;
}

TEST(EmbeddedBundle, IsSortedAndHoldsBothDocuments)
{
    auto table = embeddedAssets();
    // On failure the message names the bundle the table was built from.
    ASSERT_FALSE(table.empty()) << embeddedBundleSource();
    // Strict less-than also rules out two entries with the same path.
    for (std::size_t index = 1; index < table.size(); ++index)
        EXPECT_LT(table[index - 1].path, table[index].path);
    EXPECT_NE(findAsset(table, "/brimlet.html"), nullptr);
    EXPECT_NE(findAsset(table, "/index.html"), nullptr);
}

TEST(EmbeddedBundle, ServesItsHashedScriptsAsScripts)
{
    int scripts = 0;
    for (auto const& asset : embeddedAssets()) {
        // Only files under /assets/ ending in .js are checked here; at least one must exist for
        // the test to pass.
        if (!asset.path.starts_with("/assets/") || !asset.path.ends_with(".js"))
            continue;
        SCOPED_TRACE(std::string(asset.path));
        auto served = serveAsset(embeddedAssets(), asset.path, {});
        ASSERT_TRUE(served.isOk()) << served.error().message;
        EXPECT_EQ(served.value().path, asset.path);
        EXPECT_EQ(served.value().contentType, "text/javascript");
        // The served bytes must be as long as the size recorded in the table entry.
        EXPECT_EQ(served.value().bytes.size(), asset.size);
        ++scripts;
    }
    EXPECT_GT(scripts, 0);
}

TEST(EmbeddedBundle, EveryAssetTheProductDocumentNamesIsInTheTable)
{
    auto document = servedText("/brimlet.html");
    auto references = assetReferences(document);
    EXPECT_FALSE(references.empty()) << document;
    for (auto const& key : references) {
        SCOPED_TRACE(key);
        EXPECT_NE(findAsset(embeddedAssets(), key), nullptr);
    }
}

TEST(EmbeddedBundle, EveryEntryDecompresses)
{
    for (auto const& asset : embeddedAssets()) {
        SCOPED_TRACE(std::string(asset.path));
        // Every entry is decompressed, including ones no other test serves.
        EXPECT_TRUE(decompressAsset(asset).isOk());
    }
}

} // namespace
} // namespace brimlet
