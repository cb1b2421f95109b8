// The story camera: still until the playback starts, then a drag turns its reference
// within 20 degrees of pitch and yaw, lifting the finger sends it back to rest and the
// camera follows gradually. The treasure box of a complete story opens at once, and the
// merit text grows to its full size.
#include <gtest/gtest.h>

#include <cmath>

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
