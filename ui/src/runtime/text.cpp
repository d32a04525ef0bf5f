#include "text.hpp"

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
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || at + length > text.size())
        return { 1, 1 };
    for (size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80)
            return { 1, 1 };
    }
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
        if (used + sequence.units > units)
            break;
        at += sequence.bytes;
        used += sequence.units;
    }
    return std::string(utf8.substr(0, at));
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
