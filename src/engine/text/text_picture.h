#pragma once
// Text pictures: a text drawn centred on a rounded, coloured badge, made at run time so
// that pictures of words (ranks, grades, titles) need no image files.
namespace tumble {

class Font;
struct Texture_Data;

// Draws picture.text (lines broken at "\n") in picture.text_colour on a badge of
// picture.badge_colour (alpha 0: no badge) into picture's pixels. The glyphs are the font's
// bitmaps: the atlas is left as it is.
void draw_text_picture(Texture_Data& picture, Font& font);

}  // namespace tumble
