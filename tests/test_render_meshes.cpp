// The renderer's CPU side: generated meshes, blend shapes, text layout, text pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/render/gles3/mesh_builder.h"
#include "engine/text/font.h"
#include "engine/text/text_layout.h"
#include "engine/text/text_picture.h"

namespace tumble {
namespace {

struct Shape_Case {
    const char* shape;
    Vector size;
    Vector extent;  // expected size of the bounding box
};

const Shape_Case shape_cases[] = {
    {"box", {2, 3, 4}, {2, 3, 4}},
    {"sphere", {1, 2, 3}, {1, 2, 3}},
    {"cylinder", {2, 2, 0.5f}, {2, 2, 0.5f}},  // round about z
    {"disc", {3, 1, 9}, {3, 1, 0}},            // flat: no thickness
    {"ring", {4, 4, 0.2f}, {4, 4, 0.2f}},
    {"torus", {2, 2, 7}, {2, 2, 0.5f}},  // tube of (outer - inner) / 2 = 0.25 radius
    {"capsule", {1, 3, 1}, {1, 3, 1}},
    {"cone", {2, 1, 2}, {2, 1, 2}},
    {"quad", {3, 2, 5}, {3, 2, 0}},
    {"no such shape", {1, 1, 1}, {1, 1, 1}},  // a box stands in
};

class Generated_Mesh : public ::testing::TestWithParam<Shape_Case> {};

TEST_P(Generated_Mesh, FillsItsSizeWithOutwardFrontFaces) {
    const Shape_Case& c = GetParam();
    Mesh_Params p;
    p.shape = c.shape;
    p.size = c.size;
    p.inner = 0.5f;
    p.segments = 24;
    Mesh_Data m = build_mesh(p);
    ASSERT_FALSE(m.vertices.empty());
    ASSERT_EQ(m.indices.size() % 3, 0u);

    Vector lo(1e9f), hi(-1e9f);
    for (const Mesh_Vertex& v : m.vertices) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
        EXPECT_NEAR(glm::length(v.normal), 1, 1e-4f);
    }
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(hi[k] - lo[k], c.extent[k], 0.02f) << "axis " << k;
        EXPECT_NEAR(hi[k] + lo[k], 0, 0.02f) << "centred, axis " << k;
    }

    // Every face turns its front (counter-clockwise on screen in this left-handed world)
    // toward where its normals point, or culling would show the shape's inside.
    int wrong = 0;
    for (std::size_t i = 0; i < m.indices.size(); i += 3) {
        ASSERT_LT(std::max({m.indices[i], m.indices[i + 1], m.indices[i + 2]}), m.vertices.size());
        const auto& a = m.vertices[m.indices[i]];
        const auto& b = m.vertices[m.indices[i + 1]];
        const auto& d = m.vertices[m.indices[i + 2]];
        Vector face = glm::cross(b.position - a.position, d.position - a.position);
        if (glm::length(face) < 1e-7f) continue;  // the point of a cone or a pole
        if (glm::dot(face, a.normal + b.normal + d.normal) > 0) ++wrong;
        // Normals point away from the centre on closed shapes.
        Vector centre = (a.position + b.position + d.position) / 3.0f;
        if (!m.double_sided && std::string(c.shape) != "ring" && std::string(c.shape) != "torus") {
            EXPECT_GE(glm::dot(a.normal, centre), -1e-4f);
        }
    }
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, Generated_Mesh, ::testing::ValuesIn(shape_cases),
                         [](const auto& info) {
                             std::string n = info.param.shape;
                             std::replace(n.begin(), n.end(), ' ', '_');
                             return n;
                         });

