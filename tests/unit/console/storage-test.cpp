/*
 * Tests loading and saving console settings through fake storage, plus the separate token path
 * that uses the platform's protected key store when one exists. Loading parses one JSON record
 * under a fixed key and validates each field on its own. A bad field falls back to its default
 * while the other fields are kept. Defaults depend on the page address given to the loader.
 */
#include "ui/storage.hpp"
#include "ui/settings-token.hpp"

#include "runtime/fake/fake-platform.hpp"

#include <gtest/gtest.h>

using namespace quorvane;

namespace {

// Puts raw text under the settings key in fresh storage, then loads it against a default local
// page address.
UiSettings loadFrom(const std::string& stored, const std::string& href = "http://127.0.0.1:18789/")
{
    ui::FakeStorage storage;
    storage.items[SETTINGS_STORAGE_KEY] = stored;
    return loadSettings(storage, href);
}

} // namespace

TEST(Settings, DefaultsFollowThePage)
{
    ui::FakeStorage storage;
    auto settings = loadSettings(storage, "https://gw.example:8443/ui/chat");
    // An https page gives a wss gateway URL on the same host and port. Unreadable records and
    // non-object records both give the defaults.
    EXPECT_EQ(settings.gatewayUrl, "wss://gw.example:8443");
    EXPECT_EQ(settings.sessionKey, "main");
    EXPECT_EQ(settings.theme, "system");
    EXPECT_EQ(settings.splitRatio, 0.6);
    EXPECT_TRUE(settings.chatShowThinking);
    EXPECT_EQ(settings.locale, std::nullopt);
    EXPECT_EQ(loadFrom("not json {").gatewayUrl, "ws://127.0.0.1:18789");
    EXPECT_EQ(loadFrom("[1,2]").sessionKey, "main");
}

TEST(Settings, EachFieldFallsBackOnItsOwn)
{
    auto settings = loadFrom(R"({"splitRatio":0.8,"theme":"blue","gatewayUrl":" ws://gw:1 ","token":" t ",
        "navCollapsed":true,"locale":"de","chatFocusMode":"yes","navGroupsCollapsed":{"control":true,"x":3}})");
    // The 0.8 ratio and blue theme are rejected, while 0.7 and zh-TW are accepted below. The
    // gateway URL is trimmed, a non-boolean flag reads as false, and non-boolean group entries are
    // dropped.
    EXPECT_EQ(settings.splitRatio, 0.6);
    EXPECT_EQ(settings.theme, "system");
    EXPECT_EQ(settings.gatewayUrl, "ws://gw:1");
    EXPECT_EQ(settings.token, " t "); // tokens are taken as typed
    EXPECT_TRUE(settings.navCollapsed);
    EXPECT_FALSE(settings.chatFocusMode);
    EXPECT_EQ(settings.locale, std::nullopt);
    EXPECT_EQ(settings.navGroupsCollapsed, (std::map<std::string, bool> { { "control", true } }));
    EXPECT_EQ(loadFrom(R"({"splitRatio":0.7,"locale":"zh-TW"})").splitRatio, 0.7);
    EXPECT_EQ(loadFrom(R"({"locale":"zh-TW"})").locale, "zh-TW");
}

TEST(Settings, LastActiveSessionFallsBackToTheSessionKey)
{
    static const struct {
        const char* stored;
        const char* sessionKey;
        const char* lastActive;
    } cases[] = {
        { R"({"sessionKey":" ops "})", "ops", "ops" },
        { R"({"sessionKey":"ops","lastActiveSessionKey":"  "})", "ops", "ops" },
        { R"({"sessionKey":"  ","lastActiveSessionKey":"x"})", "main", "x" },
        { R"({})", "main", "main" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.stored);
        auto settings = loadFrom(c.stored);
        EXPECT_EQ(settings.sessionKey, c.sessionKey);
        // Both keys are trimmed. A blank session key becomes main, and a blank or absent
        // last-active key copies the session key.
        EXPECT_EQ(settings.lastActiveSessionKey, c.lastActive);
    }
}

TEST(Settings, SaveThenLoadRoundTrips)
{
    ui::FakeStorage storage;
    auto settings = defaultSettings("http://h/");
    settings.token = "secret";
    settings.theme = "light";
    settings.locale = "pt-BR";
    settings.navGroupsCollapsed["agent"] = true;
    settings.splitRatio = 0.45;
    saveSettings(storage, settings);
    // Loading under a different page address still returns the saved gateway URL, so a stored
    // value overrides the page default.
    auto loaded = loadSettings(storage, "http://other/");
    // The token has a writer of its own (the credential vault).
    EXPECT_EQ(loaded.token, "");
    loaded.token = settings.token;
    EXPECT_EQ(loaded, settings);
}

TEST(Settings, TokenStaysOutOfThePlainRecordWhereAProtectedStoreExists)
{
    for (bool protectedStore : { true, false }) {
        SCOPED_TRACE(protectedStore ? "protected store" : "no protected store");
        ui::FakePlatform fake;
        fake.crypto.keyStoreAvailable = protectedStore;
        auto settings = defaultSettings("http://h/");
        saveSettings(fake.storage, settings);
        (void)saveSettingsToken(fake.platform(), "secret");
        fake.clock.advance(10);
        settings.theme = "light"; // an unrelated save afterwards
        saveSettings(fake.storage, settings);
        auto plain = loadSettings(fake.storage, "http://h/").token;
        // The plain record keeps the token across the later save only when there is no protected
        // store.
        EXPECT_EQ(plain, protectedStore ? "" : "secret");
        auto loaded = loadSettingsToken(fake.platform());
        fake.clock.advance(10);
        // The loaded token is ready only after the fake clock has moved on, so completion is
        // asserted before the result is read.
        ASSERT_TRUE(loaded.done());
        EXPECT_EQ(*loaded.result(), "secret");
    }
}
