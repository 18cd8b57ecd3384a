/*
 * Opens the stored address on a button's click; the listener captures this, so OnDestroy has to
 * remove it.
 */
#include "game/services/Url.h"

#include "engine/platform/Application.h"

namespace game {

void Url::Open() {
    engine::Application::OpenURL(_url);
}

void Url::Start() {
    if (button) _token = button->onClick.Subscribe([this] { Open(); });
}

void Url::OnDestroy() {
    if (button && _token) button->onClick.Unsubscribe(_token);
    _token = 0;
}

}  // namespace game
