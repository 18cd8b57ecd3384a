#pragma once
// A soft dark disc on the ground under a character, for the quality levels that draw no shadow map. It
// sits on a child of the character and each frame finds the ground straight below the character's feet,
// lies flat on it, and shrinks and fades as the character rises (a jump, a ladder, a carried unit). The
// fade steps through `levels`: discs from darkest to faintest (by default its own children in order), of
// which one shows at a time.
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {
class GameObject;
}

namespace game {

class BlobShadow : public engine::Component {
public:
    std::vector<engine::Ref<engine::GameObject>> levels;  // darkest first
    float fadeHeight = 3.0f;  // metres above the ground where the disc is smallest and faintest
    float minScale = 0.4f;    // the disc's size at fadeHeight, of its size on the ground
    float maxDrop = 12.0f;    // no ground within this far below the feet: no disc
    float lift = 0.03f;       // above the ground, clear of its surface
    // Layers the ground may be on: by default everything but "Ignore Raycast", the player and the units.
    int groundMask = ~((1 << 2) | (1 << 8) | (1 << 11) | (1 << 13));

    void Start() override;
    void LateUpdate() override;
    void OnDisable() override;

    // The disc in view now: an index into levels, or -1 when none shows.
    int shownLevel() const { return _shown; }

    template <class R>
    static void Reflect(R& r) {
        r.Field("levels", &BlobShadow::levels);
        r.Field("fadeHeight", &BlobShadow::fadeHeight);
        r.Field("minScale", &BlobShadow::minScale);
        r.Field("maxDrop", &BlobShadow::maxDrop);
        r.Field("lift", &BlobShadow::lift);
        r.Field("groundMask", &BlobShadow::groundMask);
    }

private:
    void Show(int level);

    engine::Vector3 _baseScale{1.0f};
    int _shown = -2;  // not yet set: the first frame sets every level
};

}  // namespace game
