#include "engine/text/text_picture.h"

#include <algorithm>
#include <cmath>

#include "engine/render_components.h"
#include "engine/text/font.h"
#include "engine/text/text_layout.h"

namespace tumble {

namespace {

// Coverage of a rounded rectangle at the pixel centre (x, y), smoothed over one pixel.
float badge_coverage(float x, float y, float w, float h, float radius) {
    float dx = std::max(std::abs(x - w / 2) - (w / 2 - radius), 0.0f);
    float dy = std::max(std::abs(y - h / 2) - (h / 2 - radius), 0.0f);
    float outside = std::sqrt(dx * dx + dy * dy) - radius;
    return std::clamp(0.5f - outside, 0.0f, 1.0f);
}

// std::lround of a value from 0 to 255, in line: its whole part, one more when what is left is
// half or more (both exact in float over this range; every float of it gives lround's
// answer). The library call, four a pixel, was most of a picture's time.
unsigned char round_to_byte(float v) {
    const int whole = static_cast<int>(v);
    return static_cast<unsigned char>(whole + (v - static_cast<float>(whole) >= 0.5f ? 1 : 0));
}

// The picture's text laid out (its glyphs rasterised, the atlas left as it is), and the
// picture's size about it.
const Text_Layout& lay_out_picture(const Texture_Data& picture, Font& font, int& w, int& h) {
    static thread_local Text_Layout layout;  // kept: its room is reused
    layout_text_unplaced(font, picture.text, layout);
    const float lh = font.line_height();
    const float pad_x = 0.5f * lh, pad_y = 0.25f * lh;
    w = std::max(1, static_cast<int>(std::ceil(layout.size.x * lh + 2 * pad_x)));
    h = std::max(1, static_cast<int>(std::ceil(layout.size.y * lh + 2 * pad_y)));
    return layout;
}

float badge_radius(int w, int h) {
    return std::min(static_cast<float>(h), static_cast<float>(w)) * 0.3f;
}

int power_of_two_at_least(int n) {
    int p = 1;
    while (p < n) p *= 2;
    return p;
}

}  // namespace

bool is_badge(const Texture_Data& picture) {
    return !picture.text.empty() && picture.text_colour.a <= 0;
}

void draw_badge_coverage(Texture_Data& picture, Font& font, Badge_Coverage& out) {
    int w = 0, h = 0;
    lay_out_picture(picture, font, w, h);
    picture.width = w;
    picture.height = h;
    picture.rgba.clear();
    out.width = power_of_two_at_least(w);
    out.height = power_of_two_at_least(h);
    out.coverage.assign(static_cast<std::size_t>(out.width) * out.height, 0);
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    const float sx = fw / static_cast<float>(out.width), sy = fh / static_cast<float>(out.height);
    const float radius = badge_radius(w, h);
    // Each pixel's centre in the picture's own pixels, where the shape is smoothed. Only the
    // corners need the whole formula: a pixel level with the straight part of a side takes
    // its coverage from its distance to that side alone (the same value badge_coverage
    // gives there), and the rows between the corners are all alike.
    auto coverage = [&](float x, float y) { return badge_coverage(x, y, fw, fh, radius); };
    auto centre = [](int i, float scale) { return (static_cast<float>(i) + 0.5f) * scale; };
    const float inner_x = fw / 2 - radius, inner_y = fh / 2 - radius;
    const int middle_x = out.width / 2;
    const unsigned char* straight_row = nullptr;  // a row between the corners, once made
    for (int y = 0; y < out.height; ++y) {
        unsigned char* row = &out.coverage[static_cast<std::size_t>(y) * out.width];
        const float cy = centre(y, sy);
        const bool between_corners = std::abs(cy - fh / 2) <= inner_y;
        if (between_corners && straight_row) {
            std::copy_n(straight_row, out.width, row);
            continue;
        }
        const unsigned char level = round_to_byte(coverage(centre(middle_x, sx), cy) * 255);
        for (int x = 0; x < out.width; ++x) {
            const float cx = centre(x, sx);
            row[x] =
                std::abs(cx - fw / 2) <= inner_x ? level : round_to_byte(coverage(cx, cy) * 255);
        }
        if (between_corners) straight_row = row;
    }
}

void draw_text_picture(Texture_Data& picture, Font& font) {
    int w = 0, h = 0;
    const Text_Layout& layout = lay_out_picture(picture, font, w, h);
    const float lh = font.line_height();
    static thread_local std::vector<float> ink;
    ink.assign(static_cast<std::size_t>(w) * h, 0.0f);
    for (const Glyph_Quad& q : layout.quads) {
        // Glyph pixels copied one to one: the picture is drawn at the raster size.
        const Glyph_Bitmap& glyph = font.bitmap(q.character);
        const int gw = glyph.width, gh = glyph.height;
        int px = static_cast<int>(std::lround(q.min.x * lh + w / 2.0f));
        int py = static_cast<int>(std::lround(h / 2.0f - q.max.y * lh));  // rows from the top
        for (int y = 0; y < gh; ++y)
            for (int x = 0; x < gw; ++x) {
                int tx = px + x, ty = py + y;
                if (tx < 0 || ty < 0 || tx >= w || ty >= h) continue;
                float a = glyph.pixels[static_cast<std::size_t>(y) * gw + x] / 255.0f;
                float& dst = ink[static_cast<std::size_t>(ty) * w + tx];
                dst = std::max(dst, a);
            }
    }
    picture.width = w;
    picture.height = h;
    picture.rgba.assign(static_cast<std::size_t>(w) * h * 4, 0);
    const Colour tc = picture.text_colour, bc = picture.badge_colour;
    const float radius = badge_radius(w, h);
    // Most pixels repeat the one before (the badge's inside, bare or under the same ink): the
    // same two coverages give the same bytes, worked out once.
    float last_text_a = -1, last_badge_a = -1;
    unsigned char last[4] = {0, 0, 0, 0};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float text_a = ink[static_cast<std::size_t>(y) * w + x] * tc.a;
            float badge_a = bc.a * badge_coverage(x + 0.5f, y + 0.5f, static_cast<float>(w),
                                                  static_cast<float>(h), radius);
            // Text over badge ("over" compositing, straight alpha).
            float a = text_a + badge_a * (1 - text_a);
            if (a <= 0) continue;  // left as it is: clear
            unsigned char* p = &picture.rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            if (text_a != last_text_a || badge_a != last_badge_a) {
                const Vector rgb = (Vector(tc) * text_a + Vector(bc) * badge_a * (1 - text_a)) / a;
                const Colour c(rgb, a);
                for (int k = 0; k < 4; ++k)
                    last[k] = round_to_byte(std::clamp(c[k], 0.0f, 1.0f) * 255);
                last_text_a = text_a;
                last_badge_a = badge_a;
            }
            std::copy_n(last, 4, p);
        }
}

}  // namespace tumble
