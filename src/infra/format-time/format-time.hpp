#pragma once
// Compact English forms of times and durations. Every step rounds half up
// from the previous rounded unit, so 59.5 s cascades into "1m".
#include <optional>
#include <string>

namespace quorvane {

// "just now", "5m ago", "in 2h", "3d ago"; `fallback` for a missing or
// non-finite timestamp.
std::string formatRelativeTimestamp(std::optional<double> timestampMs, double nowMs, const std::string& fallback = "n/a");

// One unit: "950ms", "3s", "2m", "5h", "2d"; `fallback` for a missing,
// non-finite or negative duration.
std::string formatDurationHuman(std::optional<double> ms, const std::string& fallback = "n/a");

enum class DurationSpacing { Tight, Spaced };

// Two units at most: "2m5s" ("2m 5s" spaced), "1h", "1d1h"; none for a
// missing, non-finite, zero or negative duration.
std::optional<std::string> formatDurationCompact(std::optional<double> ms, DurationSpacing spacing = DurationSpacing::Tight);

} // namespace quorvane
