#pragma once
// Emscripten's libc++ only ships <experimental/coroutine>; g++ ships the
// standard header. Everything else includes this file and uses ui::coro.
#if __has_include(<coroutine>) && !defined(__EMSCRIPTEN__)
#include <coroutine>
namespace ui::coro {
using std::coroutine_handle;
using std::noop_coroutine;
using std::suspend_always;
using std::suspend_never;
}
#else
#include <experimental/coroutine>
namespace ui::coro {
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}
#endif
