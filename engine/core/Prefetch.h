#pragma once
// A hint that memory will be read soon. Loops over many objects, each in heap blocks of its own, issue it
// a few items ahead so the cache misses of several items overlap instead of each stalling in turn.
#include <cstddef>
#include <cstdint>

namespace engine {

inline void Prefetch(const void* p) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

// Every cache line that [p, p + bytes) touches, each once.
inline void PrefetchRange(const void* p, size_t bytes) {
    constexpr uintptr_t kLine = 64;
    const uintptr_t begin = reinterpret_cast<uintptr_t>(p), end = begin + bytes;
    for (uintptr_t line = begin & ~(kLine - 1); line < end; line += kLine)
        Prefetch(reinterpret_cast<const void*>(line));
}

}  // namespace engine
