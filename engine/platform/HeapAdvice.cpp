#include "engine/platform/HeapAdvice.h"

#include <cstdint>
#include <cstdlib>  // first: it is what defines __GLIBC__

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace engine {

void AdviseLargeHeapPages() {
#if defined(__linux__) && defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kLarge = 2u << 20;
    constexpr std::size_t kReserve = 12u << 20;
    auto* before = static_cast<char*>(sbrk(0));
    // One growth that covers loading; later ones go back to the library's usual step.
    mallopt(M_TOP_PAD, static_cast<int>(kReserve));
    // Volatile, or the compiler drops a block nobody uses, and the growth with it.
    void* volatile probe = std::malloc(256u << 10);
    std::free(probe);
    mallopt(M_TOP_PAD, 128 << 10);
    auto* after = static_cast<char*>(sbrk(0));
    if (before == reinterpret_cast<char*>(-1) || after == reinterpret_cast<char*>(-1)) return;
    // Only what that growth added, from its first whole large page; later growth extends this same
    // mapping, so it keeps the advice.
    auto* begin =
        reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(before) + kLarge - 1) & ~(kLarge - 1));
    if (begin >= after) return;
    (void)madvise(begin, static_cast<std::size_t>(after - begin), MADV_HUGEPAGE);
#endif
}

}  // namespace engine
