/*
 * Finds the direction of a text from its first code point that is not white space, punctuation or
 * a symbol, and is not skipped by the caller. The text is decoded from UTF-8 one code point at a
 * time, and the range tables are searched by binary search. Empty text, or text made only of
 * skipped characters, gives "ltr".
 */
#include "text-direction.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace quorvane {

namespace {

struct CodePointRange {
    char32_t first;
    char32_t last;
};

#include "text-direction-tables.inc"

template <size_t Count>
bool inRanges(const CodePointRange (&ranges)[Count], char32_t codePoint)
{
    // This needs the ranges sorted by first and not overlapping. upper_bound finds the first range
    // starting after the code point, and the range before it holds the point if its last is not
    // lower. With {10,20},{30,40}, the value 35 lands in {30,40}, while 25 finds {10,20} and fails
    // because 25 is above 20.
    auto found = std::upper_bound(std::begin(ranges), std::end(ranges), codePoint,
        [](char32_t value, const CodePointRange& range) { return value < range.first; });
    return found != std::begin(ranges) && codePoint <= std::prev(found)->last;
}

// JavaScript's \s: ASCII blanks, NBSP, the Zs space separators, line and
// paragraph separators and the byte order mark.
bool isWhiteSpace(char32_t c)
{
    if (c == 0x09 || c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x20 || c == 0xA0)
        return true;
    return c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F
        || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// Decodes one UTF-8 sequence; an invalid byte reads as U+FFFD.
char32_t nextCodePoint(std::string_view text, size_t& at)
{
    auto byte = static_cast<unsigned char>(text[at]);
    // The sequence length comes from the lead byte. A stray continuation byte, or a lead byte of
    // 0xF8 or above, gives 0 and is read as U+FFFD.
    int length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || at + length > text.size()) {
        ++at;
        return 0xFFFD;
    }
    // This keeps the payload bits of the lead byte: 0x7F >> 2 is 0x1F for two bytes, 0x0F for
    // three and 0x07 for four.
    char32_t value = length == 1 ? byte : byte & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        auto continuation = static_cast<unsigned char>(text[at + i]);
        if ((continuation & 0xC0) != 0x80) {
            // Only the lead byte is consumed, so the offending byte is read again as the start of
            // the next sequence.
            ++at;
            return 0xFFFD;
        }
        value = (value << 6) | (continuation & 0x3F);
    }
    at += length;
    return value;
}

} // namespace

std::string detectTextDirection(std::string_view text, const SkipCharacter& skip)
{
    size_t at = 0;
    while (at < text.size()) {
        char32_t c = nextCodePoint(text, at);
        if (isWhiteSpace(c) || inRanges(PUNCTUATION_AND_SYMBOL_RANGES, c) || (skip && skip(c)))
            continue;
        return inRanges(RTL_SCRIPT_RANGES, c) ? "rtl" : "ltr";
    }
    return "ltr";
}

} // namespace quorvane