// Round parts small on the screen get fewer segments, from the ladder 6, 8, 12, 16, 24,
// 32, 48, 64, ... (or the count halved, for copies), never so few that their outline strays
// from the circle by more than the tolerance, never under the fewest level, and a shape's
// own small count (a five-sided prism) is kept at any size.
TEST(Mesh_Detail, SegmentsFitTheRadiusOnScreen) {
    struct Case {
        int asked;
        float radius_pixels;
        int expected;
        bool halving;
    };
    const Case cases[] = {
        {32, 500, 32, false}, {32, 30, 24, false},     {32, 8, 12, false},    {32, 0.1f, 6, false},
        {64, 500, 64, false}, {64, 100, 48, false},    {64, 8, 12, false},    {64, 2, 6, false},
        {24, 2, 6, false},    {20, 0.5f, 20, false},   {5, 0.5f, 5, false},   {48, 20, 24, false},
        {40, 50, 32, false},  {256, 1000, 192, false}, {256, 200, 64, false}, {32, 30, 32, true},
        {32, 8, 16, true},    {64, 30, 32, true},
    };
    for (const Case& c : cases) {
        const int n = c.halving ? segments_for_radius(c.asked, c.radius_pixels, 12, true)
                                : segments_for_radius(c.asked, c.radius_pixels);
        EXPECT_EQ(n, c.expected) << c.asked << " segments at " << c.radius_pixels << " px";
        if (n < c.asked) {
            EXPECT_LE(c.radius_pixels * (1 - std::cos(3.14159265f / static_cast<float>(n))),
                      outline_tolerance + 1e-4f)
                << c.asked << " segments at " << c.radius_pixels << " px";
        }
    }
    Mesh_Params p;
    for (const char* shape : {"sphere", "capsule", "cylinder", "torus"}) {
        p.shape = shape;
        p.segments = 24;
        EXPECT_TRUE(has_detail_levels(p)) << shape;
        p.segments = 20;
        EXPECT_FALSE(has_detail_levels(p)) << shape << ": its own count";
    }
    p.segments = 64;
    for (const char* shape : {"box", "disc", "ring", "cone", "quad"}) {
        p.shape = shape;
        EXPECT_FALSE(has_detail_levels(p)) << shape;
    }
}

// The radius a part's round outline has once its node places it: the largest semi-axis of
// the shape's circle or ellipsoid after the node's scale and turn, not the shape's largest
// side times the node's largest scale.
TEST(Mesh_Detail, TheRoundOutlineIsTheShapeAsItsNodePlacesIt) {
    struct Case {
        const char* what;
        const char* shape;
        Vector size;
        glm::mat3 axes;
        float radius;
    };
    const glm::mat3 turned = glm::mat3_cast(angle_axis(90, {0, 0, 1}));
    const Case cases[] = {
        {"a ball", "sphere", {2, 2, 2}, glm::mat3(1), 1},
        {"a tall point squashed flat",
         "sphere",
         {0.3f, 1.5f, 0.3f},
         glm::mat3(glm::vec3(0.9f, 0, 0), glm::vec3(0, 0.1f, 0), glm::vec3(0, 0, 0.9f)),
         0.135f},
        {"a flat cloud", "sphere", {26, 6, 8}, glm::mat3(1), 13},
        {"a long cylinder: its circle only", "cylinder", {0.12f, 0.12f, 2.6f}, glm::mat3(1), 0.06f},
        {"a capsule standing: its circle only",
         "capsule",
         {0.55f, 1.5f, 0.55f},
         glm::mat3(1),
         0.275f},
        {"a ring stretched and turned", "torus", {1, 1, 1}, turned * glm::mat3(2), 1},
        // A child turned under a parent scaled along x: its axes are no longer square.
        {"sheared",
         "sphere",
         {2, 2, 2},
         glm::mat3(glm::vec3(2, 0, 0), glm::vec3(0, 1, 0), glm::vec3(0, 0, 1)) *
             glm::mat3_cast(angle_axis(45, {0, 0, 1})),
         2},
    };
    for (const Case& c : cases) {
        Mesh_Params p;
        p.shape = c.shape;
        p.size = c.size;
        EXPECT_NEAR(round_radius(p, c.axes), c.radius, 1e-3f) << c.what;
    }
}

// A torus's tube has the fewest segments that stray from its circle no more than the ring's
// segments stray from theirs: a thin ring's tube needs few.
TEST(Mesh_Detail, ATorusTubeHasTheSegmentsItsThicknessNeeds) {
    struct Case {
        int segments;
        float inner;
        int tube;
    };
    const Case cases[] = {{32, 0.86f, 9}, {16, 0.7f, 7}, {32, 0.0f, 23}, {6, 0.9f, 3}};
    for (const Case& c : cases) {
        const int tube = torus_tube_segments(c.segments, c.inner);
        EXPECT_EQ(tube, c.tube) << c.segments << " segments, inner " << c.inner;
        const float ratio = 0.5f - c.inner / 2;  // the tube's radius over the ring's
        const float ring = 1 - std::cos(3.14159265f / static_cast<float>(c.segments));
        EXPECT_LE(ratio * (1 - std::cos(3.14159265f / static_cast<float>(tube))), ring + 1e-6f);
        Mesh_Params p;
        p.shape = "torus";
        p.inner = c.inner;
        p.segments = c.segments;
        EXPECT_EQ(build_mesh(p).indices.size(), static_cast<std::size_t>(c.segments * tube * 6));
    }
}

