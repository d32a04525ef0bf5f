#pragma once
#include "asset-table.hpp"
#include "log.hpp"
#include "result.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace brimlet {

struct ServedAsset {
    std::string_view path;
    std::string_view contentType;
    std::vector<unsigned char> bytes;
};

// The entry whose key is exactly `key`, or null.
const EmbeddedAsset* findAsset(AssetTable table, std::string_view key);

// Resolves a request path (still percent-encoded, as the URL carries it) to
// an entry: exact key, then ".html" appended, then "/index.html" appended,
// then the index document after a debug line naming the missing path.
// Fails with NotFound only when even the index document is absent.
Result<const EmbeddedAsset*> resolveAsset(AssetTable table, std::string_view requestPath, const LogSink& log);

// Decompresses one entry; a stream that is damaged, truncated or of the
// wrong length is Corrupt.
Result<std::vector<unsigned char>> decompressAsset(const EmbeddedAsset& asset);

// The content type served for a bundle path, chosen by its extension.
std::string_view contentTypeForPath(std::string_view path);

// Resolution, decompression and typing of one request.
Result<ServedAsset> serveAsset(AssetTable table, std::string_view requestPath, const LogSink& log);

} // namespace brimlet
