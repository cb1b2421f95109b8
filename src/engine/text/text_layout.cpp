#include "engine/text/text_layout.h"

#include <algorithm>
#include <cmath>

#include "engine/text/font.h"

namespace tumble {

std::u32string decode_utf8(const std::string& text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        char32_t code = extra == 0 ? c : c & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            auto cc = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((cc & 0xC0) != 0x80) ok = false;
            code = (code << 6) | (cc & 0x3F);
        }
        out.push_back(ok ? code : U'\uFFFD');
        i += ok ? static_cast<std::size_t>(extra) + 1 : 1;
    }
    return out;
}

Text_Layout layout_text(Font& font, const std::string& text) {
    std::u32string chars = decode_utf8(text);
    std::vector<std::u32string> lines(1);
    for (char32_t c : chars) {
        if (c == U'\n')
            lines.emplace_back();
        else if (c != U'\r')
            lines.back().push_back(c);
    }
    const float lh = font.line_height();
    const float atlas = static_cast<float>(font.atlas().size());
    Text_Layout out;
    out.size.y = static_cast<float>(lines.size());
    // Baseline of the first line: the glyphs' ascent and descent centred in the line.
    float first_baseline = out.size.y / 2 - (lh - (font.ascender() - font.descender())) / (2 * lh) -
                           font.ascender() / lh;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        float width = 0;
        for (char32_t c : lines[i]) width += font.glyph(c).advance;
        out.size.x = std::max(out.size.x, width / lh);
        float pen = -width / 2;
        float baseline = first_baseline - static_cast<float>(i);
        for (char32_t c : lines[i]) {
            const Glyph& g = font.glyph(c);
            if (g.width > 0) {
                Glyph_Quad q;
                q.min = {(pen + static_cast<float>(g.left)) / lh,
                         baseline + static_cast<float>(g.top - g.height) / lh};
                q.max = {q.min.x + static_cast<float>(g.width) / lh,
                         baseline + static_cast<float>(g.top) / lh};
                q.uv_min = {static_cast<float>(g.x) / atlas, static_cast<float>(g.y) / atlas};
                q.uv_max = {static_cast<float>(g.x + g.width) / atlas,
                            static_cast<float>(g.y + g.height) / atlas};
                out.quads.push_back(q);
            }
            pen += g.advance;
        }
    }
    return out;
}

Vector2 readable_text_flip(const Matrix& model_view_projection) {
    auto on_screen = [&](Vector local) {
        glm::vec4 clip = model_view_projection * glm::vec4(local, 1);
        return Vector2(clip) / (std::abs(clip.w) > 1e-6f ? clip.w : 1.0f);
    };
    Vector2 origin = on_screen({0, 0, 0});
    Vector2 right = on_screen({1, 0, 0}) - origin;
    Vector2 up = on_screen({0, 1, 0}) - origin;
    bool mirrored = right.x * up.y - right.y * up.x < 0;
    bool upside_down = up.y < 0;
    if (mirrored) return upside_down ? Vector2(1, -1) : Vector2(-1, 1);
    return upside_down ? Vector2(-1, -1) : Vector2(1, 1);
}

}  // namespace tumble
