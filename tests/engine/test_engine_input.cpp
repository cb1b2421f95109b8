// Touches from queued events, and a whole-run determinism check.
#include <cstring>

#include "engine/physics.h"
#include "engine_fixture.h"

using namespace tumble;
using namespace tumble::testing;

namespace {

using K = Input_Event::Kind;
using P = Touch_Phase;

// The finger defaults to 0, so a press, its moves and its release built without one belong to the
// same finger; a test with two touches has to pass it.
Input_Event ev(K kind, float x, float y, int finger = 0) {
    return {kind, finger, {x, y}};
}

// Both events are queued before the first frame, yet the phases must come out one per frame. The
// release is held back until the second frame, and an ended touch still counts for that frame, so
// the list is empty only in the third.
TEST(Input, AQuickTapInsideOneFrameIsNotLost) {
    Input in;
    in.push(ev(K::finger_down, 10, 10));
    in.push(ev(K::finger_up, 10, 10));
    in.begin_frame();
    ASSERT_EQ(in.touch_count(), 1);
    EXPECT_EQ(in.touch(0)->phase, P::began);
    in.begin_frame();
    ASSERT_EQ(in.touch_count(), 1);
    EXPECT_EQ(in.touch(0)->phase, P::ended);
    in.begin_frame();
    EXPECT_EQ(in.touch_count(), 0);
}

TEST(Input, AGestureInsideOneFrameIsSeenAsItWasMadeFrameByFrame) {
    // Everything arrives in the first frame (a 50 ms frame of the software renderer).
    struct Case {
        const char* name;
        std::vector<Input_Event> events;
        std::vector<std::pair<P, float>> seen;  // phase and x after each frame
        bool lifted = true;                     // and then no touch
    };
    // In the flick, frame one stops at the press and shows x = 10, although 20 and 30 are already
    // queued. Frame two merges both moves into one at 30, and the release waits for frame three.
    // In the last case the ended touch takes x = 12 from the release itself, and the later move to
    // 90 changes nothing.
    const Case cases[] = {
        {"a flick: press, moves, release",
         {ev(K::finger_down, 10, 0), ev(K::finger_move, 20, 0), ev(K::finger_move, 30, 0),
          ev(K::finger_up, 30, 0)},
         {{P::began, 10}, {P::moved, 30}, {P::ended, 30}}},
        {"a press and a move",
         {ev(K::finger_down, 10, 0), ev(K::finger_move, 40, 0)},
         {{P::began, 10}, {P::moved, 40}, {P::stationary, 40}},
         false},
        {"a move after the release is not the touch's",
         {ev(K::finger_down, 10, 0), ev(K::finger_up, 12, 0), ev(K::finger_move, 90, 0)},
         {{P::began, 10}, {P::ended, 12}}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Input in;
        for (const auto& e : k.events) in.push(e);
        for (std::size_t i = 0; i < k.seen.size(); ++i) {
            SCOPED_TRACE(i);
            in.begin_frame();
            // ASSERT rather than EXPECT: a wrong count must end the test before touch(0) is
            // dereferenced.
            ASSERT_EQ(in.touch_count(), 1);
            EXPECT_EQ(in.touch(0)->phase, k.seen[i].first);
            EXPECT_FLOAT_EQ(in.touch(0)->position.x, k.seen[i].second);
        }
        in.begin_frame();
        EXPECT_EQ(in.touch_count(), k.lifted ? 0 : 1);
    }
}

TEST(Input, AMouseButtonThatIsNoTouchShowsAQuickClickForAFrame) {
    Input in;
    in.mouse_is_touch = false;
    in.push(ev(K::mouse_down, 10, 5));
    in.push(ev(K::mouse_move, 20, 5));
    in.push(ev(K::mouse_up, 20, 5));
    in.begin_frame();
    EXPECT_TRUE(in.mouse_down());
    // The move to 20 is already queued, but the frame of the press keeps the position of the
    // press. Move and release are both taken in the next frame.
    EXPECT_FLOAT_EQ(in.mouse_position().x, 10);
    in.begin_frame();
    EXPECT_FALSE(in.mouse_down());
    EXPECT_FLOAT_EQ(in.mouse_position().x, 20);
    EXPECT_EQ(in.touch_count(), 0);
}

TEST(Input, MouseButtonDrivesTheFirstTouch) {
    struct Step {
        std::vector<Input_Event> events;
        int touches;
        P phase;
        float x;
    };
    // One Input runs through all the steps, so each row starts from the state the rows above it
    // left, and their order matters. In rows with no touches the phase and x are fillers that are
    // not compared.
    const Step steps[] = {
        {{ev(K::mouse_move, 5, 5)}, 0, P::began, 0},  // hovering is no touch
        {{ev(K::mouse_down, 5, 5)}, 1, P::began, 5},
        {{}, 1, P::stationary, 5},
        {{ev(K::mouse_move, 8, 5), ev(K::mouse_move, 9, 5)}, 1, P::moved, 9},
        {{}, 1, P::stationary, 9},
        {{ev(K::mouse_up, 9, 5)}, 1, P::ended, 9},
        {{}, 0, P::began, 0},
    };
    Input in;
    int i = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(i++);
        for (const auto& e : s.events) in.push(e);
        in.begin_frame();
        ASSERT_EQ(in.touch_count(), s.touches);
        if (s.touches) {
            EXPECT_EQ(in.touch(0)->phase, s.phase);
            EXPECT_FLOAT_EQ(in.touch(0)->position.x, s.x);
        }
    }
}

TEST(Input, FirstTouchStaysFirst) {
    Input in;
    in.push(ev(K::finger_down, 1, 1, 3));
    in.push(ev(K::finger_down, 2, 2, 1));
    in.begin_frame();
    ASSERT_EQ(in.touch_count(), 2);
    EXPECT_EQ(in.touch(0)->finger, 3);
    in.push(ev(K::finger_up, 1, 1, 3));
    // The first frame shows finger 3 as ended and still at index 0; the second drops it, and
    // finger 1 moves up. The order is that of arrival, not of finger numbers.
    in.begin_frame();
    in.begin_frame();
    ASSERT_EQ(in.touch_count(), 1);
    EXPECT_EQ(in.touch(0)->finger, 1);
}

// A small scene of wanderers driven by random draws, rigid bodies and sequences.
struct Wanderer : Component {
    void on_start() override { start(wander()); }
    Sequence wander() {
        for (;;) {
            Vector aim(random().range(-5.0f, 5.0f), random().range(0, 10), 0);
            auto* body = get<Rigid_Body>();
            // The body is fetched without a null check, so the object needs its Rigid_Body before
            // the sequence runs. The push grows with the distance to the aim: 3 units away at 1/60
            // s adds 0.05 to the velocity.
            body->velocity += (aim - node().position()) * time().frame_time;
            node().rotate_about_own_axis(static_cast<float>(random().range(0, 90)), {0, 1, 0});
            // The wait is what hands control back to the frame; without it the endless loop would
            // never return. Its random length also spreads the wanderers' draws over different
            // frames.
            co_await seconds(random().range(0.01f, 0.2f));
        }
    }
};

std::uint64_t run_and_hash(std::uint32_t seed) {
    World world(seed);
    world.register_scene("w", [](World& w) {
        for (int i = 0; i < 20; ++i) {
            auto o = w.create_object("w" + std::to_string(i));
            o.add<Rigid_Body>();
            o.add<Wanderer>();
        }
    });
    world.load_scene_now("w");
    // Ten seconds of game time, long enough for dozens of passes per wanderer, so that a small
    // difference has time to grow.
    for (int i = 0; i < 600; ++i) world.run_frame(1.0f / 60);
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&](const void* p, std::size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    for (Obj o : world.roots()) {
        Vector p = o.node().position();
        Rotation r = o.node().rotation();
        // The raw bytes are hashed, not the values: 0 and -0 count as different, and padding
        // inside Vector or Rotation would be hashed too.
        mix(&p, sizeof p);
        mix(&r, sizeof r);
    }
    return h;
}

TEST(Determinism, TheSameSeedGivesTheSameWorldBitForBit) {
    EXPECT_EQ(run_and_hash(11), run_and_hash(11));
    // Without this a hash that ignored the world's state would pass the line above.
    EXPECT_NE(run_and_hash(11), run_and_hash(12));
}

}  // namespace
