#pragma once

// The one place that knows where the coroutine header lives: some toolchains
// (older Clang/libc++, some Emscripten builds) only ship the experimental one.
#if __has_include(<coroutine>)
#include <coroutine>
namespace coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace coro
#else
#include <experimental/coroutine>
// Clang 14 (Emscripten 3.1) warns at every coroutine that the experimental header is going
// away; the warning is reported where coroutines are written, so it stays off for the rest of
// the file rather than only around the include.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wdeprecated-experimental-coroutine"
#endif
namespace coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace coro
#endif
