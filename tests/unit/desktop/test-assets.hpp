#pragma once
// Builds small asset tables in the embedded format for tests.
#include "asset-table.hpp"

#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace brimlet::testing {

class TestBundle {
public:
    // Files as (path, content); compressed as the embedder does and sorted.
    explicit TestBundle(std::vector<std::pair<std::string, std::string>> files);

    // Adds an entry whose bytes are not a valid Brotli stream.
    void addCorruptEntry(std::string path, std::size_t claimedSize);

    AssetTable table() const { return entries_; }

private:
    void sortEntries();

    std::deque<std::string> storage_;
    std::vector<EmbeddedAsset> entries_;
};

} // namespace brimlet::testing
