/*
 * Runs a placed unit's income: a once-a-second routine adds to the sum and rewrites its label, and
 * the player's touch turns the sum into coins. Income and prices come from the catalogue by unit
 * number. Start looks up the label and sound by child path and later code tests both for null, so
 * a unit lacking them still earns. Offline income is put in the sum before Start, which leaves the
 * sum alone.
 */
#include "game/world/IdleObject.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/effects/ParticleWorld.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Text.h"
#include "game/economy/BigNum.h"
#include "game/economy/CoinsManager.h"
#include "game/economy/Save.h"
#include "game/world/Base.h"
#include "game/world/Hop.h"
#include "game/world/Zorblings.h"

namespace game {

// Shared by all units, so one change reaches each unit at its next tick.
engine::ProcessStatic<float> IdleObject::multiplier(1.0f, "IdleObject.multiplier");

namespace {

// The plain float text the sum and sell labels use: the shortest digits that read back as the same
// float, written out in full (no exponent) over the range a balance can reasonably reach. Written into
// the caller's buffer, so the label's once-a-second update does not allocate.
constexpr size_t kFloatTextSize = 64;

// Tries one digit, then more, until the text reads back as the same float; nine digits always
// suffice, so the loop does not test them. 1234.5 stops at five digits as 1.2345e+03, exponent 3,
// which leaves 5 - 1 - 3 = 1 decimal: "1234.5". 1500 stops at two digits and gets -2 decimals,
// raised to 0: "1500".
void FloatText(float v, char (&out)[kFloatTextSize]) {
    if (std::isnan(v)) {
        std::snprintf(out, sizeof out, "NaN");
        return;
    }
    if (std::isinf(v)) {
        std::snprintf(out, sizeof out, "%s", v > 0 ? "Infinity" : "-Infinity");
        return;
    }
    // Catches negative zero as well, which would otherwise print with a sign.
    if (v == 0.0f) {
        std::snprintf(out, sizeof out, "0");
        return;
    }
    char sci[32];
    int digits = 1;
    for (; digits < 9; ++digits) {
        std::snprintf(sci, sizeof sci, "%.*e", digits - 1, static_cast<double>(v));
        if (std::strtof(sci, nullptr) == v) break;
    }
    std::snprintf(sci, sizeof sci, "%.*e", digits - 1, static_cast<double>(v));
    int exponent = std::atoi(std::strchr(sci, 'e') + 1);
    // Plain digits cover exponents -5 to 14; 1e15 stays in scientific form.
    if (exponent < -5 || exponent >= 15) {
        std::snprintf(out, sizeof out, "%s", sci);
        return;
    }
    int decimals = digits - 1 - exponent;
    std::snprintf(out, sizeof out, "%.*f", decimals > 0 ? decimals : 0, static_cast<double>(v));
}

std::string FloatText(float v) {
    char out[kFloatTextSize];
    FloatText(v, out);
    return out;
}

std::string WithoutClone(std::string name) {
    static const std::string clone = "(Clone)";
    // Searches again after each removal, so a copy of a copy loses both suffixes.
    for (size_t at; (at = name.find(clone)) != std::string::npos;) name.erase(at, clone.size());
    return name;
}

}  // namespace

Zorblings* IdleObject::Catalogue() const {
    Zorblings* catalogue = scene()->FindObjectOfType<Zorblings>();
    if (!catalogue || !catalogue->Has(unitNumber)) {
        engine::Log::Error("IdleObject on \"" + name() + "\": unit " + std::to_string(unitNumber) +
                           " is not in the catalogue");
        return nullptr;
    }
    return catalogue;
}

void IdleObject::SetLabel(const char* path, const std::string& text) const {
    engine::Transform* t = transform()->Find(path);
    engine::Text* label = t ? t->GetComponent<engine::Text>() : nullptr;
    if (!label) {
        engine::Log::Error("IdleObject on \"" + name() + "\": no text label \"" + path + "\"");
        return;
    }
    label->SetText(text);
}

// Replaces the sum rather than adding to it, and leaves the multiplier out. Income is read here
// because Start has not run yet. At 5 coins per second, 1000 seconds away count as 600 and give
// 3000.
void IdleObject::AddOfflineIncome() {
    Zorblings* catalogue = Catalogue();
    if (!catalogue) return;
    income = catalogue->incomes[unitNumber];
    // A clock set back since the game was left gives nothing rather than a debt.
    float t = static_cast<float>(Save::GetOfflineTime());
    t = std::trunc(std::clamp(t, 0.0f, kMaxOfflineSeconds));
    sum = income * t;
}

void IdleObject::Start() {
    Zorblings* catalogue = Catalogue();
    if (catalogue) income = catalogue->incomes[unitNumber];
    if (engine::Animator* animator = GetComponentInChildren<engine::Animator>()) animator->SetTrigger("Idle");
    if (Hop* hop = GetComponentInChildren<Hop>()) hop->Play();
    // The routine waits a second before it touches the label, so the lookup below comes first.
    StartRoutine(Timer());

    engine::Transform* sound = transform()->Find("CollectSound");
    collectSound =
        engine::Ref<engine::AudioSource>(sound ? sound->GetComponent<engine::AudioSource>() : nullptr);
    engine::Transform* sumLabel = transform()->Find("CanvasIncome/Sum");
    sum_text = engine::Ref<engine::Text>(sumLabel ? sumLabel->GetComponent<engine::Text>() : nullptr);
    if (!collectSound)
        engine::Log::Error("IdleObject on \"" + name() + "\": no audio source \"CollectSound\"");
    if (!sum_text) engine::Log::Error("IdleObject on \"" + name() + "\": no text label \"CanvasIncome/Sum\"");

    SetLabel("Canvas/Name", WithoutClone(gameObject()->name()));
    if (catalogue) {
        SetLabel("Canvas/Info", "<color=yellow>$" + BigNum::Present(income) + "/s\n<color=green>" +
                                    BigNum::Present(catalogue->buyCost[unitNumber]));
        SetLabel("Canvas/Sell/SellPrice", "$" + FloatText(catalogue->sellCost[unitNumber]));
    }
    engine::Transform* sell = transform()->Find("Canvas/Sell");
    gui = engine::Ref<engine::GameObject>(sell ? sell->gameObject() : nullptr);
}

engine::Routine IdleObject::Timer() {
    // One run for the unit's life; each pass waits as long as a fresh run of itself would.
    for (;;) {
        co_await engine::WaitForSecondsRealtime(1.0f);
        sum += income * *multiplier;
        if (engine::Text* label = sum_text.Get()) {
            // "Collect" and its line break take 8 characters and the number at most 64 with its
            // terminator, so the text fits uncut and n is its true length.
            char text[8 + kFloatTextSize];
            char number[kFloatTextSize];
            FloatText(sum, number);
            int n = std::snprintf(text, sizeof text, "Collect\n%s", number);
            label->SetText(std::string_view(text, static_cast<size_t>(n)));
        }
    }
}

// Only the hop and the burst need a positive sum; the sound plays on an empty collection too. The
// sum is zeroed once paid, so walking in again pays only what was earned since.
void IdleObject::OnTriggerEnter(engine::Collider& other) {
    if (!other.gameObject()->CompareTag("Player")) return;
    if (sum > 0.0f) {
        if (Hop* hop = GetComponentInChildren<Hop>()) hop->Play();
        engine::ParticleWorld::Of(*scene()).Burst("CoinBurst",
                                                  transform()->position() + engine::Vector3(0, 1.0f, 0));
    }
    CoinsManager::AddCoins(sum);
    sum = 0.0f;
    if (engine::Text* label = sum_text.Get()) label->SetText("");
    if (engine::AudioSource* source = collectSound.Get()) source->Play();
}

void IdleObject::Interact() {
    // Sold already this frame: the object goes at the end of it, and must not pay twice.
    if (gameObject()->IsDestroying()) return;
    Zorblings* catalogue = Catalogue();
    if (catalogue) CoinsManager::AddCoins(catalogue->sellCost[unitNumber]);
    // The parent is the place this unit stands on, handed over before the unit is queued for
    // destruction.
    if (Base* base = scene()->FindObjectOfType<Base>()) base->ReleasePlace(transform()->parent());
    scene()->Destroy(gameObject());
}

}  // namespace game
