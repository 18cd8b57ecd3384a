#pragma once
namespace engine {
// SIGINT and SIGTERM become an orderly quit request (checked once per frame by the runner).
void InstallQuitSignalHandlers();
bool QuitSignalReceived();
}  // namespace engine
