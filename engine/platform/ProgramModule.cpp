#include "engine/platform/ProgramModule.h"

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#endif

namespace engine {

int RunProgramModule(const std::string& file, const char* symbol, int argc, char** argv, std::string* error) {
#ifndef __EMSCRIPTEN__
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::filesystem::path path = ec ? std::filesystem::path(file) : self.parent_path() / file;
    // Local: the module carries its own copy of everything it uses and binds to that.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = ::dlerror();
        *error = "cannot load " + path.string() + ": " + (why != nullptr ? why : "unknown error");
        return -1;
    }
    using Entry = int (*)(int, char**);
    auto entry = reinterpret_cast<Entry>(::dlsym(handle, symbol));
    if (entry == nullptr) {
        *error = path.string() + " has no " + symbol;
        ::dlclose(handle);
        return -1;
    }
    // Never closed: its static objects and exit handlers stay valid until the process ends.
    return entry(argc, argv);
#else
    (void)argc;
    (void)argv;
    *error = "no program modules in this build (" + file + ", " + symbol + ")";
    return -1;
#endif
}

}  // namespace engine
