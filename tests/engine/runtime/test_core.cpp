// Events, random source, local date and time, process-lived statics, allocation regions.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/core/AllocationRegion.h"
#include "engine/core/Clock.h"
#include "engine/core/Event.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Random.h"

using namespace engine;

namespace {
struct Listener {
    int hits = 0;
    void OnHit(int v) { hits += v; }
};
}  // namespace

TEST(EventTest, SnapshotOnRaise) {
    Event<int> e;
    std::vector<std::string> calls;
    EventToken second = 0;
    e.Subscribe([&](int) {
        calls.push_back("first");
        e.Unsubscribe(second);                                // removed during the raise: still runs now
        e.Subscribe([&](int) { calls.push_back("added"); });  // added during the raise: not now
    });
    second = e.Subscribe([&](int) { calls.push_back("second"); });
    e.Raise(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    calls.clear();
    e.Raise(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "added"}));
}

TEST(EventTest, MemberSubscriptionsByIdentityAndClear) {
    Event<int> e;
    Listener a, b;
    e.Subscribe(&a, &Listener::OnHit);
    e.Subscribe(&b, &Listener::OnHit);
    e.Raise(2);
    e.Unsubscribe(&a, &Listener::OnHit);
    e.Raise(3);
    EXPECT_EQ(a.hits, 2);
    EXPECT_EQ(b.hits, 5);
    e.Unsubscribe(&a, &Listener::OnHit);  // not subscribed: nothing happens
    e.Clear();
    e.Raise(7);
    EXPECT_EQ(b.hits, 5);
    Event<> none;
    none.Raise();  // no listeners: nothing
    EXPECT_TRUE(none.Empty());
}

TEST(EventTest, ARaiseFromInsideARaiseDoesNotChangeTheOuterSnapshot) {
    struct Reentrant {
        Event<int>* event = nullptr;
        std::vector<int> seen;
        void First(int v) {
            seen.push_back(v);
            if (v != 1) return;
            event->Subscribe(this, &Reentrant::Late);  // not part of the outer raise
            event->Raise(2);
        }
        void Late(int v) { seen.push_back(100 + v); }
    };
    Event<int> e;
    Reentrant r;
    r.event = &e;
    e.Subscribe(&r, &Reentrant::First);
    e.Raise(1);
    EXPECT_EQ(r.seen, (std::vector<int>{1, 2, 102}));
    e.Raise(3);
    EXPECT_EQ(r.seen, (std::vector<int>{1, 2, 102, 3, 103}));
}

TEST(RandomTest, SeededDrawsRepeatAndStayInRange) {
    RandomSource a(42), b(42);
    int counts[10] = {};
    for (int i = 0; i < 10000; ++i) {
        int x = a.Range(0, 10);
        ASSERT_EQ(x, b.Range(0, 10));
        ASSERT_GE(x, 0);
        ASSERT_LT(x, 10);
        ++counts[x];
        float v = a.Value();
        b.Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LT(v, 1.0f);
    }
    for (int c : counts) EXPECT_NEAR(c, 1000, 150);
    EXPECT_EQ(a.Range(5, 5), 5);
    EXPECT_EQ(a.Range(-3, -2), -3);
}

TEST(LocalTimeTest, FormatParseAndDifferences) {
    LocalDateTime t;
    ASSERT_TRUE(LocalTime::Parse("2026-03-01 10:05:30", t));
    EXPECT_EQ(LocalTime::Format(t), "2026-03-01 10:05:30");
    LocalDateTime earlier;
    ASSERT_TRUE(LocalTime::Parse("2026-02-28 23:59:59", earlier));
    EXPECT_DOUBLE_EQ(t.ToSeconds() - earlier.ToSeconds(), 10 * 3600 + 5 * 60 + 31);
    EXPECT_EQ(LocalDateTime::FromSeconds(t.ToSeconds()), t);
    LocalDateTime leap;
    EXPECT_TRUE(LocalTime::Parse("2024-02-29 00:00:00", leap));
    for (const char* bad :
         {"", "garbage", "2026-02-29 00:00:00", "2026-13-01 00:00:00", "2026-01-01 24:00:00",
          "2026-01-01T10:00:00", "2026-1-01 10:00:00", "12/03/2026 10:00:00 AM"}) {
        LocalDateTime out;
        EXPECT_FALSE(LocalTime::Parse(bad, out)) << bad;
    }
}

