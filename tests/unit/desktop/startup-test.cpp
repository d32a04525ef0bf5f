/*
 * Tests process startup. runOnContextThread runs a function on a thread with an 8 MiB stack.
 * buildContext accepts an asset table only if it is sorted, every key starts with '/', and it
 * holds "/brimlet.html". runShell builds the context, runs the application and returns its status;
 * if either step fails, it exits with status 101 and a one-line message.
 */
#include "startup.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <string>

namespace brimlet {
namespace {

// The entries carry no bytes; the sorted case is still expected to build, so these cases turn only
// on the paths and their order.
const EmbeddedAsset productAsset { "/brimlet.html", nullptr, 0, 0 };
const EmbeddedAsset consoleAsset { "/index.html", nullptr, 0, 0 };

TEST(Startup, TheContextThreadHasAnEightMebibyteStack)
{
    std::size_t stackSize = 0;
    // The returned flag tells whether the body ran; the body inspects the attributes of its own
    // thread.
    bool ran = runOnContextThread([&] {
        pthread_attr_t attributes;
        // An ASSERT inside the lambda returns only from the lambda; the failure is still recorded
        // and ran is checked separately.
        ASSERT_EQ(pthread_getattr_np(pthread_self(), &attributes), 0);
        pthread_attr_getstacksize(&attributes, &stackSize);
        pthread_attr_destroy(&attributes);
    });
    ASSERT_TRUE(ran);
    // Any size from 8 MiB up to, but not including, 9 MiB passes; 8388608 bytes is accepted.
    EXPECT_GE(stackSize, 8u * 1024 * 1024);
    EXPECT_LT(stackSize, 9u * 1024 * 1024);
}

TEST(Startup, BuildsAContextOnlyFromAUsableTable)
{
    const EmbeddedAsset sorted[] = { productAsset, consoleAsset };
    const EmbeddedAsset unsorted[] = { consoleAsset, productAsset };
    const EmbeddedAsset withoutSlash[] = { { "brimlet.html", nullptr, 0, 0 } };
    const EmbeddedAsset consoleOnly[] = { consoleAsset };
    // "no window document" holds only "/index.html", so "/brimlet.html" is the required entry;
    // "key without slash" shows keys must begin with '/'.
    static const struct {
        const char* label;
        AssetTable table;
        bool builds;
    } cases[] = {
        { "sorted with the window document", sorted, true },
        { "unsorted", unsorted, false },
        { "key without slash", withoutSlash, false },
        { "no window document", consoleOnly, false },
        { "empty", {}, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(buildContext(appConfig(), c.table).isOk(), c.builds);
    }
}

TEST(Startup, PassesTheApplicationsExitStatusThrough)
{
    const EmbeddedAsset table[] = { productAsset };
    // The status is 7 only if the context handed to the application holds exactly the one-entry
    // table.
    int status = runShell([&] { return buildContext(appConfig(), table); },
        [](const ShellContext& context) -> Result<int> { return context.assets.size() == 1 ? 7 : 0; });
    EXPECT_EQ(status, 7);
}

TEST(StartupDeathTest, AContextThatFailsToBuildEndsTheProcessWithStatus101)
{
    // The empty table fails to build; the pattern expects exactly one stderr line with this
    // prefix.
    EXPECT_EXIT(runShell([] { return buildContext(appConfig(), {}); }, [](const ShellContext&) -> Result<int> { return 0; }),
        ::testing::ExitedWithCode(101), "^error while building the generated context: .*\n$");
}

TEST(StartupDeathTest, AnApplicationThatFailsToRunEndsTheProcessWithStatus101)
{
    // The application's error message is printed after the fixed prefix.
    const EmbeddedAsset table[] = { productAsset };
    EXPECT_EXIT(runShell([&] { return buildContext(appConfig(), table); },
                    [](const ShellContext&) -> Result<int> { return Error { ErrorCode::Platform, "no display" }; }),
        ::testing::ExitedWithCode(101), "error while running the Brimlet application: no display");
}

} // namespace
} // namespace brimlet
