/*
 * Produces the console's short display strings from plain values and from gateway JSON records.
 * Record readers go through the ui::get* helpers, so a missing or mistyped member comes back
 * empty, and the formatters substitute "n/a", "" or defaults. parseIsoTime converts the date-time
 * text of a cron "at" schedule to epoch milliseconds without depending on the host's time zone,
 * and formatMs then renders it through Intl. Lengths are counted in UTF-16 units so that clamping
 * matches the web view's string lengths.
 */
#include "format.hpp"

#include "runtime/js-number.hpp"
#include "runtime/text.hpp"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace quorvane {

namespace {

// An empty string also counts as blank, because it has no non-space character.
bool isBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n\f\v") == std::string::npos; }

// A missing or non-string member reads as "".
std::string nonEmptyString(const ui::Json& value, std::string_view key)
{
    auto text = ui::getString(value, key);
    return text ? *text : std::string();
}

// Milliseconds of an ISO 8601 date-time ("2026-01-02T03:04:05Z", optional
// fraction and offset) or of a bare date, as Date.parse reads them.
std::optional<double> parseIsoTime(const std::string& text)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int consumed = 0;
    // The date must take exactly ten characters. "2026-1-02" consumes only nine, so it is
    // rejected.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &year, &month, &day, &consumed) != 3 || consumed != 10)
        return std::nullopt;
    std::string rest = text.substr(10);
    double fraction = 0;
    double offsetMinutes = 0;
    if (!rest.empty()) {
        if (rest[0] != 'T' && rest[0] != ' ')
            return std::nullopt;
        int used = 0;
        // Hours and minutes are required after the separator; seconds are optional.
        if (std::sscanf(rest.c_str() + 1, "%2d:%2d%n", &hour, &minute, &used) != 2)
            return std::nullopt;
        size_t at = 1 + used;
        if (at < rest.size() && rest[at] == ':') {
            if (std::sscanf(rest.c_str() + at + 1, "%2d%n", &second, &used) != 1)
                return std::nullopt;
            at += 1 + used;
        }
        if (at < rest.size() && rest[at] == '.') {
            size_t end = at + 1;
            while (end < rest.size() && std::isdigit(static_cast<unsigned char>(rest[end])))
                ++end;
            // A leading "0" is prepended to the fraction, so ".5" becomes 0.5 and later 500 ms; a
            // bare "." reads as "0." and gives 0.
            fraction = std::stod("0" + rest.substr(at, end - at));
            at = end;
        }
        std::string zone = rest.substr(at);
        // No zone suffix is read the same as "Z", meaning UTC.
        if (zone == "Z" || zone.empty()) {
            offsetMinutes = 0;
        } else if ((zone[0] == '+' || zone[0] == '-') && zone.size() == 6 && zone[3] == ':') {
            int zoneHours = std::atoi(zone.substr(1, 2).c_str());
            int zoneMinutes = std::atoi(zone.substr(4, 2).c_str());
            // For example "+05:30" gives 330 minutes; the offset is subtracted below, converting
            // the local time to UTC.
            offsetMinutes = (zone[0] == '-' ? -1 : 1) * (zoneHours * 60 + zoneMinutes);
        } else {
            return std::nullopt;
        }
    }
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    // Days from the civil date (proleptic Gregorian), independent of the host zone.
    int y = year - (month <= 2);
    int era = (y >= 0 ? y : y - 399) / 400;
    int yearOfEra = y - era * 400;
    int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    double days = era * 146097.0 + dayOfEra - 719468;
    double seconds = days * 86400 + hour * 3600 + minute * 60 + second - offsetMinutes * 60;
    // The fraction is rounded to whole milliseconds, so ".1234" adds 123.
    return seconds * 1000 + std::round(fraction * 1000);
}

// Zero is treated as unset, the same as a missing member.
std::optional<double> nonZeroNumber(const ui::Json& value, std::string_view key)
{
    auto number = ui::getNumber(value, key);
    if (!number || *number == 0)
        return std::nullopt;
    return number;
}

} // namespace

// Numbers use numberToString, the JavaScript-style form; null, objects and arrays give "".
std::string jsonScalarText(const ui::Json& value)
{
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_number())
        return ui::numberToString(value.get<double>());
    if (value.is_boolean())
        return value.get<bool>() ? "true" : "false";
    return {};
}

std::string formatMs(ui::Intl& intl, std::optional<double> ms)
{
    if (!ms || std::isnan(*ms))
        return "n/a";
    ui::Json options = { { "year", "numeric" }, { "month", "numeric" }, { "day", "numeric" },
        { "hour", "numeric" }, { "minute", "numeric" }, { "second", "numeric" } };
    return intl.formatDateTime(*ms, "", options);
}

// Blank entries are skipped, so {"a"," ","b"} gives "a, b". A list containing only blanks gives
// "", not "none".
std::string formatList(const std::optional<std::vector<std::string>>& values)
{
    if (!values || values->empty())
        return "none";
    std::string joined;
    for (auto& value : *values) {
        if (isBlank(value))
            continue;
        if (!joined.empty())
            joined += ", ";
        joined += value;
    }
    return joined;
}

std::string clampText(const std::string& text, size_t max)
{
    if (ui::utf16Length(text) <= max)
        return text;
    // One unit is reserved for the ellipsis, so "abcdef" with max 4 gives "abc…". With max 0 the
    // result is the ellipsis alone.
    return ui::utf16Prefix(text, max > 0 ? max - 1 : 0) + "\u2026";
}

