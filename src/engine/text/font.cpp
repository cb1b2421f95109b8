#include "engine/text/font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/assets.h"
#include "engine/text/system_fonts.h"
#include "engine/text/text_layout.h"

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

namespace {

std::uint32_t read_u32(const std::vector<unsigned char>& d, std::size_t at) {
    return (std::uint32_t{d[at]} << 24) | (std::uint32_t{d[at + 1]} << 16) |
           (std::uint32_t{d[at + 2]} << 8) | d[at + 3];
}

// stb_truetype trusts a font's offsets: before it reads one, the collection header, the
// face's table directory and every table it lists must lie inside the file, so that a
// cut-off or damaged file is an error instead of a read past its end. The offset of the
// face, or what is wrong with the file (to follow its name).
Result<long, Font_Error> checked_face_offset(const std::vector<unsigned char>& d, int face_index) {
    const std::size_t size = d.size();
    std::size_t face = 0;
    if (size >= 12 && std::memcmp(d.data(), "ttcf", 4) == 0) {
        std::uint32_t faces = read_u32(d, 8);
        if (face_index < 0 || static_cast<std::uint32_t>(face_index) >= faces ||
            12 + 4 * static_cast<std::size_t>(faces) > size) {
            return problem(Font_Error::no_such_face, "",
                           "has no face " + std::to_string(face_index));
        }
        face = read_u32(d, 12 + 4 * static_cast<std::size_t>(face_index));
    } else if (face_index != 0) {
        return problem(Font_Error::no_such_face, "", "holds one face, not a collection");
    }
    if (face + 12 > size)
        return problem(Font_Error::not_a_font, "", "is not a TrueType or OpenType font");
    std::size_t tables = (std::size_t{d[face + 4]} << 8) | d[face + 5];
    if (face + 12 + 16 * tables > size) return problem(Font_Error::damaged, "", "is cut off");
    for (std::size_t t = 0; t < tables; ++t) {
        std::size_t record = face + 12 + 16 * t;
        std::uint64_t begin = read_u32(d, record + 8), length = read_u32(d, record + 12);
        if (begin + length > size) return problem(Font_Error::damaged, "", "is cut off");
    }
    return static_cast<long>(face);
}

bool covers_chinese(const Font& font) {
    return font.has_glyph(U'中') && font.has_glyph(U'德');
}

}  // namespace

struct Font::Face {
    std::vector<unsigned char> data;  // stb_truetype reads the file where it lies
    stbtt_fontinfo info{};
    float scale = 0;  // font units to pixels
};

Font::Font() : atlas_(2048) {}
Font::~Font() = default;

Result<std::unique_ptr<Font>, Font_Error> Font::open(const std::filesystem::path& file,
                                                     int face_index) {
    auto bytes = read_whole_file(file);
    if (!bytes) return problem(Font_Error::unreadable, "", "cannot read the font " + file.string());
    auto face = std::make_unique<Face>();
    face->data.assign(bytes->begin(), bytes->end());
    auto offset = checked_face_offset(face->data, face_index);
    if (!offset) {
        Problem<Font_Error> p = offset.error();
        p.message = "the font " + file.string() + " " + p.message;
        return p;
    }
    if (!stbtt_InitFont(&face->info, face->data.data(), static_cast<int>(*offset)))
        return problem(Font_Error::damaged, "",
                       "the font " + file.string() + " lacks a table a font needs");
    // Pixels per em, as a font size in pixels is meant everywhere.
    face->scale = stbtt_ScaleForMappingEmToPixels(&face->info, static_cast<float>(pixel_size));
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&face->info, &ascent, &descent, &gap);
    std::unique_ptr<Font> font(new Font());
    font->file_ = file;
    // Whole pixels, the ascent rounded up and the descent down, so that no glyph pokes out
    // of its line.
    font->ascender_ = std::ceil(static_cast<float>(ascent) * face->scale);
    font->descender_ = std::floor(static_cast<float>(descent) * face->scale);
    font->line_height_ =
        std::max(std::round(static_cast<float>(ascent - descent + gap) * face->scale),
                 font->ascender_ - font->descender_);
    font->face_ = std::move(face);
    return font;
}

