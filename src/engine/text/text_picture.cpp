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

}  // namespace

void draw_text_picture(Texture_Data& picture, Font& font) {
    static thread_local Text_Layout layout;  // kept: its room is reused
    layout_text_unplaced(font, picture.text, layout);
    const float lh = font.line_height();
    const float pad_x = 0.5f * lh, pad_y = 0.25f * lh;
    int w = std::max(1, static_cast<int>(std::ceil(layout.size.x * lh + 2 * pad_x)));
    int h = std::max(1, static_cast<int>(std::ceil(layout.size.y * lh + 2 * pad_y)));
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
    const float radius = std::min(static_cast<float>(h), static_cast<float>(w)) * 0.3f;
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
