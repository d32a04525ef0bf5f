#pragma once
#include <string>
#include <string_view>

namespace brimlet {

// Decodes every "%XY" with two hex digits; a '%' not followed by two hex
// digits stays as it is. The decoded bytes are then read as UTF-8, and each
// maximal invalid subsequence becomes one U+FFFD, so the result is always
// valid UTF-8.
std::string percentDecode(std::string_view input);

// Replaces each maximal invalid UTF-8 subsequence with U+FFFD.
std::string toValidUtf8(std::string_view bytes);

} // namespace brimlet
