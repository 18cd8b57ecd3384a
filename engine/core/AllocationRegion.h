#pragma once
// Allocation regions: while a Scope is open on the thread that opened the first one, small blocks the
// program's operator new asks for come from a few large chunks, one after another, instead of one
// malloc each. A chunk goes back to malloc once every block in it has been freed and its scope has
// closed. Meant for short-lived trees of many small blocks, such as a parsed document: building one
// costs a pointer bump per block, and freeing it a range check.
//
// Only a program that routes its operator new and delete here gets this (the game's executable, see
// app/RegionNew.cpp); elsewhere a Scope changes nothing and every block comes from malloc as usual.
#include <cstddef>

namespace engine {

class AllocationRegion {
public:
    // What a closed scope served, for Discard.
    struct Ticket {
        unsigned long long id = 0;
        bool whole = false;  // every block the scope asked for came from its own chunks
    };

    class Scope {
    public:
        // expectedBytes sizes the first chunk: about what the scope will allocate.
        explicit Scope(std::size_t expectedBytes);
        ~Scope() { Close(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        // Ends the scope early; once.
        Ticket Close();

    private:
        bool _open;
        unsigned long long _id = 0;
    };

    // Gives back every chunk of a whole scope at once, blocks still in use or not: for a tree whose
    // blocks all came from that scope and that is then abandoned without running a destructor.
    // Anything else left in those chunks would dangle: the caller answers for that.
    static void Discard(const Ticket& ticket) noexcept;

    // For operator new: a block from the open region of this thread, or null (none open, too large).
    static void* TryAllocate(std::size_t bytes) noexcept;
    // For operator delete: true when the block came from a region (and is now accounted for).
    static bool TryFree(void* block) noexcept;
    // Chunks still held (tests).
    static int ChunksHeld() noexcept;
};

}  // namespace engine
