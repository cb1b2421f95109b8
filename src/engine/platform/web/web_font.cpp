// The font in a browser page: no FreeType or fontconfig there, so glyphs come from
// stb_truetype, into the same atlas as on the desktop.
#include <stb_truetype.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/text/font.h"

namespace tumble {

namespace {
constexpr int glyph_padding = 3;  // keeps mipmapped glyphs from bleeding into neighbours
}

// Packs boxes left to right on shelves, each as tall as its tallest box. x and y are set only on
// success, and nothing is freed singly: room comes back only through clear().
bool Glyph_Atlas::place(int w, int h, int& x, int& y) {
    w += glyph_padding;
    h += glyph_padding;
    if (w > size_ || h > size_) return false;
    // With size_ 2048 and shelf_x_ 2020, a glyph 30 wide needs 33 with padding; 2053 is too far,
    // so a new shelf starts under the current one.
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

// Copies one byte per pixel at a spot place() gave; src_pitch is the step between source rows.
void Glyph_Atlas::put(int x, int y, int w, int h, const unsigned char* src, int src_pitch) {
    for (int row = 0; row < h; ++row)
        std::memcpy(&pixels_[static_cast<std::size_t>(y + row) * size_ + x],
                    src + static_cast<std::ptrdiff_t>(row) * src_pitch,
                    static_cast<std::size_t>(w));
    // Equal ends mean no rows are waiting. Otherwise one range covers both: rows 0 to 10 and then
    // 40 to 50 become 0 to 50.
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
    // All rows count as changed, so the wiped pixels are taken up too; the new generation tells
    // holders of glyph positions that these are stale.
    dirty_first_ = 0;
    dirty_end_ = size_;
    ++generation_;
}

// Hands the range over once and forgets it; end is one past the last row.
bool Glyph_Atlas::take_dirty_rows(int& first, int& end) {
    if (dirty_first_ == dirty_end_) return false;
    first = dirty_first_;
    end = dirty_end_;
    dirty_first_ = dirty_end_ = 0;
    return true;
}

// info points into bytes, so bytes must stay unchanged for as long as info is used.
struct Font::Faces {
    std::vector<unsigned char> bytes;
    stbtt_fontinfo info{};
    float scale = 1;
};
Font::Font() : atlas_(2048) {}
Font::~Font() = default;
bool Font::find_chinese_font(std::filesystem::path& file, int& face_index, std::string& error) {
    // The page packs the game's Chinese font under /assets/fonts: its own when it ships
    // one, else the build machine's (web/page.cmake).
    std::error_code ec;
    // With ec, a missing folder gives an empty loop rather than an exception, and ends in the
    // error below.
    for (const auto& entry : std::filesystem::directory_iterator("/assets/fonts", ec)) {
        auto ext = entry.path().extension();
        if (ext == ".ttf" || ext == ".ttc") {
            file = entry.path();
            face_index = 0;
            return true;
        }
    }
    error = "the page holds no font (/assets/fonts)";
    return false;
}
std::unique_ptr<Font> Font::open(const std::filesystem::path& file, int face_index,
                                 std::string& error) {
    std::unique_ptr<Font> font(new Font());
    font->ft_ = std::make_unique<Faces>();
    std::ifstream in(file, std::ios::binary);
    font->ft_->bytes.assign(std::istreambuf_iterator<char>(in), {});
    int off = stbtt_GetFontOffsetForIndex(font->ft_->bytes.data(), face_index);
    if (font->ft_->bytes.empty() || off < 0 ||
        !stbtt_InitFont(&font->ft_->info, font->ft_->bytes.data(), off)) {
        error = "cannot read the font " + file.string();
        return nullptr;
    }
    font->ft_->scale = stbtt_ScaleForMappingEmToPixels(&font->ft_->info, pixel_size);
    int a, d, g;
    stbtt_GetFontVMetrics(&font->ft_->info, &a, &d, &g);
    font->file_ = file;
    font->ascender_ = a * font->ft_->scale;
    font->descender_ = d * font->ft_->scale;
    // Descent is normally negative, so subtracting it adds: 880, -120 and a gap of 90 make 1090
    // font units. The max keeps a negative gap from making lines overlap.
    font->line_height_ =
        std::max((a - d + g) * font->ft_->scale, font->ascender_ - font->descender_);
    return font;
}
std::unique_ptr<Font> Font::open_game_font(const std::filesystem::path& file, std::string& error) {
    std::filesystem::path f = file;
    int i = 0;
    if (f.empty() && !find_chinese_font(f, i, error)) return nullptr;
    auto font = open(f, i, error);
    if (font && !(font->has_glyph(U'中') && font->has_glyph(U'德'))) {
        error = "the font " + f.string() + " does not cover simplified Chinese";
        return nullptr;
    }
    return font;
}
bool Font::has_glyph(char32_t c) const {
    // Index 0 is the font's missing-glyph shape.
    return stbtt_FindGlyphIndex(&ft_->info, static_cast<int>(c)) != 0;
}
// Rasterizes a character on first use and caches it. The reference lasts only until glyphs_ is
// next cleared, which a later call may do.
const Glyph& Font::glyph(char32_t c) {
    // The atlas was cleared since the last call, so the cached positions no longer hold.
    if (glyph_generation_ != atlas_.generation()) {
        glyphs_.clear();
        glyph_generation_ = atlas_.generation();
    }
    if (auto it = glyphs_.find(c); it != glyphs_.end()) return it->second;
    Glyph g;
    int adv, lsb;
    stbtt_GetCodepointHMetrics(&ft_->info, static_cast<int>(c), &adv, &lsb);
    g.advance = adv * ft_->scale;
    int x0, y0, x1, y1;
    stbtt_GetCodepointBitmapBox(&ft_->info, static_cast<int>(c), ft_->scale, ft_->scale, &x0, &y0,
                                &x1, &y1);
    g.left = x0;
    // stb's y grows downward from the baseline: y0 of -35 means a top 35 above it.
    g.top = -y0;
    g.width = x1 - x0;
    g.height = y1 - y0;
    // A space has an empty box: it keeps its advance but takes no atlas room.
    if (g.width > 0 && g.height > 0) {
        std::vector<unsigned char> bm(static_cast<std::size_t>(g.width * g.height));
        stbtt_MakeCodepointBitmap(&ft_->info, bm.data(), g.width, g.height, g.width, ft_->scale,
                                  ft_->scale, static_cast<int>(c));
        if (!atlas_.place(g.width, g.height, g.x, g.y)) {
            // A full atlas starts over, dropping every earlier glyph; noting the generation here
            // keeps the next call from emptying the cache again.
            atlas_.clear();
            glyphs_.clear();
            glyph_generation_ = atlas_.generation();
            atlas_.place(g.width, g.height, g.x, g.y);
        }
        atlas_.put(g.x, g.y, g.width, g.height, bm.data(), g.width);
    }
    return glyphs_[c] = g;
}
}  // namespace tumble
