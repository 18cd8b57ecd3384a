/*
 * Maps raw 32-bit draws to integer and float ranges, and holds the shared source, built on first
 * use.
 */
#include "engine/core/Random.h"

namespace engine {

int RandomSource::Range(int min, int maxExclusive) {
    // An empty range returns without a draw, so the sequence does not advance.
    if (maxExclusive <= min) return min;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - min);
    // Multiply-shift maps 32 random bits onto the span without the modulo's bias towards low values.
    uint64_t r = (static_cast<uint64_t>(Next()) * span) >> 32;
    // For 2 to 6 the span is 4: a draw of 0x80000000 gives r = 2, so the result is 4.
    return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(r));
}

float RandomSource::Range(float min, float max) {
    // Dividing 24 bits by 2^24 - 1 lets the largest draw reach max.
    float t = static_cast<float>(Next() >> 8) * (1.0f / 16777215.0f);  // [0, 1]
    return min + (max - min) * t;
}

float RandomSource::Value() {
    return static_cast<float>(Next() >> 8) * (1.0f / 16777216.0f);
}

RandomSource& Random::Source() {
    static RandomSource source;
    return source;
}

void Random::InitState(uint32_t seed) {
    Source().Seed(seed);
}

}  // namespace engine
