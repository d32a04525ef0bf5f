/*
 * Checks the console's text and value formatters, with the fake platform supplying intl and clock.
 * Plain helpers are called directly. Date helpers take the fake's intl, so their output is
 * compared with formatMs rather than with fixed strings. Cron jobs and presence entries are passed
 * in as JSON objects.
 */
#include "ui/format.hpp"

#include "runtime/fake/fake-platform.hpp"

#include <gtest/gtest.h>

using namespace quorvane;
using ui::Json;

TEST(Format, ClampAndTruncateCountUtf16Units)
{
    std::string text(121, 'x');
    auto clamped = clampText(text);
    // The limit is 120 units. With 121 characters, 119 are kept and the last slot goes to the
    // ellipsis; exactly 120 pass unchanged.
    EXPECT_EQ(clamped, std::string(119, 'x') + "\u2026");
    EXPECT_EQ(clampText(std::string(120, 'x')), std::string(120, 'x'));

    auto truncated = truncateText("h\xC3\xA9llo world", 5);
    EXPECT_EQ(truncated.text, "h\xC3\xA9llo");
    EXPECT_TRUE(truncated.truncated);
    // The é is two UTF-8 bytes but one UTF-16 unit, so the total is 11. A limit of 5 keeps h, é,
    // l, l and o.
    EXPECT_EQ(truncated.total, 11u);
    EXPECT_FALSE(truncateText("short", 5).truncated);
}

TEST(Format, ToNumber)
{
    static const struct {
        const char* text;
        double expected;
    } cases[] = {
        { " 42 ", 42 }, { "-1.5e2", -150 }, { "0x1F", 31 }, { "0b11", 3 }, { "0o17", 15 },
        { "", 0 }, { "   ", 0 }, { "abc", 7 }, { "Infinity", 7 }, { "12px", 7 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(toNumber(c.text, 7), c.expected);
    }
}

TEST(Format, ListsAndSummaries)
{
    EXPECT_EQ(formatList(std::nullopt), "none");
    EXPECT_EQ(formatList(std::vector<std::string> {}), "none");
    EXPECT_EQ(formatList(std::vector<std::string> { "a", " ", "b" }), "a, b");
    // 'none' covers only an absent or empty list. A list whose entries are all blank filters down
    // to an empty string.
    EXPECT_EQ(formatList(std::vector<std::string> { " " }), "");

    // With ip and mode absent, their slots stay empty, which is why host and version are two
    // spaces apart.
    EXPECT_EQ(formatPresenceSummary(Json { { "host", "gw" }, { "version", "1.2" } }), "gw  1.2");
    EXPECT_EQ(formatPresenceSummary(Json { { "host", "gw" }, { "ip", "10.0.0.1" }, { "mode", "ui" }, { "version", "2" } }),
        "gw (10.0.0.1) ui 2");
    EXPECT_EQ(formatPresenceSummary(Json::object()), "unknown");

    EXPECT_EQ(formatSessionTokens(Json::object()), "n/a");
    EXPECT_EQ(formatSessionTokens(Json { { "totalTokens", 1200 }, { "contextTokens", 200000 } }), "1200 / 200000");
    EXPECT_EQ(formatSessionTokens(Json { { "totalTokens", 1200 }, { "contextTokens", 0 } }), "1200");

    EXPECT_EQ(formatEventPayload(std::nullopt), "");
    EXPECT_EQ(formatEventPayload(Json { { "a", 1 } }), "{\n  \"a\": 1\n}");
}

TEST(Format, DatesUseTheWebViewsLocale)
{
    ui::FakePlatform fake;
    EXPECT_EQ(formatMs(fake.intl, std::nullopt), "n/a");
    EXPECT_NE(formatMs(fake.intl, 0.0), "n/a"); // zero is a date
    // Unlike formatMs, formatNextRun treats zero as having no scheduled run.
    EXPECT_EQ(formatNextRun(fake.intl, 0.0, fake.clock.now()), "n/a");
    double inTwoHours = fake.clock.now() + 2 * 3'600'000;
    auto next = formatNextRun(fake.intl, inTwoHours, fake.clock.now());
    // Only the tail is fixed: a comma, the formatted time and the relative part. Whatever comes
    // before the comma is left unchecked.
    EXPECT_NE(next.find(", " + formatMs(fake.intl, inTwoHours) + " (in 2h)"), std::string::npos) << next;
    EXPECT_EQ(formatPresenceAge(Json::object(), fake.clock.now()), "n/a");
}

TEST(Format, CronLines)
{
    ui::FakePlatform fake;
    static const struct {
        Json job;
        const char* payload;
    } payloads[] = {
        { { { "payload", { { "kind", "systemEvent" }, { "text", "wake" } } } }, "System: wake" },
        { { { "payload", { { "kind", "agentTurn" }, { "message", "hi" } } } }, "Agent: hi" },
        { { { "payload", { { "kind", "agentTurn" }, { "message", "hi" } } },
              { "delivery", { { "mode", "announce" }, { "to", "+1555" } } } },
            "Agent: hi \u00b7 announce (last -> +1555)" },
        { { { "payload", { { "kind", "agentTurn" }, { "message", "hi" } } },
              { "delivery", { { "mode", "announce" }, { "channel", "telegram" } } } },
            "Agent: hi \u00b7 announce (telegram)" },
        { { { "payload", { { "kind", "agentTurn" }, { "message", "hi" } } },
              { "delivery", { { "mode", "webhook" }, { "to", "https://h" } } } },
            "Agent: hi \u00b7 webhook (https://h)" },
        { { { "payload", { { "kind", "agentTurn" }, { "message", "hi" } } }, { "delivery", { { "mode", "none" } } } },
            "Agent: hi" },
    };
    for (auto& c : payloads) {
        SCOPED_TRACE(c.payload);
        // Delivery appends text after a middle dot. Announce shows the channel, or 'last -> ' plus
        // the target; webhook shows the target; mode none adds nothing.
        EXPECT_EQ(formatCronPayload(c.job), c.payload);
    }

    EXPECT_EQ(formatCronSchedule(fake.intl, Json { { "schedule", { { "kind", "every" }, { "everyMs", 300000 } } } }),
        "Every 5m");
    EXPECT_EQ(formatCronSchedule(fake.intl, Json { { "schedule", { { "kind", "cron" }, { "expr", "0 9 * * *" }, { "tz", "UTC" } } } }),
        "Cron 0 9 * * * (UTC)");
    EXPECT_EQ(formatCronSchedule(fake.intl, Json { { "schedule", { { "kind", "at" }, { "at", "soon" } } } }), "At soon");
    // An 'at' value that is not a timestamp is echoed as given. An ISO value is parsed to epoch
    // milliseconds and shown through formatMs.
    EXPECT_EQ(formatCronSchedule(fake.intl, Json { { "schedule", { { "kind", "at" }, { "at", "2026-01-01T00:00:00Z" } } } }),
        "At " + formatMs(fake.intl, 1'767'225'600'000.0));
    // A zero next run and a missing last run both show n/a.
    EXPECT_EQ(formatCronState(fake.intl, Json { { "state", { { "lastStatus", "ok" }, { "nextRunAtMs", 0 } } } }),
        "ok \u00b7 next n/a \u00b7 last n/a");
}
