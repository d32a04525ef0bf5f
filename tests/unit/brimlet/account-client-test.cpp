/*
 * Tests AccountClient against FakeAccountService on a fake platform. It covers profile reads and
 * their console logging, and profile upserts that merge fields and stamp updated_at. It also
 * checks that an unconfigured service gives no session and no sign-in, and checks the isoTimestamp
 * and originOf helpers. Each client call returns a ui::Task, which finish completes by advancing
 * the fake clock.
 */
#include "lib/account-client.hpp"

#include "fake-account-service.hpp"

#include <gtest/gtest.h>

using namespace brimlet;

namespace {

template <typename T>
T finish(ui::FakePlatform& fake, ui::Task<T> task)
{
    // One millisecond of fake time is what these calls need to complete; the EXPECT reports any
    // task still pending after it.
    fake.clock.advance(1);
    EXPECT_TRUE(task.done());
    return *task.result();
}

} // namespace

TEST(AccountClient, ProfileReadsLogTheirOutcome)
{
    ui::FakePlatform fake;
    FakeAccountService service(fake.clock);
    AccountClient client(fake.platform(), service);
    service.profiles["u1"] = { { "id", "u1" }, { "name", "Ann" } };

    auto found = finish(fake, client.getUserProfile("u1"));
    ASSERT_TRUE(found);
    EXPECT_EQ((*found)["name"], "Ann");
    EXPECT_TRUE(fake.console.contains("getUserProfile result:"));

    auto missing = finish(fake, client.getUserProfile("u2"));
    EXPECT_FALSE(missing);
    // A missing row surfaces as an empty result, and the service's single-row error text is
    // logged.
    EXPECT_TRUE(fake.console.contains("getUserProfile error: JSON object requested, multiple (or no) rows returned"));
}

TEST(AccountClient, UpdateProfileCreatesThenMergesWithATimestamp)
{
    ui::FakePlatform fake;
    FakeAccountService service(fake.clock);
    AccountClient client(fake.platform(), service);
    fake.clock.setNow(1'767'225'600'123);

    auto created = finish(fake, client.updateUserProfile("u1", { { "target_accounts", { "a", "b" } } }));
    EXPECT_TRUE(created.isOk());
    // The second upsert replaces target_accounts wholesale, keeps id and adds
    // onboarding_completed, as the checks below show.
    auto replaced = finish(fake, client.updateUserProfile("u1", { { "onboarding_completed", true }, { "target_accounts", { "c" } } }));
    EXPECT_TRUE(replaced.isOk());

    // finish moved the clock 1 ms past setNow, so the stamp ends in .124, not .123.
    EXPECT_EQ(service.upserts.back()["updated_at"], "2026-01-01T00:00:00.124Z");
    EXPECT_EQ(service.profiles["u1"]["target_accounts"], ui::Json::array({ "c" }));
    EXPECT_EQ(service.profiles["u1"]["onboarding_completed"], true);
    EXPECT_EQ(service.profiles["u1"]["id"], "u1");

    service.upsertError = "permission denied for table user_profiles";
    auto refused = finish(fake, client.updateUserProfile("u1", ui::Json::object()));
    ASSERT_TRUE(refused.isError());
    EXPECT_EQ(refused.error().message, "permission denied for table user_profiles");
}

TEST(AccountClient, WithoutAServiceThereIsNoSessionAndNoSignIn)
{
    ui::FakePlatform fake;
    FakeAccountService service(fake.clock);
    service.isConfigured = false;
    // A fake user is signed in, yet the unconfigured service must still yield no session.
    service.signInAs({ "u1", "", ui::Json::object() });
    AccountClient client(fake.platform(), service);

    auto session = finish(fake, client.getSession());
    ASSERT_TRUE(session.isOk());
    EXPECT_FALSE(session.value());
    auto signIn = finish(fake, client.signInWithGoogle());
    ASSERT_TRUE(signIn.isError());
    EXPECT_EQ(signIn.error().message, "Sign-in is not available: no account service is configured.");
    // No OAuth request reaches the service while it is unconfigured.
    EXPECT_TRUE(service.oauthRequests.empty());
}

TEST(AccountClient, FormatsTimestampsAndOrigins)
{
    EXPECT_EQ(isoTimestamp(0), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(isoTimestamp(1'767'225'599'999), "2025-12-31T23:59:59.999Z");
    EXPECT_EQ(originOf("http://127.0.0.1:5173/brimlet.html?x#y"), "http://127.0.0.1:5173");
    EXPECT_EQ(originOf("brimlet-app://localhost/brimlet.html"), "brimlet-app://localhost");
    EXPECT_EQ(originOf("https://host"), "https://host");
}
