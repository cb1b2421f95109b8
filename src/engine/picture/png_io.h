#pragma once
// PNG pictures in and out. Pixels are RGBA, 8 bits each, top row first.
#include <filesystem>
#include <string_view>
#include <vector>

namespace tumble {

struct Texture_Data;

// Fills the picture's pixels from a PNG file, or from a PNG file's bytes (an asset read
// with read_asset); false (pixels untouched) when unreadable or no PNG.
bool load_png(const std::filesystem::path& file, Texture_Data& out);
bool decode_png(std::string_view bytes, Texture_Data& out);
bool write_png(const std::filesystem::path& file, int width, int height,
               const std::vector<unsigned char>& rgba);

}  // namespace tumble
