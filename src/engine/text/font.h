#pragma once
// The game's font: one face that covers simplified Chinese, glyphs rasterised by
// stb_truetype when first needed into a shared atlas. The same rasteriser on every
// platform, from the font the game ships, so that a frame is the same on every machine.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/result.h"

namespace tumble {

// Why a font was refused. Its sentence names the font, so the problem's where is empty.
enum class Font_Error {
    unreadable,    // the file cannot be read
    not_a_font,    // not a TrueType or OpenType font
    no_such_face,  // the face asked for is not in the file
    damaged,       // cut off, or without a table a font needs
    not_found,     // no file, or no installed family, of that name
    no_chinese,    // it does not cover simplified Chinese
    no_font_list,  // the installed fonts cannot be asked (fontconfig did not start, a page)
};

// Glyph pixels (coverage, one byte each) packed in rows of shelves.
class Glyph_Atlas {
  public:
    explicit Glyph_Atlas(int size) : size_(size), pixels_(static_cast<std::size_t>(size) * size) {}
    int size() const { return size_; }
    const std::vector<unsigned char>& pixels() const { return pixels_; }
    // Finds room for w x h pixels; false when full.
    bool place(int w, int h, int& x, int& y);
    void put(int x, int y, int w, int h, const unsigned char* src, int src_pitch);
    // Empties the atlas; glyphs placed before are gone (generation changes).
    void clear();
    int generation() const { return generation_; }
    // Rows changed since the last take_dirty_rows (for the texture upload).
    bool take_dirty_rows(int& first, int& end);
    // Every glyph lies in rows [0, rows_used()); the rows below are clear.
    int rows_used() const { return shelf_y_ + shelf_height_; }

  private:
    int size_;
    std::vector<unsigned char> pixels_;
    int shelf_x_ = 0, shelf_y_ = 0, shelf_height_ = 0;
    int dirty_first_ = 0, dirty_end_ = 0;
    int generation_ = 0;
};

struct Glyph {
    int x = 0, y = 0, width = 0, height = 0;  // in the atlas
    int left = 0, top = 0;                    // bitmap offset from the pen, y up
    float advance = 0;                        // pixels
};

// A glyph rasterised, wherever it lies in the atlas or whether it lies there at all.
struct Glyph_Bitmap {
    int width = 0, height = 0;
    int left = 0, top = 0;              // offset from the pen, y up
    float advance = 0;                  // pixels
    std::vector<unsigned char> pixels;  // coverage, width x height, top row first

    // Its size and metrics as a glyph not placed in the atlas (atlas corner 0, 0).
    Glyph unplaced() const {
        Glyph g;
        g.width = width;
        g.height = height;
        g.left = left;
        g.top = top;
        g.advance = advance;
        return g;
    }
};

class Font {
  public:
    // Raster size of every glyph, pixels per em.
    static constexpr int pixel_size = 64;

    // The font the game ships, relative to the asset folder.
    static constexpr const char* shipped_file = "fonts/wqy-microhei-subset.ttf";

    ~Font();
    // Opens face face_index of a font file (a collection holds several).
    static Result<std::unique_ptr<Font>, Font_Error> open(const std::filesystem::path& file,
                                                          int face_index);
    // The font texts are drawn with. `choice` empty: the shipped font of asset_dir.
    // Otherwise a font file, or a font family that fontconfig finds ("Noto Sans CJK SC");
    // either must cover simplified Chinese.
    static Result<std::unique_ptr<Font>, Font_Error> open_game_font(
        const std::filesystem::path& choice, const std::filesystem::path& asset_dir);

    bool has_glyph(char32_t c) const;
    // The glyph of c, placed into the atlas when new (an empty atlas when it was full).
    const Glyph& glyph(char32_t c);
    // The glyph of c rasterised, once for the font's life; the atlas is left as it is.
    const Glyph_Bitmap& bitmap(char32_t c);
    // Rasterises ahead the glyphs of `text` (UTF-8) not yet rasterised, at most `limit`
    // of them, without touching the atlas: a glyph then costs a copy when first placed,
    // and the atlas's order (first use) stays what the frames make it. Returns how many
    // it rasterised; fewer than `limit` means every glyph of the text is ready.
    int prepare(std::string_view text, int limit);
    float line_height() const { return line_height_; }
    float ascender() const { return ascender_; }
    float descender() const { return descender_; }  // negative
    Glyph_Atlas& atlas() { return atlas_; }
    const std::filesystem::path& file() const { return file_; }

  private:
    Font();
    struct Face;
    std::unique_ptr<Face> face_;
    std::filesystem::path file_;
    Glyph_Atlas atlas_;
    std::unordered_map<char32_t, Glyph> glyphs_;
    std::unordered_map<int, Glyph_Bitmap> bitmaps_;  // by the font's glyph index
    int glyph_generation_ = 0;
    float line_height_ = 0, ascender_ = 0, descender_ = 0;
};

}  // namespace tumble
