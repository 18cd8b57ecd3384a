/*
 * Compares the balance and the player's state with those of the previous frame and turns the
 * differences into sounds, particles and moving UI. A balance change starts the wallet's pulse and
 * queues entries in _floating and _flying, which the same Update then advances, so new effects
 * take their first step at once. Notices and sell clicks arrive through subscriptions that last
 * from Start to OnDestroy.
 */
#include "game/ui/Feedback.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/effects/ParticleWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Text.h"
#include "game/controller/PlayerStateMachine.h"
#include "game/controller/states/FallState.h"
#include "game/controller/states/JumpState.h"
#include "game/economy/BigNum.h"
#include "game/economy/CoinsManager.h"
#include "game/world/WorldNotices.h"

namespace game {

using engine::Vector2;

namespace {
constexpr int kCoinsPerGain = 5;
constexpr float kCoinStagger = 0.06f;  // seconds between coins of one gain
constexpr float kFloatRise = 70.0f;    // canvas units
// A jump is a sudden rise: the vertical speed grows by more than this within a frame (m/s).
constexpr float kJumpKick = 2.0f;

void SetAlpha(engine::RectTransform* r, float a) {
    if (auto* g = r->GetComponent<engine::Graphic>()) {
        engine::Color c = g->color();
        c.a = a;
        g->SetColor(c);
    }
}
}  // namespace

void Feedback::Start() {
    // Taking the current balance as the baseline keeps it from being announced as a gain in the
    // first Update.
    _lastCoins = CoinsManager::GetCoins();
    _watching = true;
    if (sellButton) _sellToken = sellButton->onClick.Subscribe([this] { _sellClicked = true; });
    // The refusal sound answers whatever notice is shown; the shake needs this exact key, spelling
    // included.
    _noticeToken = NoticeShown().Subscribe([this](const std::string& notice) {
        if (refusedSound) refusedSound->Play();
        if (notice == "NotEnouthMoney") _walletShake.Start(refusedShake, 0.0f, shake);
    });
}

void Feedback::OnDestroy() {
    if (sellButton && _sellToken) sellButton->onClick.Unsubscribe(_sellToken);
    if (_noticeToken) NoticeShown().Unsubscribe(_noticeToken);
    _sellToken = _noticeToken = 0;
}

void Feedback::Update() {
    if (_watching) {
        double now = CoinsManager::GetCoins();
        // A change counts only between two finite readings. _lastCoins still takes a non-finite
        // one, so the first finite balance after it passes silently.
        if (std::isfinite(now) && std::isfinite(_lastCoins) && now != _lastCoins)
            BalanceChanged(now - _lastCoins);
        _lastCoins = now;
    }
    // Cleared only after the balance check, so a click marks as a sale just a gain seen by the
    // next Update.
    _sellClicked = false;
    WatchPlayer();
    Animate(_floating, true);
    Animate(_flying, false);
    MoveWallet();
}

void Feedback::MoveWallet() {
    // Both tweens step together while either runs, and the wallet's motion fields are left alone
    // once both have ended.
    if (!wallet || (!_walletScale.Running() && !_walletShake.Running())) return;
    const float dt = engine::Time::unscaledDeltaTime();
    wallet->motionScale = _walletScale.Step(dt);
    wallet->motionOffset = Vector2(_walletShake.Step(dt), 0.0f);
}

void Feedback::BalanceChanged(double delta) {
    const bool gain = delta > 0;
    if (gain && _sellClicked && sellSound) sellSound->Play();
    CountNotice(gain ? "CoinsGained" : "CoinsSpent");
    // With the default pulses the plate jumps to 1.2 of its size for a gain or 1.08 for a cost,
    // then settles at 1.
    _walletScale.Start(1.0f + (gain ? gainPulse : spendPulse), 1.0f, pulse);
    // From here on wallet is the local landing point and hides the member of that name.
    Vector2 wallet = walletIcon ? walletIcon->GetCanvasRect().center() : Vector2(100.0f, 600.0f);
    if (!floats.empty()) {
        // The counter wraps round the pool: with three labels the fourth change takes the first
        // again, even if it is still moving.
        engine::RectTransform* label = floats[_nextFloat++ % floats.size()].Get();
        if (label) {
            if (auto* text = label->GetComponent<engine::Text>()) {
                text->SetText((gain ? "+$" : "-$") + BigNum::Present(std::abs(delta)));
                text->SetColor(gain ? engine::Color(0.22f, 0.85f, 0.36f, 1.0f)
                                    : engine::Color(1.0f, 0.33f, 0.36f, 1.0f));
            }
            label->gameObject()->SetActive(true);
            // Under the wallet, drifting down for a cost and up towards it for a gain.
            Vector2 start = wallet + Vector2(60.0f, gain ? -150.0f : -70.0f);
            // A gain moves from 150 to 80 units below the wallet point, a cost from 70 to 140.
            Vector2 end = start + Vector2(0.0f, gain ? kFloatRise : -kFloatRise);
            // A reused label may still have an entry. Left in, the older one would also move it
            // and switch it off before the new float ends.
            _floating.erase(std::remove_if(_floating.begin(), _floating.end(),
                                           [label](const Moving& m) { return m.rect == label; }),
                            _floating.end());
            _floating.push_back({label, start, end, 0.0f, 0.0f, floatSeconds});
        }
    }
    if (gain && !coins.empty()) {
        Vector2 from = CanvasPointOfPlayer();
        for (int k = 0; k < kCoinsPerGain; ++k) {
            engine::RectTransform* coin = coins[_nextCoin++ % coins.size()].Get();
            if (!coin) continue;
            coin->gameObject()->SetActive(true);
            // The spread is fixed: coins 0 to 4 are shifted by -30, 7, -16, 21 and -2 across and
            // by -20, -7, 6, 19 and -8 upwards.
            Vector2 jitter(static_cast<float>((k * 37) % 60) - 30.0f,
                           static_cast<float>((k * 53) % 40) - 20.0f);
            _flying.erase(std::remove_if(_flying.begin(), _flying.end(),
                                         [coin](const Moving& m) { return m.rect == coin; }),
                          _flying.end());
            // Delays run from 0 to 0.24 seconds, so at the default flight time the last coin lands
            // 0.84 seconds after the gain.
            _flying.push_back(
                {coin, from + jitter, wallet, 0.0f, kCoinStagger * static_cast<float>(k), coinSeconds});
        }
    }
}

void Feedback::WatchPlayer() {
    engine::GameObject* player = scene()->FindWithTag("Player");
    auto* machine = player ? player->GetComponent<PlayerStateMachine>() : nullptr;
    if (!machine || !machine->CurrentState()) return;
    PlayerState* state = machine->CurrentState();
    const bool jumping = dynamic_cast<JumpState*>(state) != nullptr;
    const bool falling = dynamic_cast<FallState*>(state) != nullptr;
    float vy = machine->Rigidbody() ? machine->Rigidbody()->velocity().y : 0.0f;
    // A new jump: entering the jump state, or a second kick while already in it.
    if (jumping && (_air != 1 || vy - _lastVerticalSpeed > kJumpKick)) {
        if (jumpSound) jumpSound->Play();
        engine::ParticleWorld::Of(*scene()).Burst("JumpPuff", player->transform()->position());
    }
    // Landing is the change from either air state to a state that is neither, so it sounds once
    // per landing.
    if (!jumping && !falling && _air != 0) {
        if (landSound) landSound->Play();
        engine::ParticleWorld::Of(*scene()).Burst("LandDust", player->transform()->position());
    }
    // Stored after both checks, which need the previous frame's values.
    _air = jumping ? 1 : falling ? 2 : 0;
    _lastVerticalSpeed = vy;
}

void Feedback::Animate(std::vector<Moving>& list, bool fade) {
    const float dt = engine::Time::unscaledDeltaTime();
    for (size_t i = 0; i < list.size();) {
        Moving& m = list[i];
        m.age += dt;
        // During the delay the quotient is negative and clamps to 0, holding the coin at its
        // start. A coin delayed by 0.12 of a 0.6-second flight has t = 0.5 at age 0.42, and e =
        // 0.75 of the way. The floor on seconds avoids dividing by zero.
        float t = std::clamp((m.age - m.delay) / std::max(m.seconds, 1e-3f), 0.0f, 1.0f);
        // Ease out: quick at first, settling at the end.
        float e = 1.0f - (1.0f - t) * (1.0f - t);
        engine::RectTransform* r = m.rect;
        // Anchors at the parent's corner and a centred pivot make anchoredPosition the canvas
        // point of the centre, the space from and to are given in.
        r->anchorMin = r->anchorMax = Vector2(0.0f);
        r->pivot = Vector2(0.5f);
        r->anchoredPosition = m.from + (m.to - m.from) * e;
        // The square keeps the label readable for longer: halfway through, its alpha is still
        // 0.75.
        if (fade) SetAlpha(r, 1.0f - t * t);
        if (t >= 1.0f) {
            r->gameObject()->SetActive(false);
            // The last entry fills the gap and i stays put, so the moved entry still gets its step
            // this frame.
            list[i] = list.back();
            list.pop_back();
        } else {
            ++i;
        }
    }
}

// Dividing screen pixels by the canvas scale gives canvas units: at scale 2 the point (800, 600)
// becomes (400, 300). Without a player or a camera the middle of the screen stands in.
Vector2 Feedback::CanvasPointOfPlayer() const {
    engine::GameObject* player = scene()->FindWithTag("Player");
    engine::Camera* camera = engine::Camera::main();
    auto* scaler = GetComponentInParent<engine::CanvasScaler>();
    float scale = scaler ? scaler->scaleFactor() : 1.0f;
    if (!player || !camera || !(scale > 0.0f))
        return Vector2(static_cast<float>(engine::Screen::width()),
                       static_cast<float>(engine::Screen::height())) *
               0.5f / std::max(scale, 1e-3f);
    engine::Vector3 p =
        camera->WorldToScreenPoint(player->transform()->position() + engine::Vector3(0, 1.2f, 0));
    return Vector2(p.x, p.y) / scale;
}

}  // namespace game
