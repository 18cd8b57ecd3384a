#pragma once
// A filled rectangle, optionally with rounded corners: panels, button faces, the joystick's zone and knob.
#include "engine/ui/Graphic.h"

namespace engine {

class Image : public Graphic {
public:
    // Canvas units; clamped by the renderer to half the shorter side.
    float cornerRadius = 0.0f;

    template <class R>
    static void Reflect(R& r) {
        Graphic::Reflect(r);
        r.Field("cornerRadius", &Image::cornerRadius);
    }
};

}  // namespace engine
