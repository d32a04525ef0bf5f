/*
 * Turns a request path into the bytes and content type to serve from the embedded, path-sorted
 * table. serveAsset first runs resolveAsset, which percent-decodes the path and tries candidate
 * keys by binary search in findAsset before it falls back to the index document. It then runs
 * decompressAsset, which Brotli-decodes into a buffer of the recorded size, and contentTypeForPath
 * for the type. The first failure is returned through TRY.
 */
#include "asset-lookup.hpp"

#include "percent-decode.hpp"

#include <algorithm>
#include <array>
#include <brotli/decode.h>
#include <cctype>
#include <utility>

namespace brimlet {
namespace {

// Keys always carry one leading '/'; the lookup steps may hand over a path
// with or without it.
std::string keyFor(std::string_view path)
{
    if (path.starts_with('/'))
        return std::string(path);
    return "/" + std::string(path);
}

std::string lowerCaseExtension(std::string_view path)
{
    auto slash = path.rfind('/');
    // Only the last path segment counts, so "a.b/c" has no extension and "APP.JS" gives "js".
    auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    std::string extension(name.substr(dot + 1));
    for (auto& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

} // namespace

const EmbeddedAsset* findAsset(AssetTable table, std::string_view key)
{
    // lower_bound needs the table sorted by path in byte order, as the table promises. The exact
    // compare after it rejects the nearest larger key.
    auto found = std::lower_bound(table.begin(), table.end(), key,
        [](const EmbeddedAsset& asset, std::string_view wanted) { return asset.path < wanted; });
    if (found == table.end() || found->path != key)
        return nullptr;
    return &*found;
}

Result<const EmbeddedAsset*> resolveAsset(AssetTable table, std::string_view requestPath, const LogSink& log)
{
    auto decoded = percentDecode(requestPath);
    // An empty path becomes index.html. "/" becomes "" after the strip, and its third candidate
    // key is "/index.html".
    std::string path = decoded.empty() ? std::string("index.html") : std::move(decoded);
    if (path.starts_with('/'))
        path.erase(0, 1);

    // For "/docs" the keys tried are "/docs", "/docs.html" and "/docs/index.html", in that order.
    for (auto const& candidate : { path, path + ".html", path + "/index.html" }) {
        if (auto* asset = findAsset(table, keyFor(candidate)))
            return asset;
    }
    if (log)
        log(LogLevel::Debug, "asset not found: " + keyFor(path) + ", serving index.html");
    if (auto* asset = findAsset(table, "/index.html"))
        return asset;
    return Error { ErrorCode::NotFound, "asset not found: " + keyFor(path) };
}

Result<std::vector<unsigned char>> decompressAsset(const EmbeddedAsset& asset)
{
    std::vector<unsigned char> bytes(asset.size);
    std::size_t decodedSize = bytes.size();
    auto status = BrotliDecoderDecompress(asset.compressedSize, asset.compressed, &decodedSize, bytes.data());
    // The length check catches output shorter than the recorded size, which the decoder still
    // reports as success.
    if (status != BROTLI_DECODER_RESULT_SUCCESS || decodedSize != asset.size)
        return Error { ErrorCode::Corrupt, "cannot decompress " + std::string(asset.path) };
    return bytes;
}

std::string_view contentTypeForPath(std::string_view path)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> types { {
        { "html", "text/html" },
        { "js", "text/javascript" },
        { "css", "text/css" },
        { "svg", "image/svg+xml" },
        { "ico", "image/x-icon" },
        { "png", "image/png" },
        { "wasm", "application/wasm" },
        { "json", "application/json" },
    } };
    auto extension = lowerCaseExtension(path);
    for (auto const& [known, type] : types) {
        if (extension == known)
            return type;
    }
    return "application/octet-stream";
}

Result<ServedAsset> serveAsset(AssetTable table, std::string_view requestPath, const LogSink& log)
{
    auto* asset = TRY(resolveAsset(table, requestPath, log));
    auto bytes = TRY(decompressAsset(*asset));
    return ServedAsset { asset->path, contentTypeForPath(asset->path), std::move(bytes) };
}

} // namespace brimlet
