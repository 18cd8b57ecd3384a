/*
 * Latches SIGINT or SIGTERM in a flag for polling; nothing here resets it.
 */
#include "engine/platform/Signals.h"

#include <csignal>

namespace engine {
namespace {
volatile std::sig_atomic_t g_quit = 0;
extern "C" void OnQuitSignal(int) {
    // A signal handler may portably do little more than this store.
    g_quit = 1;
}
}  // namespace

void InstallQuitSignalHandlers() {
    std::signal(SIGINT, OnQuitSignal);
    std::signal(SIGTERM, OnQuitSignal);
}

bool QuitSignalReceived() {
    return g_quit != 0;
}

}  // namespace engine
