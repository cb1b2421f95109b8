// The watcher's head: the limits of its looking direction, following a target, and the
// smooth turn back to its rest pose.
#include <gtest/gtest.h>

#include <cmath>

#include "Scripts/Mr_Tovik_Ctrl.h"
#include "engine/component_types.h"
#include "engine/world.h"
#include "game.h"

using namespace tumble;

namespace {

TEST(Watcher, EulerFixHoldsTheTiltBetween335And40AndDropsTheRoll) {
    struct Case {
        float x, x_fixed;
    };
    const Case cases[] = {
        {0, 0},     {25, 25},      {40, 40},   {40.01f, 40},  {90, 40},   {179.9f, 40},
        {180, 180}, {180.1f, 335}, {270, 335}, {334.9f, 335}, {335, 335}, {359.5f, 359.5f},
    };
    for (const Case& c : cases) {
        Vector fixed = Mr_Tovik_Ctrl::Euler_Fix(Vector(c.x, 123.5f, 77));
        EXPECT_EQ(fixed, Vector(c.x_fixed, 123.5f, 0)) << "x = " << c.x;
    }
}

float degrees_between(Rotation a, Rotation b) {
    float d = std::min(1.0f, std::abs(glm::dot(a, b)));
    return glm::degrees(2 * std::acos(d));
}

struct Watching : ::testing::Test {
    World world{1};
    Obj watcher, head, target;
    Mr_Tovik_Ctrl* tovik = nullptr;
    // The head bone's own frame is rolled half a turn against where the face looks.
    const Rotation rest = euler_to_rotation(Vector(0, 180, 180));

    Watching() {
        register_game_components();
        world.begin_build();
        watcher = world.create_object("Watcher");
        head = world.create_object("Head", watcher.node());
        head.node().set_local_position(Vector(0, 2, 0));
        head.node().set_rotation(rest);
        target = world.create_object("Target");
        tovik = &watcher.add<Mr_Tovik_Ctrl>();
        tovik->head_bone_trans = head.node();
        world.end_build();
        tovik->look_at_trans = target.node();
    }
    void seconds(float s) {
        for (int i = 0; i < static_cast<int>(s * 60); ++i) world.run_frame(1.0f / 60);
    }
    Vector head_forward() const { return head.node().forward(); }
};

TEST_F(Watching, LooksAtTheTargetWithinTheTiltLimits) {
    const float up25 = glm::radians(25.0f), down40 = glm::radians(40.0f);
    struct Case {
        Vector target;  // relative to the head
        Vector forward;
    };
    const Case cases[] = {
        {Vector(10, 0, 0), Vector(1, 0, 0)},
        {Vector(0, -1, 10), glm::normalize(Vector(0, -1, 10))},
        {Vector(0, 3, 3), Vector(0, std::sin(up25), std::cos(up25))},           // 45 up: held at 25
        {Vector(0, 100, 10), Vector(0, std::sin(up25), std::cos(up25))},        // steeply above
        {Vector(0, -100, 10), Vector(0, -std::sin(down40), std::cos(down40))},  // below
    };
    for (const Case& c : cases) {
        target.node().set_position(head.node().position() + c.target);
        seconds(3);
        Vector f = head_forward();
        EXPECT_NEAR(f.x, c.forward.x, 1e-3) << c.target.x << " " << c.target.y;
        EXPECT_NEAR(f.y, c.forward.y, 1e-3) << c.target.x << " " << c.target.y;
        EXPECT_NEAR(f.z, c.forward.z, 1e-3) << c.target.x << " " << c.target.y;
        // No roll: the head's side axis stays level.
        EXPECT_NEAR(head.node().right().y, 0, 1e-3);
    }
}

TEST_F(Watching, TurnsSmoothlyBackToRestWhenToldToStopLooking) {
    target.node().set_position(Vector(10, 2, 0));
    seconds(2);
    float away = degrees_between(head.node().rotation(), rest);
    ASSERT_GT(away, 45);

    tovik->stop_look_at = true;
    float last = away;
    for (int i = 0; i < 180; ++i) {
        world.run_frame(1.0f / 60);
        float now = degrees_between(head.node().rotation(), rest);
        EXPECT_LE(now, last + 1e-3);
        if (last > 1) {
            EXPECT_GT(now, last * 0.85f);  // eases: no jump in a single frame
        }
        last = now;
    }
    EXPECT_LT(last, 0.05f);

    // Told to look again, it turns back to the target.
    tovik->stop_look_at = false;
    seconds(3);
    EXPECT_NEAR(head_forward().x, 1, 1e-3);
}

}  // namespace
