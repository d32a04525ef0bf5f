#pragma once
// Text helpers over UTF-8 strings that must agree with the browser's
// UTF-16 view of the same text.
#include <optional>
#include <string>
#include <string_view>

namespace ui {

// The number of UTF-16 code units of the text (String.length). Each byte of
// an invalid UTF-8 sequence counts as one replacement character.
size_t utf16Length(std::string_view utf8);

// The longest prefix of at most `units` UTF-16 code units. A character that
// needs a surrogate pair is never split: it is left out whole.
std::string utf16Prefix(std::string_view utf8, size_t units);

// The text without leading and trailing ASCII white space.
std::string trim(std::string_view text);

// application/x-www-form-urlencoded decoding ("+" is a space); a broken
// escape stays as it is.
std::string formDecode(std::string_view text);

// The value of `name` in a query string ("a=1&b=2", with or without "?"),
// decoded; nullopt when absent.
std::optional<std::string> queryParameter(std::string_view query, std::string_view name);

// Escapes & < > " ' for HTML text and attribute values.
std::string escapeHtml(std::string_view text);

} // namespace ui
