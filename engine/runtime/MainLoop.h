#pragma once
// Drives a one-frame function: a plain loop on the desktop, the browser's animation callback in a page
// (which paces frames itself and must get control back after every frame).
#include <functional>

namespace engine {

// Calls frame() until it returns false, then done(), whose result is returned. In a page this returns at
// once (0); the frames and done() run later from the browser, and done()'s result ends the program.
int RunMainLoop(std::function<bool()> frame, std::function<int()> done);
// True where the host paces frames (the browser): the game must not sleep between them.
bool MainLoopIsHostPaced();

}  // namespace engine
