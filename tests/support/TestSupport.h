#pragma once
// Shared helpers for tests: a fresh engine clock and a temporary data folder.
#include <filesystem>
#include <string>

// For tests that start other processes (fork, popen): the web build runs in one process and has none.
#ifdef __EMSCRIPTEN__
#define ZORB_SKIP_WITHOUT_PROCESSES() GTEST_SKIP() << "the web build cannot start another process"
#else
#define ZORB_SKIP_WITHOUT_PROCESSES() static_cast<void>(0)
#endif

namespace testsupport {

// A fresh folder under the system's temporary folder, removed when the object dies.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return _path; }
    std::string File(const std::string& name) const { return _path + "/" + name; }

private:
    std::string _path;
};

// Resets engine time and the active scene so every test starts at t = 0.
void ResetEngineClock();

}  // namespace testsupport
