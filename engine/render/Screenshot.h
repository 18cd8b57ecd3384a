#pragma once
// PNG encoding of a frame read back from the window.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct Image8 {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // rows from the top
};

// PNG bytes of an RGBA image (written as RGB: the window has no meaningful alpha). Empty on failure.
std::string EncodePng(const Image8& image);

}  // namespace engine
