#pragma once
// A link: a scene control calls Open, and the platform opens the address in the browser or mail program.
// Only http, https and mailto addresses are opened; anything else is refused with a warning.
#include <string>

#include "engine/scene/Component.h"

namespace game {

class Url : public engine::Component {
public:
    std::string _url;

    void Open();

    template <class R>
    static void Reflect(R& r) {
        r.Field("_url", &Url::_url);
    }
};

}  // namespace game
