#pragma once
// Lays a text out as glyph quads, centred on the origin: lines (broken at "\n") are
// centred horizontally, the block vertically. Units are lines: one line is 1 high.
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"

namespace tumble {

class Font;

struct Glyph_Quad {
    Vector2 min, max;        // corners, y up
    Vector2 uv_min, uv_max;  // atlas coordinates of the top-left and bottom-right
    char32_t character = 0;
};

struct Text_Layout {
    std::vector<Glyph_Quad> quads;
    Vector2 size{0, 0};  // width of the widest line, number of lines
};

std::u32string decode_utf8(const std::string& text);
// The code point at text[i] (U+FFFD for a broken sequence, which then takes one byte),
// moving i past it; a sequence runs no further than end.
char32_t next_code_point(std::string_view text, std::size_t& i, std::size_t end);
// The layout is valid until the atlas is next emptied (see Glyph_Atlas::generation).
Text_Layout layout_text(Font& font, const std::string& text);
// The same into `out`, reusing its room (a text that changes every frame allocates nothing).
void layout_text(Font& font, const std::string& text, Text_Layout& out);
// The same with the glyphs rasterised but not placed into the atlas (atlas coordinates 0):
// where a picture of the text copies each glyph's bitmap.
void layout_text_unplaced(Font& font, const std::string& text, Text_Layout& out);

// A text in the world is read from the front and the right way up whatever turns its
// node (a ring spun round, a sign seen from behind): the scale (1 or -1 on x and y) that
// makes its lines run left to right and its top face up on the screen, given the text's
// model-view-projection.
Vector2 readable_text_flip(const Matrix& model_view_projection);

}  // namespace tumble
