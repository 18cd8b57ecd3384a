#pragma once
// The sun: a directional light shining along its Transform's forward. The renderer uses the first enabled
// one; only it casts shadows.
#include "engine/assets/EnumNames.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {

enum class LightType { Directional };

template <>
struct EnumNames<LightType> {
    static constexpr std::pair<const char*, LightType> values[] = {{"Directional", LightType::Directional}};
};

class Light : public Component {
public:
    LightType type = LightType::Directional;
    Color color = Color(1.0f, 0.96f, 0.9f, 1.0f);
    float intensity = 1.0f;
    bool shadows = true;
    float shadowStrength = 0.75f;  // 0: shadows invisible .. 1: only ambient light in shadow
    float shadowDistance = 60.0f;  // metres from the camera that get shadows

    // The first enabled light of the active scene, or null.
    static Light* main();
    static Light* MainOf(Scene* scene);

    void OnEnable() override;
    void OnDisable() override;

    template <class R>
    static void Reflect(R& r) {
        r.Field("type", &Light::type);
        r.Field("color", &Light::color);
        r.Field("intensity", &Light::intensity);
        r.Field("shadows", &Light::shadows);
        r.Field("shadowStrength", &Light::shadowStrength);
        r.Field("shadowDistance", &Light::shadowDistance);
    }
};

}  // namespace engine
