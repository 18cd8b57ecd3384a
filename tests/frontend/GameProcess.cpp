/*
 * Starts the game binary as a child process with an edited environment, waits for it to end and
 * returns its exit status and stderr. One call goes through it all in order: build the environment
 * and arguments, spawn, poll while sending the signals that fall due, then read back the stderr
 * file. Stdout is thrown away. Each call has its own temporary file, and no state is kept between
 * calls.
 */
#include "GameProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace frontendtest {

GameRun RunGame(const GameOptions& options) {
    GameRun run;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        bool replaced = false;
        // Compares with the "=" included, so setting FOO does not also drop FOOBAR=1.
        for (auto& [k, v] : options.env) replaced |= entry.rfind(k + "=", 0) == 0;
        if (!replaced) env.push_back(entry);
    }
    for (auto& [k, v] : options.env)
        if (!v.empty()) env.push_back(k + "=" + v);
    // These pointers lead into the strings of env, which must not change until the spawn is done;
    // argv depends on args in the same way.
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    std::vector<std::string> args = {ZORB_BINARY};
    args.insert(args.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    // A file cannot fill up and block the game as an unread pipe would. mkstemp writes the final
    // name into this array.
    char errPath[] = "/tmp/zorb-frontend-stderr-XXXXXX";
    int errFd = mkstemp(errPath);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (errFd >= 0) posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, ZORB_BINARY, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself; run.status stays -1.
    if (rc != 0) {
        run.err = std::string("cannot start the game: ") + std::strerror(rc);
        if (errFd >= 0) {
            close(errFd);
            unlink(errPath);
        }
        return run;
    }

    auto start = std::chrono::steady_clock::now();
    bool terminated = false, stopped = false, continued = false;
    int status = 0;
    for (;;) {
        // WNOHANG returns 0 while the game runs, and also while it is stopped, so the loop goes on
        // to the timed signals.
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (options.stallSeconds > 0 && !stopped && elapsed >= options.stallAfterSeconds) {
            kill(pid, SIGSTOP);
            stopped = true;
        }
        // Both times count from the start: with stallAfterSeconds 1 and stallSeconds 2, the game
        // stops at about 1 s and continues at about 3 s.
        if (stopped && !continued && elapsed >= options.stallAfterSeconds + options.stallSeconds) {
            kill(pid, SIGCONT);
            continued = true;
        }
        if (options.terminateAfterSeconds > 0 && !terminated && elapsed >= options.terminateAfterSeconds) {
            kill(pid, SIGTERM);
            terminated = true;
        }
        if (elapsed > options.timeoutSeconds) {
            // SIGKILL also ends a stopped process, and the blocking wait then reaps it.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            run.err = "timed out; ";
            status = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A timeout or death by a signal leaves run.status at -1.
    if (status != -1 && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    if (errFd >= 0) {
        close(errFd);
        std::ifstream in(errPath);
        std::stringstream ss;
        ss << in.rdbuf();
        run.err += ss.str();
        unlink(errPath);
    }
    return run;
}

}  // namespace frontendtest
