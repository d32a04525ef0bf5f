#include "percent-decode.hpp"

#include <optional>

namespace brimlet {
namespace {

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

std::optional<int> hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return std::nullopt;
}

struct SequenceShape {
    int length;
    unsigned char secondLow;
    unsigned char secondHigh;
};

// The well-formed UTF-8 table: the lead byte fixes the length and the range
// of the second byte; every later byte is 80..BF. Length 0 marks a byte that
// can never start a sequence.
SequenceShape shapeOfLead(unsigned char lead)
{
    if (lead <= 0x7F)
        return { 1, 0, 0 };
    if (lead >= 0xC2 && lead <= 0xDF)
        return { 2, 0x80, 0xBF };
    if (lead == 0xE0)
        return { 3, 0xA0, 0xBF };
    if (lead == 0xED)
        return { 3, 0x80, 0x9F };
    if (lead >= 0xE1 && lead <= 0xEF)
        return { 3, 0x80, 0xBF };
    if (lead == 0xF0)
        return { 4, 0x90, 0xBF };
    if (lead >= 0xF1 && lead <= 0xF3)
        return { 4, 0x80, 0xBF };
    if (lead == 0xF4)
        return { 4, 0x80, 0x8F };
    return { 0, 0, 0 };
}

// How many bytes from `at` form a well-formed sequence, or, when they do not,
// the negated length of the maximal subpart that one U+FFFD replaces.
int measureSequence(std::string_view bytes, std::size_t at)
{
    auto shape = shapeOfLead(static_cast<unsigned char>(bytes[at]));
    if (shape.length == 0)
        return -1;
    for (int index = 1; index < shape.length; ++index) {
        if (at + index >= bytes.size())
            return -index;
        auto byte = static_cast<unsigned char>(bytes[at + index]);
        auto low = index == 1 ? shape.secondLow : 0x80;
        auto high = index == 1 ? shape.secondHigh : 0xBF;
        if (byte < low || byte > high)
            return -index;
    }
    return shape.length;
}

} // namespace

std::string toValidUtf8(std::string_view bytes)
{
    std::string output;
    output.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        int length = measureSequence(bytes, at);
        if (length > 0) {
            output.append(bytes.substr(at, length));
            at += length;
            continue;
        }
        output.append(replacementCharacter);
        at += -length;
    }
    return output;
}

std::string percentDecode(std::string_view input)
{
    std::string bytes;
    bytes.reserve(input.size());
    for (std::size_t at = 0; at < input.size(); ++at) {
        bool hasTwoMore = at + 2 < input.size();
        auto high = hasTwoMore ? hexValue(input[at + 1]) : std::nullopt;
        auto low = hasTwoMore ? hexValue(input[at + 2]) : std::nullopt;
        if (input[at] != '%' || !high || !low) {
            bytes.push_back(input[at]);
            continue;
        }
        bytes.push_back(static_cast<char>(*high * 16 + *low));
        at += 2;
    }
    return toValidUtf8(bytes);
}

} // namespace brimlet
