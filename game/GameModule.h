#pragma once
namespace game {
// Registers every game component type with the engine's registry (scene files name them) and the
// game's report keys. Call once before loading a scene.
void RegisterGame();
}  // namespace game
