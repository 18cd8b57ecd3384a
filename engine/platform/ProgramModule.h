#pragma once
// Runs a part of the program kept in a module of its own beside the executable, so a run that does not
// need it never loads it nor the libraries it links (the windowed front-end: SDL, its sound and display
// libraries). Not in the web build, which links everything into one file.
#include <string>

namespace engine {

// Loads <folder of the running executable>/<file>, calls its `int symbol(int argc, char** argv)` and
// returns what that returns. When the module or the symbol cannot be found, returns -1 and sets *error.
int RunProgramModule(const std::string& file, const char* symbol, int argc, char** argv, std::string* error);

}  // namespace engine
