#include <gtest/gtest.h>

#include "engine/touch_script.h"

using namespace tumble;

namespace {

TEST(Touch_Script, ReadsFramesPhasesAndPositions) {
    Touch_Script_Error e;
    auto s =
        parse_touch_script("# drag\n30 down 270 480\n\n31 move 270.5 430 1\n40 up 270 300\n", e);
    ASSERT_TRUE(s);
    ASSERT_EQ(s->touches.size(), 3u);
    EXPECT_EQ(s->touches[1].frame, 31);
    EXPECT_EQ(s->touches[1].event.kind, Input_Event::Kind::finger_move);
    EXPECT_FLOAT_EQ(s->touches[1].event.position.x, 270.5f);
    EXPECT_EQ(s->touches[1].event.finger, 1);

    Touch_Script_Player player(*s);
    Input in;
    player.feed(in, 30);
    in.begin_frame();
    ASSERT_EQ(in.touch_count(), 1);
    EXPECT_EQ(in.touch(0)->phase, Touch_Phase::began);
}

TEST(Touch_Script, RefusesMalformedLinesNamingTheLine) {
    struct Case {
        const char* text;
        int line;
    };
    const Case cases[] = {
        {"30 down 1", 1},
        {"1 down 1 1\n0 down 1 1", 2},
        {"3 press 1 1", 1},
        {"3 down x 1", 1},
        {"3 up 1 1 -1", 1},
        {"5 up 1 1\n4 up 1 1", 2},
        // Positions must be somewhere on a screen.
        {"3 down nan 1", 1},
        {"3 down 1 inf", 1},
        {"1 down 1 1\n3 move -infinity 1", 2},
        {"3 down 1e39 1", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Touch_Script_Error e;
        EXPECT_FALSE(parse_touch_script(c.text, e));
        EXPECT_EQ(e.line, c.line);
    }
}

}  // namespace
