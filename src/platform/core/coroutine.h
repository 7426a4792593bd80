// The coroutine types of the standard library, from <coroutine> where the
// library has it and from the older <experimental/coroutine> where it has
// only that (the libc++ of the WebAssembly toolchain).
#pragma once
#if __has_include(<coroutine>)
#include <coroutine>
namespace truck::co {
using std::coroutine_handle;
using std::suspend_always;
}  // namespace truck::co
#else
#include <experimental/coroutine>
namespace truck::co {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
}  // namespace truck::co
#endif
