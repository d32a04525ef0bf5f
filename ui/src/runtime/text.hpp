#pragma once
// Text helpers over UTF-8 strings that must agree with the browser's
// UTF-16 view of the same text.
#include <string>
#include <string_view>

namespace ui {

// The number of UTF-16 code units of the text (String.length). Each byte of
// an invalid UTF-8 sequence counts as one replacement character.
size_t utf16Length(std::string_view utf8);

// The longest prefix of at most `units` UTF-16 code units. A character that
// needs a surrogate pair is never split: it is left out whole.
std::string utf16Prefix(std::string_view utf8, size_t units);

// Escapes & < > " ' for HTML text and attribute values.
std::string escapeHtml(std::string_view text);

} // namespace ui