TEST(Blend_Shapes, WeightsMoveVerticesPartWay) {
    Mesh_Params p;
    p.shape = "box";
    p.size = {2, 2, 2};
    Mesh_Data base = build_mesh(p);
    Blend_Shape flatten{"flat", {1, 0, 1}, {0, 0, 0}, {0, 0, 0}};
    Blend_Shape sway{"sway", {1, 1, 1}, {0, 0, 0}, {4, 0, 0}};
    struct Case {
        std::vector<float> weights;
        float top_y;  // height of a top vertex
        float top_x_shift;
    };
    const Case cases[] = {
        {{0, 0}, 1, 0}, {{100, 0}, 0, 0}, {{50, 0}, 0.5f, 0}, {{0, 100}, 1, 4}, {{0, 25}, 1, 1}};
    for (const Case& c : cases) {
        Mesh_Data m = apply_blend_shapes(base, p, {flatten, sway}, c.weights);
        for (std::size_t i = 0; i < base.vertices.size(); ++i) {
            const Vector b = base.vertices[i].position;
            if (b.y < 0.99f) continue;
            EXPECT_NEAR(m.vertices[i].position.y, c.top_y, 1e-5f);
            EXPECT_NEAR(m.vertices[i].position.x - b.x, c.top_x_shift, 1e-5f);
        }
    }
}

// The game's own font, opened the way the window backend opens it.
class Font_Test : public ::testing::Test {
  protected:
    void SetUp() override {
        auto opened = Font::open_game_font({}, TUMBLE_ASSET_DIR);
        ASSERT_TRUE(opened) << opened.error().text();
        font = std::move(*opened);
    }
    std::unique_ptr<Font> font;
};

TEST_F(Font_Test, CoversTheGamesChinese) {
    for (char32_t c : decode_utf8("葫芦小和尚功德量幻境继续逃脱失败下局总分：倍0123456789"))
        EXPECT_TRUE(font->has_glyph(c)) << static_cast<unsigned>(c);
}

TEST(Utf8, DecodesAndReplacesBrokenBytes) {
    struct Case {
        std::string text;
        std::u32string chars;
    };
    const Case cases[] = {
        {"a中", U"a中"},
        {"\xe4\xb8", U"\uFFFD\uFFFD"},  // cut short
        {"\xff"
         "b",
         U"\uFFFDb"},  // never a lead byte
        {"\xe4"
         "ab",
         U"\uFFFDab"},  // continuation missing
        {"x\n\xf0\x9f\x99\x82", U"x\n\U0001F642"},
    };
    for (const Case& c : cases) EXPECT_EQ(decode_utf8(c.text), c.chars) << c.text;
}

TEST_F(Font_Test, LinesAreCentredOnTheOrigin) {
    Text_Layout one = layout_text(*font, "功德");
    Text_Layout two = layout_text(*font, "功德\n功德功德");
    ASSERT_EQ(one.quads.size(), 2u);
    ASSERT_EQ(two.quads.size(), 6u);
    EXPECT_FLOAT_EQ(two.size.y, 2);
    EXPECT_NEAR(two.size.x, 2 * one.size.x, 1e-4f);
    auto middle = [](const std::vector<Glyph_Quad>& q, std::size_t from, std::size_t to) {
        return (q[from].min.x + q[to - 1].max.x) / 2;
    };
    EXPECT_NEAR(middle(one.quads, 0, 2), 0, 0.05f);
    EXPECT_NEAR(middle(two.quads, 2, 6), 0, 0.05f);
    // The first line above the second, the block straddling y = 0.
    EXPECT_GT(two.quads[0].min.y, two.quads[2].max.y - 0.5f);
    EXPECT_GT(two.quads[0].max.y, 0);
    EXPECT_LT(two.quads[2].min.y, 0);
    for (const Glyph_Quad& q : two.quads) {
        EXPECT_LE(q.max.y, 1.0f);
        EXPECT_GE(q.min.y, -1.0f);
    }
}

