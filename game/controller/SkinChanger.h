#pragma once
// Cycles the player's skins on the skin button: shows the first skin at construction and the next one,
// cyclically, at every click. The choice is not kept: every run starts with the first skin.
namespace game {

class PlayerStateMachine;

class SkinChanger {
public:
    // Shows skin 0 (or warns "No skins found!") and listens to the skin button.
    explicit SkinChanger(PlayerStateMachine& player);
    ~SkinChanger();
    SkinChanger(const SkinChanger&) = delete;
    SkinChanger& operator=(const SkinChanger&) = delete;

    // Shows the next skin; with no skins there is nothing to show and a click does nothing.
    void NextSkin();
    // Stops listening to the skin button.
    void Dispose();

    int SkinIndex() const { return _skinIndex; }

private:
    PlayerStateMachine& _player;
    int _skinIndex = 0;
    bool _subscribed = false;
};

}  // namespace game
