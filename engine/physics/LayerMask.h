#pragma once
// Layer names and masks, looked up in the active scene's layer table. A mask has bit i set for layer i.
#include <initializer_list>
#include <string>
#include <vector>

namespace engine {

class LayerMask {
public:
    // -1 when the name is unknown or there is no active scene.
    static int NameToLayer(const std::string& name);
    // "" for an unnamed layer or one outside 0..31.
    static std::string LayerToName(int layer);
    // The mask of the named layers; unknown names add nothing.
    static int GetMask(std::initializer_list<std::string> names);
    static int GetMask(const std::vector<std::string>& names);

    static constexpr int AllLayers = -1;
    // Everything except layer 2, "Ignore Raycast".
    static constexpr int DefaultRaycastLayers = ~(1 << 2);
};

}  // namespace engine
