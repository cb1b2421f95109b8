// The shrink-away effect: linear from the scale it started with, stepped with physics,
// then the object is gone.
#include <gtest/gtest.h>

#include "Scripts/Shrink_Des.h"
#include "engine/component_types.h"
#include "engine/physics.h"
#include "engine/world.h"
#include "game.h"

using namespace tumble;

namespace {

constexpr float step = 1.0f / 32;

struct Shrinking : ::testing::Test {
    World world{1};
    Obj obj;
    Shrinking() {
        register_game_components();
        // One physics step per frame, both 1/32 s: every step adds an exact 1/16.
        world.time().physics_step = step;
        world.run_frame(step);
        obj = world.create_object("Leaving");
        obj.node().set_local_scale(Vector(2));
        obj.add<Sphere_Collider>();
        obj.add<Shrink_Des>();  // created active: the effect starts now
    }
    void frames(int n, float dt = step) {
        for (int i = 0; i < n; ++i) world.run_frame(dt);
    }
    float scale() const { return obj.node().local_scale().x; }
};

TEST_F(Shrinking, HalvesAScaleOfTwoAtAQuarterSecondThenGoes) {
    EXPECT_TRUE(obj.valid());
    EXPECT_EQ(obj.get<Collider>(), nullptr);
    // The first step ran at creation; seven physics steps later 0.25 s of steps are done.
    frames(6);
    EXPECT_GT(scale(), 1);
    frames(1);
    EXPECT_EQ(obj.node().local_scale(), Vector(1));
    frames(8);  // progress 1: zero scale
    EXPECT_EQ(obj.node().local_scale(), Vector(0));
    EXPECT_TRUE(obj.valid());
    frames(1);  // destroyed at the next physics step
    EXPECT_FALSE(obj.valid());
}

TEST_F(Shrinking, StepsWithPhysicsAndOverwritesAChangedScale) {
    // Frames four times shorter than a physics step: the shrink keeps physics time.
    frames(8, step / 4);
    EXPECT_EQ(scale(), 2 - 2 * 3.0f / 16);  // the creation step and two physics steps
    obj.node().set_local_scale(Vector(7));
    frames(1);
    EXPECT_EQ(scale(), 2 - 2 * 4.0f / 16);
}

}  // namespace
