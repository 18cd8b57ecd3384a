/*
 * Reads and writes whole files through SDL, reporting failure by return value plus an optional
 * message. ReadFont builds on ReadAll, trying candidate paths in order.
 */
#include "engine/backends/sdl/SdlFile.h"

#include <SDL2/SDL.h>

#include <cstdlib>

#ifndef ZORB_FONT_FILE
// Used only when the build doesn't define its own path.
#define ZORB_FONT_FILE "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
#endif

namespace engine {

// An empty file is a success with an empty string. A negative size means SDL can't tell the
// length, so the reserve and the completeness check are both skipped.
std::optional<std::string> SdlFile::ReadAll(const std::string& path, std::string* error) {
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw) {
        if (error) *error = "cannot open " + path + ": " + SDL_GetError();
        return std::nullopt;
    }
    std::string bytes;
    Sint64 size = SDL_RWsize(rw);
    if (size > 0) bytes.reserve(static_cast<size_t>(size));
    char buffer[16384];
    size_t n;
    while ((n = SDL_RWread(rw, buffer, 1, sizeof buffer)) > 0) bytes.append(buffer, n);
    SDL_RWclose(rw);
    if (size > 0 && bytes.size() != static_cast<size_t>(size)) {
        if (error) *error = "cannot read all of " + path;
        return std::nullopt;
    }
    return bytes;
}

bool SdlFile::WriteAll(const std::string& path, const std::string& bytes, std::string* error) {
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "wb");
    if (!rw) {
        if (error) *error = "cannot create " + path + ": " + SDL_GetError();
        return false;
    }
    // Empty content skips the write, yet opening with "wb" has already created or truncated the
    // file.
    size_t written = bytes.empty() ? 0 : SDL_RWwrite(rw, bytes.data(), 1, bytes.size());
    // Closing may flush buffered data, so its result counts towards success.
    bool closed = SDL_RWclose(rw) == 0;
    if (written != bytes.size() || !closed) {
        if (error) *error = "cannot write " + path + ": " + SDL_GetError();
        return false;
    }
    return true;
}

std::optional<std::string> SdlFile::ReadFont(const std::string& contentRoot, std::string* error) {
    std::vector<std::string> candidates;
    // A non-empty ZORB_FONT is the sole candidate: if it can't be read, there is no fallback.
    if (const char* forced = std::getenv("ZORB_FONT"); forced && *forced) {
        candidates.push_back(forced);
    } else {
        candidates.push_back(contentRoot + "/fonts/DejaVuSans.ttf");
        candidates.push_back(ZORB_FONT_FILE);
    }
    std::string tried;
    for (const std::string& path : candidates) {
        std::string why;
        if (auto bytes = ReadAll(path, &why)) return bytes;
        tried += (tried.empty() ? "" : "; ") + why;
    }
    if (error) *error = "no font for text (" + tried + ")";
    return std::nullopt;
}

}  // namespace engine
