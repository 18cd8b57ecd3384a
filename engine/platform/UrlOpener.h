#pragma once
#include "engine/platform/Application.h"

namespace engine {
// The desktop's opener (xdg-open), started directly with the address as its only argument: no shell.
IUrlOpener& PlatformUrlOpener();
// Blocks until every opener started so far has exited and been reaped (tests).
void WaitForUrlOpeners();
}  // namespace engine
