/*
 * Tests the device-auth token store. The store is one versioned JSON record holding a single
 * device id and a map from role to token entry. The load, store and clear wrappers each run their
 * task to completion on the fake clock. The tests cover replacing the record for a new device,
 * trimming roles and normalising scopes, reading malformed records as absent, clearing a single
 * role, ignoring refused writes, moving a plain local-storage record into a protected store, and
 * matching JavaScript's set of whitespace when trimming.
 */
#include "credential-test-support.hpp"
#include "runtime/js-number.hpp"
#include "ui/device-auth.hpp"

#include <gtest/gtest.h>

using namespace quorvane;
using namespace credential_test;

namespace {

const std::string storeKey(DEVICE_AUTH_STORAGE_KEY);

// The store as the browser's key store holds it (sealed).
ui::Json storedRecord(ui::FakePlatform& fake) { return *ui::parseJson(fake.crypto.sealedValues.at(storeKey)); }

// finish runs due fake-clock work and expects the task to be done before its result is taken;
// these wrappers only forward to it.
std::optional<DeviceAuthEntry> load(ui::FakePlatform& fake, DeviceAuthTokenKey key)
{
    return finish(fake, loadDeviceAuthToken(fake.platform(), std::move(key)));
}

DeviceAuthEntry store(ui::FakePlatform& fake, StoreDeviceAuthTokenParams params)
{
    return finish(fake, storeDeviceAuthToken(fake.platform(), std::move(params)));
}

void clear(ui::FakePlatform& fake, DeviceAuthTokenKey key) { finish(fake, clearDeviceAuthToken(fake.platform(), std::move(key))); }

} // namespace

// A second role for the same device is added to the record. Storing for device-b drops all of
// device-a's tokens, so the record ends with one token and device-a loads nothing.
TEST(DeviceAuth, StoringForAnotherDeviceReplacesTheStore)
{
    ui::FakePlatform fake;
    store(fake, { "device-a", "operator", "token-a", {} });
    store(fake, { "device-a", "node", "token-a2", {} });
    store(fake, { "device-b", "operator", "token-b", {} });

    auto record = storedRecord(fake);
    EXPECT_EQ(record["version"], 1);
    EXPECT_EQ(record["deviceId"], "device-b");
    EXPECT_EQ(record["tokens"].size(), 1u);
    EXPECT_EQ(record["tokens"]["operator"]["token"], "token-b");
    EXPECT_FALSE(load(fake, { "device-a", "operator" }));
}

TEST(DeviceAuth, RoleIsTrimmedAndScopesNormalised)
{
    ui::FakePlatform fake;
    // The role, tab included, is trimmed. Scopes are trimmed, blanks dropped, duplicates removed
    // and the rest sorted, so these four inputs become the two expected scopes. updatedAtMs is the
    // fake clock's current time.
    auto entry = store(fake,
        { "device-a", "  operator \t", "secret", { " operator.pairing", "operator.admin", "", "operator.admin" } });

    std::vector<std::string> expected { "operator.admin", "operator.pairing" };
    EXPECT_EQ(entry.role, "operator");
    EXPECT_EQ(entry.scopes, expected);
    EXPECT_EQ(entry.updatedAtMs, fake.clock.now());
    auto record = storedRecord(fake);
    EXPECT_EQ(record["tokens"]["operator"]["scopes"], ui::Json(expected));
    // The lookup trims the role too, so the padded " operator " finds the stored entry.
    auto loaded = load(fake, { "device-a", " operator " });
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->token, "secret");
    EXPECT_EQ(loaded->scopes, expected);
}

