#include "engine/platform/UrlOpener.h"

#include "engine/core/Log.h"

#if !defined(__EMSCRIPTEN__)
#include <spawn.h>
#include <sys/wait.h>
extern char** environ;
#endif

namespace engine {
namespace {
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
        // The opener forks its browser and exits; reap it without blocking the frame for long.
        int status = 0;
        waitpid(pid, &status, WNOHANG);
        return true;
#endif
    }
};
}  // namespace

IUrlOpener& PlatformUrlOpener() {
    static DesktopOpener opener;
    return opener;
}

}  // namespace engine
