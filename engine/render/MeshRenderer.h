#pragma once
// Draws one procedural primitive at its Transform with a material. Models (units, skins, props) are trees
// of these.
#include <cstddef>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"

namespace engine {

class MeshRenderer : public Component {
public:
    PrimitiveType mesh = PrimitiveType::Box;
    Material material;
    bool castShadows = true;

    // The mesh's box in world space (an axis-aligned box around the transformed local bounds).
    Bounds worldBounds() const;

    void OnEnable() override;
    void OnDisable() override;

    template <class R>
    static void Reflect(R& r) {
        r.Field("mesh", &MeshRenderer::mesh);
        r.Field("material", &MeshRenderer::material);
        r.Field("castShadows", &MeshRenderer::castShadows);
    }

private:
    size_t _setIndex = 0;  // where it is in RenderSet::meshRenderers while enabled
};

}  // namespace engine
