// The round camera: the modes place the delegate's root, the camera eases after the
// delegate; the return travels from the remembered delegate position and ends.
#include <gtest/gtest.h>

#include "Scripts/Cam_Ctrl.h"
#include "engine/component_types.h"
#include "engine/render_components.h"
#include "engine/world.h"
#include "game.h"

namespace tumble {
namespace {

constexpr float sixtieth = 1.0f / 60.0f;
const Vector aim_start{5, 7, 3};
const Vector camera_start{0, 16, -30};

struct Cam_World : ::testing::Test {
    World world{1};
    Obj camera, aim;
    Cam_Ctrl* cam = nullptr;

    Cam_World() {
        register_game_components();
        world.begin_build();
        aim = world.create_object("Aim");
        aim.node().set_position(aim_start);
        camera = world.create_object("Main_Camera");
        camera.node().set_position(camera_start);
        camera.node().set_euler_angles({10, 30, 0});
        camera.add<Camera>();
        cam = &world.create_object("Camera_Rig").add<Cam_Ctrl>();
        cam->aim_trans = aim.node();
        world.end_build();
    }
    Vector camera_pos() const { return camera.node().position(); }
    Vector dele_pos() const { return cam->cam_dele.position(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.run_frame(sixtieth);
    }
};

void expect_near(Vector a, Vector b, float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST_F(Cam_World, TheDelegateHangsAtTheStartingOffsetWithoutTurning) {
    EXPECT_EQ(cam->cam_trans, camera.node());
    EXPECT_EQ(cam->cam_dele_root_origin_pos_rem, aim_start);
    EXPECT_EQ(cam->cam_dele.parent(), cam->cam_dele_root);
    expect_near(cam->cam_dele.local_position(), camera_start - aim_start, 1e-5f);
    EXPECT_EQ(cam->cam_dele.rotation(), identity_rotation);
}

TEST(Cam_Ctrl_In_A_Scene, FindsTheMainCameraBuiltAfterIt) {
    // As in the game scene: the rig comes first, its camera is a child built after it.
    register_game_components();
    World world{1};
    world.begin_build();
    Obj rig = world.create_object("Camera_Rig");
    auto& cam = rig.add<Cam_Ctrl>();
    cam.aim_trans = world.create_object("Aim").node();
    Obj off = world.create_object("Unused_Camera");
    off.add<Camera>();
    off.set_active(false);
    Obj camera = world.create_object("Main_Camera");
    camera.node().set_parent(rig.node());
    camera.add<Camera>();
    world.end_build();
    EXPECT_EQ(cam.cam_trans, camera.node());
}

TEST_F(Cam_World, FollowAndCentredMoveOnlyTheRootAndTheCameraEasesAfterIt) {
    const Vector offset = camera_start - aim_start;
    struct Case {
        int mark;
        Vector aim;
        Vector root;
    } cases[] = {
        {Cam_Ctrl::follow, {8, 12, 4}, {8, 0, 4}},
        {Cam_Ctrl::centred, {8, 12, 4}, {0, 0, 4}},
        {Cam_Ctrl::follow, {-6, 3, 2}, {-6, 0, 2}},
        {2, {1, 1, 1}, {-6, 0, 2}},  // higher modes leave the root where it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mark);
        cam->cam_action_mark = c.mark;
        aim.node().set_position(c.aim);
        // One physics step: the root is placed, the camera closes 2 x 0.02 of the gap.
        Vector before = camera_pos();
        world.run_frame(0.02f);
        expect_near(cam->cam_dele_root.position(), c.root, 1e-5f);
        expect_near(cam->cam_dele.local_position(), offset, 1e-4f);
        EXPECT_EQ(cam->cam_dele.rotation(), identity_rotation);
        expect_near(camera_pos(), before + (dele_pos() - before) * 0.04f, 1e-4f);
        // Given time, it settles on the delegate, looking along +z.
        frames(600);
        expect_near(camera_pos(), dele_pos(), 1e-3f);
        EXPECT_NEAR(camera.node().forward().z, 1, 1e-4f);
    }
}

TEST_F(Cam_World, TheRoundModesMoveTheCameraOnlyAtPhysicsSteps) {
    Vector before = camera_pos();
    world.run_frame(0.005f);  // too short for a physics step
    EXPECT_EQ(camera_pos(), before);
    world.run_frame(0.016f);  // now one is due
    EXPECT_NE(camera_pos(), before);
}

TEST_F(Cam_World, AReturnWithoutAStoryViewStartsFromTheDelegatesFirstPlace) {
    aim.node().set_position({10, 0, 10});
    frames(300);  // the camera has followed elsewhere
    ASSERT_GT(glm::length(camera_pos() - camera_start), 5.0f);
    cam->cam_action_mark = Cam_Ctrl::back_home;
    frames(2);  // read at the next physics step, then once per frame
    // From the delegate's place at the start toward its place at home: both the start.
    expect_near(camera_pos(), camera_start, 1e-4f);
}

TEST_F(Cam_World, TheReturnTravelsFromTheStoryViewInOneSecondAndEnds) {
    cam->cam_action_mark = Cam_Ctrl::story_view;
    frames(600);
    const Vector story_dele = Vector(0, 0, 25) + (camera_start - aim_start);
    expect_near(cam->cam_dele_root.position(), {0, 0, 25}, 1e-5f);
    expect_near(camera_pos(), story_dele, 1e-3f);

    cam->cam_action_mark = Cam_Ctrl::back_home;
    frames(30);  // half way, in a straight line
    expect_near(camera_pos(), story_dele + (camera_start - story_dele) * 0.5f, 1e-3f);
    EXPECT_FALSE(cam->has_finished());
    frames(31);
    expect_near(camera_pos(), camera_start, 1e-4f);
    frames(1);  // the step after the last one ends the sequence
    EXPECT_TRUE(cam->has_finished());

    // Nothing moves the camera any more.
    Vector rest = camera_pos();
    for (int mark : {Cam_Ctrl::follow, Cam_Ctrl::story_view, Cam_Ctrl::back_home}) {
        cam->cam_action_mark = mark;
        frames(30);
        EXPECT_EQ(camera_pos(), rest);
    }
}

TEST_F(Cam_World, ModesBelowTheReturnHoldTheCamera) {
    cam->cam_action_mark = -3;
    Vector before = camera_pos();
    frames(60);
    EXPECT_EQ(camera_pos(), before);
    EXPECT_FALSE(cam->has_finished());
}

}  // namespace
}  // namespace tumble
