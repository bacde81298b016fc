#pragma once
// The one place that includes the coroutine header. g++ and current libc++ have <coroutine>;
// the WebAssembly toolchain's libc++ still keeps it under <experimental/coroutine>. Everything
// else names the types through hive::coro.
#if __has_include(<coroutine>)
#include <coroutine>
namespace hive::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace hive::coro
#elif __has_include(<experimental/coroutine>)
#include <experimental/coroutine>
namespace hive::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace hive::coro
#else
#error "this toolchain has no coroutine header"
#endif
