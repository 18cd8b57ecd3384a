/*
 * Gives a test a temporary directory of its own that is deleted along with the object, and resets
 * the engine's static clock and active scene.
 */
#include "support/TestSupport.h"

#include <unistd.h>

#include <atomic>
#include <random>

#include "engine/core/Time.h"
#include "engine/scene/Scene.h"

namespace testsupport {

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
        auto p = base / ("zorb-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
                         std::to_string(rd() % 100000));
        std::error_code ec;
        // Returns false when the directory already exists, so a name that is taken leads to
        // another try with a new counter value.
        if (std::filesystem::create_directories(p, ec)) {
            _path = p.string();
            break;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload reports failure without throwing a filesystem error from the
    // destructor.
    std::filesystem::remove_all(_path, ec);
}

void ResetEngineClock() {
    engine::TimeControl::Reset();
    engine::Scene::SetActive(nullptr);
}

}  // namespace testsupport
