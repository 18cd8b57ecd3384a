#include "engine/render/MeshRenderer.h"

#include <algorithm>

#include "engine/render/RenderSet.h"
#include "engine/scene/Transform.h"

namespace engine {

Bounds MeshRenderer::worldBounds() const {
    const Bounds& local = PrimitiveMesh(mesh).bounds;
    const Matrix4& m = transform()->localToWorldMatrix();
    // The box around a transformed box: centre moves, extents add up the absolute axis contributions.
    Vector3 c = Vector3(m * Vector4(local.center(), 1.0f));
    Vector3 e = local.extents();
    Vector3 world(0.0f);
    for (int axis = 0; axis < 3; ++axis) world += glm::abs(Vector3(m[axis])) * e[axis];
    return {c - world, c + world};
}

void MeshRenderer::OnEnable() {
    scene()->GetModule<RenderSet>().meshRenderers.push_back(this);
}

void MeshRenderer::OnDisable() {
    if (RenderSet* set = RenderSet::Of(scene())) std::erase(set->meshRenderers, this);
}

}  // namespace engine
