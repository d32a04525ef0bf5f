#pragma once
// The console's short text forms: local date-times, lists, clamps, numbers
// typed by the operator, and one-line summaries of gateway records. Records
// are read as JSON of any shape; a missing or mistyped member reads as absent.
#include "infra/format-time/format-time.hpp"
#include "runtime/json.hpp"
#include "runtime/platform.hpp"

#include <optional>
#include <string>
#include <vector>

namespace quorvane {

// Date and time in the web view's default locale and zone; "n/a" when
// missing or not a number (zero is a date).
std::string formatMs(ui::Intl& intl, std::optional<double> ms);

// "none" for no list; otherwise the non-blank entries joined with ", ".
std::string formatList(const std::optional<std::vector<std::string>>& values);

// At most `max` UTF-16 units, the last one "…" when cut.
std::string clampText(const std::string& text, size_t max = 120);

struct TruncatedText {
    std::string text;
    bool truncated = false;
    size_t total = 0; // UTF-16 units of the whole text
};
TruncatedText truncateText(const std::string& text, size_t max);

// The typed text as a finite number, else `fallback`; blank text is 0.
double toNumber(const std::string& text, double fallback);

std::string formatPresenceSummary(const ui::Json& entry);
std::string formatPresenceAge(const ui::Json& entry, double nowMs);
// "Tue, 1/6/2026, 9:00:00 AM (in 2h)"; "n/a" for none or zero.
std::string formatNextRun(ui::Intl& intl, std::optional<double> ms, double nowMs);
std::string formatSessionTokens(const ui::Json& row);
// Two-space JSON; "" for none.
std::string formatEventPayload(const std::optional<ui::Json>& payload);
std::string formatCronState(ui::Intl& intl, const ui::Json& job);
std::string formatCronSchedule(ui::Intl& intl, const ui::Json& job);
std::string formatCronPayload(const ui::Json& job);

// Number.toString of a JSON number, the text of a string; "" otherwise.
std::string jsonScalarText(const ui::Json& value);

} // namespace quorvane
