#include "engine/runtime/MainLoop.h"

#include <memory>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

namespace engine {

#if defined(__EMSCRIPTEN__)
namespace {
struct LoopState {
    std::function<bool()> frame;
    std::function<int()> done;
    bool drawn = false;
};

// The page learns when the first frame is on screen (its loading time, and a sign the game runs at all).
// clang-format off
EM_JS(void, zorb_first_frame_drawn, (), {
    if (Module['onFirstFrame']) Module['onFirstFrame']();
});
// Animation frames the game has had: a test holds these against the game frames a replay played.
EM_JS(void, zorb_count_tick, (), {
    Module['ticks'] = (Module['ticks'] || 0) + 1;
});
// clang-format on

void Tick(void* arg) {
    auto* state = static_cast<LoopState*>(arg);
    zorb_count_tick();
    const bool more = state->frame();
    if (!state->drawn) {
        state->drawn = true;
        zorb_first_frame_drawn();
    }
    if (more) return;
    emscripten_cancel_main_loop();
    int status = state->done();
    delete state;
    emscripten_force_exit(status);
}
}  // namespace

int RunMainLoop(std::function<bool()> frame, std::function<int()> done) {
    auto* state = new LoopState{std::move(frame), std::move(done)};
    // 0 frames per second: follow the browser's animation frames.
    emscripten_set_main_loop_arg(Tick, state, 0, false);
    return 0;
}

bool MainLoopIsHostPaced() {
    return true;
}
#else
int RunMainLoop(std::function<bool()> frame, std::function<int()> done) {
    while (frame()) {
    }
    return done();
}

bool MainLoopIsHostPaced() {
    return false;
}
#endif

}  // namespace engine
