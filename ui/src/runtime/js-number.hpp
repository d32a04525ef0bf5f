#pragma once
// JavaScript number semantics, for code that must print and round exactly as
// the browser would.
#include <string>
#include <string_view>

namespace ui {

// Math.round: the nearest integer, halves toward +infinity; NaN stays NaN.
double jsRound(double value);

// String(number): the shortest text that reads back as the same double,
// laid out as JavaScript does ("1e+21", "0.000001", "1e-7", "-0" as "0").
std::string numberToString(double value);

// String.prototype.trim over UTF-8: strips the white space and line
// terminators JavaScript knows (ASCII blanks, no-break space, the Unicode
// space separators, U+2028/9 and U+FEFF) from both ends.
std::string jsTrim(std::string_view text);

// Number(text): surrounding white space ignored, "" is 0, "0x1F", "0b11",
// "0o17", "Infinity" accepted, anything else not a number is NaN.
double parseNumber(std::string_view text);

} // namespace ui
