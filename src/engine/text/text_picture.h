#pragma once
// Text pictures: a text drawn centred on a rounded, coloured badge, made at run time so
// that pictures of words (ranks, grades, titles) need no image files.
#include <vector>

namespace tumble {

class Font;
struct Texture_Data;

// Draws picture.text (lines broken at "\n") in picture.text_colour on a badge of
// picture.badge_colour (alpha 0: no badge) into picture's pixels. The glyphs are the font's
// bitmaps: the atlas is left as it is.
void draw_text_picture(Texture_Data& picture, Font& font);

// A badge: a text picture whose text is clear, so that only its badge shows (the text gives
// it its size). Drawn as coverage in its badge colour from a one-byte picture whose sides are
// powers of two, a badge is sampled the way the glyph atlas is: a software driver then draws
// it with the atlas's compiled state instead of compiling one of its own.
bool is_badge(const Texture_Data& picture);
struct Badge_Coverage {
    int width = 0, height = 0;            // powers of two
    std::vector<unsigned char> coverage;  // rows top down
};
// Lays out picture.text as draw_text_picture does (the atlas left as it is) and sets
// picture.width and height to the same size; draws the badge's coverage over that size
// rounded up to powers of two (its shape stretched to fill them) into `out`.
void draw_badge_coverage(Texture_Data& picture, Font& font, Badge_Coverage& out);

}  // namespace tumble
