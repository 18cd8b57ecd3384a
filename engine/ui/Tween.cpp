#include "engine/ui/Tween.h"

#include <algorithm>
#include <cmath>

namespace engine {

float Evaluate(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    constexpr float kPi = 3.14159265f;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::OutCubic: {
            float u = 1.0f - t;
            return 1.0f - u * u * u;
        }
        case Ease::OutBack: {
            // About a tenth past the end at its furthest.
            constexpr float kOver = 1.70158f;
            float u = t - 1.0f;
            return 1.0f + (kOver + 1.0f) * u * u * u + kOver * u * u;
        }
        case Ease::InOutSine:
            return 0.5f - 0.5f * std::cos(kPi * t);
        case Ease::OutElastic:
            // The decaying ring does not land on exactly 1 by itself.
            if (t <= 0.0f || t >= 1.0f) return t;
            return std::pow(2.0f, -10.0f * t) * std::sin((t * 10.0f - 0.75f) * (2.0f * kPi / 3.0f)) + 1.0f;
    }
    return t;
}

}  // namespace engine
