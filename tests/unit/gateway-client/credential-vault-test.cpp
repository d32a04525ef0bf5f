/*
 * Runs readCredential, writeCredential and deleteCredential against a fake platform prepared in
 * five ways, from a shell with a working secret store down to an insecure browser context. Each
 * Setting names the store that must end up holding the value. Environment reads that store
 * directly, so each test checks where the value landed, not only that it reads back. Every
 * Environment first installs a shell secret store, which the Setting's prepare step may then
 * disable or replace.
 */
#include "credential-test-support.hpp"
#include "ui/credential-vault.hpp"

#include <gtest/gtest.h>

using namespace quorvane;
using namespace credential_test;

namespace {

const std::string key = "quorvane.example.v1";

enum class Place { Shell, Browser, LocalStorage };

// prepare runs after the shell store is installed, so the empty prepare of the first setting
// leaves the shell store active.
struct Setting {
    const char* name;
    Place expected;
    void (*prepare)(ui::FakePlatform&);
};

// Every place the console may run, and where its credentials must end up.
const Setting settings[] = {
    { "inside the shell", Place::Shell, [](ui::FakePlatform&) { } },
    { "shell without a secret store", Place::Browser, [](ui::FakePlatform& fake) { installShellWithoutSecretStore(fake); } },
    { "browser", Place::Browser, [](ui::FakePlatform& fake) { fake.bridge.isPresent = false; } },
    { "browser without a key store", Place::LocalStorage,
        [](ui::FakePlatform& fake) { fake.bridge.isPresent = false; fake.crypto.keyStoreAvailable = false; } },
    { "insecure context", Place::LocalStorage,
        [](ui::FakePlatform& fake) { fake.bridge.isPresent = false; fake.crypto.secureContext = false; } },
};

struct Environment {
    ui::FakePlatform fake;
    std::shared_ptr<std::map<std::string, std::string>> shellSecrets;

    explicit Environment(const Setting& setting)
    {
        shellSecrets = installShellSecretStore(fake);
        setting.prepare(fake);
    }

    // Picks the backing map for a place (shell secrets, the fake key store's sealed values, or
    // local storage) and looks up the single test key in it.
    std::optional<std::string> heldIn(Place place) const
    {
        const auto& values = place == Place::Shell ? *shellSecrets
            : place == Place::Browser               ? fake.crypto.sealedValues
                                                    : fake.storage.items;
        auto found = values.find(key);
        return found == values.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
};

} // namespace

TEST(CredentialVault, APlainRecordIsMovedIntoTheProtectedStore)
{
    for (const auto& setting : settings) {
        SCOPED_TRACE(setting.name);
        Environment environment(setting);
        auto& fake = environment.fake;
        // A plain value in local storage must read back unchanged and be migrated: it ends up in
        // the expected place and leaves local storage unless local storage is that place. The
        // second read shows the migrated copy serves reads, and the console check shows the secret
        // is never logged.
        fake.storage.items[key] = "plain-secret";

        EXPECT_EQ(finish(fake, readCredential(fake.platform(), key)), "plain-secret");
        EXPECT_EQ(environment.heldIn(setting.expected), "plain-secret");
        EXPECT_EQ(fake.storage.items.contains(key), setting.expected == Place::LocalStorage);
        EXPECT_EQ(finish(fake, readCredential(fake.platform(), key)), "plain-secret");
        EXPECT_FALSE(fake.console.contains("plain-secret"));
    }
}

TEST(CredentialVault, WritesReplaceThePlainCopyAndDeleteRemovesEveryCopy)
{
    for (const auto& setting : settings) {
        SCOPED_TRACE(setting.name);
        Environment environment(setting);
        auto& fake = environment.fake;
        fake.storage.items[key] = "old";

        EXPECT_TRUE(finish(fake, writeCredential(fake.platform(), key, "new")));
        EXPECT_EQ(environment.heldIn(setting.expected), "new");
        EXPECT_EQ(fake.storage.getItem(key), setting.expected == Place::LocalStorage ? std::optional<std::string>("new")
                                                                                     : std::nullopt);

        // This plain copy, planted after the write, stands for a leftover. Delete must remove it
        // along with the protected copy, so the next read finds nothing.
        fake.storage.items[key] = "stale plain copy";
        finish(fake, deleteCredential(fake.platform(), key));
        EXPECT_EQ(finish(fake, readCredential(fake.platform(), key)), std::nullopt);
        EXPECT_EQ(environment.heldIn(setting.expected), std::nullopt);
    }
}

TEST(CredentialVault, APlainCopyNextToAProtectedOneIsDropped)
{
    ui::FakePlatform fake;
    // When both copies exist, the read returns the protected one and deletes the plain copy.
    fake.crypto.sealedValues[key] = "protected";
    fake.storage.items[key] = "plain";
    EXPECT_EQ(finish(fake, readCredential(fake.platform(), key)), "protected");
    EXPECT_FALSE(fake.storage.items.contains(key));
}

TEST(CredentialVault, AFailedMoveKeepsThePlainRecordReadable)
{
    ui::FakePlatform fake;
    // With no key store, the plain record stays readable where it is. Once local storage also
    // refuses writes, writeCredential returns false.
    fake.crypto.keyStoreAvailable = false;
    fake.storage.items[key] = "plain";
    EXPECT_EQ(finish(fake, readCredential(fake.platform(), key)), "plain");
    EXPECT_EQ(fake.storage.getItem(key), "plain");

    fake.storage.refuseWrites = true;
    EXPECT_FALSE(finish(fake, writeCredential(fake.platform(), key, "next")));
}
