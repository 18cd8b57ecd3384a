// The game's operator new and delete: malloc and free, except that blocks asked for while an allocation
// region is open (engine/core/AllocationRegion.h: the content reader opens one per document) come from
// the region's chunks. Linked into the game's executable only: tests keep the library's own, and
// sanitizer builds keep theirs, which check every block.
#include <cstdlib>
#include <new>

#include "engine/core/AllocationRegion.h"
#include "engine/platform/HeapAdvice.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
#if defined(__GLIBC__)
// A region's chunk for the scene file is a few megabytes: from the heap rather than a mapping of its own,
// the pages it leaves behind serve what the scene allocates next instead of going back to the system.
const bool kHeapTuned = [] {
    mallopt(M_MMAP_THRESHOLD, 16 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    engine::AdviseLargeHeapPages();
    return true;
}();
#endif

void* Allocate(std::size_t bytes) {
    if (void* p = engine::AllocationRegion::TryAllocate(bytes)) return p;
    for (;;) {
        if (void* p = std::malloc(bytes ? bytes : 1)) return p;
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}
void Free(void* p) noexcept {
    if (p && !engine::AllocationRegion::TryFree(p)) std::free(p);
}
}  // namespace

void* operator new(std::size_t bytes) {
    return Allocate(bytes);
}
void* operator new[](std::size_t bytes) {
    return Allocate(bytes);
}
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    try {
        return Allocate(bytes);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept {
    try {
        return Allocate(bytes);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    Free(p);
}
void operator delete[](void* p) noexcept {
    Free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    Free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    Free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    Free(p);
}
