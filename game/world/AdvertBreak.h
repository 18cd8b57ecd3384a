#pragma once
// Interstitial offers come at natural breaks (a unit bought or delivered), never mid-jump or mid-climb.
namespace engine {
class Scene;
}

namespace game {
// Offers an interstitial through the scene's advert controller when the player stands on the ground.
void OfferAdvertAtBreak(engine::Scene& scene);
}  // namespace game
