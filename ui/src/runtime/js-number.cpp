#include "js-number.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace ui {

double jsRound(double value)
{
    if (!std::isfinite(value))
        return value;
    double floor = std::floor(value);
    // Comparing the fraction avoids the error of floor(value + 0.5) for
    // 0.49999999999999994.
    double rounded = value - floor >= 0.5 ? floor + 1 : floor;
    if (rounded == 0 && std::signbit(value))
        return -0.0;
    return rounded;
}

namespace {

struct Decimal {
    std::string digits; // no leading or trailing zeros
    int pointPosition; // value = 0.digits * 10^pointPosition
};

Decimal shortestDecimal(double value)
{
    char buffer[40];
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*e", precision - 1, value);
        if (std::strtod(buffer, nullptr) == value)
            break;
    }
    // buffer is "d.ddde±x"
    std::string text(buffer);
    auto exponentAt = text.find('e');
    std::string digits;
    for (size_t i = 0; i < exponentAt; ++i) {
        if (text[i] != '.')
            digits += text[i];
    }
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    int exponent = std::atoi(text.c_str() + exponentAt + 1);
    return { digits, exponent + 1 };
}

} // namespace

std::string numberToString(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (value == 0)
        return "0";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    std::string sign = value < 0 ? "-" : "";
    auto [digits, n] = shortestDecimal(std::fabs(value));
    int k = static_cast<int>(digits.size());
    if (k <= n && n <= 21)
        return sign + digits + std::string(n - k, '0');
    if (0 < n && n <= 21)
        return sign + digits.substr(0, n) + "." + digits.substr(n);
    if (-6 < n && n <= 0)
        return sign + "0." + std::string(-n, '0') + digits;
    std::string exponent = (n - 1 >= 0 ? "+" : "-") + std::to_string(std::abs(n - 1));
    std::string mantissa = k == 1 ? digits : digits.substr(0, 1) + "." + digits.substr(1);
    return sign + mantissa + "e" + exponent;
}

namespace {

bool isJsWhiteSpace(std::string_view text, size_t at, size_t& length)
{
    unsigned char c = text[at];
    if (c == ' ' || (c >= '\t' && c <= '\r')) {
        length = 1;
        return true;
    }
    // U+00A0, U+FEFF, U+2028, U+2029 and the U+2000 block spaces in UTF-8.
    static constexpr std::string_view multiByte[] = {
        "\xC2\xA0", "\xEF\xBB\xBF", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE1\x9A\x80",
        "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80",
    };
    for (auto space : multiByte) {
        if (text.substr(at, space.size()) == space) {
            length = space.size();
            return true;
        }
    }
    if (text.substr(at, 2) == "\xE2\x80" && at + 2 < text.size()) {
        unsigned char last = text[at + 2];
        if (last >= 0x80 && last <= 0x8A) {
            length = 3;
            return true;
        }
    }
    return false;
}

std::string_view trimJsWhiteSpace(std::string_view text)
{
    size_t length = 0;
    while (!text.empty() && isJsWhiteSpace(text, 0, length))
        text.remove_prefix(length);
    bool trimmed = true;
    while (!text.empty() && trimmed) {
        trimmed = false;
        for (size_t width = 1; width <= 3 && width <= text.size(); ++width) {
            if (isJsWhiteSpace(text, text.size() - width, length) && length == width) {
                text.remove_suffix(width);
                trimmed = true;
                break;
            }
        }
    }
    return text;
}

double parseRadixInteger(std::string_view digits, int radix)
{
    if (digits.empty())
        return std::numeric_limits<double>::quiet_NaN();
    double result = 0;
    for (char c : digits) {
        int digit = c >= '0' && c <= '9' ? c - '0'
            : c >= 'a' && c <= 'z'       ? c - 'a' + 10
            : c >= 'A' && c <= 'Z'       ? c - 'A' + 10
                                         : 99;
        if (digit >= radix)
            return std::numeric_limits<double>::quiet_NaN();
        result = result * radix + digit;
    }
    return result;
}

bool isDecimalLiteral(std::string_view text)
{
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    size_t integerDigits = 0, fractionDigits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        ++i, ++integerDigits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i, ++fractionDigits;
    }
    if (integerDigits + fractionDigits == 0)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        size_t exponentDigits = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i, ++exponentDigits;
        if (exponentDigits == 0)
            return false;
    }
    return i == text.size();
}

} // namespace

double parseNumber(std::string_view text)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    text = trimJsWhiteSpace(text);
    if (text.empty())
        return 0;
    if (text.size() > 2 && text[0] == '0') {
        char prefix = static_cast<char>(std::tolower(static_cast<unsigned char>(text[1])));
        if (prefix == 'x')
            return parseRadixInteger(text.substr(2), 16);
        if (prefix == 'o')
            return parseRadixInteger(text.substr(2), 8);
        if (prefix == 'b')
            return parseRadixInteger(text.substr(2), 2);
    }
    if (text == "Infinity" || text == "+Infinity")
        return std::numeric_limits<double>::infinity();
    if (text == "-Infinity")
        return -std::numeric_limits<double>::infinity();
    if (!isDecimalLiteral(text))
        return nan;
    return std::strtod(std::string(text).c_str(), nullptr);
}

} // namespace ui
