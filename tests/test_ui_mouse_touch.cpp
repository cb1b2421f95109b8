// The mouse stands in for the first finger: its left button's phases, frame by frame.
#include <gtest/gtest.h>

#include <optional>

#include "engine/input.h"

namespace tumble {
namespace {

using K = Input_Event::Kind;
using P = Touch_Phase;

struct Seen {
    P phase;
    // Only x is checked, as every event in the table has y 100.
    float x;
};

struct Mouse_Case {
    const char* name;
    std::vector<std::vector<Input_Event>> frames;
    std::vector<std::optional<Seen>> touches;  // the mouse's touch after each frame, if any
};

// Pushed with finger 0, yet the touch must come out as finger -1: the kind marks it as the
// mouse's.
Input_Event mouse(K kind, float x) {
    return {kind, 0, {x, 100}};
}

// Each frame shows one phase at most, so events that arrive together are spread out. A press at
// 10, moves to 20 and 30 and a release at 30, all pushed before the first frame, give began at 10,
// moved at 30 with both moves merged, ended at 30, then nothing. A second press without a release
// gives cancelled at the old x 10 first, and began at 50 a frame later.
const Mouse_Case mouse_cases[] = {
    {"press, hold, drag, hold, release",
     {{mouse(K::mouse_down, 10)},
      {},
      {mouse(K::mouse_move, 20), mouse(K::mouse_move, 30)},
      {},
      {mouse(K::mouse_up, 30)},
      {}},
     {Seen{P::began, 10}, Seen{P::stationary, 10}, Seen{P::moved, 30}, Seen{P::stationary, 30},
      Seen{P::ended, 30}, std::nullopt}},
    {"hovering is no touch",
     {{mouse(K::mouse_move, 5)}, {mouse(K::mouse_move, 6)}},
     {std::nullopt, std::nullopt}},
    {"a click inside one frame is seen as began, then ended",
     {{mouse(K::mouse_down, 10), mouse(K::mouse_up, 12)}, {}, {}},
     {Seen{P::began, 10}, Seen{P::ended, 12}, std::nullopt}},
    {"moves right after the press wait a frame: the touch begins where it was pressed",
     {{mouse(K::mouse_down, 10), mouse(K::mouse_move, 15)}, {}},
     {Seen{P::began, 10}, Seen{P::moved, 15}}},
    {"a whole flick inside one frame is seen as began, moved, ended",
     {{mouse(K::mouse_down, 10), mouse(K::mouse_move, 20), mouse(K::mouse_move, 30),
       mouse(K::mouse_up, 30)},
      {},
      {},
      {}},
     {Seen{P::began, 10}, Seen{P::moved, 30}, Seen{P::ended, 30}, std::nullopt}},
    {"moving after the release is hovering again",
     {{mouse(K::mouse_down, 10)}, {mouse(K::mouse_up, 10), mouse(K::mouse_move, 40)}, {}},
     {Seen{P::began, 10}, Seen{P::ended, 10}, std::nullopt}},
    {"a press whose release was lost cancels the old touch first",
     {{mouse(K::mouse_down, 10)}, {mouse(K::mouse_down, 50)}, {}},
     {Seen{P::began, 10}, Seen{P::cancelled, 10}, Seen{P::began, 50}}},
};

void PrintTo(const Mouse_Case& c, std::ostream* os) {
    *os << c.name;
}

class Mouse_Table : public ::testing::TestWithParam<Mouse_Case> {};

TEST_P(Mouse_Table, PhasesFrameByFrame) {
    const Mouse_Case& c = GetParam();
    Input in;
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        for (const auto& e : c.frames[i]) in.push(e);
        // Pushed events show up in the touches after begin_frame(), so the order push,
        // begin_frame, read matters. It also runs for empty frames, where began turns into
        // stationary or a waiting event is played.
        in.begin_frame();
        const auto& want = c.touches[i];
        // Fatal on a mismatch, because touch(0) is dereferenced below. For an empty entry the
        // count of 0 is the whole check.
        ASSERT_EQ(in.touch_count(), want ? 1 : 0);
        if (!want) continue;
        EXPECT_EQ(in.touch(0)->finger, -1);
        EXPECT_EQ(in.touch(0)->phase, want->phase);
        EXPECT_FLOAT_EQ(in.touch(0)->position.x, want->x);
    }
}

INSTANTIATE_TEST_SUITE_P(Mouse, Mouse_Table, ::testing::ValuesIn(mouse_cases),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST(Mouse_And_Fingers, RealTouchesAreFingersBesideTheMouse) {
    Input in;
    in.push({K::finger_down, 0, {5, 5}});
    // Both events carry finger 0 and must still stay two touches, in the order they were pushed.
    in.push(mouse(K::mouse_down, 10));
    in.begin_frame();
    ASSERT_EQ(in.touch_count(), 2);
    EXPECT_EQ(in.touch(0)->finger, 0);
    EXPECT_EQ(in.touch(1)->finger, -1);
}

TEST(Claimed_Fingers, StayOutOfTheGamesTouchesUntilTheyLift) {
    Input in;
    in.push({K::finger_down, 0, {5, 5}});
    in.push({K::finger_down, 1, {9, 9}});
    in.begin_frame();
    // Claiming after begin_frame() takes effect in the same frame: finger 0 leaves the game's
    // list, and finger 1 becomes index 0.
    in.claim(0);
    ASSERT_EQ(in.touch_count(), 1);
    EXPECT_EQ(in.touch(0)->finger, 1);
    ASSERT_EQ(in.claimed_touches().size(), 1u);
    EXPECT_EQ(in.claimed_touches()[0].phase, P::began);

    in.push({K::finger_move, 0, {6, 6}});
    in.begin_frame();
    EXPECT_EQ(in.touch_count(), 1);
    EXPECT_EQ(in.claimed_touches()[0].phase, P::moved);
    in.push({K::finger_up, 0, {6, 6}});
    in.begin_frame();
    // Still finger 1 alone: the claim lasts through the frame that reports ended.
    EXPECT_EQ(in.touch_count(), 1);
    EXPECT_EQ(in.claimed_touches()[0].phase, P::ended);
    // The same id touching down again belongs to the game.
    in.push({K::finger_down, 0, {7, 7}});
    // The ended touch is dropped here and its claim with it, so the count of 2 is finger 1, still
    // down, and the new finger 0.
    in.begin_frame();
    EXPECT_EQ(in.touch_count(), 2);
    EXPECT_TRUE(in.claimed_touches().empty());
}

}  // namespace
}  // namespace tumble
