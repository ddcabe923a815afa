#pragma once
// The rewarded unlocks on the play screen: the yes/no popups `Canvas/UnlockGenrePopup` and
// `Canvas/UnlockEffectPopup` (children `Message`, `Yes`, `No`, each over its own backdrop) and
// the `RewardedAds` object that uses them.

namespace engine {
class GameObject;
class Scene;
}  // namespace engine
class RewardedAds;

namespace playscreen {

RewardedAds& BuildUnlockPopups(engine::Scene& scene, engine::GameObject& canvas);

}  // namespace playscreen
