#pragma once
#include <stdexcept>
#include <string>

namespace engine {

// A content file that cannot be used: names the file, the JSON path inside it and what was expected.
class ContentError : public std::runtime_error {
public:
    ContentError(const std::string& file, const std::string& path, const std::string& what)
        : std::runtime_error(file + ": " + (path.empty() ? "/" : path) + ": " + what),
          _file(file),
          _path(path),
          _detail(what) {}
    const std::string& file() const { return _file; }
    const std::string& path() const { return _path; }
    const std::string& detail() const { return _detail; }

private:
    std::string _file, _path, _detail;
};

}  // namespace engine
