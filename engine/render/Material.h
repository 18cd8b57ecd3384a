#pragma once
// How a surface looks. Colours are authored as they should appear (sRGB); the renderer lights in linear
// space. Plain data: renderers with equal materials and meshes are drawn together.
#include "engine/core/Math.h"

namespace engine {

struct Material {
    Color color = Color(0.85f, 0.85f, 0.85f, 1.0f);  // base colour; alpha < 1 draws see-through
    Color emissive = Color(0, 0, 0, 1);              // light of its own, added after lighting
    float shininess = 0.3f;                          // 0 matte .. 1 glossy plastic

    bool operator==(const Material&) const = default;

    template <class R>
    static void Reflect(R& r) {
        r.Field("color", &Material::color);
        r.Field("emissive", &Material::emissive);
        r.Field("shininess", &Material::shininess);
    }
};

}  // namespace engine
