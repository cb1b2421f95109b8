/*
 * Turns UTF-8 text into glyph quads and works out the flip that keeps text in the world readable.
 * The two layout entry points share one template and differ only in where a glyph comes from: the
 * atlas, which may gain glyphs on the way, or the font's bitmaps, which leave it alone. Font
 * metrics are in pixels and are divided by the line height to give line units.
 */
#include "engine/text/text_layout.h"

#include <algorithm>
#include <cmath>

#include "engine/text/font.h"

namespace tumble {

char32_t next_code_point(std::string_view text, std::size_t& i, std::size_t end) {
    auto c = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits tell how many continuation bytes follow: 0xE4 >> 4 is 14, so 2. A
    // stray continuation byte, or one from 0xF8 up, gives -1.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= end) {
        ++i;
        return U'\uFFFD';
    }
    // The mask drops the length bits, then each further byte adds six: E4 B8 AD goes 0x4, 0x138,
    // 0x4E2D.
    char32_t code = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        auto cc = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
        if ((cc & 0xC0) != 0x80) {
            // Stepping over just the lead byte lets the byte that broke the sequence be read as a
            // start of its own.
            ++i;
            return U'\uFFFD';
        }
        code = (code << 6) | (cc & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    return code;
}

std::u32string decode_utf8(const std::string& text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) out.push_back(next_code_point(text, i, text.size()));
    return out;
}

Text_Layout layout_text(Font& font, const std::string& text) {
    Text_Layout out;
    layout_text(font, text, out);
    return out;
}

namespace {

// Lines are the byte ranges between "\n" (a byte no longer sequence contains), each read
// twice, for its width and then its glyphs: nothing is allocated but the quads' room.
// `glyph_of` gives a character's metrics and its place in the atlas.
template <class Glyph_Of>
void lay_out(Font& font, const std::string& text, Text_Layout& out, Glyph_Of glyph_of) {
    out.quads.clear();
    out.size = {0, 0};
    const float lh = font.line_height();
    const float atlas = static_cast<float>(font.atlas().size());
    // Empty text counts as one line. With two lines, line height 64, ascender 52 and descender
    // -12, the first baseline is 1 - 0 - 0.8125 = 0.1875 and the second is -0.8125.
    out.size.y = static_cast<float>(std::count(text.begin(), text.end(), '\n') + 1);
    // Baseline of the first line: the glyphs' ascent and descent centred in the line.
    float first_baseline = out.size.y / 2 - (lh - (font.ascender() - font.descender())) / (2 * lh) -
                           font.ascender() / lh;
    std::size_t line_start = 0;
    // The <= admits an empty last line, after a final "\n" or in empty text; line_start then
    // passes the size and ends the loop.
    for (int line = 0; line_start <= text.size(); ++line) {
        std::size_t line_end = text.find('\n', line_start);
        if (line_end == std::string::npos) line_end = text.size();
        float width = 0;
        for (std::size_t i = line_start; i < line_end;)
            if (char32_t c = next_code_point(text, i, line_end); c != U'\r')
                width += glyph_of(c).advance;
        out.size.x = std::max(out.size.x, width / lh);
        float pen = -width / 2;
        float baseline = first_baseline - static_cast<float>(line);
        for (std::size_t i = line_start; i < line_end;) {
            const char32_t c = next_code_point(text, i, line_end);
            if (c == U'\r') continue;
            const Glyph g = glyph_of(c);
            // A glyph without pixels, such as a space, gets no quad but still moves the pen.
            if (g.width > 0) {
                Glyph_Quad q;
                q.min = {(pen + static_cast<float>(g.left)) / lh,
                         baseline + static_cast<float>(g.top - g.height) / lh};
                q.max = {q.min.x + static_cast<float>(g.width) / lh,
                         baseline + static_cast<float>(g.top) / lh};
                // Atlas rows run downwards while y runs up, so uv_min belongs to the quad's
                // top-left corner, not to q.min.
                q.uv_min = {static_cast<float>(g.x) / atlas, static_cast<float>(g.y) / atlas};
                q.uv_max = {static_cast<float>(g.x + g.width) / atlas,
                            static_cast<float>(g.y + g.height) / atlas};
                q.character = c;
                out.quads.push_back(q);
            }
            pen += g.advance;
        }
        line_start = line_end + 1;
    }
}

}  // namespace

void layout_text(Font& font, const std::string& text, Text_Layout& out) {
    lay_out(font, text, out, [&](char32_t c) -> const Glyph& { return font.glyph(c); });
}

void layout_text_unplaced(Font& font, const std::string& text, Text_Layout& out) {
    lay_out(font, text, out, [&](char32_t c) { return font.bitmap(c).unplaced(); });
}

Vector2 readable_text_flip(const Matrix& model_view_projection) {
    auto on_screen = [&](Vector local) {
        glm::vec4 clip = model_view_projection * glm::vec4(local, 1);
        // A w near zero is replaced by 1 to keep the division finite.
        return Vector2(clip) / (std::abs(clip.w) > 1e-6f ? clip.w : 1.0f);
    };
    Vector2 origin = on_screen({0, 0, 0});
    Vector2 right = on_screen({1, 0, 0}) - origin;
    Vector2 up = on_screen({0, 1, 0}) - origin;
    // A negative cross product means the axes turn clockwise on screen. Seen from behind, right is
    // (-1, 0) and up (0, 1): the product is -1, and the flip is (-1, 1).
    bool mirrored = right.x * up.y - right.y * up.x < 0;
    bool upside_down = up.y < 0;
    if (mirrored) return upside_down ? Vector2(1, -1) : Vector2(-1, 1);
    return upside_down ? Vector2(-1, -1) : Vector2(1, 1);
}

}  // namespace tumble
