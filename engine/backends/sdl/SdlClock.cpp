#include "engine/backends/sdl/SdlClock.h"

#include <SDL2/SDL.h>

namespace engine {

SdlClock::SdlClock()
    : _origin(SDL_GetPerformanceCounter()),
      _period(1.0 / static_cast<double>(SDL_GetPerformanceFrequency())) {}

double SdlClock::Now() const {
    return static_cast<double>(SDL_GetPerformanceCounter() - _origin) * _period;
}

void SdlClock::SleepUntil(double t) const {
    // SDL_Delay is coarse (a millisecond or worse): sleep most of the way, then spin the last stretch.
    for (;;) {
        double left = t - Now();
        if (left <= 0) return;
        if (left > 0.002) {
            SDL_Delay(static_cast<Uint32>((left - 0.0015) * 1000.0));
        } else {
            SDL_Delay(0);
        }
    }
}

}  // namespace engine
