#pragma once
// A link: a scene control calls Open, and the platform opens the address in the browser or mail program.
// Only http, https and mailto addresses are opened; anything else is refused with a warning.
#include <string>

#include "engine/scene/Component.h"
#include "engine/ui/Button.h"

namespace game {

class Url : public engine::Component {
public:
    std::string _url;
    // The scene control that opens the link (optional: code may call Open).
    engine::Ref<engine::Button> button;

    void Open();
    void Start() override;
    void OnDestroy() override;

    template <class R>
    static void Reflect(R& r) {
        r.Field("_url", &Url::_url);
        r.Field("button", &Url::button);
    }

private:
    engine::EventToken _token = 0;
};

}  // namespace game
