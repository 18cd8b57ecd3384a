#pragma once
#include "app/Options.h"

namespace app {
// Runs the scene on a simulated clock at 60 frames per simulated second, as fast as the machine allows.
int RunHeadless(const Options& options);
}  // namespace app
