/*
 * Turns millisecond timestamps and durations into short English text. Each public function first
 * rejects a missing or non-finite input. It then rounds the magnitude to seconds and climbs
 * through minutes, hours and days. Each unit is rounded from the already-rounded one before the
 * next threshold is tested. The helpers in the anonymous namespace supply the rounding, the
 * integer printing and the "ago"/"in" wording.
 */
#include "format-time.hpp"

#include <cmath>

namespace quorvane {

namespace {

// Math.round: halves go toward +infinity.
double roundHalfUp(double value) { return std::floor(value + 0.5); }

std::string integerText(double value) { return std::to_string(static_cast<long long>(value)); }

std::string relative(double amount, const char* unit, bool past)
{
    auto text = integerText(amount) + unit;
    return past ? text + " ago" : "in " + text;
}

} // namespace

std::string formatRelativeTimestamp(std::optional<double> timestampMs, double nowMs, const std::string& fallback)
{
    if (!timestampMs || !std::isfinite(*timestampMs))
        return fallback;
    double diff = nowMs - *timestampMs;
    // A zero difference counts as past, so a timestamp equal to now reads "just now".
    bool past = diff >= 0;
    double seconds = roundHalfUp(std::fabs(diff) / 1000);
    if (seconds < 60)
        return past ? "just now" : "in <1m";
    double minutes = roundHalfUp(seconds / 60);
    if (minutes < 60)
        return relative(minutes, "m", past);
    double hours = roundHalfUp(minutes / 60);
    // Hours turn into days at 48, not 24: 30 h reads "30h ago" while 48 h reads "2d ago".
    if (hours < 48)
        return relative(hours, "h", past);
    return relative(roundHalfUp(hours / 24), "d", past);
}

std::string formatDurationHuman(std::optional<double> ms, const std::string& fallback)
{
    if (!ms || !std::isfinite(*ms) || *ms < 0)
        return fallback;
    if (*ms < 1000)
        return integerText(roundHalfUp(*ms)) + "ms";
    double seconds = roundHalfUp(*ms / 1000);
    if (seconds < 60)
        return integerText(seconds) + "s";
    double minutes = roundHalfUp(seconds / 60);
    if (minutes < 60)
        return integerText(minutes) + "m";
    double hours = roundHalfUp(minutes / 60);
    if (hours < 24)
        return integerText(hours) + "h";
    return integerText(roundHalfUp(hours / 24)) + "d";
}

std::optional<std::string> formatDurationCompact(std::optional<double> ms, DurationSpacing spacing)
{
    if (!ms || !std::isfinite(*ms) || *ms <= 0)
        return std::nullopt;
    if (*ms < 1000)
        return integerText(roundHalfUp(*ms)) + "ms";
    // Example: 3,725,000 ms rounds to 3725 s, which splits into 1 h, 2 m and 5 s; the hours branch
    // prints "1h2m" and drops the seconds.
    auto totalSeconds = static_cast<long long>(roundHalfUp(*ms / 1000));
    long long hours = totalSeconds / 3600;
    long long minutes = (totalSeconds % 3600) / 60;
    long long seconds = totalSeconds % 60;
    std::string separator = spacing == DurationSpacing::Spaced ? " " : "";
    auto pair = [&](long long major, const char* majorUnit, long long minor, const char* minorUnit) {
        auto text = std::to_string(major) + majorUnit;
        // A zero minor unit is left out, so 3,600,000 ms prints "1h" and not "1h0m".
        return minor ? text + separator + std::to_string(minor) + minorUnit : text;
    };
    if (hours >= 24)
        return pair(hours / 24, "d", hours % 24, "h");
    if (hours)
        return pair(hours, "h", minutes, "m");
    if (minutes)
        return pair(minutes, "m", seconds, "s");
    return std::to_string(seconds) + "s";
}

} // namespace quorvane
