#pragma once
// Fonts installed on the system, found through fontconfig: only for a font family the
// player names with --font (the game draws with the font it ships).
#include <filesystem>
#include <string>

namespace tumble {

// The file and face that fontconfig picks for `family` (a fontconfig pattern, such as
// "Noto Sans CJK SC" or "sans:lang=zh-cn"); false with the reason in error.
bool find_font_family(const std::string& family, std::filesystem::path& file, int& face_index,
                      std::string& error);

}  // namespace tumble
