/*
 * Tests coroutine tasks on a fake clock, where delay suspends until virtual time reaches its
 * deadline, so each clock.advance decides which tasks resume. The tests cover resumption order,
 * whenAll result order, errors that reach an awaiting coroutine versus the detached-task handler,
 * and a callback-built task that completes only once.
 */
#include "runtime/async.hpp"
#include "runtime/fake/fake-platform.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace ui;

namespace {

// Logs at resumption, so the log order records the order in which the timers fired.
Task<int> delayedValue(Clock& clock, double ms, int value, std::vector<std::string>& log)
{
    co_await delay(clock, ms);
    log.push_back("value " + std::to_string(value));
    co_return value;
}

Task<void> failAfter(Clock& clock, double ms)
{
    co_await delay(clock, ms);
    throw std::runtime_error("failed late");
}

} // namespace

TEST(Task, TimersResumeInVirtualTimeOrder)
{
    FakeClock clock;
    std::vector<std::string> log;
    auto slow = delayedValue(clock, 300, 3, log);
    auto fast = delayedValue(clock, 100, 1, log);
    auto middle = delayedValue(clock, 200, 2, log);
    // 150 ms passes only the 100 ms deadline. The next 150 ms reaches both 200 and 300, which fire
    // in deadline order, not creation order.
    clock.advance(150);
    EXPECT_EQ(log, std::vector<std::string> { "value 1" });
    EXPECT_FALSE(slow.done());
    clock.advance(150);
    EXPECT_EQ(log, (std::vector<std::string> { "value 1", "value 2", "value 3" }));
    EXPECT_EQ(*slow.result(), 3);
}

TEST(Task, WhenAllKeepsInputOrderAndWaitsForTheLast)
{
    FakeClock clock;
    std::vector<std::string> log;
    std::vector<Task<int>> tasks;
    tasks.push_back(delayedValue(clock, 50, 10, log));
    tasks.push_back(delayedValue(clock, 10, 20, log));
    auto all = whenAll(std::move(tasks));
    clock.advance(10);
    EXPECT_FALSE(all.done());
    clock.advance(40);
    ASSERT_TRUE(all.done());
    // Results follow input order, 10 then 20, although the second task finished first at 10 ms.
    EXPECT_EQ(*all.result(), (std::vector<int> { 10, 20 }));
}

TEST(Task, AwaitedErrorReachesTheAwaiterOnly)
{
    FakeClock clock;
    int detached = 0;
    setDetachedTaskErrorHandler([&](std::exception_ptr) { ++detached; });
    std::string caught;
    auto outer = [&]() -> Task<void> {
        try {
            co_await failAfter(clock, 5);
        } catch (const std::exception& error) {
            caught = error.what();
        }
    }();
    clock.advance(5);
    EXPECT_EQ(caught, "failed late");
    EXPECT_EQ(detached, 0);
    {
        // The task is destroyed without being awaited, yet its delay still completes on the next
        // advance, and its error then goes to the detached handler.
        auto dropped = failAfter(clock, 5);
    }
    clock.advance(5);
    EXPECT_EQ(detached, 1);
    // Clears the global handler so later tests do not report into this test's counter.
    setDetachedTaskErrorHandler(nullptr);
}

TEST(Task, CallbackTaskCompletesOnce)
{
    Resolver<int>* saved = nullptr;
    std::optional<Resolver<int>> holder;
    auto task = Task<int>::fromCallback([&](Resolver<int> resolver) { holder.emplace(resolver); });
    saved = &*holder;
    int seen = 0;
    auto awaiting = [&]() -> Task<void> { seen = co_await task; }();
    // The awaiting coroutine resumes during resolve itself, with no clock advance. The second
    // resolve must leave the first value in place.
    saved->resolve(7);
    saved->resolve(8);
    EXPECT_EQ(seen, 7);
}
