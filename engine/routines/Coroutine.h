#pragma once
// <coroutine>, also on the web: libc++ 13 ships the coroutine types only under std::experimental, and
// clang 14 looks for them there when std has no coroutine_traits. The handle and the trivial awaitables are
// named in std as well, so the rest of the code spells them the standard way.
#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using experimental::coroutine_handle;
using experimental::noop_coroutine;
using experimental::suspend_always;
using experimental::suspend_never;
}  // namespace std
#endif