Result<std::unique_ptr<Font>, Font_Error> Font::open_game_font(
    const std::filesystem::path& choice, const std::filesystem::path& asset_dir) {
    if (choice.empty()) {
        auto font = open(asset_dir / shipped_file, 0);
        if (font) return font;
        Problem<Font_Error> p = font.error();
        p.message += " (the game's own font: is the asset folder whole?)";
        return p;
    }
    std::filesystem::path file = choice;
    int face_index = 0;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(choice, ec)) {
        // A name with a folder or a font file's ending is a file that is not there; any
        // other is a family for fontconfig.
        std::string ext = choice.extension().string();
        bool looks_like_file = choice.has_parent_path() || ext == ".ttf" || ext == ".otf" ||
                               ext == ".ttc" || ext == ".TTF" || ext == ".OTF" || ext == ".TTC";
        if (looks_like_file)
            return problem(Font_Error::not_found, "", "no font file " + choice.string());
        auto found = find_font_family(choice.string());
        if (!found) return found.error();
        file = found->file;
        face_index = found->face_index;
    }
    // A font the player names gets a coverage check: the game's texts must not be boxes.
    auto font = open(file, face_index);
    if (font && !covers_chinese(**font))
        return problem(
            Font_Error::no_chinese, "",
            "the font " + file.string() +
                " does not cover simplified Chinese: the game's texts would show as boxes");
    return font;
}

bool Font::has_glyph(char32_t c) const {
    return stbtt_FindGlyphIndex(&face_->info, static_cast<int>(c)) != 0;
}

const Glyph_Bitmap& Font::bitmap(char32_t c) {
    // A character the font lacks is glyph 0, the font's missing-glyph mark.
    const int index = stbtt_FindGlyphIndex(&face_->info, static_cast<int>(c));
    auto [it, added] = bitmaps_.try_emplace(index);
    Glyph_Bitmap& b = it->second;
    if (!added) return b;
    const stbtt_fontinfo& info = face_->info;
    const float scale = face_->scale;
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&info, index, &advance, &bearing);
    // Whole pixels: every glyph starts on a pixel, as text pictures copy them one to one.
    b.advance = std::round(static_cast<float>(advance) * scale);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&info, index, scale, scale, &x0, &y0, &x1, &y1);
    b.left = x0;
    b.top = -y0;  // stb_truetype's y runs down
    b.width = x1 - x0;
    b.height = y1 - y0;
    if (b.width > 0 && b.height > 0) {
        b.pixels.resize(static_cast<std::size_t>(b.width) * b.height);
        stbtt_MakeGlyphBitmap(&info, b.pixels.data(), b.width, b.height, b.width, scale, scale,
                              index);
    }
    return b;
}

int Font::prepare(std::string_view text, int limit) {
    int made = 0;
    for (std::size_t i = 0; i < text.size() && made < limit;) {
        const char32_t c = next_code_point(text, i, text.size());
        if (c == U'\n' || c == U'\r') continue;  // breaks, never drawn
        const int index = stbtt_FindGlyphIndex(&face_->info, static_cast<int>(c));
        if (bitmaps_.count(index)) continue;
        bitmap(c);
        ++made;
    }
    return made;
}

const Glyph& Font::glyph(char32_t c) {
    if (glyph_generation_ != atlas_.generation()) {
        glyphs_.clear();
        glyph_generation_ = atlas_.generation();
    }
    if (auto it = glyphs_.find(c); it != glyphs_.end()) return it->second;
    const Glyph_Bitmap& b = bitmap(c);
    Glyph g = b.unplaced();
    if (g.width > 0 && g.height > 0) {
        if (!atlas_.place(g.width, g.height, g.x, g.y)) {
            // Full: start again; texts lay themselves out anew every frame.
            atlas_.clear();
            glyphs_.clear();
            glyph_generation_ = atlas_.generation();
            atlas_.place(g.width, g.height, g.x, g.y);
        }
        atlas_.put(g.x, g.y, g.width, g.height, b.pixels.data(), g.width);
    }
    return glyphs_[c] = g;
}

}  // namespace tumble
