#pragma once
// Gives a bot's name label a random name from a list (one name per line).
#include <string>
#include <vector>

#include "engine/assets/TextAsset.h"
#include "engine/scene/Component.h"

namespace game {

class BotsNames : public engine::Component {
public:
    engine::TextAsset asset;

    // The names in a list: Windows line ends lose their carriage return, empty lines are dropped.
    static std::vector<std::string> Names(const std::string& text);

    void Start() override;

    template <class R>
    static void Reflect(R& r) {
        r.Field("asset", &BotsNames::asset);
    }
};

}  // namespace game
