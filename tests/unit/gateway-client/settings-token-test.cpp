/*
 * Checks how the settings token moves between the plain settings record in storage and the sealed
 * value held by the platform key store. Loading migrates a plain token out of the record when a
 * key store exists, and saving writes the token only to the sealed store. finish() from the
 * credential helpers runs each asynchronous call to completion.
 */
#include "credential-test-support.hpp"
#include "ui/settings-token.hpp"
#include "ui/storage.hpp"

#include <gtest/gtest.h>

using namespace quorvane;
using namespace credential_test;

namespace {

// A std::string copy of the key, so it can be passed to at() and contains() on sealedValues.
const std::string tokenKey(SETTINGS_TOKEN_CREDENTIAL_KEY);

void storeSettingsRecord(ui::FakePlatform& fake, const std::string& token)
{
    fake.storage.items[SETTINGS_STORAGE_KEY] = ui::Json { { "token", token }, { "theme", "dark" } }.dump();
}

ui::Json settingsRecord(ui::FakePlatform& fake) { return *ui::parseJson(fake.storage.items.at(SETTINGS_STORAGE_KEY)); }

} // namespace

TEST(SettingsToken, APlainTokenMovesOutOfTheSettingsRecord)
{
    static const struct {
        const char* name;
        bool keyStore;
        const char* recordTokenAfter;
    } cases[] = {
        { "protected store", true, "" },
        { "no protected store", false, "shared-secret" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::FakePlatform fake;
        fake.crypto.keyStoreAvailable = c.keyStore;
        storeSettingsRecord(fake, "shared-secret");

        EXPECT_EQ(finish(fake, loadSettingsToken(fake.platform())), "shared-secret");
        // With a key store the token is blanked in the record while other settings such as theme
        // stay. Without one the token stays in the record, and the second load returns it in both
        // cases.
        EXPECT_EQ(settingsRecord(fake)["token"], c.recordTokenAfter);
        EXPECT_EQ(settingsRecord(fake)["theme"], "dark");
        EXPECT_EQ(finish(fake, loadSettingsToken(fake.platform())), "shared-secret");
    }
}

TEST(SettingsToken, SavingKeepsTheTokenOnlyInTheVault)
{
    ui::FakePlatform fake;
    storeSettingsRecord(fake, "old");
    finish(fake, saveSettingsToken(fake.platform(), "new"));
    // The new token is sealed and the old plain one is blanked, so the record never holds the
    // secret again.
    EXPECT_EQ(fake.crypto.sealedValues.at(tokenKey), "new");
    EXPECT_EQ(settingsRecord(fake)["token"], "");
    EXPECT_EQ(finish(fake, loadSettingsToken(fake.platform())), "new");

    // Saving an empty token removes the sealed entry, and a load then yields an empty string.
    finish(fake, saveSettingsToken(fake.platform(), ""));
    EXPECT_FALSE(fake.crypto.sealedValues.contains(tokenKey));
    EXPECT_EQ(finish(fake, loadSettingsToken(fake.platform())), "");
}
