#pragma once
// Heap allocations of our code, counted by replacing the global operator new (the GL driver allocates
// with malloc, which is not counted). A benchmark that links AllocationCount.cpp reads the count around
// what it measures; ZORB_ALLOC_BACKTRACE=1 prints a backtrace of every allocation made while measuring.
namespace benchsupport {

long long AllocationCount();
// Between these, allocations are traced when ZORB_ALLOC_BACKTRACE is set.
void BeginMeasuring();
void EndMeasuring();

}  // namespace benchsupport
