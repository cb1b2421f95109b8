/*
 * Converts between PNG bytes and RGBA vectors through the stb libraries. load_png reads the whole
 * file and leaves the decoding to decode_png.
 */
#include "engine/picture/png_io.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <limits>

#include "engine/assets.h"
#include "engine/render_components.h"

namespace tumble {

bool load_png(const std::filesystem::path& file, Texture_Data& out) {
    auto bytes = read_whole_file(file);
    return bytes && decode_png(*bytes, out);
}

bool decode_png(std::string_view bytes, Texture_Data& out) {
    // stb takes the length as an int, so a larger size would not survive the cast below.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return false;
    int w = 0, h = 0, channels = 0;
    // The final 4 makes stb deliver four channels whatever the file holds, which the size of the
    // copy below relies on.
    unsigned char* pixels =
        stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                              static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!pixels) return false;
    out.width = w;
    out.height = h;
    out.rgba.assign(pixels, pixels + static_cast<std::size_t>(w) * h * 4);
    stbi_image_free(pixels);
    return true;
}

bool write_png(const std::filesystem::path& file, int width, int height,
               const std::vector<unsigned char>& rgba) {
    // The sides are checked first, since a negative one would turn into a huge size_t.
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<std::size_t>(width) * height * 4)
        return false;
    return stbi_write_png(file.c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

}  // namespace tumble
