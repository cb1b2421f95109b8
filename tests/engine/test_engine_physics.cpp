// Ray casts and rigid bodies.
#include "engine/physics.h"
#include "engine_fixture.h"

using namespace tumble;
using namespace tumble::testing;

namespace {

struct Rays : World_Fixture {
    Obj box(const char* name, Vector at, int layer = 0) {
        auto o = world.create_object(name);
        o.node().set_position(at);
        o.set_layer(layer);
        o.add<Box_Collider>();
        return o;
    }
    // A mask of -1 has every bit set and so lets every layer through. The ray runs from z = -5 to
    // z = 5 along x = y = 0 unless another start is given.
    Collider* cast(int mask = -1, Vector from = {0, 0, -5}) {
        return world.ray_cast(from, {0, 0, 1}, 10, mask).collider;
    }
};

TEST_F(Rays, TheNearestColliderAlongTheRayIsHit) {
    // The farther box is made first, so returning the first collider created would fail here. The
    // one at x = 5 spans 4.5 to 5.5 and lies off the ray.
    auto far = box("far", {0, 0, 3});
    auto near = box("near", {0, 0, 1});
    box("beside", {5, 0, 0});
    EXPECT_EQ(cast(), near.get<Collider>());
    auto hit = world.ray_cast({0, 0, -5}, {0, 0, 1}, 10);
    EXPECT_NEAR(hit.distance, 5.5f, 1e-4f);  // the near face of the unit box at z = 1
    EXPECT_EQ(world.ray_cast({0, 0, -5}, {0, 0, 1}, 5).collider, nullptr);  // too short
    (void)far;
}

TEST_F(Rays, AColliderShrunkToNothingIsNotHitAndHidesNothingBehindIt) {
    auto gone = box("shrunk", {0, 0, 1});
    // A scale of zero cannot be inverted, so a cast that works in the collider's own space needs a
    // case for it. The hit must be the front of the box behind: 2.5 + 5 = 7.5.
    gone.node().set_local_scale(Vector(0));
    auto behind = box("behind", {0, 0, 3});
    auto hit = world.ray_cast({0, 0, -5}, {0, 0, 1}, 10);
    EXPECT_EQ(hit.collider, behind.get<Collider>());
    EXPECT_NEAR(hit.distance, 7.5f, 1e-4f);
    gone.node().set_local_scale(Vector(1));
    EXPECT_EQ(cast(), gone.get<Collider>());
}

TEST_F(Rays, LayerMaskMinusSevenSkipsLayersOneAndTwo) {
    struct Case {
        int layer;
        bool hit;
    };
    // In two's complement -7 is ...11111001: bits 1 and 2 are clear and the others set, so layers
    // 1 and 2 are skipped while 0, 3 and 8 are hit.
    const Case cases[] = {{0, true}, {1, false}, {2, false}, {3, true}, {8, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layer);
        auto o = box("b", {0, 0, 0}, c.layer);
        EXPECT_EQ(cast(-7) != nullptr, c.hit);
        o.destroy();
        frames(1);
    }
}

TEST_F(Rays, InactiveAndDestroyedCollidersAreNeverHit) {
    auto o = box("b", {0, 0, 0});
    o.set_active(false);
    EXPECT_EQ(cast(), nullptr);
    o.set_active(true);
    EXPECT_NE(cast(), nullptr);
    // Here just the component is destroyed and its object lives on; further down the whole object
    // goes. Both must vanish from casts at once.
    o.get<Box_Collider>()->destroy();
    EXPECT_EQ(cast(), nullptr);  // at once, not only after the frame
    frames(1);
    EXPECT_EQ(cast(), nullptr);
    auto p = box("p", {0, 0, 0});
    p.destroy();
    EXPECT_EQ(cast(), nullptr);
}

TEST_F(Rays, ShapesFollowTheirObjectsTransform) {
    // A thin ring-like cylinder, scaled and turned: the ray meets it only where it is.
    auto ring = world.create_object("ring");
    auto& cyl = ring.add<Cylinder_Collider>();
    cyl.radius = 0.5f;
    cyl.height = 0.02f;
    ring.node().set_local_scale({2.6f, 2.6f, 1});
    // The scale widens the radius to 0.5 * 2.6 = 1.3, so x = 1.2 is inside and 1.4 outside.
    // Ignoring the scale would miss both.
    EXPECT_NE(world.ray_cast({1.2f, 0, -5}, {0, 0, 1}, 10).collider, nullptr);
    EXPECT_EQ(world.ray_cast({1.4f, 0, -5}, {0, 0, 1}, 10).collider, nullptr);
    auto ball = world.create_object("ball");
    ball.node().set_position({0, 3, 0});
    ball.add<Sphere_Collider>().radius = 0.5f;
    auto hit = world.ray_cast({0, 3, -5}, {0, 0, 1}, 10);
    EXPECT_EQ(hit.collider, ball.get<Collider>());
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
}

TEST_F(Rays, BodiesMoveByTheirVelocityAtEachPhysicsStepUnlessKinematic) {
    auto o = world.create_object("body");
    auto& body = o.add<Rigid_Body>();
    body.velocity = {1, 0, 0};
    // Five steps of 0.02 s at speed 1 give 0.1. The second five must add nothing, although the
    // velocity is still set.
    frames(5, 0.02f);
    EXPECT_NEAR(o.node().position().x, 0.1f, 1e-5f);
    body.is_kinematic = true;
    frames(5, 0.02f);
    EXPECT_NEAR(o.node().position().x, 0.1f, 1e-5f);
}

}  // namespace
