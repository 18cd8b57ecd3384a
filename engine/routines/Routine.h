#pragma once
// Timed routines as C++20 coroutines. A component starts one with StartRoutine; it runs at once until its
// first wait, then resumes at frame step 6 once the wait is over, in the order the waits began. A wait
// never ends in the frame it began. Awaitables: WaitForSeconds (game time), WaitForSecondsRealtime,
// NextFrame, WaitUntil, an AsyncOperation, and another Routine (runs it as a sub-routine).
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/Event.h"
#include "engine/routines/Coroutine.h"

namespace engine {

class RoutineScheduler;
struct RoutineEntry;

// Something that completes later (a load, a store request...). Awaited by routines.
class AsyncOperation {
public:
    bool isDone() const { return _done; }
    float progress() const { return _done ? 1.0f : _progress; }
    void SetProgress(float p) { _progress = p; }
    void Complete() {
        if (_done) return;
        _done = true;
        completed.Raise();
    }
    Event<> completed;

private:
    bool _done = false;
    float _progress = 0.0f;
};
using AsyncOperationPtr = std::shared_ptr<AsyncOperation>;

enum class WaitKind { None, GameTime, RealTime, Frame, Until, Operation, Child };

struct WaitState {
    WaitKind kind = WaitKind::None;
    double until = 0.0;
    int frame = 0;
    std::function<bool()> predicate;
    AsyncOperationPtr operation;
};

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() noexcept {}
    };

    struct promise_type {
        WaitState wait;
        RoutineEntry* entry = nullptr;
        Handle parent;  // the routine awaiting this one as a sub-routine
        bool finished = false;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
        // Pooled frames: a routine that restarts itself every second does not touch the heap allocator.
        static void* operator new(std::size_t size);
        static void operator delete(void* p, std::size_t size) noexcept;
    };

    Routine() = default;
    explicit Routine(Handle h) : _handle(h) {}
    Routine(Routine&& o) noexcept : _handle(o._handle) { o._handle = {}; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Destroy();
            _handle = o._handle;
            o._handle = {};
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Destroy(); }

    Handle Release() {
        Handle h = _handle;
        _handle = {};
        return h;
    }
    bool Valid() const { return static_cast<bool>(_handle); }

    // Awaiting a routine runs it as a sub-routine; the awaiting routine goes on when it ends.
    bool await_ready() const noexcept { return !_handle; }
    std::coroutine_handle<> await_suspend(Handle awaiting);
    void await_resume() { Destroy(); }

private:
    void Destroy() {
        if (_handle) {
            _handle.destroy();
            _handle = {};
        }
    }
    Handle _handle;
};

struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

// Awaitables. Each records its wait in the promise of the routine that awaits it.
struct WaitAwaiterBase {
    bool await_ready() const noexcept { return false; }
    void await_resume() const noexcept {}
};

struct WaitForSeconds : WaitAwaiterBase {
    explicit WaitForSeconds(float s) : seconds(s) {}
    float seconds;
    void await_suspend(Routine::Handle h) const;
};

struct WaitForSecondsRealtime : WaitAwaiterBase {
    explicit WaitForSecondsRealtime(float s) : seconds(s) {}
    float seconds;
    void await_suspend(Routine::Handle h) const;
};

struct NextFrame : WaitAwaiterBase {
    void await_suspend(Routine::Handle h) const;
};

struct WaitUntil : WaitAwaiterBase {
    explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
    std::function<bool()> predicate;
    void await_suspend(Routine::Handle h) const;
};

struct WaitFor : WaitAwaiterBase {
    explicit WaitFor(AsyncOperationPtr op) : operation(std::move(op)) {}
    AsyncOperationPtr operation;
    bool await_ready() const noexcept { return !operation || operation->isDone(); }
    void await_suspend(Routine::Handle h) const;
};

}  // namespace engine
