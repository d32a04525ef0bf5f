#pragma once
// The bundle compiled into the program: one entry per file, sorted by path
// (byte order, no duplicates), holding only Brotli-compressed bytes.
#include <cstddef>
#include <span>
#include <string_view>

namespace brimlet {

struct EmbeddedAsset {
    std::string_view path;
    const unsigned char* compressed;
    std::size_t compressedSize;
    std::size_t size;
};

using AssetTable = std::span<const EmbeddedAsset>;

// The table generated from the front-end bundle at build time.
AssetTable embeddedAssets();

// Where the generated table came from ("dist" or "fallback"), for logs.
std::string_view embeddedBundleSource();

} // namespace brimlet