// A layout kept and laid out into again (a count-up's texts, every frame) is the one a
// fresh layout gives, whatever was laid out into it before; line breaks split the text
// as the decoder reads it, a carriage return takes no room.
TEST_F(Font_Test, ALayoutKeptAndReusedIsAFreshOne) {
    auto same = [](const Text_Layout& a, const Text_Layout& b) {
        if (a.size != b.size || a.quads.size() != b.quads.size()) return false;
        for (std::size_t i = 0; i < a.quads.size(); ++i)
            if (a.quads[i].min != b.quads[i].min || a.quads[i].max != b.quads[i].max ||
                a.quads[i].uv_min != b.quads[i].uv_min || a.quads[i].uv_max != b.quads[i].uv_max)
                return false;
        return true;
    };
    struct Case {
        std::string text;
        float lines;
        std::size_t glyphs;
    };
    const Case cases[] = {
        {"此局总分\nx2倍", 2, 7}, {"7", 1, 1},        {"", 1, 0}, {"\n", 2, 0},
        {"x\r\ny", 2, 2},         {"a\xe4\nb", 2, 3},
    };
    Text_Layout kept;
    for (const Case& c : cases) {
        layout_text(*font, c.text, kept);
        const Text_Layout fresh = layout_text(*font, c.text);
        EXPECT_TRUE(same(kept, fresh)) << c.text;
        EXPECT_FLOAT_EQ(kept.size.y, c.lines) << c.text;
        EXPECT_EQ(kept.quads.size(), c.glyphs) << c.text;
    }
    EXPECT_FLOAT_EQ(layout_text(*font, "x\r\ny").size.x, layout_text(*font, "x\ny").size.x);
}

// Glyphs rasterised ahead stay out of the atlas until a text first uses them, and then land
// where they would have without it: the order of first use decides every glyph's place
// (and so the atlas's smaller levels, which every text is drawn from). A text picture
// copies the glyphs' bitmaps and leaves the atlas alone.
TEST_F(Font_Test, GlyphsRasterisedAheadLandWhereTheirFirstUseWouldPutThem) {
    auto other = Font::open_game_font({}, TUMBLE_ASSET_DIR);
    ASSERT_TRUE(other) << other.error().text();
    Font& ahead = **other;
    font->atlas().clear();
    EXPECT_EQ(ahead.prepare("德功芦葫 \n", 3), 3) << "at most the limit asked";
    EXPECT_EQ(ahead.prepare("德功芦葫 \n", 100), 2) << "the rest of them";
    EXPECT_EQ(ahead.prepare("葫芦", 100), 0) << "nothing left to do";
    int first = 0, end = 0;
    EXPECT_FALSE(ahead.atlas().take_dirty_rows(first, end)) << "the atlas untouched";
    Texture_Data picture;
    picture.text = "葫芦功德";
    picture.text_colour = {1, 1, 1, 1};
    draw_text_picture(picture, ahead);
    EXPECT_FALSE(ahead.atlas().take_dirty_rows(first, end)) << "a picture leaves it too";
    for (const char* text : {"葫芦", "功德葫"}) {
        const Text_Layout expected = layout_text(*font, text), got = layout_text(ahead, text);
        ASSERT_EQ(got.quads.size(), expected.quads.size()) << text;
        for (std::size_t i = 0; i < got.quads.size(); ++i) {
            EXPECT_EQ(got.quads[i].uv_min, expected.quads[i].uv_min) << text << i;
            EXPECT_EQ(got.quads[i].min, expected.quads[i].min) << text << i;
        }
    }
    EXPECT_EQ(ahead.atlas().pixels(), font->atlas().pixels());
    Texture_Data placed = picture;
    draw_text_picture(placed, *font);
    EXPECT_EQ(placed.rgba, picture.rgba) << "the same picture, atlas or none";
}

