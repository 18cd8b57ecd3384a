#pragma once
// What the player feels when something happens: a floating "+$N" or "-$N" by the wallet whenever the
// balance changes, coins that fly from the player to the wallet on a gain, and short synthesised sounds
// for a jump, a landing, a sale and a refused press (a notice saying why). The balance and the player's
// movement state are watched rather than reported, so the world code stays as its descriptions have it.
// Floats and coins come from small pools of inactive children, so a busy moment allocates nothing. The
// wallet pulses on every change, more for a gain than a cost, and shakes when a purchase is refused.
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Tween.h"

namespace game {

class Feedback : public engine::Component {
public:
    engine::Ref<engine::RectTransform> walletIcon;           // where flying coins land and floats start
    std::vector<engine::Ref<engine::RectTransform>> floats;  // labels, reused in turn
    std::vector<engine::Ref<engine::RectTransform>> coins;   // coin images, reused in turn
    engine::Ref<engine::Button> sellButton;                  // a gain right after its click is a sale
    engine::Ref<engine::AudioSource> jumpSound;
    engine::Ref<engine::AudioSource> landSound;
    engine::Ref<engine::AudioSource> sellSound;
    engine::Ref<engine::AudioSource> refusedSound;
    float floatSeconds = 1.0f;                  // how long a "+N" rises and fades
    float coinSeconds = 0.6f;                   // a coin's flight to the wallet
    engine::Ref<engine::RectTransform> wallet;  // the balance's plate, which pulses and shakes
    float gainPulse = 0.2f;                     // how much bigger it starts for a gain, of its size
    float spendPulse = 0.08f;                   // the same for a cost
    engine::TweenTiming pulse{engine::Ease::OutElastic, 0.6f};
    float refusedShake = 16.0f;  // canvas units aside when too few coins refuse a press
    engine::TweenTiming shake{engine::Ease::OutElastic, 0.5f};

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    template <class R>
    static void Reflect(R& r) {
        r.Field("walletIcon", &Feedback::walletIcon);
        r.Field("floats", &Feedback::floats);
        r.Field("coins", &Feedback::coins);
        r.Field("sellButton", &Feedback::sellButton);
        r.Field("jumpSound", &Feedback::jumpSound);
        r.Field("landSound", &Feedback::landSound);
        r.Field("sellSound", &Feedback::sellSound);
        r.Field("refusedSound", &Feedback::refusedSound);
        r.Field("floatSeconds", &Feedback::floatSeconds);
        r.Field("coinSeconds", &Feedback::coinSeconds);
        r.Field("wallet", &Feedback::wallet);
        r.Field("gainPulse", &Feedback::gainPulse);
        r.Field("spendPulse", &Feedback::spendPulse);
        r.Field("pulse", &Feedback::pulse);
        r.Field("refusedShake", &Feedback::refusedShake);
        r.Field("shake", &Feedback::shake);
    }

private:
    struct Moving {
        engine::RectTransform* rect = nullptr;
        engine::Vector2 from{0.0f}, to{0.0f};
        float age = 0.0f, delay = 0.0f, seconds = 1.0f;
    };
    void BalanceChanged(double delta);
    void WatchPlayer();
    void Animate(std::vector<Moving>& list, bool fade);
    void MoveWallet();
    engine::Vector2 CanvasPointOfPlayer() const;

    double _lastCoins = 0.0;
    bool _watching = false;
    bool _sellClicked = false;
    engine::EventToken _sellToken = 0;
    engine::EventToken _noticeToken = 0;
    size_t _nextFloat = 0, _nextCoin = 0;
    std::vector<Moving> _floating, _flying;
    engine::Tween<float> _walletScale{1.0f}, _walletShake{0.0f};
    // The player's state as last seen: 0 grounded, 1 rising from a jump, 2 falling.
    int _air = 0;
    float _lastVerticalSpeed = 0.0f;
};

}  // namespace game
