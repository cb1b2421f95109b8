#include "engine/text/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>

namespace tumble {

namespace {
constexpr int glyph_padding = 3;  // keeps mipmapped glyphs from bleeding into neighbours
}

bool Glyph_Atlas::place(int w, int h, int& x, int& y) {
    w += glyph_padding;
    h += glyph_padding;
    if (w > size_ || h > size_) return false;
    if (shelf_x_ + w > size_) {
        shelf_y_ += shelf_height_;
        shelf_x_ = 0;
        shelf_height_ = 0;
    }
    if (shelf_y_ + h > size_) return false;
    x = shelf_x_;
    y = shelf_y_;
    shelf_x_ += w;
    shelf_height_ = std::max(shelf_height_, h);
    return true;
}

void Glyph_Atlas::put(int x, int y, int w, int h, const unsigned char* src, int src_pitch) {
    for (int row = 0; row < h; ++row)
        std::memcpy(&pixels_[static_cast<std::size_t>(y + row) * size_ + x],
                    src + static_cast<std::ptrdiff_t>(row) * src_pitch,
                    static_cast<std::size_t>(w));
    if (dirty_first_ == dirty_end_) {
        dirty_first_ = y;
        dirty_end_ = y + h;
    } else {
        dirty_first_ = std::min(dirty_first_, y);
        dirty_end_ = std::max(dirty_end_, y + h);
    }
}

void Glyph_Atlas::clear() {
    std::fill(pixels_.begin(), pixels_.end(), 0);
    shelf_x_ = shelf_y_ = shelf_height_ = 0;
    dirty_first_ = 0;
    dirty_end_ = size_;
    ++generation_;
}

bool Glyph_Atlas::take_dirty_rows(int& first, int& end) {
    if (dirty_first_ == dirty_end_) return false;
    first = dirty_first_;
    end = dirty_end_;
    dirty_first_ = dirty_end_ = 0;
    return true;
}

struct Font::Faces {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~Faces() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

Font::Font() : atlas_(2048) {}
Font::~Font() = default;

bool Font::find_chinese_font(std::filesystem::path& file, int& face_index, std::string& error) {
    if (!FcInit()) {
        error = "fontconfig could not start";
        return false;
    }
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans:lang=zh-cn"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    bool found = false;
    if (match) {
        FcChar8* path = nullptr;
        FcCharSet* chars = nullptr;
        int index = 0;
        bool chinese = FcPatternGetCharSet(match, FC_CHARSET, 0, &chars) == FcResultMatch &&
                       FcCharSetHasChar(chars, U'中') && FcCharSetHasChar(chars, U'德');
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && chinese) {
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            file = reinterpret_cast<const char*>(path);
            face_index = index;
            found = true;
        }
        FcPatternDestroy(match);
    }
    if (!found)
        error =
            "no installed font covers simplified Chinese (install fonts-wqy-microhei, or "
            "name a font file with --font)";
    return found;
}

std::unique_ptr<Font> Font::open(const std::filesystem::path& file, int face_index,
                                 std::string& error) {
    std::unique_ptr<Font> font(new Font());
    font->ft_ = std::make_unique<Faces>();
    if (FT_Init_FreeType(&font->ft_->library)) {
        error = "FreeType could not start";
        return nullptr;
    }
    if (FT_New_Face(font->ft_->library, file.c_str(), face_index, &font->ft_->face)) {
        error = "cannot read the font " + file.string();
        return nullptr;
    }
    FT_Face face = font->ft_->face;
    if (FT_Set_Pixel_Sizes(face, 0, pixel_size)) {
        error = "the font " + file.string() + " has no scalable glyphs";
        return nullptr;
    }
    font->file_ = file;
    font->ascender_ = static_cast<float>(face->size->metrics.ascender) / 64;
    font->descender_ = static_cast<float>(face->size->metrics.descender) / 64;
    font->line_height_ = std::max(static_cast<float>(face->size->metrics.height) / 64,
                                  font->ascender_ - font->descender_);
    return font;
}

std::unique_ptr<Font> Font::open_game_font(const std::filesystem::path& file, std::string& error) {
    if (!file.empty()) {
        // A font named by the player gets the same coverage check as fontconfig's choice.
        auto font = open(file, 0, error);
        if (font && !(font->has_glyph(U'中') && font->has_glyph(U'德'))) {
            error = "the font " + file.string() +
                    " does not cover simplified Chinese: the game's texts would show as boxes";
            return nullptr;
        }
        return font;
    }
    std::filesystem::path found;
    int index = 0;
    if (!find_chinese_font(found, index, error)) return nullptr;
    return open(found, index, error);
}

bool Font::has_glyph(char32_t c) const {
    return FT_Get_Char_Index(ft_->face, c) != 0;
}

const Glyph& Font::glyph(char32_t c) {
    if (glyph_generation_ != atlas_.generation()) {
        glyphs_.clear();
        glyph_generation_ = atlas_.generation();
    }
    if (auto it = glyphs_.find(c); it != glyphs_.end()) return it->second;
    Glyph g;
    FT_Face face = ft_->face;
    if (FT_Load_Char(face, c, FT_LOAD_RENDER) == 0) {
        const FT_Bitmap& bm = face->glyph->bitmap;
        g.advance = static_cast<float>(face->glyph->advance.x) / 64;
        g.left = face->glyph->bitmap_left;
        g.top = face->glyph->bitmap_top;
        g.width = static_cast<int>(bm.width);
        g.height = static_cast<int>(bm.rows);
        if (g.width > 0 && g.height > 0) {
            if (!atlas_.place(g.width, g.height, g.x, g.y)) {
                // Full: start again; texts lay themselves out anew every frame.
                atlas_.clear();
                glyphs_.clear();
                glyph_generation_ = atlas_.generation();
                atlas_.place(g.width, g.height, g.x, g.y);
            }
            atlas_.put(g.x, g.y, g.width, g.height, bm.buffer, bm.pitch);
        }
    }
    return glyphs_[c] = g;
}

}  // namespace tumble
