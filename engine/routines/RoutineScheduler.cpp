#include "engine/routines/RoutineScheduler.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {
namespace {
// Frame times add up in floating point; a wait of exactly n frames must not slip by one.
constexpr double kTimeSlack = 1e-6;
}  // namespace

RoutineScheduler::~RoutineScheduler() {
    Clear();
}

RoutineEntry* RoutineScheduler::NewEntry(const Component* owner) {
    uint32_t index;
    if (_freeSlot != kNoSlot) {
        index = _freeSlot;
        _freeSlot = _slots[index]->nextFree;
    } else {
        index = static_cast<uint32_t>(_slots.size());
        _slots.push_back(std::make_unique<RoutineEntry>());
    }
    RoutineEntry* e = _slots[index].get();
    e->id = (static_cast<uint64_t>(++e->generation) << 32) | (static_cast<uint64_t>(index) + 1);
    e->owner = owner;
    ++_live;
    return e;
}

RoutineEntry* RoutineScheduler::Find(RoutineHandle handle) const {
    uint64_t index = (handle.id & 0xffffffffu);
    if (index == 0 || index > _slots.size()) return nullptr;
    RoutineEntry* e = _slots[index - 1].get();
    return e->id == handle.id ? e : nullptr;
}

RoutineHandle RoutineScheduler::Start(const Component* owner, Routine routine) {
    if (!routine.Valid()) return {};
    RoutineEntry* e = NewEntry(owner);
    e->root = e->leaf = routine.Release();
    e->root.promise().entry = e;
    RoutineHandle handle{e->id};
    Resume(e);
    return handle;
}

RoutineHandle RoutineScheduler::Invoke(const Component* owner, std::function<void()> callback, float seconds,
                                       bool realtime) {
    RoutineEntry* e = NewEntry(owner);
    e->callback = std::move(callback);
    e->callWait.kind = realtime ? WaitKind::RealTime : WaitKind::GameTime;
    e->callWait.frame = Time::frameCount();
    e->callWait.until = (realtime ? Time::realtimeAsDouble() : Time::timeAsDouble()) + seconds;
    Queue(e);
    return {e->id};
}

void RoutineScheduler::Queue(RoutineEntry* e) {
    e->waitOrder = _nextOrder++;
    e->queued = true;
    _waiting.push_back(e);
}

void RoutineScheduler::Resume(RoutineEntry* e) {
    e->running = true;
    e->leaf.resume();
    e->running = false;
    AfterResume(e);
}

void RoutineScheduler::AfterResume(RoutineEntry* e) {
    if (e->stopped || !e->root || e->root.done()) {
        Erase(e);
        return;
    }
    Queue(e);
}

void RoutineScheduler::Erase(RoutineEntry* e) {
    if (e->root) {
        e->root.destroy();
        e->root = {};
    }
    // Back to the free slots, as a fresh entry; the generation stays to tell old handles apart.
    uint32_t index = static_cast<uint32_t>((e->id & 0xffffffffu) - 1);
    uint32_t generation = e->generation;
    *e = RoutineEntry();
    e->generation = generation;
    e->nextFree = _freeSlot;
    _freeSlot = index;
    --_live;
}

void RoutineScheduler::Stop(RoutineHandle handle) {
    RoutineEntry* e = Find(handle);
    if (!e || e->stopped) return;
    e->stopped = true;
    // A running routine (one that stops itself) is ended when it next suspends.
    if (!e->running && e->root) {
        e->root.destroy();
        e->root = {};
    }
    e->callback = nullptr;
}

void RoutineScheduler::StopAll(const Component* owner, bool invokesToo) {
    // By index: stopping destroys frames, and what their locals do on the way out may start routines.
    for (size_t i = 0; i < _slots.size(); ++i) {
        RoutineEntry* e = _slots[i].get();
        if (e->id && e->owner == owner && (invokesToo || !e->callback)) Stop({e->id});
    }
}

void RoutineScheduler::CancelInvokes(const Component* owner) {
    for (size_t i = 0; i < _slots.size(); ++i) {
        RoutineEntry* e = _slots[i].get();
        if (e->id && e->owner == owner && e->callback) Stop({e->id});
    }
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
    const RoutineEntry* e = Find(handle);
    return e && !e->stopped;
}

bool RoutineScheduler::WaitOver(const WaitState& w, int frame) const {
    if (w.frame >= frame) return false;
    switch (w.kind) {
        case WaitKind::GameTime:
            return Time::timeAsDouble() + kTimeSlack >= w.until;
        case WaitKind::RealTime:
            return Time::realtimeAsDouble() + kTimeSlack >= w.until;
        case WaitKind::Frame:
            return true;
        case WaitKind::Until:
            return !w.predicate || w.predicate();
        case WaitKind::Operation:
            return !w.operation || w.operation->isDone();
        case WaitKind::None:
            return true;
        case WaitKind::Child:
            return false;
    }
    return true;
}

void RoutineScheduler::Run(int frame) {
    if (_waiting.empty()) return;
    _batch.swap(_waiting);
    _waiting.clear();
    _kept.clear();
    for (RoutineEntry* e : _batch) {
        e->queued = false;
        if (e->stopped) {
            Erase(e);
            continue;
        }
        const WaitState& w = e->callback ? e->callWait : e->leaf.promise().wait;
        bool over = false;
        try {
            over = WaitOver(w, frame);
        } catch (const std::exception& ex) {
            Log::Error(std::string("Routine wait condition failed: ") + ex.what());
            Stop({e->id});
            Erase(e);
            continue;
        }
        if (!over) {
            e->queued = true;
            _kept.push_back(e);
            continue;
        }
        if (e->callback) {
            auto cb = std::move(e->callback);
            e->running = true;
            try {
                cb();
            } catch (const std::exception& ex) {
                Log::Error(std::string("Delayed call failed: ") + ex.what());
            }
            e->running = false;
            Erase(e);
            continue;
        }
        Resume(e);
    }
    // Waits still pending began before any wait started in this pass.
    _kept.insert(_kept.end(), _waiting.begin(), _waiting.end());
    _waiting.swap(_kept);
    _kept.clear();
    _batch.clear();
}

void RoutineScheduler::Clear() {
    for (auto& e : _slots) {
        if (e->root && !e->running) {
            e->root.destroy();
            e->root = {};
        }
    }
    _slots.clear();
    _freeSlot = kNoSlot;
    _live = 0;
    _waiting.clear();
    _batch.clear();
    _kept.clear();
}

}  // namespace engine
