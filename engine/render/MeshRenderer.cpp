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
    auto& list = scene()->GetModule<RenderSet>().meshRenderers;
    _setIndex = list.size();
    list.push_back(this);
}

void MeshRenderer::OnDisable() {
    RenderSet* set = RenderSet::Of(scene());
    if (!set) return;
    // The last one takes its place: switching off or destroying many renderers costs each the same.
    auto& list = set->meshRenderers;
    if (_setIndex >= list.size() || list[_setIndex] != this) return;  // the list was cleared at teardown
    list[_setIndex] = list.back();
    list[_setIndex]->_setIndex = _setIndex;
    list.pop_back();
}

}  // namespace engine
