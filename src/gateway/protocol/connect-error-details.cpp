#include "gateway/protocol/connect-error-details.hpp"

#include <nlohmann/json.hpp>

namespace {

// The white space and line terminators that JavaScript's trim() removes.
bool isJavaScriptWhiteSpace(char32_t c)
{
    switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F:
    case 0x205F: case 0x3000: case 0xFEFF:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

// Decodes one UTF-8 sequence at `index` and advances past it. Malformed bytes
// decode as U+FFFD, which is not blank, so odd input counts as "has text".
char32_t nextCodePoint(std::string const& text, size_t& index)
{
    auto lead = static_cast<unsigned char>(text[index++]);
    int length = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (length < 0)
        return 0xFFFD;
    char32_t value = length == 0 ? lead : lead & (0x3F >> length);
    for (int i = 0; i < length; ++i) {
        if (index >= text.size() || (static_cast<unsigned char>(text[index]) & 0xC0) != 0x80)
            return 0xFFFD;
        value = (value << 6) | (static_cast<unsigned char>(text[index++]) & 0x3F);
    }
    return value;
}

bool hasNonBlankCharacter(std::string const& text)
{
    for (size_t index = 0; index < text.size();) {
        if (!isJavaScriptWhiteSpace(nextCodePoint(text, index)))
            return true;
    }
    return false;
}

} // namespace

std::optional<std::string> readConnectErrorDetailCode(nlohmann::json const& details)
{
    if (!details.is_object())
        return std::nullopt;
    auto code = details.find("code");
    if (code == details.end() || !code->is_string())
        return std::nullopt;
    auto const& text = code->get_ref<std::string const&>();
    if (!hasNonBlankCharacter(text))
        return std::nullopt;
    return text;
}
