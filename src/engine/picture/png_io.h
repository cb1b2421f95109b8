#pragma once
// PNG pictures in and out. Pixels are RGBA, 8 bits each, top row first.
#include <filesystem>
#include <vector>

namespace tumble {

struct Texture_Data;

// Fills the picture's pixels from a PNG file; false (pixels untouched) when unreadable.
bool load_png(const std::filesystem::path& file, Texture_Data& out);
bool write_png(const std::filesystem::path& file, int width, int height,
               const std::vector<unsigned char>& rgba);

}  // namespace tumble
