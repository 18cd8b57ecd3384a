/*
 * Drives coroutines and delayed calls from one queue of waiting entries. Start and Invoke take a
 * slot and link the entry into its owner's list; Run takes the whole queue, resumes what is due
 * and keeps the rest. Outside Clear, entries are erased only by Run or right after a resume: Stop
 * just marks them and drops their frame or callback, so the pointers in the queue stay good.
 */
#include "engine/routines/RoutineScheduler.h"

#include <functional>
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
    // The low half is the index plus one, so that id 0 can mean no routine. The first use of slot
    // 0 gives 0x100000001, the second 0x200000001.
    e->id = (static_cast<uint64_t>(++e->generation) << 32) | (static_cast<uint64_t>(index) + 1);
    e->owner = owner;
    Link(e, index);
    ++_live;
    return e;
}

// The table must not be empty. Being at most half full, it has a free bucket that ends the
// probing, and its power-of-two size lets the mask wrap the index.
size_t RoutineScheduler::OwnerIndex(const Component* owner) const {
    const size_t mask = _owners.size() - 1;
    size_t i = std::hash<const Component*>{}(owner)*0x9E3779B97F4A7C15ull >> 20 & mask;
    while (_owners[i].used && _owners[i].owner != owner) i = (i + 1) & mask;
    return i;
}

void RoutineScheduler::GrowOwners() {
    std::vector<OwnerSlot> old;
    old.swap(_owners);
    _owners.assign(old.empty() ? 64 : old.size() * 2, OwnerSlot{});
    for (const OwnerSlot& s : old)
        if (s.used) _owners[OwnerIndex(s.owner)] = s;
}

void RoutineScheduler::Link(RoutineEntry* e, uint32_t index) {
    // Checked before the lookup, as this also creates the first table of 64 buckets. With 32
    // owners in it, the next link asks for 66 and doubles the table to 128.
    if ((_ownerCount + 1) * 2 > _owners.size()) GrowOwners();
    OwnerSlot& s = _owners[OwnerIndex(e->owner)];
    if (!s.used) {
        s = {e->owner, kNoSlot, true};
        ++_ownerCount;
    }
    e->prevOfOwner = kNoSlot;
    e->nextOfOwner = s.head;
    if (s.head != kNoSlot) _slots[s.head]->prevOfOwner = index;
    s.head = index;
}

void RoutineScheduler::Unlink(RoutineEntry* e, uint32_t index) {
    if (e->nextOfOwner != kNoSlot) _slots[e->nextOfOwner]->prevOfOwner = e->prevOfOwner;
    // An entry with a predecessor is not the head, so the owner table needs no change.
    if (e->prevOfOwner != kNoSlot) {
        _slots[e->prevOfOwner]->nextOfOwner = e->nextOfOwner;
        return;
    }
    size_t i = OwnerIndex(e->owner);
    if (_owners[i].head != index) return;  // not linked (cannot happen; keeps the table sound)
    _owners[i].head = e->nextOfOwner;
    if (_owners[i].head != kNoSlot) return;
    // The owner's last entry: empty its bucket and move back any later entry of the probe run that
    // belongs at or before it, so lookups need no tombstones.
    const size_t mask = _owners.size() - 1;
    _owners[i] = OwnerSlot{};
    --_ownerCount;
    // Each entry is taken out before its lookup, so it can land in its old bucket or an earlier
    // one. With A and B both hashing to 5 and C to 7, in buckets 5, 6 and 7, removing A moves B to
    // 5 and leaves C at 7.
    for (size_t j = (i + 1) & mask; _owners[j].used; j = (j + 1) & mask) {
        OwnerSlot moved = _owners[j];
        _owners[j] = OwnerSlot{};
        _owners[OwnerIndex(moved.owner)] = moved;
    }
}

RoutineEntry* RoutineScheduler::Find(RoutineHandle handle) const {
    uint64_t index = (handle.id & 0xffffffffu);
    if (index == 0 || index > _slots.size()) return nullptr;
    RoutineEntry* e = _slots[index - 1].get();
    // An erased slot has id 0 and a reused one a newer generation, so neither matches an old
    // handle.
    return e->id == handle.id ? e : nullptr;
}

RoutineHandle RoutineScheduler::Start(const Component* owner, Routine routine) {
    if (!routine.Valid()) return {};
    RoutineEntry* e = NewEntry(owner);
    e->root = e->leaf = routine.Release();
    // Set before the first resume: a sub-routine awaited during it copies the entry from this
    // promise.
    e->root.promise().entry = e;
    // Taken now because a routine that ends without waiting is erased inside Resume, which resets
    // the id.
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
    // A finished sub-routine has already handed control to its parent within the same resume, so
    // only the root's end counts here.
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
    // Has to come before the reset, which wipes the owner and the links it reads.
    Unlink(e, index);
    uint32_t generation = e->generation;
    *e = RoutineEntry();
    e->generation = generation;
    e->nextFree = _freeSlot;
    _freeSlot = index;
    --_live;
}

// The handle counts as not running at once, but the entry stays in Count() until it is erased.
// Stopping a stale handle or stopping twice does nothing.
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
    if (_owners.empty()) return;
    const OwnerSlot& s = _owners[OwnerIndex(owner)];
    if (!s.used) return;
    // Stopping destroys frames, and what their locals do on the way out may start routines of the same
    // owner: those go in at the head, before where this walk began, and keep running. A stopped entry
    // stays linked until the next Run erases it, so the next index read before the stop stays good.
    for (uint32_t i = s.head; i != kNoSlot;) {
        RoutineEntry* e = _slots[i].get();
        i = e->nextOfOwner;
        if (invokesToo || !e->callback) Stop({e->id});
    }
}

void RoutineScheduler::CancelInvokes(const Component* owner) {
    if (_owners.empty()) return;
    const OwnerSlot& s = _owners[OwnerIndex(owner)];
    if (!s.used) return;
    for (uint32_t i = s.head; i != kNoSlot;) {
        RoutineEntry* e = _slots[i].get();
        i = e->nextOfOwner;
        if (e->callback) Stop({e->id});
    }
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
    const RoutineEntry* e = Find(handle);
    return e && !e->stopped;
}

bool RoutineScheduler::WaitOver(const WaitState& w, int frame) const {
    // Even a wait of zero seconds begun in frame 100 fails here in frame 100 and can end in 101 at
    // the earliest.
    if (w.frame >= frame) return false;
    switch (w.kind) {
        case WaitKind::GameTime:
            // A wait until 10.5 is over at 10.4999995, since the slack lifts the clock past it.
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
            // The parent is resumed by its sub-routine's end, not from the queue.
            return false;
    }
    return true;
}

void RoutineScheduler::Run(int frame) {
    if (_waiting.empty()) return;
    // Routines started or resumed during the pass queue into _waiting, not into the batch being
    // walked. If A, B and C wait and only B is due and waits again, the next order is A, C, B.
    _batch.swap(_waiting);
    _waiting.clear();
    _kept.clear();
    for (RoutineEntry* e : _batch) {
        e->queued = false;
        // Comes before the wait is read, because Stop has destroyed the frame the leaf points to.
        // This also catches entries stopped earlier in the same pass.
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
            // Moved to a local so that the function survives its own run: a Stop on this entry
            // from inside the call clears e->callback.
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
    _owners.clear();
    _ownerCount = 0;
    _waiting.clear();
    _batch.clear();
    _kept.clear();
}

}  // namespace engine
