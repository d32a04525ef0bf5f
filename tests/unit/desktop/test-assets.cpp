/*
 * Implements TestBundle, which builds asset tables in the embedded format. Each file is
 * Brotli-compressed, and its path and compressed bytes are kept in storage_. Each entry in
 * entries_ refers into those strings. A std::deque is used because appending to one does not move
 * its existing elements, so earlier entries stay valid as more are added. Both the constructor and
 * addCorruptEntry re-sort the entries by path.
 */
#include "test-assets.hpp"

#include <algorithm>
#include <brotli/encode.h>
#include <stdexcept>

namespace brimlet::testing {
namespace {

std::string compressed(const std::string& content)
{
    // The buffer is the encoder's worst-case bound plus slack; BrotliEncoderCompress writes the
    // real length back into size, and resize trims to it.
    std::string output(BrotliEncoderMaxCompressedSize(content.size()) + 16, '\0');
    std::size_t size = output.size();
    if (!BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, content.size(),
            reinterpret_cast<const uint8_t*>(content.data()), &size, reinterpret_cast<uint8_t*>(output.data())))
        throw std::runtime_error("brotli compression failed");
    output.resize(size);
    return output;
}

} // namespace

TestBundle::TestBundle(std::vector<std::pair<std::string, std::string>> files)
{
    for (auto& [path, content] : files) {
        // Appending to the deque does not move earlier strings, so entries already pushed still
        // refer to valid data.
        auto const& key = storage_.emplace_back(path);
        auto const& bytes = storage_.emplace_back(compressed(content));
        // The last field records the uncompressed length, unlike the middle one, which is the
        // compressed length.
        entries_.push_back({ key, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), content.size() });
    }
    sortEntries();
}

void TestBundle::addCorruptEntry(std::string path, std::size_t claimedSize)
{
    auto const& key = storage_.emplace_back(std::move(path));
    // The explicit length keeps the embedded zero byte, where construction from a plain C string
    // would stop at it.
    auto const& bytes = storage_.emplace_back("\xFF\x00\x13garbage that is not brotli", 28);
    // claimedSize lets a test record any expected size for bytes that cannot be decompressed.
    entries_.push_back({ key, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), claimedSize });
    sortEntries();
}

void TestBundle::sortEntries()
{
    // Only the entry records move; the strings they refer to stay where they are in storage_.
    std::sort(entries_.begin(), entries_.end(), [](auto const& a, auto const& b) { return a.path < b.path; });
}

} // namespace brimlet::testing
