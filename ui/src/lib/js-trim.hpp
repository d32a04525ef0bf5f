#pragma once
#include <string>
#include <string_view>

namespace brimlet {

// String.prototype.trim over UTF-8: strips the white space and line
// terminators JavaScript knows (ASCII blanks, no-break space, the Unicode
// space separators, U+2028/9 and U+FEFF) from both ends.
std::string jsTrim(std::string_view text);

} // namespace brimlet