TEST_F(Font_Test, TextPictureShowsTextOnItsBadge) {
    Texture_Data t;
    t.text = "一";  // a single bar across the middle
    t.text_colour = {1, 1, 1, 1};
    t.badge_colour = {1, 0, 0, 1};
    draw_text_picture(t, *font);
    ASSERT_GT(t.width, 0);
    ASSERT_EQ(t.rgba.size(), static_cast<std::size_t>(t.width) * t.height * 4);
    auto pixel = [&](int x, int y) {
        return &t.rgba[(static_cast<std::size_t>(y) * t.width + x) * 4];
    };
    // Badge near the edge, rounded (clear) corners, white text through the middle.
    const unsigned char* edge = pixel(t.width / 2, 3);
    EXPECT_EQ(edge[0], 255);
    EXPECT_EQ(edge[1], 0);
    EXPECT_EQ(edge[3], 255);
    EXPECT_EQ(pixel(0, 0)[3], 0);
    int white = 0;
    for (int x = 0; x < t.width; ++x)
        for (int y = t.height / 2 - 4; y <= t.height / 2 + 4; ++y)
            if (pixel(x, y)[1] > 200) ++white;
    EXPECT_GT(white, 10);

    Texture_Data bare = t;
    bare.badge_colour = {0, 0, 0, 0};
    draw_text_picture(bare, *font);
    EXPECT_EQ(bare.rgba[(static_cast<std::size_t>(3) * bare.width + bare.width / 2) * 4 + 3], 0)
        << "no badge: clear around the text";
}

// The renderer makes the atlas's smaller levels from its used rows only.
TEST_F(Font_Test, EveryGlyphLiesInTheAtlassUsedRows) {
    Glyph_Atlas& atlas = font->atlas();
    auto clear_below = [&](int row) {
        const auto& p = atlas.pixels();
        return std::all_of(p.begin() + static_cast<std::ptrdiff_t>(row) * atlas.size(), p.end(),
                           [](unsigned char v) { return v == 0; });
    };
    EXPECT_TRUE(clear_below(atlas.rows_used()));
    int used = atlas.rows_used();
    for (const char* text : {"一", "葫芦小和尚", "敲一下木鱼，攒一点功德", "0123456789"}) {
        layout_text(*font, text);
        EXPECT_GE(atlas.rows_used(), used) << text;
        used = atlas.rows_used();
        EXPECT_GT(used, 0) << text;
        EXPECT_TRUE(clear_below(used)) << text;
    }
    atlas.clear();
    EXPECT_EQ(atlas.rows_used(), 0);
}

TEST_F(Font_Test, ABadgeIsItsPicturesShapeAsACoverageOfPowerOfTwoSides) {
    struct Kind {
        const char* text;
        float text_alpha;
        bool badge;
    };
    for (const Kind& k : {Kind{"开始", 0, true}, Kind{"开始", 1, false}, Kind{"", 0, false}}) {
        Texture_Data t;
        t.text = k.text;
        t.text_colour.a = k.text_alpha;
        EXPECT_EQ(is_badge(t), k.badge) << k.text << " " << k.text_alpha;
    }
    for (const char* text : {"声音：开", "按住屏幕拖动来瞄准\n松手就能掷出斧头", "一"}) {
        Texture_Data badge;
        badge.text = text;
        badge.text_colour = {0, 0, 0, 0};
        badge.badge_colour = {0.5f, 0.2f, 0.1f, 0.9f};
        Texture_Data picture = badge;
        auto mine = Font::open_game_font({}, TUMBLE_ASSET_DIR);
        auto other = Font::open_game_font({}, TUMBLE_ASSET_DIR);
        ASSERT_TRUE(mine && other);
        draw_text_picture(picture, **other);
        Badge_Coverage c;
        draw_badge_coverage(badge, **mine, c);
        // The picture's size, and its glyphs laid into the atlas as the picture lays them.
        EXPECT_EQ(badge.width, picture.width) << text;
        EXPECT_EQ(badge.height, picture.height) << text;
        EXPECT_EQ((*mine)->atlas().pixels(), (*other)->atlas().pixels()) << text;
        for (auto [side, of] : {std::pair{c.width, picture.width}, {c.height, picture.height}}) {
            EXPECT_EQ(side & (side - 1), 0) << text << ": " << side;
            EXPECT_GE(side, of) << text;
            EXPECT_LT(side, 2 * of) << text;
        }
        ASSERT_EQ(c.coverage.size(), static_cast<std::size_t>(c.width) * c.height);
        auto at = [&](int x, int y) {
            return c.coverage[static_cast<std::size_t>(y) * c.width + x];
        };
        EXPECT_EQ(at(c.width / 2, c.height / 2), 255) << text;
        EXPECT_EQ(at(0, 0), 0) << text << ": rounded corners";
        EXPECT_EQ(at(c.width - 1, c.height - 1), 0) << text;
        EXPECT_GT(at(0, c.height / 2), 128) << text << ": the badge reaches its sides";
        EXPECT_GT(at(c.width / 2, 0), 128) << text;
    }
}

}  // namespace
}  // namespace tumble