TEST(DeviceAuth, UnusableStoresReadAsAbsent)
{
    // Each string is put in plain local storage and must load as nothing: unparsable text, a wrong
    // version, an empty or numeric device id, tokens that are not an object, a numeric token, or
    // no entry for the device and role asked for.
    static const struct {
        const char* name;
        const char* stored;
    } cases[] = {
        { "not JSON", "{tokens" },
        { "another version", R"({"version":2,"deviceId":"device-a","tokens":{"operator":{"token":"t"}}})" },
        { "empty device id", R"({"version":1,"deviceId":"","tokens":{"operator":{"token":"t"}}})" },
        { "numeric device id", R"({"version":1,"deviceId":7,"tokens":{"operator":{"token":"t"}}})" },
        { "tokens not an object", R"({"version":1,"deviceId":"device-a","tokens":[]})" },
        { "numeric token", R"({"version":1,"deviceId":"device-a","tokens":{"operator":{"token":12345}}})" },
        { "other device", R"({"version":1,"deviceId":"device-b","tokens":{"operator":{"token":"t"}}})" },
        { "other role", R"({"version":1,"deviceId":"device-a","tokens":{"node":{"token":"t"}}})" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::FakePlatform fake;
        fake.storage.items[storeKey] = c.stored;
        EXPECT_FALSE(load(fake, { "device-a", "operator" }));
    }
}

TEST(DeviceAuth, ACorruptStoreIsOverwrittenByTheNextStore)
{
    ui::FakePlatform fake;
    // A corrupt plain record does not block a store. It is replaced, not merged.
    fake.storage.items[storeKey] = "not json";
    store(fake, { "device-a", "operator", "fresh", {} });
    EXPECT_EQ(load(fake, { "device-a", "operator" })->token, "fresh");
}

TEST(DeviceAuth, ClearingRemovesOnlyThatRoleOfThatDevice)
{
    ui::FakePlatform fake;
    store(fake, { "device-a", "operator", "op", {} });
    store(fake, { "device-a", "node", "nd", {} });

    // Clearing for another device leaves the record untouched. Clearing with a padded role removes
    // only device-a's operator token and keeps node.
    clear(fake, { "device-b", "operator" });
    EXPECT_TRUE(load(fake, { "device-a", "operator" }));

    clear(fake, { "device-a", " operator " });
    EXPECT_FALSE(load(fake, { "device-a", "operator" }));
    EXPECT_EQ(load(fake, { "device-a", "node" })->token, "nd");
}

TEST(DeviceAuth, RefusedWritesAreIgnored)
{
    ui::FakePlatform fake;
    // With no key store the record would go to local storage, which refuses writes. store still
    // returns the entry it built, but nothing loads afterwards.
    fake.crypto.keyStoreAvailable = false;
    fake.storage.refuseWrites = true;
    auto entry = store(fake, { "device-a", "operator", "t", {} });
    EXPECT_EQ(entry.token, "t");
    EXPECT_FALSE(load(fake, { "device-a", "operator" }));
}

TEST(DeviceAuth, APlainStoreIsMovedAndKeepsItsTokens)
{
    static const struct {
        const char* name;
        bool insideShell;
    } cases[] = { { "browser", false }, { "shell", true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::FakePlatform fake;
        // In the shell case the protected store is the shell's secret map. Otherwise it is the
        // fake key store's sealed values.
        auto shellSecrets = c.insideShell ? installShellSecretStore(fake) : nullptr;
        fake.storage.items[storeKey]
            = R"({"version":1,"deviceId":"device-a","tokens":{"operator":{"token":"kept","role":"operator","scopes":[]}}})";

        // Storing a new role against the plain record yields one protected record holding both the
        // kept operator token and the added node token, and the plain copy is removed.
        store(fake, { "device-a", "node", "added", {} });
        EXPECT_FALSE(fake.storage.items.contains(storeKey));
        auto record = *ui::parseJson(c.insideShell ? shellSecrets->at(storeKey) : fake.crypto.sealedValues.at(storeKey));
        EXPECT_EQ(record["tokens"]["operator"]["token"], "kept");
        EXPECT_EQ(record["tokens"]["node"]["token"], "added");
        EXPECT_EQ(load(fake, { "device-a", "operator" })->token, "kept");
    }
}

TEST(DeviceAuth, WithoutAProtectedStoreTokensStayInLocalStorage)
{
    ui::FakePlatform fake;
    // With no key store the record is written as plain JSON to local storage and loads back from
    // there.
    fake.crypto.keyStoreAvailable = false;
    store(fake, { "device-a", "operator", "plain", {} });
    EXPECT_EQ((*ui::parseJson(fake.storage.items.at(storeKey)))["tokens"]["operator"]["token"], "plain");
    EXPECT_EQ(load(fake, { "device-a", "operator" })->token, "plain");
}

TEST(DeviceAuth, TrimMatchesJavaScriptWhiteSpace)
{
    // jsTrim strips ASCII whitespace, including vertical tab and form feed, and the listed Unicode
    // spaces, but keeps other non-ASCII text. All-space input trims to empty.
    static const struct {
        const char* input;
        const char* expected;
    } cases[] = {
        { "  a b  ", "a b" },
        { "\t\n\r\v\fa", "a" },
        { "\xC2\xA0" "a" "\xE3\x80\x80", "a" }, // no-break space, ideographic space
        { "\xEF\xBB\xBF" "a" "\xE2\x80\xA8", "a" }, // byte-order mark, line separator
        { "\xC3\xA9", "\xC3\xA9" },
        { "   ", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(ui::jsTrim(c.input), c.expected);
    }
}
