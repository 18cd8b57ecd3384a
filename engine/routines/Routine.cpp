/*
 * Lets coroutines wait by writing what they wait for into the promise of the awaiting frame, where
 * the scheduler later reads it. Awaiting a sub-routine moves the entry's leaf down to it, and its
 * end moves the leaf back up, so one entry stands for the whole chain. Frames come from free lists
 * shared without a lock, so they must be created and destroyed on one thread.
 */
#include "engine/routines/Routine.h"

#include <array>
#include <cstdlib>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/routines/RoutineScheduler.h"

namespace engine {
namespace {

// Free lists of coroutine frames in 64-byte size classes up to 2 KiB; larger frames use the heap.
constexpr std::size_t kClass = 64;
constexpr std::size_t kClasses = 32;
constexpr std::size_t kKeepPerClass = 4096;

struct FramePool {
    std::array<std::vector<void*>, kClasses> free;
    ~FramePool() {
        for (auto& list : free)
            for (void* p : list) std::free(p);
    }
};

FramePool& Pool() {
    static FramePool pool;
    return pool;
}

// Must run before an awaiter stores its own data, since it drops the predicate and operation of
// the previous wait.
void BeginWait(Routine::Handle h, WaitKind kind) {
    auto& w = h.promise().wait;
    w.kind = kind;
    w.frame = Time::frameCount();
    w.predicate = nullptr;
    w.operation.reset();
}

}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    // Rounds up: 100 bytes fall in class 2 and get a 128-byte block; 1984 bytes fill class 31, the
    // largest one pooled.
    std::size_t cls = (size + kClass - 1) / kClass;
    if (cls < kClasses) {
        auto& list = Pool().free[cls];
        if (!list.empty()) {
            void* p = list.back();
            list.pop_back();
            return p;
        }
        void* p = std::malloc(cls * kClass);
        if (!p) throw std::bad_alloc();
        return p;
    }
    void* p = std::malloc(size);
    if (!p) throw std::bad_alloc();
    return p;
}

void Routine::promise_type::operator delete(void* p, std::size_t size) noexcept {
    std::size_t cls = (size + kClass - 1) / kClass;
    if (cls < kClasses) {
        auto& list = Pool().free[cls];
        if (list.size() < kKeepPerClass) {
            list.push_back(p);
            return;
        }
    }
    std::free(p);
}

void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("Routine failed: ") + e.what());
    } catch (...) {
        Log::Error("Routine failed with an unknown exception");
    }
    // The whole routine ends: an awaiting parent does not go on after its sub-routine failed.
    if (entry) entry->stopped = true;
}

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
    auto& p = h.promise();
    p.finished = true;
    if (p.parent && !(p.entry && p.entry->stopped)) {
        // Run reads the wait from the leaf, and the parent destroys this frame as it goes on, so
        // the leaf has to move first.
        if (p.entry) p.entry->leaf = p.parent;
        return p.parent;
    }
    // Control returns to whoever resumed the chain. The frame stays suspended at its end, so
    // done() holds and its owner can destroy it.
    return std::noop_coroutine();
}

std::coroutine_handle<> Routine::await_suspend(Handle awaiting) {
    auto& child = _handle.promise();
    child.parent = awaiting;
    child.entry = awaiting.promise().entry;
    if (child.entry) child.entry->leaf = _handle;
    BeginWait(awaiting, WaitKind::Child);
    return _handle;
}

void WaitForSeconds::await_suspend(Routine::Handle h) const {
    BeginWait(h, WaitKind::GameTime);
    h.promise().wait.until = Time::timeAsDouble() + seconds;
}

void WaitForSecondsRealtime::await_suspend(Routine::Handle h) const {
    BeginWait(h, WaitKind::RealTime);
    h.promise().wait.until = Time::realtimeAsDouble() + seconds;
}

void NextFrame::await_suspend(Routine::Handle h) const {
    BeginWait(h, WaitKind::Frame);
}

void WaitUntil::await_suspend(Routine::Handle h) const {
    BeginWait(h, WaitKind::Until);
    h.promise().wait.predicate = predicate;
}

void WaitFor::await_suspend(Routine::Handle h) const {
    BeginWait(h, WaitKind::Operation);
    h.promise().wait.operation = operation;
}

}  // namespace engine
