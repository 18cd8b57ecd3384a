#pragma once
// What the interaction query and the interact buttons act on: a world object that can be bought, sold
// or picked up. Implemented by components on the same object as the collider the query finds.
namespace engine {
class GameObject;
}

namespace game {

class InteractObject {
public:
    virtual ~InteractObject() = default;
    // The panel to show while this object is the chosen target; null for none.
    virtual engine::GameObject* GetGUI() = 0;
    virtual void Interact() = 0;
};

}  // namespace game
