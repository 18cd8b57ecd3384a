/*
 * A static flag makes every call after the first return early.
 */
#include "engine/EngineModule.h"

namespace engine {

void RegisterEngine() {
    static bool done = false;
    if (done) return;
    done = true;
}

}  // namespace engine
