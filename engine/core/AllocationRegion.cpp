#include "engine/core/AllocationRegion.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace engine {
namespace {

constexpr std::size_t kAlign = 16;             // what malloc gives on a 64-bit desktop
constexpr std::size_t kLargest = 1024 * 1024;  // larger blocks still come from malloc
constexpr std::size_t kMinChunk = 16 * 1024;
constexpr std::size_t kMaxChunk = 8 * 1024 * 1024;
constexpr int kSlots = 64;

// A chunk is published by its begin pointer. Blocks are served and counted on the owner thread only; a
// block freed on another thread (which the owner's documents never are) is still counted right.
struct Chunk {
    std::atomic<char*> begin{nullptr};
    std::atomic<char*> end{nullptr};
    std::atomic<std::size_t> live{0};
    std::atomic<bool> filling{false};  // the owner still serves from it: not freed when it runs empty
    unsigned long long scope = 0;      // the scope it served (owner thread only)
};

Chunk g_chunks[kSlots];
std::atomic<int> g_high{0};  // slots [0, g_high) may hold a chunk
std::atomic<int> g_held{0};
std::atomic<bool> g_claimed{false};

// The owner thread's state: the first thread to open a scope owns regions for the process.
thread_local bool t_owner = false;
thread_local int t_depth = 0;
thread_local Chunk* t_current = nullptr;
thread_local char* t_next = nullptr;
thread_local std::size_t t_chunkSize = kMinChunk;
thread_local unsigned long long t_scope = 0;  // the outermost open scope
thread_local unsigned long long t_scopes = 0;
thread_local bool t_missed = false;  // a block of the open scope came from malloc
thread_local bool t_served = false;  // and one came from its chunks (none where new is not routed here)
thread_local bool t_nested = false;  // a scope opened inside it: the chunks are shared

void Release(Chunk& c) noexcept {
    if (char* b = c.begin.exchange(nullptr, std::memory_order_acq_rel)) {
        std::free(b);
        g_held.fetch_sub(1, std::memory_order_relaxed);
    }
}

void RetireCurrent() noexcept {
    if (!t_current) return;
    Chunk& c = *t_current;
    t_current = nullptr;
    t_next = nullptr;
    c.filling.store(false, std::memory_order_release);
    if (c.live.load(std::memory_order_acquire) == 0) Release(c);
}

bool NewChunk(std::size_t atLeast) noexcept {
    RetireCurrent();
    t_chunkSize = std::max(t_chunkSize, atLeast);
    for (int i = 0; i < kSlots; ++i) {
        Chunk& c = g_chunks[i];
        if (c.begin.load(std::memory_order_acquire)) continue;
        // Aligned in its own right: not every malloc gives 16 (the page's gives 8).
        auto* mem = static_cast<char*>(std::aligned_alloc(kAlign, t_chunkSize));
        if (!mem) return false;
        c.end.store(mem + t_chunkSize, std::memory_order_relaxed);
        c.live.store(0, std::memory_order_relaxed);
        c.filling.store(true, std::memory_order_relaxed);
        c.scope = t_scope;
        c.begin.store(mem, std::memory_order_release);
        g_held.fetch_add(1, std::memory_order_relaxed);
        if (g_high.load(std::memory_order_relaxed) < i + 1) g_high.store(i + 1, std::memory_order_release);
        t_current = &c;
        t_next = mem;
        // A scope that outgrew its guess grows faster.
        t_chunkSize = std::max(std::min(t_chunkSize * 2, kMaxChunk), kMinChunk);
        return true;
    }
    return false;  // every slot taken: malloc serves the rest
}

}  // namespace

AllocationRegion::Scope::Scope(std::size_t expectedBytes) : _open(false) {
    if (!t_owner) {
        bool expected = false;
        if (!g_claimed.compare_exchange_strong(expected, true)) return;
        t_owner = true;
    }
    if (t_depth++ == 0) {
        std::size_t size = (expectedBytes + kMinChunk - 1) / kMinChunk * kMinChunk;
        t_chunkSize = std::clamp(size, kMinChunk, kMaxChunk);
        t_scope = ++t_scopes;
        t_missed = false;
        t_served = false;
        t_nested = false;
    } else {
        t_nested = true;
    }
    _id = t_scope;
    _open = true;
}

AllocationRegion::Ticket AllocationRegion::Scope::Close() {
    if (!_open) return {};
    _open = false;
    if (--t_depth > 0) return {};
    RetireCurrent();
    return {_id, t_served && !t_missed && !t_nested};
}

void AllocationRegion::Discard(const Ticket& ticket) noexcept {
    if (!ticket.whole || !t_owner) return;
    const int high = g_high.load(std::memory_order_acquire);
    for (int i = 0; i < high; ++i) {
        Chunk& c = g_chunks[i];
        if (c.begin.load(std::memory_order_acquire) && c.scope == ticket.id) Release(c);
    }
}

void* AllocationRegion::TryAllocate(std::size_t bytes) noexcept {
    if (t_depth == 0) return nullptr;
    if (bytes > kLargest) {
        t_missed = true;
        return nullptr;
    }
    bytes = bytes == 0 ? kAlign : (bytes + kAlign - 1) & ~(kAlign - 1);
    if (!t_current ||
        static_cast<std::size_t>(t_current->end.load(std::memory_order_relaxed) - t_next) < bytes) {
        if (!NewChunk(bytes)) {
            t_missed = true;
            return nullptr;
        }
    }
    char* block = t_next;
    t_next += bytes;
    t_served = true;
    t_current->live.fetch_add(1, std::memory_order_relaxed);
    return block;
}

bool AllocationRegion::TryFree(void* block) noexcept {
    if (g_held.load(std::memory_order_relaxed) == 0) return false;
    const int high = g_high.load(std::memory_order_acquire);
    auto* p = static_cast<char*>(block);
    for (int i = 0; i < high; ++i) {
        Chunk& c = g_chunks[i];
        char* b = c.begin.load(std::memory_order_acquire);
        if (!b || p < b || p >= c.end.load(std::memory_order_relaxed)) continue;
        if (c.live.fetch_sub(1, std::memory_order_acq_rel) == 1 && !c.filling.load(std::memory_order_acquire))
            Release(c);
        return true;
    }
    return false;
}

int AllocationRegion::ChunksHeld() noexcept {
    return g_held.load(std::memory_order_relaxed);
}

}  // namespace engine
