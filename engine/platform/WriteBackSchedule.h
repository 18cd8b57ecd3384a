#pragma once
// When changed files go back to slow persistent storage: batched, so a burst of changes costs one write,
// at most one write begun per interval, and at once when asked (the page is going away). Plain logic on a
// clock the caller reads; WebStorage drives it with the browser's timers.

namespace engine {

class WriteBackSchedule {
public:
    // minIntervalSeconds: the shortest time between the beginnings of two writes (default 1 s).
    explicit WriteBackSchedule(double minIntervalSeconds = 1.0);

    // Something changed since the last write began.
    void Changed();
    // The waiting changes should go back without waiting for the interval. Nothing when nothing waits.
    void RequestNow();
    // When the next write may begin: now or earlier when it may begin at once, +infinity when nothing
    // waits or a write is still in flight.
    double NextWriteAt() const;
    // True when a write should begin at `now`; the waiting changes then count as in flight.
    bool BeginIfDue(double now);
    // The write in flight has ended (done or failed: a failed one is not retried until the next change).
    void Finished();

    bool HasChanges() const { return _changed; }
    bool InFlight() const { return _inFlight; }

private:
    double _minInterval;
    double _lastBegin;
    bool _changed = false;
    bool _urgent = false;
    bool _inFlight = false;
};

}  // namespace engine
