#pragma once
// The stand-in's screens, built from user-interface components in a screen-overlay canvas above the game:
// the house advert (a countdown and a close button) and the mediation debugger (one line per ad unit).
// Each owns its objects and destroys them when it goes; if its scene went first, it notices and does
// nothing.
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Object.h"
#include "engine/services/ads/AdMediation.h"

namespace engine {

class Button;
class GameObject;
class Scene;
class Text;

class AdMediationOverlay {
public:
    // Above everything the game draws.
    static constexpr int kSortingOrder = 30000;

    AdMediationOverlay(Scene& scene, AdKind kind, std::function<void()> onClose);
    ~AdMediationOverlay();
    AdMediationOverlay(const AdMediationOverlay&) = delete;
    AdMediationOverlay& operator=(const AdMediationOverlay&) = delete;

    // False once the scene it was shown in has been torn down.
    bool alive() const { return static_cast<bool>(_root); }
    void SetSecondsLeft(int seconds);
    void SetRewardEarned();
    void SetClosable(bool closable);

    GameObject* root() const { return _root.Get(); }
    Button* closeButton() const { return _close.Get(); }
    Text* countdownLabel() const { return _countdown.Get(); }
    Text* closeLabel() const { return _closeLabel.Get(); }

private:
    AdKind _kind;
    Ref<GameObject> _root;
    Ref<Text> _countdown;
    Ref<Button> _close;
    Ref<Text> _closeLabel;
};

class AdMediationDebugger {
public:
    static constexpr int kSortingOrder = AdMediationOverlay::kSortingOrder + 1;

    AdMediationDebugger(Scene& scene, std::function<void()> onClose);
    ~AdMediationDebugger();
    AdMediationDebugger(const AdMediationDebugger&) = delete;
    AdMediationDebugger& operator=(const AdMediationDebugger&) = delete;

    bool alive() const { return static_cast<bool>(_root); }
    // The header line and one line per ad unit.
    void SetLines(const std::string& header, const std::vector<std::string>& units);

    GameObject* root() const { return _root.Get(); }
    Button* closeButton() const { return _close.Get(); }
    Text* header() const { return _header.Get(); }
    std::vector<Text*> unitLines() const;

private:
    Ref<GameObject> _root;
    Ref<GameObject> _list;
    Ref<Text> _header;
    Ref<Button> _close;
    std::vector<Ref<Text>> _lines;
};

}  // namespace engine
