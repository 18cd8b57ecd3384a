/*
 * Finds Xvfb on the PATH, starts it, learns its display number through a pipe and points DISPLAY
 * at it. The constructor does all of this, so the first call of Shared() may block while the
 * server starts. Only success sets _pid, on which available() and the destructor depend.
 */
#include "XvfbDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace frontendtest {
namespace {

std::string FindXvfb() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        // For "/a:/b" this tries /a/Xvfb, then /b/Xvfb; the last entry has no colon, so it ends at
        // the string's end and start moves past it.
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/Xvfb";
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

}  // namespace

XvfbDisplay& XvfbDisplay::Shared() {
    // Built once, and destroyed at normal process exit, which ends the server.
    static XvfbDisplay display;
    return display;
}

XvfbDisplay::XvfbDisplay() {
    std::string xvfb = FindXvfb();
    // _installed stays false, which makes REQUIRE_DISPLAY skip the test; the later returns make it
    // fail with _problem.
    if (xvfb.empty()) return;
    _installed = true;
    int fds[2];
    if (pipe(fds) != 0) {
        _problem = "pipe failed";
        return;
    }
    // The child inherits the pipe's write end under this same number.
    std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args = {xvfb,       "-displayfd", fd,  "-nolisten",   "tcp",
                                     "-noreset", "-screen",    "0", "2048x2048x24"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, xvfb.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With this copy left open, a server that dies early would never show as end of file, and the
    // poll below would wait out its time.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        _problem = std::string("cannot start Xvfb: ") + std::strerror(rc);
        return;
    }
    // Xvfb writes its display number once it accepts connections.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // The number may arrive in pieces, so reading goes on until the newline. The 10 s limit
    // applies to each wait, not to the total.
    while (number.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0) {
        char buf[32];
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == '\r')) number.pop_back();
    if (number.empty()) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        _problem = "Xvfb did not report a display";
        return;
    }
    _pid = pid;
    // A reported "99" becomes ":99". Programs started later with this environment inherit it.
    setenv("DISPLAY", (":" + number).c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
}

XvfbDisplay::~XvfbDisplay() {
    if (_pid <= 0) return;
    kill(_pid, SIGTERM);
    waitpid(_pid, nullptr, 0);
}

}  // namespace frontendtest
