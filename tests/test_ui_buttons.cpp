// Screen buttons from synthetic touches: press, release, click, and touches on a button
// kept from the game. Also the reference screen's letterbox mapping.
#include <gtest/gtest.h>

#include <functional>

#include "engine/component_types.h"
#include "engine/render_components.h"
#include "engine/ui.h"
#include "engine/world.h"

namespace tumble {
namespace {

using K = Input_Event::Kind;

// Records the button events it is bound to.
struct Ui_Probe : Component {
    // Shared by the three handlers, so the order of entries is the order in which the events
    // fired, across frames.
    std::vector<std::string> log;
    void Down() { log.push_back("down"); }
    void Up() { log.push_back("up"); }
    void Click() { log.push_back("click"); }
    // The names given here are the part after the dot in the bindings that Ui_Fixture::button()
    // writes, so both must change together.
    template <class M>
    static void methods(M& m) {
        m("Down", &Ui_Probe::Down);
        m("Up", &Ui_Probe::Up);
        m("Click", &Ui_Probe::Click);
    }
};

struct Ui_Fixture : ::testing::Test {
    World world{1};
    Ui_Probe* probe = nullptr;
    Ui_Fixture() {
        register_engine_components();
        register_component<Ui_Probe>("Ui_Probe");
        Obj p = world.create_object("Probe");
        probe = &p.add<Ui_Probe>();
    }
    // A 200 x 100 button centred at (x, y) in reference pixels.
    Button& button(Vector2 at, const std::string& name = "Button") {
        Obj o = world.create_object(name);
        o.node().set_position({at, 0});
        auto& b = o.add<Button>();
        // Centred on the given point, so a button at (270, 480) spans x 170 to 370 and y 430 to
        // 530 at scale 1. The tables' touch positions depend on these edges: 371 is just outside.
        b.size = {200, 100};
        b.on_down.push_back({probe->object(), "Ui_Probe.Down"});
        b.on_up.push_back({probe->object(), "Ui_Probe.Up"});
        b.on_click.push_back({probe->object(), "Ui_Probe.Click"});
        return b;
    }
    // Runs one frame with these events; returns how many touches the game saw.
    int frame(std::vector<Input_Event> events) {
        // The events are queued first and handled by the single run_frame() call. The count is
        // read afterwards, when a touch taken by a button is no longer in it.
        for (const auto& e : events) world.input().push(e);
        world.run_frame(1.0f / 60);
        return world.input().touch_count();
    }
};

Input_Event touch(K kind, float x, float y, int finger = 0) {
    return {kind, finger, {x, y}};
}

struct Button_Case {
    const char* name;
    // Changes to the button at (270, 480) before frame `frame` runs.
    std::function<void(Button&, std::size_t frame)> before;
    std::vector<std::vector<Input_Event>> frames;
    // Needs at least as many entries as frames, because the test indexes it with the frame number
    // and no bounds check.
    std::vector<int> game_touches;  // after each frame
    std::vector<std::string> events;
};

// In the first case the finger lands on the centre and lifts at (280, 470), still within the
// edges, so the game sees 0 touches in all three frames. A finger that starts at x 371 is counted
// in its press and release frames, giving 1, 1, 0.
const Button_Case button_cases[] = {
    {"tap inside clicks",
     nullptr,
     {{touch(K::finger_down, 270, 480)}, {touch(K::finger_up, 280, 470)}, {}},
     {0, 0, 0},
     {"down", "up", "click"}},
    {"quick tap inside one frame still clicks",
     nullptr,
     {{touch(K::finger_down, 200, 440), touch(K::finger_up, 200, 440)}, {}, {}},
     {0, 0, 0},
     {"down", "up", "click"}},
    {"press, drag away, release outside: no click",
     nullptr,
     {{touch(K::finger_down, 270, 480)},
      {touch(K::finger_move, 270, 700)},
      {touch(K::finger_up, 270, 700)},
      {}},
     {0, 0, 0, 0},
     {"down", "up"}},
    {"held: down only", nullptr, {{touch(K::finger_down, 270, 480)}, {}, {}}, {0, 0, 0}, {"down"}},
    {"a touch beside the button is the game's",
     nullptr,
     {{touch(K::finger_down, 371, 480)}, {touch(K::finger_up, 371, 480)}, {}},
     {1, 1, 0},
     {}},
    {"a touch that slides onto the button stays the game's",
     nullptr,
     {{touch(K::finger_down, 270, 700)},
      {touch(K::finger_move, 270, 480)},
      {touch(K::finger_up, 270, 480)}},
     {1, 1, 1},
     {}},
    {"not interactable: the touch is the game's",
     [](Button& b, std::size_t) { b.interactable = false; },
     {{touch(K::finger_down, 270, 480)}, {touch(K::finger_up, 270, 480)}},
     {1, 1},
     {}},
    {"inactive object: the touch is the game's",
     [](Button& b, std::size_t) { b.object().set_active(false); },
     {{touch(K::finger_down, 270, 480)}},
     {1},
     {}},
    {"scaled to nothing: the touch is the game's",
     [](Button& b, std::size_t) {
         // Scale zero leaves the target no area, so even a touch on its exact centre must miss.
         b.node().set_local_scale({0, 0, 0});
     },
     {{touch(K::finger_down, 270, 480)}},
     {1},
     {}},
    {"scaled up: a larger target",
     [](Button& b, std::size_t) {
         // Doubles the target to 400 x 200, so x runs from 70 to 470. The touch at 460 hits now
         // and would miss the unscaled right edge at 370.
         b.node().set_local_scale({2, 2, 1});
     },
     {{touch(K::finger_down, 460, 480)}, {touch(K::finger_up, 460, 480)}},
     {0, 0},
     {"down", "up", "click"}},
    {"made untappable while held: released, no click",
     [](Button& b, std::size_t frame) { b.interactable = frame == 0; },
     {{touch(K::finger_down, 270, 480)}, {}, {touch(K::finger_up, 270, 480)}},
     {0, 0, 0},
     {"down", "up"}},
    {"the mouse clicks like a finger",
     nullptr,
     {{touch(K::mouse_move, 270, 480), touch(K::mouse_down, 270, 480)},
      {touch(K::mouse_move, 275, 485)},
      {touch(K::mouse_up, 275, 485)},
      {}},
     {0, 0, 0, 0},
     {"down", "up", "click"}},
    {"a second finger elsewhere while the first holds the button",
     nullptr,
     {{touch(K::finger_down, 270, 480, 0)},
      {touch(K::finger_down, 100, 100, 1)},
      {touch(K::finger_up, 270, 480, 0)},
      {}},
     {0, 1, 1, 1},
     {"down", "up", "click"}},
    {"the same finger id touching again later is a new touch",
     nullptr,
     {{touch(K::finger_down, 270, 480)},
      {touch(K::finger_up, 270, 480)},
      {touch(K::finger_down, 100, 100)},
      {}},
     {0, 0, 1, 1},
     {"down", "up", "click"}},
};

void PrintTo(const Button_Case& c, std::ostream* os) {
    *os << c.name;
}

class Button_Table : public Ui_Fixture, public ::testing::WithParamInterface<Button_Case> {};

TEST_P(Button_Table, EventsAndGameTouches) {
    const Button_Case& c = GetParam();
    Button& b = button({270, 480});
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
        // Runs ahead of the frame's events, so a change made for frame i already applies to them.
        // Cases with no change hold an empty function, and calling that would throw.
        if (c.before) c.before(b, i);
        EXPECT_EQ(frame(c.frames[i]), c.game_touches[i]) << "frame " << i;
    }
    EXPECT_EQ(probe->log, c.events);
}

INSTANTIATE_TEST_SUITE_P(Buttons, Button_Table, ::testing::ValuesIn(button_cases),
                         [](const auto& info) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names and needs them unique, so two cases that differ just in
                             // punctuation would collide. The first case becomes
                             // tap_inside_clicks.
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST_F(Ui_Fixture, TheButtonOnTopTakesTheTouch) {
    // The two overlap from x 200 to 370, and the touch at 280 lies in both.
    Button& below = button({270, 480}, "Below");
    Button& above = button({300, 480}, "Above");  // made later: drawn on top
    // Both buttons log to the same probe. With this click removed, a touch taken by the lower
    // button would leave only down and up, and a touch taken by both would log down twice.
    below.on_click.clear();
    frame({touch(K::finger_down, 280, 480)});
    EXPECT_TRUE(above.is_held());
    EXPECT_FALSE(below.is_held());
    frame({touch(K::finger_up, 280, 480)});
    EXPECT_EQ(probe->log, (std::vector<std::string>{"down", "up", "click"}));
}

// A page that a button opens: made by the click handler (step 3 of the frame), it has
// its first-frame step and first update in that same frame.
struct Opened_Page : Component {
    // Zero stands for not run yet, which is how update() keeps the first frame number and ignores
    // later ones.
    std::int64_t started = 0, first_update = 0;
    void on_start() override { started = time().frame_count; }
    void update() override {
        if (!first_update) first_update = time().frame_count;
    }
};
struct Page_Opener : Component {
    Opened_Page* page = nullptr;
    // Runs inside the button's click event, so the page is created in the middle of a frame rather
    // than between frames.
    void Open() { page = &world().create_object("page").add<Opened_Page>(); }
    template <class M>
    static void methods(M& m) {
        m("Open", &Page_Opener::Open);
    }
};

TEST_F(Ui_Fixture, AnObjectMadeByAClickHasItsFirstFrameInTheFrameOfTheClick) {
    register_component<Page_Opener>("Page_Opener");
    auto& opener = world.create_object("Opener").add<Page_Opener>();
    Button& b = button({270, 480});
    b.on_click = {{opener.object(), "Page_Opener.Open"}};
    frame({touch(K::finger_down, 270, 480)});
    frame({touch(K::finger_up, 270, 480)});
    ASSERT_NE(opener.page, nullptr);
    const std::int64_t click_frame = world.time().frame_count;
    EXPECT_EQ(opener.page->started, click_frame);
    EXPECT_EQ(opener.page->first_update, click_frame);
}

TEST_F(Ui_Fixture, ALetterboxedScreenMapsTouchesToReferencePixels) {
    // A landscape drawable: the 540 x 960 reference screen sits in its middle third.
    world.input().push({K::resize, 0, {}, 1620, 960});
    // The scale is 960 / 960 = 1 and each bar is (1620 - 540) / 2 = 540 wide, so the button's
    // centre is at drawable x 270 + 540 = 810. Drawable x 270 maps to reference x -270, off the
    // screen.
    button({270, 480});
    EXPECT_EQ(frame({touch(K::finger_down, 270, 480)}), 1) << "the bar beside the game";
    frame({touch(K::finger_up, 270, 480)});
    frame({});
    EXPECT_EQ(frame({touch(K::finger_down, 810, 480)}), 0);
    frame({touch(K::finger_up, 810, 480)});
    EXPECT_EQ(probe->log, (std::vector<std::string>{"down", "up", "click"}));
}

TEST(Screen_Mapping, FitsTheReferenceScreenAtItsAspect) {
    struct Case {
        int w, h;
        float scale;
        int x, y, vw, vh;
    };
    // The scale is the smaller of w / 540 and h / 960, and the leftover space is split evenly. For
    // 270 x 960 that is min(0.5, 1) = 0.5, a 270 x 480 viewport, and an offset of (960 - 480) / 2
    // = 240.
    const Case cases[] = {
        {540, 960, 1, 0, 0, 540, 960},      {1080, 1920, 2, 0, 0, 1080, 1920},
        {1620, 960, 1, 540, 0, 540, 960},  // wide: bars left and right
        {540, 1200, 1, 0, 120, 540, 960},  // tall phone: bars above and below
        {270, 960, 0.5f, 0, 240, 270, 480},
    };
    for (const Case& c : cases) {
        Screen_Mapping m = Screen_Mapping::fit(c.w, c.h);
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_FLOAT_EQ(m.scale, c.scale);
        EXPECT_EQ(m.viewport[0], c.x);
        EXPECT_EQ(m.viewport[1], c.y);
        EXPECT_EQ(m.viewport[2], c.vw);
        EXPECT_EQ(m.viewport[3], c.vh);
        Vector2 centre = m.to_reference({c.w / 2.0f, c.h / 2.0f});
        EXPECT_NEAR(centre.x, 270, 0.5f);
        EXPECT_NEAR(centre.y, 480, 0.5f);
        // In some sizes this point lies in a bar: at 1620 x 960 its reference x is -530. The round
        // trip therefore also requires that the mapping does not clamp outside the viewport.
        Vector2 back = m.to_drawable(m.to_reference({10, 20}));
        EXPECT_NEAR(back.x, 10, 1e-3f);
        EXPECT_NEAR(back.y, 20, 1e-3f);
    }
}

}  // namespace
}  // namespace tumble
