/*
 * Checks which data folder is used by default and how another one is put in its place. The default
 * is built from the environment, so that test changes XDG_DATA_HOME and HOME through a scoped
 * guard that restores them. Set works on real directories under the system's temporary folder, and
 * its refusals are checked by return value, by captured log and by the path still in use.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "engine/core/Log.h"
#include "engine/platform/DataFolder.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Sets or unsets an environment variable for the scope, then puts it back.
class ScopedEnv {
public:
    // The old value is copied before the change, because setenv or unsetenv may invalidate the
    // text getenv points at.
    ScopedEnv(const char* name, const char* value) : _name(name) {
        if (const char* old = std::getenv(name)) _old = old;
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // An empty optional means the variable was absent, so it is removed again rather than left set
    // to an empty string.
    ~ScopedEnv() {
        if (_old)
            ::setenv(_name, _old->c_str(), 1);
        else
            ::unsetenv(_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the guard; the tests pass string
    // literals.
    const char* _name;
    std::optional<std::string> _old;
};

TEST(DataFolderTest, DefaultPathFollowsXdgDataHomeElseHome) {
    struct Case {
        const char* xdg;
        const char* expected;
    } cases[] = {
        {"/data/xdg", "/data/xdg/zorblings"},
        {nullptr, "/home/zed/.local/share/zorblings"},
        {"", "/home/zed/.local/share/zorblings"},
        {"relative/dir", "/home/zed/.local/share/zorblings"},  // a relative value is ignored
    };
    ScopedEnv home("HOME", "/home/zed");
    for (const Case& c : cases) {
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        EXPECT_EQ(DataFolder::DefaultPath(), c.expected) << "XDG_DATA_HOME=" << (c.xdg ? c.xdg : "(unset)");
    }
}

TEST(DataFolderTest, SetCreatesTheFolderAndRefusesOneThatCannotExist) {
    const fs::path root = fs::temp_directory_path() / ("zorb-datafolder-" + std::to_string(::getpid()));
    fs::remove_all(root);
    LogCapture log;

    const fs::path nested = root / "a" / "b" / "zorblings";
    // Neither "a" nor "b" exists yet, so Set has to create the whole chain. The trailing slash
    // must not show up in Path().
    ASSERT_TRUE(DataFolder::Set(nested.string() + "/"));
    EXPECT_TRUE(fs::is_directory(nested));
    EXPECT_EQ(DataFolder::Path(), nested.string());

    std::ofstream(root / "file") << "in the way";
    EXPECT_FALSE(DataFolder::Set((root / "file" / "sub").string()));
    EXPECT_FALSE(DataFolder::Set(""));
    // One error for the path below a regular file and one for the empty path; only the first can
    // name "file/sub".
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
    EXPECT_EQ(log.Count(LogLevel::Error, (root / "file" / "sub").string()), 1);
    EXPECT_EQ(DataFolder::Path(), nested.string()) << "a failed Set keeps the folder in use";

    fs::remove_all(root);
}

}  // namespace
}  // namespace engine