TruncatedText truncateText(const std::string& text, size_t max)
{
    size_t total = ui::utf16Length(text);
    if (total <= max)
        return { text, false, total };
    // Unlike clampText, no ellipsis is added: the prefix is exactly max units, and total still
    // reports the full length.
    return { ui::utf16Prefix(text, max), true, total };
}

double toNumber(const std::string& text, double fallback)
{
    double number = ui::parseNumber(text);
    // NaN and infinities from parseNumber both fall back.
    return std::isfinite(number) ? number : fallback;
}

std::string formatPresenceSummary(const ui::Json& entry)
{
    auto host = ui::getString(entry, "host").value_or("unknown");
    auto ip = ui::getString(entry, "ip");
    // The address sticks to the host, so missing middle parts leave two blanks.
    std::string text = host + (ip ? " (" + *ip + ")" : "") + " " + nonEmptyString(entry, "mode") + " "
        + nonEmptyString(entry, "version");
    // Only the outer spaces are trimmed: host "a" with no mode and version "1.2" gives "a  1.2". A
    // text made only of spaces gives "".
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string formatPresenceAge(const ui::Json& entry, double nowMs)
{
    // A missing ts passes nullopt on, and formatRelativeTimestamp decides what that shows.
    return formatRelativeTimestamp(ui::getNumber(entry, "ts"), nowMs);
}

std::string formatNextRun(ui::Intl& intl, std::optional<double> ms, double nowMs)
{
    // Unlike formatMs, zero here means no run is scheduled.
    if (!ms || *ms == 0)
        return "n/a";
    auto weekday = intl.formatDateTime(*ms, "", { { "weekday", "short" } });
    return weekday + ", " + formatMs(intl, ms) + " (" + formatRelativeTimestamp(ms, nowMs) + ")";
}

std::string formatSessionTokens(const ui::Json& row)
{
    auto total = ui::member(row, "totalTokens");
    if (!total || total->is_null())
        return "n/a";
    auto context = ui::member(row, "contextTokens");
    // A context of null or zero is left out: 1200 and 8000 give "1200 / 8000", and 1200 and 0 give
    // "1200".
    bool hasContext = context && !context->is_null() && !(context->is_number() && context->get<double>() == 0);
    if (hasContext)
        return jsonScalarText(*total) + " / " + jsonScalarText(*context);
    return jsonScalarText(*total);
}

std::string formatEventPayload(const std::optional<ui::Json>& payload)
{
    if (!payload)
        return {};
    // dump can throw, for example on invalid UTF-8; toJsonText is then tried instead.
    try {
        return payload->dump(2);
    } catch (...) {
        return ui::toJsonText(*payload);
    }
}

std::string formatCronState(ui::Intl& intl, const ui::Json& job)
{
    const ui::Json* state = ui::getObject(job, "state");
    ui::Json empty = ui::Json::object();
    // A missing state reads as an empty object, so the output becomes "n/a · next n/a · last n/a".
    const ui::Json& record = state ? *state : empty;
    auto status = ui::getString(record, "lastStatus").value_or("n/a");
    auto next = nonZeroNumber(record, "nextRunAtMs");
    auto last = nonZeroNumber(record, "lastRunAtMs");
    return status + " \u00b7 next " + (next ? formatMs(intl, next) : "n/a") + " \u00b7 last "
        + (last ? formatMs(intl, last) : "n/a");
}

std::string formatCronSchedule(ui::Intl& intl, const ui::Json& job)
{
    const ui::Json* schedule = ui::getObject(job, "schedule");
    ui::Json empty = ui::Json::object();
    const ui::Json& record = schedule ? *schedule : empty;
    auto kind = ui::getString(record, "kind").value_or("");
    // An "at" time that parses is shown formatted; otherwise the raw text is shown. Any kind other
    // than "at" or "every" is shown as a cron expression.
    if (kind == "at") {
        auto at = nonEmptyString(record, "at");
        auto parsed = parseIsoTime(at);
        return "At " + (parsed ? formatMs(intl, parsed) : at);
    }
    if (kind == "every")
        return "Every " + formatDurationHuman(ui::getNumber(record, "everyMs"));
    auto text = "Cron " + nonEmptyString(record, "expr");
    auto zone = ui::getString(record, "tz");
    if (zone && !zone->empty())
        text += " (" + *zone + ")";
    return text;
}

std::string formatCronPayload(const ui::Json& job)
{
    const ui::Json* payload = ui::getObject(job, "payload");
    ui::Json empty = ui::Json::object();
    const ui::Json& record = payload ? *payload : empty;
    if (ui::getString(record, "kind") == "systemEvent")
        return "System: " + nonEmptyString(record, "text");
    auto text = "Agent: " + nonEmptyString(record, "message");
    const ui::Json* delivery = ui::getObject(job, "delivery");
    if (!delivery)
        return text;
    auto mode = ui::getString(*delivery, "mode");
    if (!mode || *mode == "none")
        return text;
    text += " \u00b7 " + *mode;
    auto target = ui::getString(*delivery, "to");
    bool hasTarget = target && !target->empty();
    if (*mode == "webhook")
        return hasTarget ? text + " (" + *target + ")" : text;
    auto channel = ui::getString(*delivery, "channel");
    bool hasChannel = channel && !channel->empty();
    if (!hasChannel && !hasTarget)
        return text;
    // The channel defaults to "last" when only a target exists: with mode "announce" and to "x",
    // the result is "Agent: … · announce (last -> x)".
    return text + " (" + (hasChannel ? *channel : "last") + (hasTarget ? " -> " + *target : "") + ")";
}

} // namespace quorvane
