#include "engine/platform/UrlOpener.h"

#include "engine/core/Log.h"

#if !defined(__EMSCRIPTEN__)
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>
extern char** environ;
#endif

namespace engine {
namespace {

#if !defined(__EMSCRIPTEN__)
// Openers still running. Each has a thread that waits for it, so none is left a zombie and the game needs
// no SIGCHLD handler (which would take every other child's exit status away from its owner).
struct Running {
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
};

Running& Openers() {
    static Running* running = new Running;  // outlives the waiters at process exit
    return *running;
}

void Reap(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    Running& r = Openers();
    std::lock_guard<std::mutex> lock(r.mutex);
    --r.count;
    r.changed.notify_all();
}
#endif

class DesktopOpener final : public IUrlOpener {
public:
    bool Open(const std::string& url) override {
#if defined(__EMSCRIPTEN__)
        Log::Info("Open " + url);
        return true;
#else
        std::string program = "xdg-open";
        char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
        pid_t pid = 0;
        int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
        if (rc != 0) {
            Log::Warning("Could not start the link opener for " + url);
            return false;
        }
        Running& r = Openers();
        {
            std::lock_guard<std::mutex> lock(r.mutex);
            ++r.count;
        }
        try {
            std::thread(Reap, pid).detach();
        } catch (const std::system_error&) {
            // No thread to spare: wait here; the opener hands the address on and exits at once.
            Reap(pid);
        }
        return true;
#endif
    }
};
}  // namespace

IUrlOpener& PlatformUrlOpener() {
    static DesktopOpener opener;
    return opener;
}

void WaitForUrlOpeners() {
#if !defined(__EMSCRIPTEN__)
    Running& r = Openers();
    std::unique_lock<std::mutex> lock(r.mutex);
    r.changed.wait(lock, [&] { return r.count == 0; });
#endif
}

}  // namespace engine
