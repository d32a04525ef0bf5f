#pragma once
// Task<T>: an eagerly started coroutine, or a value promised by a platform
// callback. Both write into one shared state, so a task may be awaited once,
// or simply dropped (it then runs to completion on its own).
#include "coroutine.hpp"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ui {

// Called with an exception that escaped a task nobody awaited. The runtime
// logs it to the developer console; tests may replace it.
void reportDetachedTaskError(std::exception_ptr error);

namespace detail {

template <typename T>
struct TaskState {
    std::optional<T> value;
    std::exception_ptr error;
    coro::coroutine_handle<> continuation;
    bool done = false;
    bool awaited = false;

    void finish() { done = true; }
    // The last holder is gone: an error nobody awaited would otherwise vanish.
    ~TaskState()
    {
        if (error && !awaited)
            reportDetachedTaskError(error);
    }
};

template <>
struct TaskState<void> {
    std::exception_ptr error;
    coro::coroutine_handle<> continuation;
    bool done = false;
    bool awaited = false;

    void finish() { done = true; }
    // The last holder is gone: an error nobody awaited would otherwise vanish.
    ~TaskState()
    {
        if (error && !awaited)
            reportDetachedTaskError(error);
    }
};

} // namespace detail

template <typename T = void>
class Task;

// The writing end of a Task made from a callback: call resolve() once.
template <typename T>
class Resolver {
public:
    explicit Resolver(std::shared_ptr<detail::TaskState<T>> state) : state_(std::move(state)) { }

    template <typename U = T>
        requires(!std::is_void_v<U>)
    void resolve(U value) const
    {
        if (state_->done)
            return;
        state_->value.emplace(std::move(value));
        complete();
    }

    void resolve() const
        requires std::is_void_v<T>
    {
        if (state_->done)
            return;
        complete();
    }

    void reject(std::exception_ptr error) const
    {
        if (state_->done)
            return;
        state_->error = std::move(error);
        complete();
    }

private:
    void complete() const
    {
        auto continuation = state_->continuation;
        state_->continuation = nullptr;
        state_->finish();
        if (continuation)
            continuation.resume();
    }

    std::shared_ptr<detail::TaskState<T>> state_;
};

template <typename T>
class [[nodiscard]] Task {
public:
    using State = detail::TaskState<T>;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        template <typename Promise>
        coro::coroutine_handle<> await_suspend(coro::coroutine_handle<Promise> handle) noexcept
        {
            auto state = handle.promise().state;
            auto continuation = state->continuation;
            state->continuation = nullptr;
            state->finish();
            // The frame is suspended here, so it may destroy itself; the
            // shared state outlives it for whoever holds the Task.
            handle.destroy();
            if (continuation)
                return continuation;
            return coro::noop_coroutine();
        }
        void await_resume() const noexcept { }
    };

    struct PromiseBase {
        std::shared_ptr<State> state = std::make_shared<State>();
        Task get_return_object() { return Task(state); }
        coro::suspend_never initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void unhandled_exception() { state->error = std::current_exception(); }
    };

    struct ValuePromise : PromiseBase {
        template <typename U>
        void return_value(U&& value) { this->state->value.emplace(std::forward<U>(value)); }
    };
    struct VoidPromise : PromiseBase {
        void return_void() { }
    };
    using promise_type = std::conditional_t<std::is_void_v<T>, VoidPromise, ValuePromise>;

    Task() = default;
    explicit Task(std::shared_ptr<State> state) : state_(std::move(state)) { }

    // A task completed later by a callback: start(resolver) registers it.
    static Task fromCallback(const std::function<void(Resolver<T>)>& start)
    {
        auto state = std::make_shared<State>();
        start(Resolver<T>(state));
        return Task(state);
    }

    bool valid() const { return state_ != nullptr; }
    bool done() const { return state_ && state_->done; }

    bool await_ready() const noexcept { return state_->done; }
    void await_suspend(coro::coroutine_handle<> continuation)
    {
        state_->continuation = continuation;
    }
    T await_resume()
    {
        state_->awaited = true;
        if (state_->error)
            std::rethrow_exception(state_->error);
        if constexpr (!std::is_void_v<T>)
            return std::move(*state_->value);
    }
    Task& operator co_await() & { markAwaited(); return *this; }
    Task&& operator co_await() && { markAwaited(); return std::move(*this); }

    // The value of a finished task (tests, and whenAll). Requires done().
    const std::optional<T>& result() const
        requires(!std::is_void_v<T>)
    {
        return state_->value;
    }
    std::exception_ptr error() const { return state_ ? state_->error : nullptr; }

private:
    // An exception that reaches an awaiting coroutine is not "detached".
    void markAwaited() { state_->awaited = true; }

    std::shared_ptr<State> state_;
};

// Waits for every task; the results keep the input order. A task's
// exception is rethrown after all of them finished.
template <typename T>
Task<std::vector<T>> whenAll(std::vector<Task<T>> tasks)
{
    std::vector<T> results;
    results.reserve(tasks.size());
    std::exception_ptr firstError;
    for (auto& task : tasks) {
        try {
            results.push_back(co_await task);
        } catch (...) {
            if (!firstError)
                firstError = std::current_exception();
        }
    }
    if (firstError)
        std::rethrow_exception(firstError);
    co_return results;
}

inline Task<void> whenAll(std::vector<Task<void>> tasks)
{
    std::exception_ptr firstError;
    for (auto& task : tasks) {
        try {
            co_await task;
        } catch (...) {
            if (!firstError)
                firstError = std::current_exception();
        }
    }
    if (firstError)
        std::rethrow_exception(firstError);
}

} // namespace ui
