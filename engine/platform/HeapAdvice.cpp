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
    // The heap grows by at least this much each time, so the first growth covers loading.
    mallopt(M_TOP_PAD, static_cast<int>(kReserve));
    // Volatile, or the compiler drops a block nobody uses, and the growth with it.
    void* volatile probe = std::malloc(256u << 10);
    std::free(probe);
    auto* end = static_cast<char*>(sbrk(0));
    auto begin = (reinterpret_cast<std::uintptr_t>(end) - kReserve + kLarge - 1) & ~(kLarge - 1);
    if (end == reinterpret_cast<char*>(-1) || reinterpret_cast<char*>(begin) >= end) return;
    // Later growth extends this same mapping, so it keeps the advice.
    (void)madvise(reinterpret_cast<void*>(begin),
                  static_cast<std::size_t>(end - reinterpret_cast<char*>(begin)), MADV_HUGEPAGE);
#endif
}

}  // namespace engine
