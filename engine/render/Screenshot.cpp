/*
 * Drops the alpha from an RGBA image and has stb_image_write encode the rest as PNG into a string,
 * with its file output compiled out.
 */
#include "engine/render/Screenshot.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

namespace engine {

std::string EncodePng(const Image8& image) {
    // Requires exactly four bytes a pixel (2 x 2 needs 16), so the loop below stays inside both
    // buffers.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4)
        return {};
    std::vector<uint8_t> rgb(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3);
    for (size_t i = 0, j = 0; i < image.rgba.size(); i += 4, j += 3) {
        rgb[j] = image.rgba[i];
        rgb[j + 1] = image.rgba[i + 1];
        rgb[j + 2] = image.rgba[i + 2];
    }
    std::string out;
    // Captures nothing, so it converts to the C callback; the string arrives through context.
    auto sink = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
    };
    if (!stbi_write_png_to_func(sink, &out, image.width, image.height, 3, rgb.data(), image.width * 3))
        return {};
    return out;
}

}  // namespace engine
