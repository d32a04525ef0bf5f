/*
 * Tests the gateway's persisted state: the seed built from a given current time, saving to disk
 * with owner-only permissions and loading back, and how loading treats a missing or malformed
 * file. Each test works on a scratch file in the temp directory and removes it at the end.
 */
#include "gateway-state.hpp"

#include "gateway-core.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path scratchFile(std::string const& name)
{
    // The process id keeps concurrent runs from sharing a file. Removing any leftover means each
    // test starts without one.
    auto file = fs::temp_directory_path() / ("dev-gateway-state-" + name + "-" + std::to_string(::getpid()) + ".json");
    fs::remove(file);
    return file;
}

} // namespace

TEST(GatewayState, SeedAnchorsRelativeTimes)
{
    // With now = 1,000,000,000, the first session's updatedAt becomes 999,940,000 and its
    // updatedAt@agoMs key is dropped. The second cron job's next run lands at 1,001,500,000.
    auto state = seedGatewayState(1'000'000'000);
    auto const& first = state.data["sessions"]["list"][0];
    EXPECT_EQ(first["updatedAt"], 1'000'000'000 - 60'000);
    EXPECT_FALSE(first.contains("updatedAt@agoMs"));
    EXPECT_EQ(state.data["cron"]["jobs"][1]["state"]["nextRunAtMs"], 1'000'000'000 + 1'500'000);
}

TEST(GatewayState, SavesPrivatelyAndLoadsBack)
{
    auto file = scratchFile("roundtrip");
    auto state = seedGatewayState(currentTimeMs());
    state.data["marker"] = "kept";
    // Pairs and approves a device and issues it a token, so the reload can show device records
    // survive the round trip.
    state.devices.requestPairing({ "request-1", "device-1", "key", "console", "operator", { "operator.admin" }, "127.0.0.1", false, 1 });
    state.devices.approve("request-1", 2);
    auto token = state.devices.issueToken("device-1", "operator", { "operator.admin" }, 3);

    ASSERT_FALSE(saveGatewayState(state, file).isError());
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // Only the owner may read or write the saved file.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Every entry in the temp directory must lack ".tmp-" in its path, which fails if a save
    // leaves its temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()),
        std::count_if(fs::directory_iterator(file.parent_path()), fs::directory_iterator(),
            [](auto const& entry) { return entry.path().string().find(".tmp-") == std::string::npos; }))
        << "no temporary file is left behind";

    auto loaded = loadGatewayState(file, currentTimeMs());
    ASSERT_FALSE(loaded.isError());
    EXPECT_EQ(loaded.value().data["marker"], "kept");
    EXPECT_TRUE(loaded.value().devices.acceptToken("device-1", "operator", token, 4));
    // A changed token is refused, so acceptance checks the token itself and not only the device
    // and role.
    EXPECT_FALSE(loaded.value().devices.acceptToken("device-1", "operator", token + "x", 4));
    fs::remove(file);
}

TEST(GatewayState, MissingFileSeedsAndBrokenFileIsAnError)
{
    auto file = scratchFile("broken");
    auto seeded = loadGatewayState(file, currentTimeMs());
    ASSERT_FALSE(seeded.isError());
    EXPECT_TRUE(seeded.value().data.contains("agents"));

    // Unparsable text, a non-object and an object with an unexpected version must each be an error
    // rather than a fresh seed.
    for (std::string text : { "{not json", "[]", R"({"version":7})" }) {
        SCOPED_TRACE(text);
        std::ofstream(file) << text;
        EXPECT_TRUE(loadGatewayState(file, currentTimeMs()).isError());
    }
    fs::remove(file);
}
