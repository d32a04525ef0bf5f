/*
 * Converts bytes to and from unpadded base64url by pushing bits through a 32-bit buffer. Encoding
 * emits one character per six bits and decoding one byte per eight. Leftover bits at the end are
 * padded with zeros when encoding and dropped when decoding.
 */
#include "gateway/protocol/base64url.hpp"

namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int sextetOf(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '-')
        return 62;
    if (c == '_')
        return 63;
    return -1;
}

} // namespace

std::string base64UrlEncode(std::span<std::uint8_t const> bytes)
{
    std::string text;
    // Reserves ceil(4n/3) characters, for example 4 for 3 bytes and 2 for 1 byte.
    text.reserve((bytes.size() * 4 + 2) / 3);
    std::uint32_t buffer = 0;
    int bits = 0;
    for (auto byte : bytes) {
        buffer = (buffer << 8) | byte;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            text += alphabet[(buffer >> bits) & 0x3F];
        }
    }
    if (bits > 0)
        text += alphabet[(buffer << (6 - bits)) & 0x3F];
    return text;
}

std::optional<std::vector<std::uint8_t>> base64UrlDecode(std::string_view text)
{
    while (!text.empty() && text.back() == '=')
        text.remove_suffix(1);
    // A single leftover character carries only six bits, which can never form a whole byte.
    if (text.size() % 4 == 1)
        return std::nullopt;

    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() * 3 / 4);
    std::uint32_t buffer = 0;
    int bits = 0;
    for (char c : text) {
        int sextet = sextetOf(c);
        if (sextet < 0)
            return std::nullopt;
        buffer = (buffer << 6) | static_cast<std::uint32_t>(sextet);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<std::uint8_t>((buffer >> bits) & 0xFF));
        }
    }
    return bytes;
}
