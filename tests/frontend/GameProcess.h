#pragma once
// Runs the game binary as a child process with extra environment settings, for the tests that need the
// whole program (exit status, command line, files it writes).
#include <string>
#include <utility>
#include <vector>

namespace frontendtest {

struct GameRun {
    int status = -1;  // exit status; -1 when it did not exit normally
    std::string err;  // what it wrote to stderr
};

struct GameOptions {
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;  // an empty value removes the variable
    double timeoutSeconds = 30.0;
    // When > 0: SIGTERM is sent this long after the start.
    double terminateAfterSeconds = 0.0;
    // When stallSeconds > 0: the game is stopped (SIGSTOP) stallAfterSeconds after the start and continued
    // that long after, a frame as long as a busy machine's.
    double stallAfterSeconds = 0.0;
    double stallSeconds = 0.0;
};

GameRun RunGame(const GameOptions& options);

}  // namespace frontendtest
