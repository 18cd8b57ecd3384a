#pragma once
// A hint that memory will be read soon. Loops over many objects, each in heap blocks of its own, issue it
// a few items ahead so the cache misses of several items overlap instead of each stalling in turn.
#include <cstddef>

namespace engine {

inline void Prefetch(const void* p) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

// Every cache line of [p, p + bytes).
inline void PrefetchRange(const void* p, size_t bytes) {
    constexpr size_t kLine = 64;
    const char* c = static_cast<const char*>(p);
    for (size_t at = 0; at < bytes; at += kLine) Prefetch(c + at);
    if (bytes) Prefetch(c + bytes - 1);
}

}  // namespace engine
