/*
 * Checks that touch script text turns into timed finger events and that bad text is refused with
 * an error. A good script goes through the parser into a player, which feeds one frame's touches
 * to an Input. The failing scripts are judged by the error's kind, place and wording.
 */
#include <gtest/gtest.h>

#include "engine/touch_script.h"

using namespace tumble;

namespace {

TEST(Touch_Script, ReadsFramesPhasesAndPositions) {
    // The comment and the blank line yield no touches, so index 1 is the move, whose optional last
    // number is the finger.
    auto s = parse_touch_script("# drag\n30 down 270 480\n\n31 move 270.5 430 1\n40 up 270 300\n");
    ASSERT_TRUE(s) << s.error().text();
    ASSERT_EQ(s->touches.size(), 3u);
    EXPECT_EQ(s->touches[1].frame, 31);
    EXPECT_EQ(s->touches[1].event.kind, Input_Event::Kind::finger_move);
    EXPECT_FLOAT_EQ(s->touches[1].event.position.x, 270.5f);
    EXPECT_EQ(s->touches[1].event.finger, 1);

    Touch_Script_Player player(*s);
    Input in;
    player.feed(in, 30);
    // The touch is fed before begin_frame, and is then seen as just begun.
    in.begin_frame();
    ASSERT_EQ(in.touch_count(), 1);
    EXPECT_EQ(in.touch(0)->phase, Touch_Phase::began);
}

TEST(Touch_Script, RefusesMalformedLinesNamingTheKindAndLine) {
    using E = Touch_Script_Error;
    struct Case {
        const char* text;
        E kind;
        int line;
    };
    // Comments and blank lines still count towards the line number. Frame 0 after frame 1 is
    // bad_frame rather than out_of_order, and 1e39 is refused because it overflows a float.
    const Case cases[] = {
        {"30 down 1", E::wrong_words, 1},
        {"# two words\n\n1 down 1 1 0 7", E::wrong_words, 3},
        {"1 down 1 1\n0 down 1 1", E::bad_frame, 2},
        {"x down 1 1", E::bad_frame, 1},
        {"3 press 1 1", E::unknown_phase, 1},
        {"3 down x 1", E::bad_position, 1},
        {"3 up 1 1 -1", E::bad_finger, 1},
        {"3 up 1 1 one", E::bad_finger, 1},
        {"5 up 1 1\n4 up 1 1", E::out_of_order, 2},
        // Positions must be somewhere on a screen.
        {"3 down nan 1", E::bad_position, 1},
        {"3 down 1 inf", E::bad_position, 1},
        {"1 down 1 1\n3 move -infinity 1", E::bad_position, 2},
        {"3 down 1e39 1", E::bad_position, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto s = parse_touch_script(c.text);
        ASSERT_FALSE(s);
        EXPECT_EQ(s.error().kind, c.kind) << s.error().text();
        EXPECT_EQ(s.error().where, "line " + std::to_string(c.line));
    }
}

// The player sees the file and line as a compiler names them.
TEST(Touch_Script, AScriptFromAFileIsNamedByFileAndLine) {
    auto s = parse_touch_script("1 down 1 1\n3 press 1 1\n", "drag.txt");
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().text(),
              "drag.txt:2: the phase must be down, move, up or cancel, not \"press\"");
}

}  // namespace
