#pragma once
// Draws one procedural primitive, or a shape from content/shapes (when `shape` names one, it wins over
// `mesh`), at its Transform with a material. Models (units, skins, props) are trees of these.
#include <cstddef>
#include <string>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"

namespace engine {

class MeshRenderer : public Component {
public:
    PrimitiveType mesh = PrimitiveType::Box;
    std::string shape;
    Material material;
    bool castShadows = true;

    // The mesh's box in world space (an axis-aligned box around the transformed local bounds).
    Bounds worldBounds() const;
    // The shape's id in Shapes, looked up when `shape` changes: -1 for none, and for a name whose file is
    // missing or bad (logged once), which draws nothing.
    int shapeId() const;
    // Names a shape that cannot be drawn.
    bool missingShape() const { return !shape.empty() && shapeId() < 0; }

    void OnEnable() override;
    void OnDisable() override;

    template <class R>
    static void Reflect(R& r) {
        r.Field("mesh", &MeshRenderer::mesh);
        r.Field("shape", &MeshRenderer::shape);
        r.Field("material", &MeshRenderer::material);
        r.Field("castShadows", &MeshRenderer::castShadows);
    }

private:
    size_t _setIndex = 0;  // where it is in RenderSet::meshRenderers while enabled
    mutable std::string _resolvedShape;
    mutable int _shapeId = -1;
};

}  // namespace engine
