#pragma once
// A unit standing on a place of the player's base. It earns income x multiplier into its own sum once
// per real second, shows the sum on "CanvasIncome/Sum", pays it out when the player walks into it, and is
// sold for its sell price through the interaction buttons. A restored unit starts with up to ten minutes
// of offline income.
#include <string>

#include "engine/core/ProcessState.h"
#include "engine/scene/Component.h"
#include "game/world/InteractObject.h"

namespace engine {
class Text;
class AudioSource;
}  // namespace engine

namespace game {

class Zorblings;

class IdleObject : public engine::Component, public InteractObject {
public:
    int unitNumber = 0;
    float income = 1.0f;  // coins per second before the multiplier
    float sum = 0.0f;     // earned and not yet collected
    engine::Ref<engine::Text> sum_text;
    engine::Ref<engine::AudioSource> collectSound;
    engine::Ref<engine::GameObject> gui;  // the sell panel "Canvas/Sell"

    static constexpr float kMaxOfflineSeconds = 600.0f;

    // Called by the base right after it recreates a stored unit, before the unit's start.
    void AddOfflineIncome();
    static void ChangeMultiplier(float value) { *multiplier = value; }
    static float Multiplier() { return *multiplier; }

    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;

    engine::GameObject* GetGUI() override { return gui.Get(); }
    // Sells the unit: only the sell price is paid, the uncollected sum is lost.
    void Interact() override;

    template <class R>
    static void Reflect(R& r) {
        r.Field("unitNumber", &IdleObject::unitNumber);
        r.Field("income", &IdleObject::income);
        r.Field("sum", &IdleObject::sum);
    }

private:
    engine::Routine Timer();
    Zorblings* Catalogue() const;
    void SetLabel(const char* path, const std::string& text) const;

    static engine::ProcessStatic<float> multiplier;
};

}  // namespace game
