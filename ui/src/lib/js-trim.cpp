/*
 * Implements jsTrim by peeling one blank at a time off each end of a string_view, then copying
 * what remains.
 */
#include "js-trim.hpp"

#include <array>

namespace brimlet {

namespace {

// The UTF-8 forms of the non-ASCII characters that trim() removes.
constexpr std::array<std::string_view, 18> wideBlanks {
    "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006",
    "\u2007", "\u2008", "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000",
};

// Returns the byte length of the blank at the front, or 0. The ASCII test covers space and the
// five controls from tab through carriage return. U+FEFF and the wide blanks are two or three
// UTF-8 bytes long.
size_t blankAtStart(std::string_view text)
{
    if (text.empty())
        return 0;
    char c = text.front();
    if (c == ' ' || (c >= '\t' && c <= '\r'))
        return 1;
    if (text.starts_with("\uFEFF"))
        return 3;
    for (auto blank : wideBlanks) {
        if (text.starts_with(blank))
            return blank.size();
    }
    return 0;
}

size_t blankAtEnd(std::string_view text)
{
    if (text.empty())
        return 0;
    // Every byte of a multibyte UTF-8 character is 0x80 or above, so this ASCII test on the last
    // byte cannot match inside one.
    char c = text.back();
    if (c == ' ' || (c >= '\t' && c <= '\r'))
        return 1;
    if (text.ends_with("\uFEFF"))
        return 3;
    for (auto blank : wideBlanks) {
        if (text.ends_with(blank))
            return blank.size();
    }
    return 0;
}

} // namespace

std::string jsTrim(std::string_view text)
{
    // A text made only of blanks is empty after this loop, and the second loop then stops at once.
    while (size_t size = blankAtStart(text))
        text.remove_prefix(size);
    while (size_t size = blankAtEnd(text))
        text.remove_suffix(size);
    return std::string(text);
}

} // namespace brimlet
