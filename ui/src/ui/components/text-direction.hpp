#pragma once
// Which way a piece of text runs, decided by its first letter-like
// character: right-to-left scripts (Hebrew, Arabic, ...) give "rtl".
#include <functional>
#include <string>
#include <string_view>

namespace quorvane {

// A caller's own test for characters to pass over, besides white space,
// punctuation and symbols.
using SkipCharacter = std::function<bool(char32_t)>;

std::string detectTextDirection(std::string_view text, const SkipCharacter& skip = nullptr);

} // namespace quorvane
