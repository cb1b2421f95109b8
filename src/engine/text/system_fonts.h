#pragma once
// Fonts installed on the system, found through fontconfig: only for a font family the
// player names with --font (the game draws with the font it ships).
#include <filesystem>
#include <string>

#include "engine/text/font.h"

namespace tumble {

struct Font_Face_File {
    std::filesystem::path file;
    int face_index = 0;  // in a collection
};

// The file and face that fontconfig picks for `family` (a fontconfig pattern, such as
// "Noto Sans CJK SC" or "sans:lang=zh-cn").
Result<Font_Face_File, Font_Error> find_font_family(const std::string& family);

}  // namespace tumble
