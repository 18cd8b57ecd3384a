#pragma once
// The persistent data folder: the preferences database, the analytics event log and crash reports
// live here. The runner picks it (DefaultPath, or --data-dir) and calls Set once at start-up.
#include <string>

namespace engine {

class DataFolder {
public:
    // $XDG_DATA_HOME/zorblings when XDG_DATA_HOME is set to an absolute path, else
    // $HOME/.local/share/zorblings.
    static std::string DefaultPath();
    // Sets the folder, creating it and its parents. Returns false and logs an error when it cannot be
    // created; the previous folder stays current then.
    static bool Set(const std::string& path);
    // The current folder as an absolute path; "" until Set succeeds.
    static const std::string& Path();
};

}  // namespace engine
