#pragma once
// The look of the world around the scene: sky gradient, ambient light from sky and ground, and distance
// fog that fades into the horizon. One per scene; without one the defaults below apply.
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {

struct Environment {
    Color skyTop = Color::FromBytes(78, 160, 240);
    Color skyHorizon = Color::FromBytes(196, 230, 255);
    Color skyGround = Color::FromBytes(170, 200, 220);  // below the horizon
    Color ambientSky = Color::FromBytes(150, 185, 225);
    Color ambientGround = Color::FromBytes(120, 110, 95);
    float ambientIntensity = 1.0f;
    bool fog = true;
    float fogStart = 40.0f;  // metres
    float fogEnd = 160.0f;   // metres; fully the horizon colour beyond

    template <class R>
    static void Reflect(R& r) {
        r.Field("skyTop", &Environment::skyTop);
        r.Field("skyHorizon", &Environment::skyHorizon);
        r.Field("skyGround", &Environment::skyGround);
        r.Field("ambientSky", &Environment::ambientSky);
        r.Field("ambientGround", &Environment::ambientGround);
        r.Field("ambientIntensity", &Environment::ambientIntensity);
        r.Field("fog", &Environment::fog);
        r.Field("fogStart", &Environment::fogStart);
        r.Field("fogEnd", &Environment::fogEnd);
    }
};

class RenderSettings : public Component, public Environment {
public:
    // The active scene's settings (the first enabled RenderSettings), or the defaults.
    static const Environment& Current();
    static const Environment& Of(Scene* scene);

    void OnEnable() override;
    void OnDisable() override;

    template <class R>
    static void Reflect(R& r) {
        Environment::Reflect(r);
    }
};

}  // namespace engine
