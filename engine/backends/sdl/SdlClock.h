#pragma once
// The wall clock of the windowed game, from SDL's high-resolution counter, and the frame pacer's sleep.
#include "engine/core/Clock.h"

namespace engine {

class SdlClock final : public IRealClock {
public:
    SdlClock();
    double Now() const override;
    // Blocks until Now() reaches t (returns at once when it already has).
    void SleepUntil(double t) const;

private:
    unsigned long long _origin;
    double _period;
};

}  // namespace engine
