/*
 * Table tests for the relative-time and duration formatters. All cases are measured against one
 * fixed now, so the results never depend on the real clock. The cases sit on rounding boundaries,
 * where a value is rounded in one unit before the next larger unit is chosen.
 */
#include "infra/format-time/format-time.hpp"

#include <gtest/gtest.h>

using namespace quorvane;

namespace {
constexpr double now = 1'767'225'600'000;
constexpr double minute = 60'000, hour = 3'600'000;
}

TEST(FormatTime, RelativeTimestampCascadesRounding)
{
    static const struct {
        std::optional<double> timestamp;
        const char* expected;
    } cases[] = {
        { now - 59'400, "just now" },
        { now - 59'600, "1m ago" }, // 60 s rounds into a minute
        { now + 30'000, "in <1m" },
        { now + 90 * minute, "in 2h" },
        { now - 47 * hour, "47h ago" },
        { now - 48 * hour, "2d ago" },
        { now - 89.5 * minute, "2h ago" }, // 90 min, then 1.5 h rounded up
        { std::nullopt, "n/a" },
        { std::numeric_limits<double>::infinity(), "n/a" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // 59.4 s rounds down to 59 s and stays 'just now'. The 47 h case shows that days begin
        // only at 48 h.
        EXPECT_EQ(formatRelativeTimestamp(c.timestamp, now), c.expected);
    }
    EXPECT_EQ(formatRelativeTimestamp(std::nullopt, now, "never"), "never");
}

TEST(FormatTime, DurationHuman)
{
    static const struct {
        std::optional<double> ms;
        const char* expected;
    } cases[] = {
        { 999.6, "1000ms" },
        { 0, "0ms" },
        { 89'499, "1m" },
        { 89'500, "2m" }, // 90 s, then 1.5 min rounded up
        { 86'400'000, "1d" },
        { 23 * hour, "23h" },
        { -1, "n/a" },
        { std::nullopt, "n/a" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // 999.6 rounds to 1000 yet stays in milliseconds, so the unit is picked from the raw
        // value. Zero is a valid duration, but negative values give n/a.
        EXPECT_EQ(formatDurationHuman(c.ms), c.expected);
    }
}

TEST(FormatTime, DurationCompact)
{
    static const struct {
        std::optional<double> ms;
        std::optional<std::string> tight;
        std::optional<std::string> spaced;
    } cases[] = {
        { 125'000, "2m5s", "2m 5s" },
        { 3'600'000, "1h", "1h" },
        { 90'061'000, "1d1h", "1d 1h" },
        { 86'400'000 + 59'000, "1d", "1d" }, // minutes and seconds drop with days
        { 450, "450ms", "450ms" },
        { 42'000, "42s", "42s" },
        { 0, std::nullopt, std::nullopt },
        { -5, std::nullopt, std::nullopt },
        { std::nullopt, std::nullopt, std::nullopt },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.tight.value_or("none"));
        EXPECT_EQ(formatDurationCompact(c.ms), c.tight);
        // Days keep only hours, so 90,061,000 ms (1d 1h 1m 1s) prints 1d1h. Zero, negative and
        // absent input all give no text, and the spaced style only adds spaces between parts.
        EXPECT_EQ(formatDurationCompact(c.ms, DurationSpacing::Spaced), c.spaced);
    }
}
