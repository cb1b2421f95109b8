// The story camera: still until the playback starts, then a drag turns its reference
// within 20 degrees of pitch and yaw, lifting the finger sends it back to rest and the
// camera follows gradually. The treasure box of a complete story opens at once, and the
// merit text grows to its full size.
#include <gtest/gtest.h>

#include <cmath>

#include "Treasure_Box/Story_Framing_Ctrl.h"
#include "story_world.h"

namespace tumble {
namespace {

struct Story_Camera : Story_World {
    Vector2 finger{500, 500};
    void touch(Input_Event::Kind kind, Vector2 at) {
        finger = at;
        world.input().push({kind, 1, at});
        frames(1);
    }
    void drag_by(Vector2 d, int moves = 1) {
        for (int i = 0; i < moves; ++i) touch(Input_Event::Kind::finger_move, finger + d);
    }
    Vector reference_angles() const { return reference.node().local_euler_angles(); }
};

TEST_F(Story_Camera, TouchesDoNotMoveItBeforeThePlaybackStarts) {
    build("0");
    Vector at = camera.node().position();
    Rotation facing = camera.node().rotation();
    touch(Input_Event::Kind::finger_down, {500, 500});
    drag_by({40, 25}, 10);
    touch(Input_Event::Kind::finger_up, finger);
    EXPECT_EQ(reference.node().local_rotation(), identity_rotation);
    EXPECT_EQ(camera.node().position(), at);
    EXPECT_EQ(camera.node().rotation(), facing);
}

TEST_F(Story_Camera, ADragTurnsTheYawUpToTwentyDegrees) {
    build("0", Story_Tables{0, 100000});
    story->Anim_Ctrl(true, 50000);
    touch(Input_Event::Kind::finger_down, {500, 500});
    const float per_move = 100 * story->touch_scal_fix;  // degrees for 100 pixels
    drag_by({100, 0});
    EXPECT_NEAR(reference_angles().y, per_move, 1e-3f);
    drag_by({100, 0}, 200);
    EXPECT_NEAR(reference_angles().y, 20, 1e-3f);
    EXPECT_NEAR(reference_angles().z, 0, 1e-3f);
    // The other way: down to 340 and no further.
    drag_by({-100, 0}, 400);
    EXPECT_NEAR(reference_angles().y, 340, 1e-3f);
}

TEST_F(Story_Camera, APitchThatWouldReach330StaysAt340) {
    build("0", Story_Tables{0, 100000});
    story->Anim_Ctrl(true, 50000);
    touch(Input_Event::Kind::finger_down, {500, 500});
    // Upward by 30 degrees of turn about the reference's left axis.
    drag_by({0, 30 / story->touch_scal_fix});
    EXPECT_NEAR(reference_angles().x, 340, 1e-3f);
}

TEST_F(Story_Camera, LiftingTheFingerReturnsToRestAndTheCameraFollows) {
    build("0", Story_Tables{0, 100000});
    story->Anim_Ctrl(true, 50000);
    touch(Input_Event::Kind::finger_down, {500, 500});
    drag_by({150, 0}, 3);
    frames(120);  // the camera catches up with the turned reference
    Rotation rest = identity_rotation;
    touch(Input_Event::Kind::finger_up, finger);
    EXPECT_EQ(reference.node().local_rotation(), rest);
    // Each frame closes 3 x frame time of the remaining turn.
    Rotation before = camera.node().rotation();
    float gap_before =
        std::acos(std::min(1.0f, std::abs(glm::dot(before, reference.node().rotation()))));
    frames(1);
    Rotation after = camera.node().rotation();
    float gap_after =
        std::acos(std::min(1.0f, std::abs(glm::dot(after, reference.node().rotation()))));
    EXPECT_GT(gap_before, 0.01f);
    EXPECT_NEAR(gap_after / gap_before, 1 - 3 * sixtieth, 0.01f);
    frames(240);
    EXPECT_TRUE(near(camera.node().rotation(), reference.node().rotation(), 1e-5f));
}

TEST_F(Story_Camera, TheMouseTurnsLikeAFinger) {
    build("0");
    world.input().mouse_is_touch = false;
    world.input().push({Input_Event::Kind::mouse_move, 0, {200, 200}});
    world.input().push({Input_Event::Kind::mouse_down, 0, {200, 200}});
    frames(1);
    story->Cam_Ctrl_For_Editor();
    world.input().push({Input_Event::Kind::mouse_move, 0, {200 + 5 / story->touch_scal_fix, 200}});
    frames(1);
    story->Cam_Ctrl_For_Editor();
    EXPECT_NEAR(reference_angles().y, 5, 1e-2f);
    world.input().push({Input_Event::Kind::mouse_up, 0, {0, 0}});
    frames(1);
    story->Cam_Ctrl_For_Editor();
    EXPECT_EQ(reference.node().local_rotation(), identity_rotation);
}

// The pivot above the orbit reference takes the current step's framing (entry g at x = g
// here, the last for the complete story). Before the playback the camera waits on the
// reference, so the story opens on its step; once playing, a new step's framing is glided
// to, and the orbit still turns the reference under the pivot.
struct Story_Framing : Story_World {
    Story_Framing_Ctrl* framing = nullptr;
    void build_framed(std::int64_t total) {
        build(std::to_string(total).c_str(), {}, [&] {
            framing = &reference.node().parent().object().add<Story_Framing_Ctrl>();
            for (int g = 0; g <= 56; ++g) {
                framing->step_pos_list.push_back(Vector(g, 1, 0));
                framing->step_rot_list.push_back(euler_to_rotation(Vector(0, g, 0)));
            }
        });
        frames(1);
    }
};

TEST_F(Story_Framing, TheCameraWaitsOnTheStepsFramingThenGlidesToTheNext) {
    build_framed(Story_Tables{}.T(12) + 99);
    EXPECT_EQ(reference.node().position(), Vector(12, 1, 0));
    EXPECT_EQ(camera.node().position(), reference.node().position());
    EXPECT_TRUE(near(camera.node().rotation(), euler_to_rotation(Vector(0, 12, 0))));

    story->Anim_Ctrl(true, T(13) + 50);
    play_through();
    EXPECT_EQ(story->now_index_in_all_clip, 13);
    EXPECT_EQ(reference.node().position(), Vector(13, 1, 0));
    const float gap = glm::length(camera.node().position() - reference.node().position());
    EXPECT_GT(gap, 0) << "the camera jumped instead of gliding";
    EXPECT_LT(gap, 1);
    frames(240);
    EXPECT_TRUE(near(camera.node().position(), reference.node().position(), 1e-3f));

    // A drag still turns the reference, under the pivot.
    world.input().push({Input_Event::Kind::finger_down, 1, {500, 500}});
    frames(1);
    world.input().push({Input_Event::Kind::finger_move, 1, {540, 500}});
    frames(1);
    EXPECT_NE(reference.node().local_rotation(), identity_rotation);
    EXPECT_EQ(reference.node().position(), Vector(13, 1, 0));
}

TEST_F(Story_Framing, ACompleteStoryTakesTheLastFraming) {
    build_framed(Story_Tables{}.T(56) + 5);
    EXPECT_EQ(reference.node().position(), Vector(56, 1, 0));
}

TEST_F(Story_World, ACompleteStoryOpensTheBoxAtOnce) {
    build(std::to_string(Story_Tables{}.T(56) + 250).c_str());
    Node merit_node = merit.node();
    story->Anim_Ctrl(true, T(56) + 250);
    EXPECT_FALSE(box.active_self());
    EXPECT_EQ(merit_node.local_scale(), Vector(0));
    // A quarter of a second: the lid swings from -90 to -200 degrees.
    frames(14);
    EXPECT_EQ(merit_node.local_scale(), Vector(0));
    frames(1);
    EXPECT_TRUE(near(lid.node().local_rotation(), euler_to_rotation(Vector(-200, 0, 0))));
    EXPECT_EQ(story->gongde_txt->text, "功德量\n250");
    EXPECT_GT(merit_node.local_scale().x, 0);
    EXPECT_LT(merit_node.local_scale().x, 0.02f);
    // Half a second more: exactly full size, and the sequence is done.
    frames(29);
    EXPECT_EQ(merit_node.local_scale(), Vector(0.2f));
    merit_node.set_local_scale(Vector(1));
    frames(1);
    EXPECT_EQ(merit_node.local_scale(), Vector(1));
}

}  // namespace
}  // namespace tumble
