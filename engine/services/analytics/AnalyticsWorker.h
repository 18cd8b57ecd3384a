#pragma once
// Where the analytics client runs its background work. Desktop and phone: a worker thread per job. A
// build without threads (the web) runs the jobs from the main loop instead, at the next frame.
#include <functional>
#include <memory>

namespace engine {

class IAnalyticsWorker {
public:
    virtual ~IAnalyticsWorker() = default;
    virtual void Run(std::function<void()> job) = 0;
    // Main thread, once per frame: runs what a single-threaded worker was given.
    virtual void RunPending() {}
    // Blocks until every job given so far has finished (single-threaded: runs them now).
    virtual void WaitIdle() = 0;
    virtual bool threaded() const = 0;
};

// threaded = false gives the main-loop worker; a build without threads always gets it.
std::unique_ptr<IAnalyticsWorker> MakeAnalyticsWorker(bool threaded = true);

}  // namespace engine
