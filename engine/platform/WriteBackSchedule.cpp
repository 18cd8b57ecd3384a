/*
 * Batches changes into single writes: BeginIfDue claims what Changed marked, and nothing more
 * begins until Finished.
 */
#include "engine/platform/WriteBackSchedule.h"

#include <limits>

namespace engine {

namespace {
constexpr double kNever = std::numeric_limits<double>::infinity();
}

// Minus infinity makes the first change due at once.
WriteBackSchedule::WriteBackSchedule(double minIntervalSeconds)
    : _minInterval(minIntervalSeconds), _lastBegin(-kNever) {}

void WriteBackSchedule::Changed() {
    _changed = true;
}

void WriteBackSchedule::RequestNow() {
    if (_changed) _urgent = true;
}

double WriteBackSchedule::NextWriteAt() const {
    // Tested before urgency, so even RequestNow waits for the write in flight.
    if (!_changed || _inFlight) return kNever;
    if (_urgent) return -kNever;
    return _lastBegin + _minInterval;
}

bool WriteBackSchedule::BeginIfDue(double now) {
    if (now < NextWriteAt()) return false;
    // Cleared at the beginning, so a change made during the write waits for the next.
    _changed = false;
    _urgent = false;
    _inFlight = true;
    _lastBegin = now;
    return true;
}

void WriteBackSchedule::Finished() {
    _inFlight = false;
}

}  // namespace engine
