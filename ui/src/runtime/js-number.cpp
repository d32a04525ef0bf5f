/*
 * Implements the JavaScript number rules declared in the header. numberToString asks
 * shortestDecimal for the fewest significant digits that read back as the same double, then picks
 * one of four layouts by where the decimal point falls; parseNumber trims with jsTrim, handles
 * radix prefixes and Infinity itself, and hands text to strtod only after isDecimalLiteral has
 * accepted its shape.
 */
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
    // Math.round keeps the sign of zero: -0.3 has floor -1 and fraction 0.7, so rounded is 0 and
    // -0.0 is returned; -0.0 itself also comes back as -0.0.
    if (rounded == 0 && std::signbit(value))
        return -0.0;
    return rounded;
}

namespace {

struct Decimal {
    std::string digits; // no leading or trailing zeros
    int pointPosition; // value = 0.digits * 10^pointPosition
};

// Example: 0.1 first reads back at precision 1 as "1e-01", giving digits "1" and pointPosition 0.
Decimal shortestDecimal(double value)
{
    char buffer[40];
    // Seventeen significant digits always reproduce a double, so the loop ends by then at the
    // latest.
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
    // The branches follow String(number): 1e20 (digits "1", n 21) gets twenty zeros, 123.45 (n 3)
    // splits as "123.45", 0.0001 (n -3) becomes "0.0001", and anything else, such as 1e21 (n 22)
    // or 1e-7 (n -6), takes exponent form.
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

// The UTF-8 forms of the non-ASCII characters that trim() removes.
constexpr std::string_view wideBlanks[] = {
    "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006", "\u2007",
    "\u2008", "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000", "\uFEFF",
};

size_t blankAtStart(std::string_view text)
{
    if (text.empty())
        return 0;
    char c = text.front();
    // ASCII blanks are space and tab through carriage return; bytes of a UTF-8 multibyte sequence
    // are all 0x80 or above, so this single-byte test never splits one.
    if (c == ' ' || (c >= '\t' && c <= '\r'))
        return 1;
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
    char c = text.back();
    if (c == ' ' || (c >= '\t' && c <= '\r'))
        return 1;
    for (auto blank : wideBlanks) {
        if (text.ends_with(blank))
            return blank.size();
    }
    return 0;
}

// Accumulates digit by digit in a double: "1F" in radix 16 gives 1*16+15 = 31. A character outside
// 0-9 and letters maps to 99, above every radix, so it gives NaN like an out-of-range digit.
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

// Accepts an optional sign, digits with an optional fraction, at least one digit in all, and an
// optional exponent that has digits: "5.", ".5" and "1e3" pass, "." and "1e" fail. Checking the
// shape first keeps strtod from accepting forms Number() rejects, such as "inf", "nan" or hex
// floats.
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

std::string jsTrim(std::string_view text)
{
    while (size_t size = blankAtStart(text))
        text.remove_prefix(size);
    while (size_t size = blankAtEnd(text))
        text.remove_suffix(size);
    return std::string(text);
}

double parseNumber(std::string_view input)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    std::string trimmed = jsTrim(input);
    std::string_view text = trimmed;
    if (text.empty())
        return 0;
    // The size test leaves at least one digit after the prefix; "0x" alone falls through to
    // isDecimalLiteral, which rejects it. A sign before the prefix never reaches here, so "-0x10"
    // is NaN.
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
