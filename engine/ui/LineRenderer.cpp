/*
 * Keeps a resizable list of points, read and written through one shared index check. A bad index
 * leaves the list untouched when writing and yields a zero vector when reading.
 */
#include "engine/ui/LineRenderer.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/scene/Transform.h"

namespace engine {

void LineRenderer::SetPositionCount(int count) {
    // A zero or negative count empties the list; growing it keeps the points already set.
    _positions.resize(count > 0 ? static_cast<size_t>(count) : 0u, Vector3(0.0f));
}

bool LineRenderer::CheckIndex(int index, const char* what) const {
    if (index >= 0 && index < positionCount()) return true;
    // Called every frame by whoever got it wrong: say it once.
    if (!_warned) {
        // The flag is mutable so that const getters can set it, and it covers reads and writes
        // together.
        _warned = true;
        Log::Error(std::string("LineRenderer on \"") + name() + "\": " + what + " index " +
                   std::to_string(index) + " is outside 0.." + std::to_string(positionCount() - 1) +
                   " (positionCount " + std::to_string(positionCount()) + ")");
    }
    return false;
}

void LineRenderer::SetPosition(int index, const Vector3& position) {
    if (CheckIndex(index, "SetPosition")) _positions[static_cast<size_t>(index)] = position;
}

Vector3 LineRenderer::GetPosition(int index) const {
    return CheckIndex(index, "GetPosition") ? _positions[static_cast<size_t>(index)] : Vector3(0.0f);
}

Vector3 LineRenderer::GetWorldPosition(int index) const {
    Vector3 p = GetPosition(index);
    return useWorldSpace ? p : transform()->TransformPoint(p);
}

}  // namespace engine
