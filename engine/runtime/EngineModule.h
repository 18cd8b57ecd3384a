#pragma once
namespace engine {
// Registers the engine's own component types (physics, UI, rendering...). Idempotent.
void RegisterEngine();
}  // namespace engine
