#pragma once
// The coroutine types under one name for every standard library: libc++ 13 (the browser
// build) still keeps them in <experimental/coroutine>, where clang 14 also looks for them.
#include <version>  // names the library, for the test below

#if __has_include(<coroutine>) && !(defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000)
#include <coroutine>
namespace qm::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace qm::coro
#else
#include <experimental/coroutine>
namespace qm::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace qm::coro
#endif
