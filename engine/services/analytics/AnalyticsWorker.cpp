/*
 * Runs background jobs for analytics, either each on its own thread or, without thread support or
 * when not asked for, on the main loop. In both cases exceptions end in the log.
 */
#include "engine/services/analytics/AnalyticsWorker.h"

#include <mutex>
#include <vector>

#include "engine/core/Log.h"

#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
#define ZORB_HAS_THREADS 1
#include <thread>
#endif

namespace engine {
namespace {

void RunGuarded(const std::function<void()>& job) {
    // A job that throws must not take the process down with it: on a worker thread that would be fatal.
    try {
        job();
    } catch (const std::exception& e) {
        Log::Error(std::string("Analytics background work failed: ") + e.what());
    } catch (...) {
        Log::Error("Analytics background work failed");
    }
}

class MainLoopWorker final : public IAnalyticsWorker {
public:
    // Only stores the job; it runs at the next RunPending or WaitIdle.
    void Run(std::function<void()> job) override { _jobs.push_back(std::move(job)); }
    void RunPending() override {
        while (!_jobs.empty()) {
            // The batch is swapped out first because a job may call Run, which would grow the
            // vector being walked. The outer loop picks up such new jobs in the same call.
            std::vector<std::function<void()>> jobs;
            jobs.swap(_jobs);
            for (auto& job : jobs) RunGuarded(job);
        }
    }
    void WaitIdle() override { RunPending(); }
    bool threaded() const override { return false; }

private:
    std::vector<std::function<void()>> _jobs;
};

#if ZORB_HAS_THREADS
class ThreadWorker final : public IAnalyticsWorker {
public:
    // Destroying a std::thread that is still joinable terminates the process, so all are joined
    // first.
    ~ThreadWorker() override { WaitIdle(); }
    void Run(std::function<void()> job) override {
        std::lock_guard<std::mutex> lock(_mutex);
        _threads.emplace_back([job = std::move(job)] { RunGuarded(job); });
    }
    void WaitIdle() override {
        // Joined outside the lock; otherwise a job calling Run would wait for the mutex while this
        // waits for the job.
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            threads.swap(_threads);
        }
        for (auto& t : threads) t.join();
    }
    bool threaded() const override { return true; }

private:
    std::mutex _mutex;
    std::vector<std::thread> _threads;
};
#endif

}  // namespace

std::unique_ptr<IAnalyticsWorker> MakeAnalyticsWorker(bool threaded) {
#if ZORB_HAS_THREADS
    if (threaded) return std::make_unique<ThreadWorker>();
#else
    (void)threaded;
#endif
    return std::make_unique<MainLoopWorker>();
}

}  // namespace engine
