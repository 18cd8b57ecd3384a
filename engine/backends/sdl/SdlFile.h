#pragma once
// Whole-file reads and writes by path, through SDL's file layer (which also reaches a phone's packaged
// assets). For content the front-end needs outside the data folder: the font, screenshots.
#include <optional>
#include <string>
#include <vector>

namespace engine {

class SdlFile {
public:
    // Nullopt (with *error set) when the file cannot be opened or read.
    static std::optional<std::string> ReadAll(const std::string& path, std::string* error = nullptr);
    // Creates or truncates the file. False (with *error set) on failure.
    static bool WriteAll(const std::string& path, const std::string& bytes, std::string* error = nullptr);
    // The font file for all text: $ZORB_FONT when set, else the first of a copy shipped in the content
    // (fonts/DejaVuSans.ttf, for phone packages) and the system's DejaVu Sans. Nullopt with *error naming
    // what was tried.
    static std::optional<std::string> ReadFont(const std::string& contentRoot, std::string* error);
};

}  // namespace engine
