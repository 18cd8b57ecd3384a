#pragma once
// Scene and prefab files (JSON).
//
// Scene:  {"layers": {"8": "Player"}, "ignoreLayerCollisions": [["Player", "Bots"]], "objects": [object...]}
// Object: {"name", "tag", "layer" (number or name), "active", "transform": {"position", "rotation" (Euler
//          degrees), "scale"}, "components": [{"type": "X", "enabled": true, field: value...}],
//          "children": [object...]}
//         or a template instance: {"prefab": "prefabs/X.json", name/tag/layer/active/transform overrides,
//          "overrides": [{"path": "Child/Path" ("" = root), "type": "X", field: value...}], "children":
//          [...]}
// Prefab: one object. References inside a prefab are paths below its root.
#include <memory>
#include <string>

#include "engine/assets/JsonFwd.h"
#include "engine/scene/Scene.h"

namespace engine {

class SceneLoader {
public:
    // Loads a file relative to the content root. Null on failure, with *error naming file, JSON path
    // and what was expected.
    static std::unique_ptr<Scene> LoadFile(const std::string& relativePath, std::string* error);
    static std::unique_ptr<Scene> LoadJson(const Json& json, const std::string& fileLabel,
                                           std::string* error);
    static std::unique_ptr<Scene> LoadText(const std::string& text, const std::string& fileLabel,
                                           std::string* error);
    // Adds objects from a scene document to an existing scene (tests build scenes from pieces).
    static bool Append(Scene& scene, const Json& json, const std::string& fileLabel, std::string* error);
    // The template of a prefab file, loaded once per scene. Null on failure (error set).
    static GameObject* LoadPrefab(Scene& scene, const std::string& relativePath, std::string* error);
};

}  // namespace engine
