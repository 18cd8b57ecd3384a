#pragma once
// Runs the routines and delayed calls of one scene.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/routines/Routine.h"

namespace engine {

class Component;

struct RoutineEntry {
    uint64_t id = 0;
    const Component* owner = nullptr;  // null for scene-level delayed calls
    Routine::Handle root;              // the coroutine, or empty for a delayed call
    Routine::Handle leaf;              // the innermost running sub-routine
    std::function<void()> callback;    // a delayed call
    WaitState callWait;                // a delayed call's wait
    uint64_t waitOrder = 0;
    bool running = false;
    bool stopped = false;
    bool queued = false;
    uint32_t generation = 0;  // bumped each time the slot is reused, so an old handle stays stale
    uint32_t nextFree = 0;    // the next free slot while this one is free
    // The owner's other entries, as slot indices: StopAll visits only the owner's own.
    uint32_t prevOfOwner = ~0u, nextOfOwner = ~0u;
};

class RoutineScheduler {
public:
    RoutineScheduler() = default;
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Runs the routine until its first wait; the handle stays valid until it ends.
    RoutineHandle Start(const Component* owner, Routine routine);
    RoutineHandle Invoke(const Component* owner, std::function<void()> callback, float seconds,
                         bool realtime = false);
    void Stop(RoutineHandle handle);
    void StopAll(const Component* owner, bool invokesToo);
    void CancelInvokes(const Component* owner);
    bool IsRunning(RoutineHandle handle) const;
    size_t Count() const { return _live; }

    // Frame step 6: resumes every routine whose wait is over, in the order the waits began.
    void Run(int frame);
    void Clear();

private:
    bool WaitOver(const WaitState& w, int frame) const;
    void Resume(RoutineEntry* e);
    void AfterResume(RoutineEntry* e);
    void Queue(RoutineEntry* e);
    void Erase(RoutineEntry* e);
    RoutineEntry* NewEntry(const Component* owner);
    RoutineEntry* Find(RoutineHandle handle) const;
    // Owner -> the slot of its newest entry, open addressing with linear probing: a lookup for an owner
    // without routines (most components, as they are switched off or destroyed) costs one probe or two,
    // and only growing the table touches the heap.
    struct OwnerSlot {
        const Component* owner = nullptr;
        uint32_t head = ~0u;
        bool used = false;
    };
    size_t OwnerIndex(const Component* owner) const;  // its bucket, or an empty one where it would go
    void Link(RoutineEntry* e, uint32_t index);
    void Unlink(RoutineEntry* e, uint32_t index);
    void GrowOwners();

    // Entries live in reused slots: starting a routine in steady play does not touch the heap. A handle
    // is the slot's generation and index, so a handle to an ended routine never finds its successor.
    static constexpr uint32_t kNoSlot = ~0u;
    std::vector<std::unique_ptr<RoutineEntry>> _slots;
    uint32_t _freeSlot = kNoSlot;  // head of the free slots, linked through nextFree
    size_t _live = 0;
    std::vector<RoutineEntry*> _waiting;
    std::vector<RoutineEntry*> _batch;
    std::vector<RoutineEntry*> _kept;
    std::vector<OwnerSlot> _owners;  // a power of two in size, at most half full
    size_t _ownerCount = 0;
    uint64_t _nextOrder = 1;
};

}  // namespace engine
