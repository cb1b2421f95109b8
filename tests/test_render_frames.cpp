// The renderer on SDL's offscreen driver (no X server): a small scene drawn, read back,
// and checked where each thing must be.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "engine/component_types.h"
#include "engine/log.h"
#include "engine/picture/png_io.h"
#include "engine/platform.h"
#include "engine/render/gles3/gl_renderer.h"
#include "engine/render_components.h"
#include "engine/text/font.h"
#include "engine/world.h"
#include "offscreen_window.h"

namespace tumble {
namespace {

struct Rgb {
    int r, g, b;
};

// A frame read back: rows top down, as in a screenshot.
struct Frame {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    Rgb at(int x, int y) const {
        const unsigned char* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
        return {p[0], p[1], p[2]};
    }
    // Pixels in a box around (x, y) that pass `test`.
    template <class F>
    int count(int x, int y, int half_w, int half_h, F test) const {
        int n = 0;
        for (int j = y - half_h; j <= y + half_h; ++j)
            for (int i = x - half_w; i <= x + half_w; ++i)
                if (test(at(i, j))) ++n;
        return n;
    }
};

bool is_white(Rgb c) {
    return c.r > 220 && c.g > 220 && c.b > 220;
}
bool is_dark(Rgb c) {
    return c.r < 60 && c.g < 60 && c.b < 60;
}

class Render_Test : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        window = SDL_CreateWindow("test", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_TRUE(window) << SDL_GetError();
        context = SDL_GL_CreateContext(window);
        ASSERT_TRUE(context) << SDL_GetError();
        auto opened = Font::open_game_font({}, TUMBLE_ASSET_DIR);
        ASSERT_TRUE(opened) << opened.error().text();
        font = std::move(*opened);
        auto started = start_renderer();
        ASSERT_TRUE(started) << started.error().text();
    }
    // A fresh renderer, set up as the game's window sets up its own.
    Status<Gl_Error> start_renderer() {
        renderer = std::make_unique<Gl_Renderer>(*font, "");
        return renderer->init(Gl_Renderer::choose_samples,
                              Gl_Extra_Functions::from(SDL_GL_GetProcAddress));
    }
    void TearDown() override {
        renderer.reset();
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    Frame draw(int w = 540, int h = 960) {
        world.run_frame(1.0f / 60);
        renderer->render(world, w, h);
        Frame f;
        f.rgba = renderer->read_frame(f.width, f.height);
        return f;
    }
    void camera_at_origin_looking_along_z(Colour clear) {
        Obj eye = world.create_object("Camera");
        eye.node().set_position({0, 0, -10});
        eye.add<Camera>().clear_colour = clear;
    }
    Text_Mesh& screen_text(const char* name, Vector2 at, std::string text, float size) {
        Obj o = world.create_object(name);
        o.node().set_position({at, 0});
        auto& t = o.add<Text_Mesh>();
        t.text = std::move(text);
        t.size = size;
        t.on_screen = true;
        return t;
    }
    // A shape 2 units across, named after it.
    Mesh_Renderer& world_mesh(const char* shape, Vector at, Colour c) {
        Obj o = world.create_object(shape);
        o.node().set_position(at);
        auto& r = o.add<Mesh_Renderer>();
        r.mesh.shape = shape;
        r.mesh.size = {2, 2, 2};
        r.material.colour = c;
        return r;
    }
    Sprite_Renderer& screen_sprite(Vector2 at, Vector2 size, Colour c) {
        Obj o = world.create_object("Sprite");
        o.node().set_position({at, 0});
        auto& s = o.add<Sprite_Renderer>();
        s.on_screen = true;
        s.size = size;
        s.colour = c;
        return s;
    }

    World world{1};
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::unique_ptr<Font> font;
    std::unique_ptr<Gl_Renderer> renderer;
};

TEST_F(Render_Test, MeshTextsAndSpriteLandWhereTheirNodesAre) {
    camera_at_origin_looking_along_z({0.2f, 0.4f, 0.8f, 1});
    Obj box = world.create_object("Box");
    auto& r = box.add<Mesh_Renderer>();
    r.mesh.size = {4, 4, 4};
    r.material.colour = {1, 0, 0, 1};
    // A black world text in front of the box's lower half.
    Obj sign = world.create_object("Sign");
    sign.node().set_position({0, -1, -2.5f});
    auto& world_text = sign.add<Text_Mesh>();
    world_text.text = "德";
    world_text.size = 1.2f;
    world_text.colour = {0, 0, 0, 1};
    // A white screen text low in the frame, and a green sprite in the top-left corner.
    screen_text("Label", {270, 200}, "中", 100);
    screen_sprite({100, 860}, {80, 80}, {0, 1, 0, 1});

    Frame f = draw();
    ASSERT_EQ(f.width, 540);
    ASSERT_EQ(f.height, 960);
    // The box's lit red face fills the middle (front face at distance 8: +-208 pixels).
    Rgb face = f.at(270, 330);
    EXPECT_GT(face.r, 150);
    EXPECT_LT(face.g, 70);
    EXPECT_LT(face.b, 70);
    // Sky around it.
    Rgb sky = f.at(270, 850);
    EXPECT_NEAR(sky.r, 51, 2);
    EXPECT_NEAR(sky.b, 204, 2);
    // The sprite's plain green.
    Rgb green = f.at(100, 100);
    EXPECT_EQ(green.r, 0);
    EXPECT_EQ(green.g, 255);
    EXPECT_EQ(f.at(100, 150).g, 102) << "the sprite ends at its size";
    // "中" in white around its node, the vertical stroke through the centre.
    EXPECT_GT(f.count(270, 760, 55, 55, is_white), 600);
    EXPECT_EQ(f.count(270, 620, 60, 20, is_white), 0) << "nothing white above the text";
    EXPECT_TRUE(is_white(f.at(270, 760)));
    // "德" in black over the box, about 111 pixels below the middle.
    EXPECT_GT(f.count(270, 591, 60, 60, is_dark), 300);
    EXPECT_EQ(f.count(270, 330, 60, 30, is_dark), 0);
}

TEST_F(Render_Test, WideScreenIsLetterboxedAtPortraitAspect) {
    camera_at_origin_looking_along_z({1, 1, 1, 1});
    screen_sprite({100, 860}, {80, 80}, {0, 1, 0, 1});
    Frame f = draw(1080, 960);  // the 540 x 960 picture sits in the middle
    EXPECT_EQ(f.at(10, 480).r, 0) << "black bar on the left";
    EXPECT_EQ(f.at(1070, 480).r, 0) << "black bar on the right";
    EXPECT_EQ(f.at(540, 480).r, 255);
    Rgb green = f.at(270 + 100, 100);
    EXPECT_EQ(green.g, 255);
    EXPECT_EQ(green.r, 0);
}

// A finger on a button shows at once: the button and its label sink and darken while it
// is held, and come back when it lifts. A full-screen touch catcher that does nothing
// does not dim the screen.
TEST_F(Render_Test, AHeldButtonLooksPressedUntilItIsLetGo) {
    camera_at_origin_looking_along_z({1, 1, 1, 1});
    Obj catcher = world.create_object("Catcher");
    catcher.node().set_position({270, 480, 0});
    catcher.add<Button>().size = {540, 960};
    Obj button = world.create_object("Button");
    button.node().set_position({270, 480, 0});
    auto& b = button.add<Button>();
    b.size = {200, 80};
    b.on_click.push_back({button, "Nothing.Here"});  // a click, said to call nothing
    log::Capture lines;
    screen_sprite({0, 0}, {200, 80}, {0.9f, 0.5f, 0.2f, 1}).node().set_parent(button.node(), false);
    Frame up = draw();
    auto touch = [&](Input_Event::Kind kind, Vector2 at) {
        world.input().push({kind, 0, at});
        return draw();
    };
    Frame held = touch(Input_Event::Kind::finger_down, {270, 480});
    ASSERT_TRUE(b.is_held());
    // Darker at its middle, and its lower edge a little lower.
    EXPECT_LT(held.at(270, 480).r, up.at(270, 480).r - 20);
    EXPECT_TRUE(is_white(up.at(270, 480 + 41)));
    EXPECT_FALSE(is_white(held.at(270, 480 + 41)));
    Frame lifted = touch(Input_Event::Kind::finger_up, {270, 480});
    EXPECT_EQ(lifted.rgba, up.rgba);
    EXPECT_TRUE(lines.contains("Nothing.Here"));

    // Held elsewhere: only the catcher is held, and nothing changes.
    Frame elsewhere = touch(Input_Event::Kind::finger_down, {50, 50});
    EXPECT_EQ(elsewhere.rgba, up.rgba);
}

// A badge (a text picture whose text is clear) is drawn from its coverage in its colour: it
// looks as the picture it stands for (one whose text is in the badge's own colour), within
// a pixel's smoothing along its rounded outline; a sprite's colour and a new text still
// reach it.
TEST_F(Render_Test, ABadgeLooksAsThePictureItStandsFor) {
    camera_at_origin_looking_along_z({0.55f, 0.75f, 0.9f, 1});
    auto picture = [&](const char* text, Colour text_colour, Colour badge_colour) {
        auto t = std::make_shared<Texture_Data>();
        t->text = text;
        t->text_colour = text_colour;
        t->badge_colour = badge_colour;
        return t;
    };
    const Colour colour{0.94f, 0.86f, 0.7f, 1};
    Sprite_Renderer& s = screen_sprite({270, 480}, {128, 48}, {1, 1, 1, 1});
    s.sprite = picture("声音：开", colour, colour);
    const Frame as_picture = draw();
    s.sprite = picture("声音：开", {0, 0, 0, 0}, colour);
    ASSERT_TRUE(is_badge(*s.sprite));
    const Frame as_badge = draw();
    int differ = 0, largest = 0;
    for (std::size_t i = 0; i < as_badge.rgba.size(); i += 4) {
        int d = 0;
        for (std::size_t c = 0; c < 3; ++c)
            d = std::max(d, std::abs(as_badge.rgba[i + c] - as_picture.rgba[i + c]));
        largest = std::max(largest, d);
        if (d > 8) ++differ;
    }
    EXPECT_LT(largest, 80);
    EXPECT_LT(differ, 2 * (128 + 48)) << "pixels differing by more than 8: at most its outline";
    EXPECT_EQ(as_badge.at(270, 480).r, 240);
    EXPECT_EQ(as_badge.at(270 - 63, 480 - 23).b, 230) << "a rounded corner shows the sky";

    // Its colour's alpha, the sprite's colour and a new, longer text all reach it.
    s.sprite = picture("声音：开", {0, 0, 0, 0}, Colour(Vector(colour), 0.5f));
    EXPECT_NEAR(draw().at(270, 480).b, std::lround(255 * (0.7f + 0.9f) / 2), 2);
    s.colour = {1, 0, 0, 1};
    EXPECT_LT(draw().at(270, 480).g, 120);
    const int width = s.sprite->width;
    s.sprite->text = "声音：开开开开";
    draw();
    EXPECT_GT(s.sprite->width, width);
}

// A window without focus shows its last frame dimmed under a pause sign, so the game does
// not look hung; shown again and again while paused it does not darken further, and the
// next frame drawn is plain again.
// The frame reaches the window as it was drawn and the right way up, whichever way the
// renderer copies it there (as memory when its frame is laid out as the window is).
TEST_F(Render_Test, TheWindowShowsTheFrameAsDrawn) {
    camera_at_origin_looking_along_z({1, 1, 1, 1});
    screen_sprite({270, 800}, {540, 320}, {1, 0, 0, 1});  // the top third red
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    Frame drawn = draw(w, h);
    ASSERT_EQ(drawn.width, w);
    EXPECT_GT(drawn.at(w / 2, h / 8).r, 200);
    EXPECT_LT(drawn.at(w / 2, h / 8).g, 50);
    EXPECT_GT(drawn.at(w / 2, h - h / 8).g, 200);
    std::vector<unsigned char> shown(drawn.rgba.size());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, shown.data());
    int differing = 0;  // the window's rows run bottom up
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                differing += shown[(static_cast<std::size_t>(h - 1 - y) * w + x) * 4 + c] !=
                             drawn.rgba[(static_cast<std::size_t>(y) * w + x) * 4 + c];
    EXPECT_EQ(differing, 0);
}

TEST_F(Render_Test, AWindowWithoutFocusShowsItsLastFramePaused) {
    camera_at_origin_looking_along_z({1, 1, 1, 1});
    Frame plain = draw();
    auto shown = [&](bool paused) {
        renderer->show_last_frame(paused);
        Frame f;
        f.rgba = renderer->read_frame(f.width, f.height);
        return f;
    };
    const int gap_x = 270, bar_x = 270 + 24, y = 480, corner_x = 20, corner_y = 60;
    EXPECT_EQ(shown(false).rgba, plain.rgba);
    Frame paused = shown(true);
    EXPECT_LT(paused.at(gap_x, y).r, 180) << "dimmed between the bars";
    EXPECT_LT(paused.at(corner_x, corner_y).r, 180) << "dimmed to the corners";
    EXPECT_GT(paused.at(bar_x, y).r, 220) << "the bar stands out";
    EXPECT_EQ(shown(true).rgba, paused.rgba);
    EXPECT_EQ(draw().rgba, plain.rgba);
}

TEST_F(Render_Test, AlphaStrengthDrivesAnOverlaysTransparency) {
    camera_at_origin_looking_along_z({0, 0, 0, 1});
    Obj overlay = world.create_object("Overlay");
    auto& r = overlay.add<Mesh_Renderer>();
    r.mesh.shape = "quad";
    r.mesh.size = {20, 20, 1};
    r.material.colour = {1, 1, 1, 1};
    r.material.unlit = true;
    struct Case {
        float strength;
        int expected;
    };
    for (Case c : {Case{0, 0}, Case{0.5f, 128}, Case{1, 255}}) {
        r.material.set_float("_alpha_strength", c.strength);
        EXPECT_NEAR(draw().at(270, 480).r, c.expected, 2) << c.strength;
    }
}

TEST_F(Render_Test, AWorldTextOnTopShowsThroughWhatStandsInFront) {
    camera_at_origin_looking_along_z({0, 0, 0, 1});
    Obj wall = world.create_object("Wall");
    wall.node().set_position({0, 0, -2});
    auto& r = wall.add<Mesh_Renderer>();
    r.mesh.size = {10, 10, 0.5f};
    r.material.colour = {0, 0, 1, 1};
    r.material.unlit = true;
    Obj sign = world.create_object("Sign");
    auto& text = sign.add<Text_Mesh>();  // behind the wall
    text.text = "中";
    text.size = 2;
    for (bool on_top : {false, true}) {
        text.on_top = on_top;
        EXPECT_EQ(draw().count(270, 480, 40, 40, is_white) > 100, on_top) << on_top;
    }
}

// A world text that can change no pixel is not drawn: one wholly behind an opaque disc or
// quad (a ring's number under the rings in front of it), one scaled to nothing, one
// outside the view. One that shows anywhere is drawn: its outline alone reaching past the
// disc's edge, in front of it, behind a disc seen through, over it on top. A text left
// out still puts its glyphs into the atlas, whose order every later text depends on.
TEST_F(Render_Test, AWorldTextThatCanShowNoPixelIsLeftOut) {
    camera_at_origin_looking_along_z({0, 0, 0, 1});
    Obj cover = world.create_object("Cover");
    auto& disc = cover.add<Mesh_Renderer>();
    disc.mesh.size = {4, 4, 1};  // a radius of 2 about the middle of the view
    disc.material.colour = {0, 0, 1, 1};
    disc.material.unlit = true;
    Obj sign = world.create_object("Sign");
    auto& text = sign.add<Text_Mesh>();
    text.text = "中";
    text.colour = {0, 1, 0, 1};
    text.outline_colour = {1, 0, 0, 1};
    struct Case {
        const char* what;
        const char* shape;
        Vector position;
        float size, outline_width, scale;
        bool transparent_cover, on_top, drawn;
    };
    const Case cases[] = {
        {"behind the disc", "disc", {0, 0, 0.01f}, 1, 0.1f, 1, false, false, false},
        {"behind a quad", "quad", {1, 1, 0.5f}, 1, 0.1f, 1, false, false, false},
        {"wider than the disc", "disc", {0, 0, 0.01f}, 6, 0.1f, 1, false, false, true},
        // The glyph ends about 1.8 from the middle, inside; its outline reaches 2.1.
        {"its outline past the disc's edge",
         "disc",
         {1.35f, 0, 0.01f},
         1,
         0.3f,
         1,
         false,
         false,
         true},
        {"in front of the disc", "disc", {0, 0, -0.01f}, 1, 0.1f, 1, false, false, true},
        {"behind a disc seen through", "disc", {0, 0, 0.01f}, 1, 0.1f, 1, true, false, true},
        {"behind the disc, on top", "disc", {0, 0, 0.01f}, 1, 0.1f, 1, false, true, true},
        {"scaled to nothing", "disc", {3, 3, -1}, 1, 0.1f, 0, false, false, false},
        {"outside the view", "disc", {300, 0, -1}, 1, 0.1f, 1, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        disc.mesh.shape = c.shape;
        disc.material.transparent = c.transparent_cover;
        disc.material.colour.a = c.transparent_cover ? 0.5f : 1;
        sign.node().set_position(c.position);
        sign.node().set_local_scale(Vector(c.scale));
        text.size = c.size;
        text.outline_width = c.outline_width;
        text.on_top = c.on_top;
        const Frame f = draw();
        EXPECT_EQ(renderer->last_frame_stats().draw_calls, 1 + (c.drawn ? 2 : 0));
        EXPECT_GT(font->atlas().rows_used(), 0) << "its glyph is in the atlas";
        const auto shows = [](Rgb p) { return p.r > 100 || p.g > 100; };
        EXPECT_EQ(f.count(270, 480, 260, 470, shows) > 0, c.drawn);
    }
}

TEST_F(Render_Test, TransparentThingsAreDrawnBackToFront) {
    camera_at_origin_looking_along_z({0, 0, 0, 1});
    auto pane = [&](float z, Colour c) {
        Obj o = world.create_object("Pane");
        o.node().set_position({0, 0, z});
        auto& r = o.add<Mesh_Renderer>();
        r.mesh.shape = "quad";
        r.mesh.size = {4, 4, 1};
        r.material.colour = c;
        r.material.unlit = true;
        r.material.transparent = true;
    };
    pane(-2, {1, 0, 0, 0.5f});  // nearer, made first
    pane(2, {0, 0, 1, 1});      // farther
    Rgb c = draw().at(270, 480);
    // Blue first, then half red over it; the other order would hide the red behind.
    EXPECT_NEAR(c.r, 128, 3);
    EXPECT_NEAR(c.b, 127, 3);
}

// Meshes wholly outside the view are not drawn, nor one scaled to a point; one that
// reaches into it is, even when its middle lies outside, and so is a flattened one.
TEST_F(Render_Test, MeshesOutsideTheViewAreLeftOutAndOnesReachingInAreDrawn) {
    camera_at_origin_looking_along_z({0, 0, 0, 1});
    const Camera& camera = *world.find_single<Camera>();
    const float far = camera.far_plane;
    struct Case {
        const char* where;
        Vector position, scale;
        bool drawn;
    };
    const Case cases[] = {
        {"in front", {0, 0, 0}, {1, 1, 1}, true},
        {"beyond the far plane", {0, 0, far + 5}, {1, 1, 1}, false},
        {"behind the camera", {0, 0, -20}, {1, 1, 1}, false},
        {"far off to the side", {500, 0, 0}, {1, 1, 1}, false},
        {"its middle beyond the far plane, scaled to reach in",
         {0, 0, far + 5},
         {30, 30, 30},
         true},
        {"its middle off to the side, reaching in", {0, 40, 0}, {1, 100, 1}, true},
        {"in front, scaled to nothing", {0, 0, 0}, {0, 0, 0}, false},
        {"in front, flattened", {0, 0, 0}, {1, 0, 1}, true},
    };
    for (const Case& c : cases) {
        Obj o = world.create_object("Box");
        o.node().set_position(c.position);
        o.node().set_local_scale(c.scale);
        auto& r = o.add<Mesh_Renderer>();
        r.mesh.shape = "box";
        r.mesh.size = {1, 1, 1};
        draw();
        EXPECT_EQ(renderer->last_frame_stats().draw_calls, c.drawn ? 1 : 0) << c.where;
        EXPECT_EQ(renderer->last_frame_stats().culled, c.drawn ? 0 : 1) << c.where;
        r.visible = false;  // out of the next case
    }
}

// Copies of one mesh (the trail's rings) are drawn in one call, pixel for pixel as the
// same meshes drawn one by one: turned, scaled unevenly, overlapping at one depth (the
// later on top, as for meshes made later), under a moved parent; hidden copies and copies
// outside the view are left out, and so are opaque copies that a later copy lying exactly
// where they lie paints over (the settlement's pile on the board). Seen-through copies
// all show in such a pile: every one is drawn.
TEST_F(Render_Test, CopiesOfAMeshDrawInOneCallAsTheMeshesWouldOneByOne) {
    camera_at_origin_looking_along_z({0.1f, 0.1f, 0.1f, 1});
    const float far = world.find_single<Camera>()->far_plane;
    struct Copy {
        Vector position;
        float turn;
        Vector scale;
        Colour colour;
        bool shown;
    };
    const Copy copies[] = {
        {{-2, 2, 0}, 0, {2, 2, 1}, {0.9f, 0.2f, 0.2f, 1}, true},
        {{2, 2, 3}, 40, {3, 1.5f, 1}, {0.2f, 0.9f, 0.2f, 1}, true},
        {{0, -1, 0}, 0, {2.5f, 2.5f, 1}, {0.2f, 0.2f, 0.9f, 1}, true},
        {{0, -1, 0}, 0, {2.5f, 2.5f, 1}, {0.9f, 0.9f, 0.2f, 1}, true},  // over the last
        {{0, -1, 0}, 0, {2.5f, 2.5f, 1}, {0.2f, 0.9f, 0.9f, 1}, true},  // over both
        {{0, -3, -2}, 0, {1, 1, 1}, {0.9f, 0.9f, 0.9f, 1}, false},
        {{0, 0, far + 50}, 0, {1, 1, 1}, {0.9f, 0.9f, 0.9f, 1}, true},
    };
    struct Case {
        const char* where;
        float alpha;
        int copies_drawn;  // of the five shown in view
    };
    const Case cases[] = {{"opaque", 1, 3}, {"seen through", 0.6f, 5}};
    Mesh_Params disc;
    disc.shape = "disc";
    for (const Case& c : cases) {
        Obj parent = world.create_object("parent");
        parent.node().set_position({0.5f, 0.25f, 1});
        std::vector<Obj> one_by_one;
        for (const Copy& copy : copies) {
            Obj o = world.create_object("disc", parent.node());
            o.node().set_local_position(copy.position);
            o.node().set_local_rotation(angle_axis(copy.turn, {0, 0, 1}));
            o.node().set_local_scale(copy.scale);
            auto& r = o.add<Mesh_Renderer>();
            r.mesh = disc;
            r.material.colour = copy.colour;
            r.material.colour.a = c.alpha;
            o.set_active(copy.shown);
            one_by_one.push_back(o);
        }
        const Frame meshes = draw();
        EXPECT_EQ(renderer->last_frame_stats().draw_calls, 5) << c.where;
        const long long disc_triangles = renderer->last_frame_stats().triangles / 5;

        for (Obj o : one_by_one) o.set_active(false);
        auto& set = parent.add<Mesh_Instances>();
        set.mesh = disc;
        set.material.colour.a = c.alpha;
        for (const Copy& copy : copies) {
            Colour colour = copy.colour;
            colour.a = c.alpha;
            set.add(copy.position, angle_axis(copy.turn, {0, 0, 1}), copy.scale, colour);
            set.shown.back() = copy.shown ? 1 : 0;
        }
        const Frame drawn = draw();
        EXPECT_EQ(renderer->last_frame_stats().draw_calls, 1) << c.where;
        EXPECT_EQ(renderer->last_frame_stats().culled, 1 + 5 - c.copies_drawn) << c.where;
        EXPECT_EQ(renderer->last_frame_stats().triangles, disc_triangles * c.copies_drawn)
            << c.where;
        ASSERT_EQ(drawn.rgba.size(), meshes.rgba.size());
        EXPECT_TRUE(drawn.rgba == meshes.rgba)
            << c.where << ": the copies look other than the meshes";
        EXPECT_GT(drawn.count(270, 480, 200, 200, [](Rgb p) { return p.r > 100; }), 1000)
            << c.where << ": nothing of them is drawn";
        parent.destroy();
    }
}

// A round part's segments fit its size on the screen: a sphere filling much of the view
// keeps all its triangles, the same sphere far off (or scaled down) draws fewer, a tall
// sphere that its node squashes to a small ball is drawn as that ball (its size on the
// screen is the shape's placed by the node, not its tallest side times the node's largest
// scale), and the warm-up made every level, so moving them makes no mesh.
TEST_F(Render_Test, ARoundPartSmallOnTheScreenIsDrawnWithFewerSegments) {
    camera_at_origin_looking_along_z({0, 0, 0, 1});
    auto sphere = [&](const char* name, Vector size) -> Obj {
        Obj o = world.create_object(name);
        auto& r = o.add<Mesh_Renderer>();
        r.mesh.shape = "sphere";
        r.mesh.size = size;
        r.mesh.segments = 32;
        return o;
    };
    Obj ball = sphere("Ball", {4, 4, 4}), post = sphere("Post", {0.4f, 4, 0.4f});
    renderer->warm_up(world, 540, 960, Gl_Renderer::Warm_Up::states_now);
    struct Case {
        const char* where;
        Obj* part;
        Vector position, scale;
        // n segments: n x n/2 x 2 triangles but the n at the top pole, which cover nothing.
        long long triangles;
    };
    const Case cases[] = {
        {"near: 166 pixels", &ball, {0, 0, 0}, {1, 1, 1}, 32 * 31},
        {"farther: 28 pixels", &ball, {0, 0, 50}, {1, 1, 1}, 24 * 23},
        {"far off: 4 pixels", &ball, {0, 0, 400}, {1, 1, 1}, 12 * 11},
        {"farthest: 2 pixels", &ball, {0, 0, 800}, {1, 1, 1}, 6 * 5},
        {"near, scaled down", &ball, {0, 0, 0}, {0.04f, 0.04f, 0.04f}, 12 * 11},
        {"tall, squashed to a small ball", &post, {0, 0, 0}, {1, 0.1f, 1}, 24 * 23},
    };
    for (const Case& c : cases) {
        ball.set_active(c.part == &ball);
        post.set_active(c.part == &post);
        c.part->node().set_position(c.position);
        c.part->node().set_local_scale(c.scale);
        draw();
        EXPECT_EQ(renderer->last_frame_stats().triangles, c.triangles) << c.where;
        EXPECT_EQ(renderer->last_frame_stats().meshes_made, 0) << c.where;
    }
}

// A copy's segments fit its size on the screen as a mesh's do, a disc's down to eight: a
// set with copies at two levels draws one call a level, and the warm-up made them all.
TEST_F(Render_Test, CopiesSmallOnTheScreenAreDrawnWithFewerSegments) {
    camera_at_origin_looking_along_z({0, 0, 0, 1});
    Obj trail = world.create_object("Trail");
    auto& set = trail.add<Mesh_Instances>();
    set.mesh.shape = "disc";
    set.mesh.size = {4, 4, 1};
    set.mesh.segments = 32;
    set.add({0, 0, 10}, identity_rotation, {1, 1, 1}, {1, 1, 1, 1});
    renderer->warm_up(world, 540, 960, Gl_Renderer::Warm_Up::states_now);
    struct Case {
        const char* where;
        std::vector<Vector> copies;
        int draws;
        long long triangles;  // a disc: one a segment
    };
    const Case cases[] = {
        {"near: 166 pixels across", {{0, 0, 10}}, 1, 32},
        {"farther: 12 pixels", {{0, 0, 140}}, 1, 16},
        {"far: 3 pixels", {{0, 0, 600}}, 1, 8},
        {"near and far", {{0, 0, 10}, {3, 0, 600}}, 2, 40},
    };
    for (const Case& c : cases) {
        set.clear();
        for (Vector p : c.copies) set.add(p, identity_rotation, {1, 1, 1}, {1, 1, 1, 1});
        draw();
        EXPECT_EQ(renderer->last_frame_stats().draw_calls, c.draws) << c.where;
        EXPECT_EQ(renderer->last_frame_stats().triangles, c.triangles) << c.where;
        EXPECT_EQ(renderer->last_frame_stats().meshes_made, 0) << c.where;
    }
}

// The warm-up makes the meshes of the scene's templates too: the first throw's axe, made
// from one in the middle of play, makes none in its frame.
TEST_F(Render_Test, AWarmUpMakesTheMeshesOfTemplates) {
    register_engine_components();  // a template's copy is made by class name
    camera_at_origin_looking_along_z({0, 0, 0, 1});
    Template axe = world.create_template("Axe");
    auto& blade = axe.root.add<Mesh_Renderer>();
    blade.mesh.shape = "cone";
    blade.mesh.size = {1, 2, 1};
    renderer->warm_up(world, 540, 960, Gl_Renderer::Warm_Up::states_now);
    draw();
    EXPECT_EQ(renderer->last_frame_stats().draw_calls, 0) << "a template is never drawn";
    world.instantiate(axe);
    draw();
    EXPECT_EQ(renderer->last_frame_stats().draw_calls, 1);
    EXPECT_EQ(renderer->last_frame_stats().meshes_made, 0) << "made by the warm-up";
}

// A warm-up after a scene loads makes the meshes of what is hidden too, so the frame that
// first shows them makes none; it shows nothing itself and leaves the frames as they were,
// whether its draws come at once or one step a frame after the first.
TEST_F(Render_Test, AWarmUpMakesHiddenMeshesAheadAndLeavesTheFramesAsTheyWere) {
    camera_at_origin_looking_along_z({0.2f, 0.3f, 0.4f, 1});
    world_mesh("box", {-2, 0, 0}, {1, 0, 0, 1});
    Obj hidden = world_mesh("sphere", {2, 0, 0}, {0, 0, 1, 0.5f}).object();
    hidden.set_active(false);
    screen_text("Label", {270, 700}, "木鱼", 60);
    const Frame unwarmed = draw();
    hidden.set_active(true);
    const Frame unwarmed_shown = draw();

    // The same world drawn by a fresh renderer that warmed up first.
    for (auto when :
         {Gl_Renderer::Warm_Up::states_now, Gl_Renderer::Warm_Up::states_after_first_frame}) {
        SCOPED_TRACE(when == Gl_Renderer::Warm_Up::states_now ? "at once" : "after the first");
        hidden.set_active(false);
        auto started = start_renderer();
        ASSERT_TRUE(started) << started.error().text();
        font->atlas().clear();  // as the first renderer found it
        renderer->warm_up(world, 540, 960, when);
        EXPECT_GE(renderer->last_frame_stats().meshes_made, 2) << "the hidden sphere's too";
        for (int frame = 0; frame < 8; ++frame) {  // through every step left to frames
            EXPECT_EQ(draw().rgba, unwarmed.rgba) << "frame " << frame;
            EXPECT_EQ(renderer->last_frame_stats().meshes_made, 0);
        }
        hidden.set_active(true);
        EXPECT_EQ(draw().rgba, unwarmed_shown.rgba);
        EXPECT_EQ(renderer->last_frame_stats().meshes_made, 0) << "made by the warm-up";
    }
}

// The first frame and those that run the warm-up's steps draw plain meshes, texts and
// sprites in one driver state (the lit program, blended over a white coverage, the screen
// layer at the depth range's near end); the frames after it in their own states. Both
// show the same pixels: an opaque mesh, plain and with a picture, a transparent one, a
// world text, one on top of a mesh in front of it, an outlined screen text, a badge and a
// sprite with a picture.
TEST_F(Render_Test, FramesOfTheWarmUpsStepsShowWhatTheFramesAfterShow) {
    camera_at_origin_looking_along_z({0.2f, 0.3f, 0.4f, 1});
    auto picture = std::make_shared<Texture_Data>();
    picture->width = 3;
    picture->height = 2;
    picture->rgba = {255, 0,   0, 255, 0,   255, 0,   255, 0, 0,   255, 255,
                     255, 255, 0, 255, 255, 0,   255, 255, 0, 255, 255, 128};
    world_mesh("box", {-2, 1, 0}, {1, 0.5f, 0.2f, 1});
    world_mesh("box", {2, 1, 0}, {1, 1, 1, 1}).material.main_texture = picture;
    world_mesh("sphere", {0, -1, -1}, {0, 0, 1, 0.5f});
    auto world_text = [&](Vector at, bool on_top) {
        Obj o = world.create_object("Sign");
        o.node().set_position(at);
        auto& t = o.add<Text_Mesh>();
        t.text = "木鱼";
        t.size = 1;
        t.on_top = on_top;
        t.colour = {1, 1, 0, 1};
    };
    world_text({0, 2.5f, 0}, false);
    world_text({-2, 1, 2}, true);  // behind the first box
    Text_Mesh& label = screen_text("Label", {270, 800}, "功德 12", 60);
    label.outline_colour = {0, 0, 0, 1};
    Sprite_Renderer& badge = screen_sprite({270, 150}, {300, 80}, {1, 1, 1, 1});
    badge.sprite = std::make_shared<Texture_Data>();
    badge.sprite->text = "按住屏幕";
    badge.sprite->badge_colour = {0.2f, 0.1f, 0.1f, 0.9f};
    screen_sprite({80, 400}, {60, 40}, {1, 1, 1, 0.8f}).sprite = picture;

    renderer->warm_up(world, 540, 960, Gl_Renderer::Warm_Up::states_after_first_frame);
    const Frame first = draw();
    for (int frame = 1; frame < 12; ++frame)  // the steps, one a frame, and frames after
        EXPECT_EQ(draw().rgba, first.rgba) << "frame " << frame;
}

// A software driver compiles a state the first time a draw meets it (25-110 ms without its
// shader cache): after the warm-up, the frames of play meet none, pictures of texts shown
// only later included (their sides are rarely powers of two, unlike a plain white one's),
// a picture given to a mesh in play, and a camera's picture whatever size it grows through.
TEST_F(Render_Test, AfterTheWarmUpNoFrameMeetsADriverStateOfItsOwn) {
    camera_at_origin_looking_along_z({0.2f, 0.3f, 0.4f, 1});
    auto text_picture = [](const char* text) {
        auto picture = std::make_shared<Texture_Data>();
        picture->text = text;
        picture->text_colour = {1, 0.9f, 0.2f, 1};  // coloured: an RGBA picture, no badge
        return picture;
    };
    Mesh_Renderer& box_mesh = world_mesh("box", {-2, 0, 0}, {1, 0, 0, 1});
    Mesh_Renderer& glass_mesh = world_mesh("quad", {-2, 2, -1}, {1, 1, 1, 1});
    glass_mesh.material.transparent = true;  // given a picture only in play, as the box
    Mesh_Renderer& board_mesh = world_mesh("quad", {2, 0, 0}, {1, 1, 1, 1});
    board_mesh.mesh.size = {3, 1, 1};
    board_mesh.material.transparent = true;
    board_mesh.material.main_texture = text_picture("此局总分");
    Obj board = board_mesh.object();
    Obj sign = world.create_object("Sign");
    sign.node().set_position({0, -2, 0});
    auto& sign_sprite = sign.add<Sprite_Renderer>();
    sign_sprite.size = {2, 1};
    sign_sprite.sprite = text_picture("及时收手");
    Sprite_Renderer& hint = screen_sprite({270, 300}, {300, 80}, {1, 1, 1, 1});
    hint.sprite = text_picture("按住屏幕");
    screen_text("Count", {270, 800}, "功德 12", 60).outline_colour = {0, 0, 0, 1};
    // A camera's picture on a screen that grows through 256 pixels tall (1 unit: 83).
    Obj far_eye = world.create_object("Far_Camera");
    far_eye.node().set_position({0, -300, 0});
    auto& far = far_eye.add<Camera>();
    Mesh_Renderer& screen_mesh = world_mesh("quad", {0, 1, 0}, {1, 1, 1, 1});
    screen_mesh.mesh.size = {2, 1, 1};
    screen_mesh.material.unlit = true;
    screen_mesh.material.set_float("_alpha_strength", 1);
    Obj screen = screen_mesh.object();
    far.target_rend = Ref<Mesh_Renderer>(&screen_mesh);
    for (Obj o : {board, sign, hint.object(), screen}) o.set_active(false);  // shown in play

    renderer->track_driver_states(true);
    draw();
    ASSERT_GT(renderer->last_frame_stats().driver_states_new, 0) << "the driver's states seen";

    for (auto when :
         {Gl_Renderer::Warm_Up::states_now, Gl_Renderer::Warm_Up::states_after_first_frame}) {
        SCOPED_TRACE(when == Gl_Renderer::Warm_Up::states_now ? "at once" : "after the first");
        for (Obj o : {board, sign, hint.object(), screen}) o.set_active(false);
        auto started = start_renderer();
        ASSERT_TRUE(started) << started.error().text();
        renderer->track_driver_states(true);
        renderer->warm_up(world, 540, 960, when);
        box_mesh.material.main_texture = glass_mesh.material.main_texture = nullptr;
        for (int frame = 0; frame < 18; ++frame) {  // past the steps left to frames
            if (frame == 12) {
                for (Obj o : {board, sign, hint.object(), screen}) o.set_active(true);
                box_mesh.material.main_texture = text_picture("功");
                glass_mesh.material.main_texture = text_picture("德");
            }
            screen.node().set_local_scale(Vector(frame < 12 ? 1 : 2.4f + 0.2f * (frame - 12)));
            draw();
            if (frame >= 10) {
                EXPECT_EQ(renderer->last_frame_stats().driver_states_new, 0) << "frame " << frame;
            }
        }
    }
}

// The warm-up prepares the scene's texts: a hint's picture shown later is made and uploaded
// ahead, so the frame that first shows it makes none, and every frame and the glyph atlas
// (whose order is the order glyphs are first shown in) are as without the warm-up. A
// picture recoloured after it was made ahead is drawn again when shown.
TEST_F(Render_Test, AWarmUpMakesTextPicturesAheadAndLeavesFramesAndAtlasAsTheyWere) {
    camera_at_origin_looking_along_z({0.2f, 0.3f, 0.4f, 1});
    screen_text("Count", {270, 200}, "功德", 60);
    Obj hint = world.create_object("Hint");
    hint.node().set_position({270, 600, 0});
    auto& badge = hint.add<Sprite_Renderer>();
    badge.on_screen = true;
    badge.size = {400, 80};
    badge.sprite = std::make_shared<Texture_Data>();
    badge.sprite->text = "按住屏幕";
    badge.sprite->badge_colour = {0.2f, 0.1f, 0.1f, 0.9f};
    auto& words = hint.add<Text_Mesh>();
    words.text = "按住屏幕\n松手";
    words.size = 30;
    words.on_screen = true;
    hint.set_active(false);

    for (const bool recoloured : {false, true}) {
        SCOPED_TRACE(recoloured ? "recoloured before it shows" : "as made");
        const Colour made_with = {0.2f, 0.1f, 0.1f, 0.9f}, shown_with = {0.1f, 0.4f, 0.2f, 1};
        auto play = [&](bool warm, Gl_Renderer::Warm_Up when, std::vector<Frame>& frames,
                        std::vector<int>& pictures_made) {
            hint.set_active(false);
            badge.sprite = std::make_shared<Texture_Data>(Texture_Data{});
            badge.sprite->text = "按住屏幕";
            badge.sprite->badge_colour = made_with;
            auto started = start_renderer();
            ASSERT_TRUE(started) << started.error().text();
            font->atlas().clear();
            if (warm) renderer->warm_up(world, 540, 960, when);
            for (int frame = 0; frame < 20; ++frame) {  // through every step left to frames
                if (frame == 15 && recoloured) badge.sprite->badge_colour = shown_with;
                if (frame == 16) hint.set_active(true);
                frames.push_back(draw());
                pictures_made.push_back(renderer->last_frame_stats().pictures_made);
            }
        };
        std::vector<Frame> unwarmed;
        std::vector<int> made_unwarmed;
        play(false, Gl_Renderer::Warm_Up::states_now, unwarmed, made_unwarmed);
        ASSERT_EQ(made_unwarmed[16], 1) << "made as it first shows";
        const std::vector<unsigned char> atlas = font->atlas().pixels();
        for (auto when :
             {Gl_Renderer::Warm_Up::states_now, Gl_Renderer::Warm_Up::states_after_first_frame}) {
            SCOPED_TRACE(when == Gl_Renderer::Warm_Up::states_now ? "at once" : "after the first");
            std::vector<Frame> warmed;
            std::vector<int> made;
            play(true, when, warmed, made);
            for (std::size_t f = 0; f < warmed.size(); ++f)
                EXPECT_EQ(warmed[f].rgba, unwarmed[f].rgba) << "frame " << f;
            EXPECT_EQ(made[16], recoloured ? 1 : 0);
            EXPECT_EQ(font->atlas().pixels(), atlas) << "the glyphs in the same places";
        }
    }
}

// A picture that goes away while the warm-up's steps are making it (its sprite given
// another) leaves the next picture's steps whole: that one is still made ahead.
TEST_F(Render_Test, APictureGoneWhileMadeAheadLeavesTheNextMadeAheadToo) {
    camera_at_origin_looking_along_z({0.2f, 0.3f, 0.4f, 1});
    auto hint = [&](const char* text, float y) -> Sprite_Renderer& {
        Obj o = world.create_object(text);
        o.node().set_position({270, y, 0});
        auto& s = o.add<Sprite_Renderer>();
        s.on_screen = true;
        s.size = {400, 80};
        s.sprite = std::make_shared<Texture_Data>();
        s.sprite->text = text;
        s.sprite->badge_colour = {0.2f, 0.1f, 0.1f, 0.9f};
        o.set_active(false);
        return s;
    };
    Sprite_Renderer& first = hint("按住屏幕", 300);
    Sprite_Renderer& second = hint("松手", 600);
    renderer->warm_up(world, 540, 960, Gl_Renderer::Warm_Up::states_after_first_frame);
    int frame = 0;
    for (; frame < 20 && renderer->last_frame_stats().pictures_made == 0; ++frame) draw();
    ASSERT_LT(frame, 20) << "the first picture made in a step";
    first.sprite = nullptr;  // gone before its upload step
    for (int more = 0; more < 10; ++more) draw();
    second.object().set_active(true);
    draw();
    EXPECT_EQ(renderer->last_frame_stats().pictures_made, 0) << "made ahead";
}

// A driver that refuses the renderer's shaders is reported as such, with its own words,
// for the platform to say why the window cannot draw.
TEST_F(Render_Test, AShaderTheDriverRefusesIsReportedByKind) {
    const char* vertex =
        "#version 300 es\nin vec3 p;\nout float v;\nvoid main() { v = 1.0; gl_Position = vec4(p, "
        "1.0); }\n";
    const char* fragment =
        "#version 300 es\nprecision mediump float;\nin float v;\nout vec4 c;\nvoid main() { c = "
        "vec4(v); }\n";
    const char* unlinked =
        "#version 300 es\nprecision mediump float;\nin float w;\nout vec4 c;\nvoid main() { c = "
        "vec4(w); }\n";
    struct Case {
        const char* vertex;
        const char* fragment;
        Gl_Error kind;
        const char* says;
    };
    const Case cases[] = {
        {"#version 300 es\nvoid main() { gl_Position = nonsense; }\n", fragment,
         Gl_Error::shader_refused, "vertex shader: "},
        {vertex, "#version 300 es\nvoid main() { c = 1; }\n", Gl_Error::shader_refused,
         "fragment shader: "},
        {vertex, unlinked, Gl_Error::program_refused, "link: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        Gl_Program program;
        auto built = program.build(c.vertex, c.fragment);
        ASSERT_FALSE(built);
        EXPECT_EQ(built.error().kind, c.kind);
        EXPECT_EQ(built.error().message.rfind(c.says, 0), 0u) << built.error().message;
    }
    Gl_Program sound;
    auto built = sound.build(vertex, fragment);
    EXPECT_TRUE(built) << built.error().text();
}

TEST_F(Render_Test, ATextIsLaidOutOnlyWhenItChanges) {
    camera_at_origin_looking_along_z({0, 0, 0, 1});
    auto& t = screen_text("Label", {270, 480}, "一代宗师", 80);
    auto layouts_of_a_frame = [&] {
        draw();
        return renderer->last_frame_stats().text_layouts;
    };
    EXPECT_EQ(layouts_of_a_frame(), 1) << "the first frame";
    EXPECT_EQ(layouts_of_a_frame(), 0) << "nothing changed";
    t.node().set_position({200, 400, 0});
    t.colour.a = 0.5f;
    EXPECT_EQ(layouts_of_a_frame(), 0) << "moved and faded: the same glyphs";
    t.text = "功德量";
    EXPECT_EQ(layouts_of_a_frame(), 1) << "a new text";
    t.size = 40;
    EXPECT_EQ(layouts_of_a_frame(), 1) << "a new size";
    font->atlas().clear();
    EXPECT_EQ(layouts_of_a_frame(), 1) << "the atlas emptied: its glyphs are placed again";
    // Laid out again, it still shows: white pixels around the node.
    t.colour.a = 1;
    t.size = 80;
    Frame f = draw();
    EXPECT_GT(f.count(200, 960 - 400, 130, 45, is_white), 500);
}

// An outline rings every stroke of its text in its colour, as far as its width and no
// farther, and lies under the text: under the strokes of the glyph next to the one it
// rings too, where two glyphs stand closer than the outline is wide.
TEST_F(Render_Test, AnOutlineRingsEveryStrokeAndLiesUnderTheWholeText) {
    camera_at_origin_looking_along_z({0.2f, 0.4f, 0.8f, 1});
    Obj label = world.create_object("Label");
    label.node().set_position({270, 480, 0});
    auto& t = label.add<Text_Mesh>();
    t.size = 120;
    t.on_screen = true;
    t.colour = {1, 1, 1, 1};
    struct Case {
        const char* text;
        float width;  // in lines
    };
    const Case cases[] = {{"德", 0.14f}, {"10", 0.1f}, {"中中", 0.14f}, {"一一", 0.3f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        t.text = c.text;
        t.outline_width = c.width;
        t.outline_colour = {0, 0, 0, 0};
        const Frame plain = draw();
        t.outline_colour = {0, 0, 0, 1};
        const Frame outlined = draw();
        int x0 = plain.width, y0 = plain.height, x1 = -1, y1 = -1;
        for (int y = 0; y < plain.height; ++y)
            for (int x = 0; x < plain.width; ++x)
                if (plain.at(x, y).r > 150) {
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                    y0 = std::min(y0, y);
                    y1 = std::max(y1, y);
                }
        ASSERT_GE(x1, 0) << "the text shows";
        const int r = static_cast<int>(t.outline_width * t.size);
        int strokes = 0, covered = 0, beyond = 0;
        int around[4] = {};  // dark pixels left of, right of, above and below the text
        for (int y = 0; y < plain.height; ++y)
            for (int x = 0; x < plain.width; ++x) {
                const Rgb p = plain.at(x, y), o = outlined.at(x, y);
                if (std::min({p.r, p.g, p.b}) >= 250) {
                    ++strokes;
                    if (std::min({o.r, o.g, o.b}) < 240) ++covered;
                }
                if (!is_dark(o)) continue;
                if (x < x0 - r - 2 || x > x1 + r + 2 || y < y0 - r - 2 || y > y1 + r + 2) ++beyond;
                if (y >= y0 && y <= y1) {
                    around[0] += x < x0;
                    around[1] += x > x1;
                }
                if (x >= x0 && x <= x1) {
                    around[2] += y < y0;
                    around[3] += y > y1;
                }
            }
        EXPECT_GT(strokes, 300);
        EXPECT_EQ(covered, 0) << "of " << strokes << " pixels of the strokes, under the outline";
        EXPECT_EQ(beyond, 0) << "dark pixels farther out than the outline's width";
        for (int side = 0; side < 4; ++side) EXPECT_GT(around[side], r) << "side " << side;
    }
}

// The glyph atlas packs glyphs a few pixels apart, closer than an outline is wide: an
// outline reads its own glyph only, whatever lies next to it in the atlas.
TEST_F(Render_Test, AnOutlineDoesNotTakeInItsNeighboursInTheGlyphAtlas) {
    camera_at_origin_looking_along_z({0.2f, 0.4f, 0.8f, 1});
    // "1" is narrow: its outline reaches well past its cell on both sides.
    auto& t = screen_text("Label", {270, 480}, "1", 160);
    t.outline_colour = {0, 0, 0, 1};
    t.outline_width = 0.3f;
    font->atlas().clear();
    int x = 0, y = 0;
    ASSERT_TRUE(font->atlas().place(80, 80, x, y));  // room left blank: not on the atlas's edge
    font->glyph(U'1');                               // alone in the atlas
    const Frame alone = draw();
    font->atlas().clear();
    for (char32_t c : {U'德', U'1', U'中'}) font->glyph(c);  // between two dense glyphs
    const Frame packed = draw();
    int differ = 0, largest = 0;
    for (std::size_t i = 0; i < alone.rgba.size(); ++i) {
        const int d = std::abs(alone.rgba[i] - packed.rgba[i]);
        largest = std::max(largest, d);
        differ += d > 2;
    }
    EXPECT_EQ(differ, 0) << "largest channel difference " << largest;
    EXPECT_GT(alone.count(270, 480, 80, 80, is_dark), 500) << "the outline shows";
}

TEST(Multisampling, NoneOnASoftwareRendererFourOnAGraphicsChip) {
    struct Case {
        const char* gl_renderer;
        int samples;
    };
    for (Case c : {Case{"llvmpipe (LLVM 15.0.6, 256 bits)", 0}, Case{"softpipe", 0},
                   Case{"Google SwiftShader", 0}, Case{"Software Rasterizer", 0},
                   Case{"Mali-G78", 4}, Case{"Adreno (TM) 640", 4},
                   Case{"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", 4}, Case{"", 4}})
        EXPECT_EQ(Gl_Renderer::samples_for(c.gl_renderer), c.samples) << c.gl_renderer;
}

TEST_F(Render_Test, MultisamplingAskedForSmoothsEdgesTheChoiceFollowsTheRenderer) {
    camera_at_origin_looking_along_z({0, 0, 0, 1});
    Obj o = world.create_object("Slanted");
    o.node().set_rotation(glm::angleAxis(glm::radians(20.0f), Vector(0, 0, 1)));
    auto& r = o.add<Mesh_Renderer>();
    r.mesh.shape = "quad";
    r.mesh.size = {6, 6, 1};
    r.material.colour = {1, 1, 1, 1};
    r.material.unlit = true;
    // Pixels between black and white: only a multisampled edge has them.
    auto in_between = [](const Frame& f) {
        return f.count(270, 480, 260, 470, [](Rgb c) { return c.r > 20 && c.r < 235; });
    };
    const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    EXPECT_EQ(renderer->samples(), Gl_Renderer::samples_for(name ? name : ""));
    const int chosen = in_between(draw());

    renderer = std::make_unique<Gl_Renderer>(*font, "");
    auto four = renderer->init(4);
    ASSERT_TRUE(four) << four.error().text();
    EXPECT_EQ(renderer->samples(), 4);
    EXPECT_GT(in_between(draw()), 200);
    renderer = std::make_unique<Gl_Renderer>(*font, "");
    auto none = renderer->init(0);
    ASSERT_TRUE(none) << none.error().text();
    EXPECT_EQ(in_between(draw()), 0);
    if (Gl_Renderer::samples_for(name ? name : "") == 0) {
        EXPECT_EQ(chosen, 0);
    } else {
        EXPECT_GT(chosen, 200);
    }
}

// A window that cannot draw the game's texts does not open; the program is told why, to
// say it, and the window backend itself says nothing.
TEST(Window_Open, AWindowWithoutItsFontFailsSayingWhich) {
    auto platform = make_window_platform();
    ASSERT_TRUE(platform);
    Window_Options options;
    options.offscreen_ok = true;
    options.font_file = "/nonexistent/tumble/font.ttf";
    log::Capture said;
    auto opened = platform->open(options);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().kind, Open_Error::failed);
    EXPECT_EQ(opened.error().text(), "no font file /nonexistent/tumble/font.ttf");
    EXPECT_TRUE(said.errors().empty());
}

TEST(Window_Screenshot, WritesTheDrawnFrameAsPng) {
    auto platform = make_window_platform();
    ASSERT_TRUE(platform);
    Window_Options options = offscreen_window_options();
    auto opened = platform->open(options);
    ASSERT_TRUE(opened) << opened.error().text();
    World world;
    Obj eye = world.create_object("Camera");
    eye.add<Camera>().clear_colour = {1, 0.5f, 0, 1};
    Obj o = world.create_object("Sprite");
    o.node().set_position({270, 900, 0});
    auto& s = o.add<Sprite_Renderer>();
    s.on_screen = true;
    s.size = {540, 120};
    s.colour = {0, 0, 1, 1};
    world.on_render = [&](World& w) { platform->render(w); };
    platform->poll_events(world);
    world.run_frame(1.0f / 60);
    platform->present(world);

    auto file = std::filesystem::temp_directory_path() / "tumble_window_screenshot.png";
    ASSERT_TRUE(platform->save_screenshot(file));
    Texture_Data png;
    ASSERT_TRUE(load_png(file, png));
    std::filesystem::remove(file);
    ASSERT_EQ(png.width, 540);
    ASSERT_EQ(png.height, 960);
    auto pixel = [&](int x, int y) {
        return &png.rgba[(static_cast<std::size_t>(y) * 540 + x) * 4];
    };
    // The top of the picture is the top of the screen: the blue band, then orange.
    EXPECT_EQ(pixel(270, 20)[2], 255);
    EXPECT_EQ(pixel(270, 20)[0], 0);
    EXPECT_EQ(pixel(270, 500)[0], 255);
    EXPECT_NEAR(pixel(270, 500)[1], 128, 1);
}

// A camera with a target renderer draws into that renderer's picture, upright, and only
// while the picture can be seen; the main camera is the other one.
TEST_F(Render_Test, ACameraDrawsIntoItsTargetsPicture) {
    camera_at_origin_looking_along_z({0, 0, 0, 1});
    // Far below, a scene of its own: a red box on the upper half of the view, blue sky.
    Obj box = world.create_object("Far_Box");
    box.node().set_position({0, -299, 10});
    auto& red = box.add<Mesh_Renderer>();
    red.mesh.size = {20, 2, 1};
    red.material.colour = {1, 0, 0, 1};
    red.material.unlit = true;
    Obj far_eye = world.create_object("Far_Camera");
    far_eye.node().set_position({0, -300, 0});
    auto& far = far_eye.add<Camera>();
    far.clear_colour = {0, 0, 1, 1};
    // The overlay in front of the main camera, covering its view.
    Obj overlay = world.create_object("Overlay");
    overlay.node().set_position({0, 0, -9});
    auto& picture = overlay.add<Mesh_Renderer>();
    picture.mesh.shape = "quad";
    picture.mesh.size = {0.65f, 1.155f, 1};
    picture.material.unlit = true;
    picture.material.set_float("_alpha_strength", 1);
    far.target_rend = Ref<Mesh_Renderer>(&picture);
    EXPECT_EQ(find_main_camera(world), world.find_object("Camera").get<Camera>());

    Frame f = draw();
    Rgb upper = f.at(270, 400);  // the box, above the middle
    EXPECT_GT(upper.r, 200);
    EXPECT_LT(upper.b, 50);
    Rgb lower = f.at(270, 700);  // sky below it, not the box mirrored
    EXPECT_GT(lower.b, 200);
    EXPECT_LT(lower.r, 50);

    // Faded out: the picture is not drawn, the main view shows through.
    picture.material.set_float("_alpha_strength", 0);
    Frame hidden = draw();
    EXPECT_LT(hidden.at(270, 400).r, 20);
    EXPECT_LT(hidden.at(270, 700).b, 20);
}

// The picture is drawn at the pixels it covers on the screen (its sides no powers of two),
// in its renderer's shape: a
// small board far away gets a small picture, one drawn at twice the screen's size a sharp
// one, and the wide window's view between bars the same picture as the phone.
TEST_F(Render_Test, ATargetsPictureHasThePixelsItShowsAt) {
    camera_at_origin_looking_along_z({0, 0, 0, 1});
    Obj far_eye = world.create_object("Far_Camera");
    far_eye.node().set_position({0, -300, 0});
    auto& far = far_eye.add<Camera>();
    Obj board = world.create_object("Board");
    auto& picture = board.add<Mesh_Renderer>();
    picture.mesh.shape = "quad";
    picture.mesh.size = {2, 1, 1};
    picture.material.unlit = true;
    picture.material.set_float("_alpha_strength", 1);
    far.target_rend = Ref<Mesh_Renderer>(&picture);
    // The main camera's vertical field of 60 degrees spans 2 tan(30) x 10 = 11.55 units at
    // the board: 1 unit shows 960 / 11.55 = 83 pixels tall.
    struct Case {
        const char* what;
        float scale;
        int screen_w, screen_h;
        int height;  // expected, to the next 8 pixels that are no power of two
    } cases[] = {
        {"phone", 1, 540, 960, 88},
        {"scaled up", 3, 540, 960, 264},    // 249 pixels: 256 is a power of two
        {"wide window", 1, 1280, 720, 72},  // 62 pixels: 64 is one
        {"larger than the view", 30, 540, 960, 960},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        board.node().set_local_scale(Vector(c.scale));
        draw(c.screen_w, c.screen_h);
        const Gl_Renderer::Picture_Size size = renderer->picture_size(far);
        EXPECT_EQ(size.height, c.height);
        EXPECT_NEAR(size.width, 2 * size.height, 1);
    }
}

}  // namespace
}  // namespace tumble
