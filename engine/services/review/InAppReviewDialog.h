#pragma once
// The stand-in's rating dialog: a question, five stars and "Not now", over the game in its own
// screen-overlay canvas. Any of them closes it.
#include <functional>
#include <vector>

#include "engine/scene/Object.h"

namespace engine {

class Button;
class GameObject;
class Scene;

class InAppReviewDialog {
public:
    static constexpr int kSortingOrder = 30010;

    // onClose(stars): 1 to 5 for a star, 0 for "Not now".
    InAppReviewDialog(Scene& scene, std::function<void(int)> onClose);
    ~InAppReviewDialog();
    InAppReviewDialog(const InAppReviewDialog&) = delete;
    InAppReviewDialog& operator=(const InAppReviewDialog&) = delete;

    bool alive() const { return static_cast<bool>(_root); }
    GameObject* root() const { return _root.Get(); }
    Button* star(int stars) const;  // 1..5
    Button* notNowButton() const { return _notNow.Get(); }

private:
    Ref<GameObject> _root;
    std::vector<Ref<Button>> _stars;
    Ref<Button> _notNow;
};

}  // namespace engine
