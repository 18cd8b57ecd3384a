#pragma once
#include <string>

namespace engine {

// A text file from the content folder, named by its path ("Resources/BotNames.txt").
struct TextAsset {
    std::string name;
    std::string path;
    std::string text;
    bool empty() const { return path.empty(); }
};

}  // namespace engine
