#include "engine/render/MeshRenderer.h"

#include <algorithm>

#include "engine/render/RenderSet.h"
#include "engine/render/Shapes.h"
#include "engine/scene/Transform.h"

namespace engine {

int MeshRenderer::shapeId() const {
    if (shape != _resolvedShape) {
        _resolvedShape = shape;
        _shapeId = Shapes::Find(shape);
    }
    return _shapeId;
}

Bounds MeshRenderer::worldBounds() const {
    static const Bounds kNothing{};
    const int id = shape.empty() ? -1 : shapeId();
    const Bounds& local = id >= 0         ? Shapes::Info(id).bounds
                          : shape.empty() ? PrimitiveMesh(mesh).bounds
                                          : kNothing;
    const Matrix4& m = transform()->localToWorldMatrix();
    // The box around a transformed box: centre moves, extents add up the absolute axis contributions.
    Vector3 c = Vector3(m * Vector4(local.center(), 1.0f));
    Vector3 e = local.extents();
    Vector3 world(0.0f);
    for (int axis = 0; axis < 3; ++axis) world += glm::abs(Vector3(m[axis])) * e[axis];
    return {c - world, c + world};
}

void MeshRenderer::OnEnable() {
    shapeId();  // a missing shape is reported as the scene loads, not at the first frame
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
