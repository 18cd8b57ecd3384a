#include "AllocationCount.h"

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long long> g_allocations{0};
bool g_measuring = false;
const bool g_backtraces = std::getenv("ZORB_ALLOC_BACKTRACE") != nullptr;
thread_local bool t_inBacktrace = false;

void PrintBacktrace(std::size_t n) {
    // backtrace() may allocate the first time; those allocations are not traced again.
    t_inBacktrace = true;
    void* frames[32];
    int depth = backtrace(frames, 32);
    char line[64];
    int len = std::snprintf(line, sizeof line, "== allocation of %zu bytes\n", n);
    if (len > 0) (void)!write(2, line, static_cast<size_t>(len));
    backtrace_symbols_fd(frames, depth, 2);
    t_inBacktrace = false;
}
}  // namespace

volatile bool g_trapAllocations = false;  // set from a debugger to find what allocates

namespace benchsupport {
long long AllocationCount() {
    return g_allocations.load(std::memory_order_relaxed);
}
void BeginMeasuring() {
    g_measuring = true;
}
void EndMeasuring() {
    g_measuring = false;
}
}  // namespace benchsupport

void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (g_trapAllocations) g_trapAllocations = false;  // a place for a breakpoint
    if (g_backtraces && g_measuring && !t_inBacktrace) PrintBacktrace(n);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// GCC cannot see that these pair with the malloc above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop
