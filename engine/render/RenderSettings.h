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
    // Clouds on a flat deck overhead, drifting with the game's clock. Sizes are in deck heights (a
    // cloud straight up is cloudScale noise cells per deck height); 0 coverage: a clear sky.
    float cloudCoverage = 0.0f;    // 0..1: how much of the sky they cover
    float cloudScale = 1.2f;       // noise cells per deck height: larger, smaller clouds
    float cloudSpeed = 0.01f;      // deck heights per second
    float cloudDirection = 60.0f;  // degrees the wind blows toward, clockwise from +z
    Color cloudColor = Color::FromBytes(255, 255, 255);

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
        r.Field("cloudCoverage", &Environment::cloudCoverage);
        r.Field("cloudScale", &Environment::cloudScale);
        r.Field("cloudSpeed", &Environment::cloudSpeed);
        r.Field("cloudDirection", &Environment::cloudDirection);
        r.Field("cloudColor", &Environment::cloudColor);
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
