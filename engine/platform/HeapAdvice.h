#pragma once
// Start-up heap tuning for the game's executable (tests and sanitizer builds keep the allocator as it is).

namespace engine {

// Reserves the first several megabytes of the heap in one step and asks the system to back it with large
// pages: loading the scene touches most of them, and one fault per 2 MB costs less than 512 small ones.
// Does nothing where the system or the C library offers no such thing.
void AdviseLargeHeapPages();

}  // namespace engine