TEST(LocalTimeTest, OffsetSourceFollowsTheRealClock) {
    SimulatedClock clock;
    LocalDateTime start;
    ASSERT_TRUE(LocalTime::Parse("2026-01-01 10:00:00", start));
    OffsetLocalTimeSource source(start, clock);
    LocalTime::SetSource(&source);
    clock.Advance(330.25);
    LocalDateTime now = LocalTime::Now();
    EXPECT_EQ(LocalTime::Format(now), "2026-01-01 10:05:30");
    EXPECT_NEAR(now.ToSeconds() - start.ToSeconds(), 330.25, 1e-6);
    LocalTime::SetSource(nullptr);
}

namespace {
ProcessStatic<int> g_counter(7, "test counter");
}

TEST(ProcessStateTest, ResetAllRestoresInitialValues) {
    *g_counter = 42;
    ProcessState::ResetAll();
    EXPECT_EQ(*g_counter, 7);
}

// The test program keeps the library's operator new, so the region is driven here as the game's
// operator new drives it.
TEST(AllocationRegionTest, ChunksGoBackOnceTheirBlocksAreFreedAndTheScopeHasClosed) {
    ASSERT_EQ(AllocationRegion::ChunksHeld(), 0);
    EXPECT_EQ(AllocationRegion::TryAllocate(64), nullptr);  // no scope open
    std::vector<char*> blocks;
    {
        AllocationRegion::Scope scope(1000);  // the first chunk is far smaller than what follows
        for (int i = 0; i < 3000; ++i) {
            auto* b = static_cast<char*>(AllocationRegion::TryAllocate(static_cast<size_t>(1 + i % 200)));
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 16, 0u);
            b[0] = static_cast<char>(i);  // each block its own: a neighbour's write never lands here
            blocks.push_back(b);
        }
        EXPECT_EQ(AllocationRegion::TryAllocate(size_t{2} << 20), nullptr);  // large blocks stay with malloc
        EXPECT_GT(AllocationRegion::ChunksHeld(), 1);
    }
    for (int i = 0; i < 3000; ++i) EXPECT_EQ(blocks[static_cast<size_t>(i)][0], static_cast<char>(i));
    void* outside = std::malloc(32);
    EXPECT_FALSE(AllocationRegion::TryFree(outside));
    std::free(outside);
    // The last block out frees its chunk; the scope's last chunk waits for its blocks too.
    for (size_t i = 0; i + 1 < blocks.size(); ++i) EXPECT_TRUE(AllocationRegion::TryFree(blocks[i]));
    EXPECT_EQ(AllocationRegion::ChunksHeld(), 1);
    EXPECT_TRUE(AllocationRegion::TryFree(blocks.back()));
    EXPECT_EQ(AllocationRegion::ChunksHeld(), 0);

    // A scope whose blocks are all gone before it closes gives its chunk back at the close.
    {
        AllocationRegion::Scope scope(0);
        void* b = AllocationRegion::TryAllocate(24);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(AllocationRegion::TryFree(b));
        EXPECT_EQ(AllocationRegion::ChunksHeld(), 1);
    }
    EXPECT_EQ(AllocationRegion::ChunksHeld(), 0);
    EXPECT_EQ(AllocationRegion::TryAllocate(24), nullptr);
}

// A scope's ticket is whole only when every block it asked for came from its chunks; discarding a whole
// one gives its chunks back with their blocks still counted as in use.
TEST(AllocationRegionTest, DiscardGivesBackOnlyAWholeScope) {
    struct Case {
        const char* name;
        size_t blocks, blockSize, extra;  // extra: one more block of this size (0: none)
        bool whole;
    };
    for (const Case& c : {Case{"small blocks", 500, 48, 0, true},
                          Case{"a block past what regions serve", 10, 48, size_t{4} << 20, false},
                          Case{"nothing asked", 0, 0, 0, false}}) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(AllocationRegion::ChunksHeld(), 0);
        std::vector<void*> fromMalloc;
        AllocationRegion::Ticket ticket;
        {
            AllocationRegion::Scope scope(4096);
            for (size_t i = 0; i < c.blocks; ++i)
                ASSERT_NE(AllocationRegion::TryAllocate(c.blockSize), nullptr);
            if (c.extra) {
                EXPECT_EQ(AllocationRegion::TryAllocate(c.extra), nullptr);
                fromMalloc.push_back(std::malloc(c.extra));  // where the program's operator new goes next
            }
            ticket = scope.Close();
        }
        EXPECT_EQ(ticket.whole, c.whole);
        AllocationRegion::Discard(ticket);
        EXPECT_EQ(AllocationRegion::ChunksHeld() == 0, c.whole || c.blocks == 0);
        if (!c.whole) {
            // Not discarded: its chunks wait for their blocks, which here are never freed one by one.
            AllocationRegion::Discard({ticket.id, true});
            EXPECT_EQ(AllocationRegion::ChunksHeld(), 0);
        }
        for (void* p : fromMalloc) std::free(p);
    }
}
