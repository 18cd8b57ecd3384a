#include "game/world/WorldNotices.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/ProcessState.h"
#include "engine/scene/Scene.h"
#include "game/ui/NoticeSlide.h"

namespace game {

namespace {
engine::ProcessStatic<std::map<std::string, int>> g_counts({}, "notice counts");
}

const std::map<std::string, int>& NoticeCounts() {
    return *g_counts;
}

void ShowNotice(engine::Scene& scene, const char* notice) {
    engine::GameObject* canvas = scene.Find("GameCanvas");
    engine::Transform* t = canvas ? canvas->transform()->Find(notice) : nullptr;
    if (!t) {
        engine::Log::Warning(std::string("No notice \"GameCanvas/") + notice + "\" to show");
        return;
    }
    // Shown again while it slides away: it comes back rather than going off at the end of the slide.
    auto* slide = t->gameObject()->GetComponent<NoticeSlide>();
    if (slide && slide->Leaving() && t->gameObject()->activeSelf()) slide->Play();
    t->gameObject()->SetActive(true);
    ++(*g_counts)[notice];
    NoticeShown().Raise(std::string(notice));
}

void HideNotice(engine::Scene& scene, const char* notice) {
    engine::GameObject* canvas = scene.Find("GameCanvas");
    engine::Transform* t = canvas ? canvas->transform()->Find(notice) : nullptr;
    if (!t) return;
    // A notice that slid in slides out again rather than vanishing.
    if (auto* slide = t->gameObject()->GetComponent<NoticeSlide>(); slide && slide->enabled())
        slide->Leave();
    else
        t->gameObject()->SetActive(false);
}

void CountNotice(const std::string& notice) {
    ++(*g_counts)[notice];
}

engine::Event<const std::string&>& NoticeShown() {
    static engine::Event<const std::string&> shown;
    return shown;
}

}  // namespace game
