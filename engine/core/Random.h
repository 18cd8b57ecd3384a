#pragma once
// The seedable random source. The mapping from raw numbers to ranges is our own, not the standard
// library's distributions, so a seed gives the same draws on every platform and standard library.
#include <cstdint>
#include <random>

namespace engine {

class RandomSource {
public:
    explicit RandomSource(uint32_t seed = 5489u) : _gen(seed) {}
    void Seed(uint32_t seed) { _gen.seed(seed); }
    uint32_t Next() { return static_cast<uint32_t>(_gen()); }
    // An int in [min, maxExclusive); min when the range is empty.
    int Range(int min, int maxExclusive);
    // A float in [min, max] (both ends possible).
    float Range(float min, float max);
    // A float in [0, 1).
    float Value();

private:
    std::mt19937 _gen;
};

// The game's shared random source, seeded by the runner (--seed).
class Random {
public:
    static void InitState(uint32_t seed);
    static int Range(int min, int maxExclusive) { return Source().Range(min, maxExclusive); }
    static float Range(float min, float max) { return Source().Range(min, max); }
    static float Value() { return Source().Value(); }
    static RandomSource& Source();
};

}  // namespace engine
