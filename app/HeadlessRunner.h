#pragma once
#include "app/Options.h"

namespace app {
// Runs the scene on a simulated clock at 60 frames per simulated second, as fast as the machine allows.
// processEnds: the process ends right after, so the scene's memory is left to the system at exit (its
// hooks still run); tests that run many in one process leave it false.
int RunHeadless(const Options& options, bool processEnds = false);
}  // namespace app
