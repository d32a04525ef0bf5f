/*
 * Walks UTF-8 text one sequence at a time so that lengths and cut points agree with the browser's
 * UTF-16 count, and adds small string helpers: ASCII trimming, form decoding, query lookup and
 * HTML escaping. sequenceAt is the shared step. utf16Length adds up the unit width of each
 * sequence, and utf16Prefix stops before the first sequence that would go past the limit.
 * queryParameter uses formDecode on both names and values.
 */
#include "text.hpp"

#include <cctype>

namespace ui {

namespace {

// The byte length of the UTF-8 sequence at `at` and its UTF-16 width;
// an invalid lead or truncated sequence is one byte wide.
struct Sequence {
    size_t bytes;
    size_t units;
};

Sequence sequenceAt(std::string_view text, size_t at)
{
    unsigned char lead = text[at];
    // The lead byte sets the length. A byte below 0x80 is ASCII, and the top bits of a multi-byte
    // lead select two, three or four bytes. A continuation byte or any other lead gives 0, which
    // is then treated as invalid.
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || at + length > text.size())
        return { 1, 1 };
    for (size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80)
            return { 1, 1 };
    }
    // Only four-byte sequences need a UTF-16 surrogate pair, so they count as two units and all
    // others as one.
    return { length, length == 4 ? size_t { 2 } : size_t { 1 } };
}

} // namespace

size_t utf16Length(std::string_view utf8)
{
    size_t units = 0;
    for (size_t at = 0; at < utf8.size();) {
        auto sequence = sequenceAt(utf8, at);
        at += sequence.bytes;
        units += sequence.units;
    }
    return units;
}

std::string utf16Prefix(std::string_view utf8, size_t units)
{
    size_t at = 0, used = 0;
    while (at < utf8.size()) {
        auto sequence = sequenceAt(utf8, at);
        // Example: a four-byte character with units = 1 gives 0 + 2 > 1, so the loop stops and the
        // prefix is empty rather than half of a pair.
        if (used + sequence.units > units)
            break;
        at += sequence.bytes;
        used += sequence.units;
    }
    return std::string(utf8.substr(0, at));
}

std::string trim(std::string_view text)
{
    size_t first = 0, last = text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(text[first])))
        ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1])))
        --last;
    return std::string(text.substr(first, last - first));
}

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string formDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::optional<std::string> queryParameter(std::string_view query, std::string_view name)
{
    if (!query.empty() && query.front() == '?')
        query.remove_prefix(1);
    while (!query.empty()) {
        auto end = query.find('&');
        auto pair = query.substr(0, end);
        auto equals = pair.find('=');
        // Names are compared after decoding, so "a+b" matches "a b". The first matching pair wins,
        // and a bare name with no '=' yields an empty string.
        if (formDecode(pair.substr(0, equals)) == name)
            return equals == std::string_view::npos ? std::string() : formDecode(pair.substr(equals + 1));
        if (end == std::string_view::npos)
            break;
        query.remove_prefix(end + 1);
    }
    return std::nullopt;
}

std::string escapeHtml(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&#39;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

} // namespace ui
