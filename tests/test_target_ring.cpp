// Target rings: colours from number and place, growth, and the flight into the trail.
#include <cmath>

#include "test_target_ring_world.h"

using namespace tumble;
using namespace tumble::testing;

namespace {

struct Rings : Target_World {
    Rings() { build(/*with_spawner=*/false); }
    Template t = make_ring_template(world);
    Target_Ring_Ctrl& make(int score, int index, int rot_mark = 0) {
        Obj o = world.instantiate(t);
        auto* r = o.get<Target_Ring_Ctrl>();
        r->score = score;
        r->rot_mark = rot_mark;
        r->Scal_Action(Shot_Target::ring_size(index), index, 0);
        return *r;
    }
    static Text_Mesh* number(Target_Ring_Ctrl& r) {
        return r.node().child(0).object().get<Text_Mesh>();
    }
};

void expect_colour(Colour got, Colour want) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[c], want[c], 1e-4f) << "channel " << c;
}

TEST_F(Rings, ColourComesFromTheNumberAndThePlace) {
    struct Case {
        int score, index;
        float hue, ring_s, ring_v, text_s, text_v;
    } cases[] = {
        {1, 0, 0.755f, 0.9f, 0.77f, 0.1f, 0.95f},   // odd, outermost: darkest
        {2, 9, 0.76f, 0.2f, 0.95f, 0.8f, 0.5f},     // even, innermost: brightest
        {50, 4, 1.0f, 0.2f, 0.85f, 0.8f, 0.5f},     // the hue reaches exactly 1
        {51, 4, 0.005f, 0.9f, 0.85f, 0.1f, 0.95f},  // and starts again just above 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        auto& r = make(c.score, c.index);
        EXPECT_NEAR(r.clr_h, c.hue, 1e-5f);
        EXPECT_NEAR(r.clr_s, c.ring_s, 1e-6f);
        EXPECT_EQ(r.index, c.index);
        expect_colour(r.get<Mesh_Renderer>()->material.colour,
                      hsv_to_rgb(c.hue, c.ring_s, c.ring_v));
        expect_colour(number(r)->colour, hsv_to_rgb(c.hue, c.text_s, c.text_v));
    }
}

TEST_F(Rings, ANewRingGrowsFromTheNextFrameForAQuarterSecond) {
    Obj o = world.instantiate(t);
    o.node().set_local_scale({1, 1, 1});
    auto* r = o.get<Target_Ring_Ctrl>();
    r->Scal_Action(2.6f, 0, 0);
    EXPECT_FALSE(r->is_scaling);  // until the next frame
    frames(1);
    EXPECT_TRUE(r->is_scaling);
    float first = o.node().local_scale().x;
    EXPECT_GT(first, 1);
    EXPECT_LT(first, 1.3f);
    EXPECT_FLOAT_EQ(o.node().local_scale().z, 1);  // depth is never scaled
    int frames_grown = 1;
    while (r->is_scaling && frames_grown < 60) {
        frames(1);
        ++frames_grown;
    }
    EXPECT_NEAR(frames_grown * sixtieth, 0.25f, 1.5f * sixtieth);
    EXPECT_EQ(o.node().local_scale(), Vector(2.6f, 2.6f, 1));
}

TEST_F(Rings, AMovedRingWaitsBeforeGrowing) {
    Obj o = world.instantiate(t);
    o.node().set_local_scale({2.2f, 2.2f, 1});
    auto* r = o.get<Target_Ring_Ctrl>();
    r->Scal_Action(2.6f, 0, 0.2f);
    frames(11);  // 0.183 s
    EXPECT_FALSE(r->is_scaling);
    EXPECT_FLOAT_EQ(o.node().local_scale().x, 2.2f);
    frames(1);  // 0.2 s
    EXPECT_TRUE(r->is_scaling);
}

// Landing places: a circle of radius 4 about z, ten degrees further per number.
TEST_F(Rings, LeavingRingsLandOnTheirPlaceInTheTrail) {
    struct Case {
        int score, rot_mark, index;
        float x, y, phi;
    } cases[] = {
        {1, 0, 0, 0, -4, -90}, {10, 2, 3, 4, 0, 0},  {19, 0, 8, 0, 4, 90},
        {1, 1, 0, 0, -4, 90},  {10, 1, 0, -4, 0, 0}, {19, 3, 5, 0, 4, -90},
    };
    manager->stop_targets_move_back_action = true;  // keep the trail still to see the landing
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "score " << c.score << " mark " << c.rot_mark);
        Obj parent = world.create_object("stack");
        parent.node().set_position({7, -3, 0});
        auto& r = make(c.score, c.index, c.rot_mark);
        r.node().set_parent(parent.node(), false);
        r.node().set_rotation(angle_axis(40, {0, 1, 0}));  // the flight starts from no turn
        Node n = r.node();
        r.Jump_Back(c.index);
        frames(60);
        // Handed over: the ring is a copy in the trail now, where it landed.
        EXPECT_FALSE(n.valid());
        const Mesh_Instances* trail = manager->trail_rings();
        ASSERT_NE(trail, nullptr);
        const Vector p = trail->positions.back();
        EXPECT_NEAR(p.x, c.x, 0.01f);
        EXPECT_NEAR(p.y, c.y, 0.01f);
        EXPECT_FLOAT_EQ(p.z, (10 - c.index) * 1.5f + 4);
        EXPECT_NEAR(std::abs(glm::dot(trail->rotations.back(), angle_axis(c.phi, {0, 0, 1}))), 1,
                    1e-5f);
        EXPECT_EQ(trail->scales.back(), Vector(3, 3, 1));
        parent.destroy();
    }
    EXPECT_EQ(manager->bg_target_trans_list_count, 6);
}

TEST_F(Rings, ALeavingRingCannotBeHitAndOnlyTheInnermostKeepsItsNumber) {
    Obj stack = world.create_object("stack");
    std::vector<Target_Ring_Ctrl*> rings;
    for (int i = 0; i < 3; ++i) {
        rings.push_back(&make(i + 1, i));
        rings.back()->node().set_parent(stack.node(), false);
    }
    frames(20);
    Ray_Hit before = world.ray_cast({0, 0, -5}, {0, 0, 1}, 100);
    ASSERT_TRUE(before);
    std::vector<Node> nodes;
    for (auto* r : rings) {
        nodes.push_back(r->node());
        r->Jump_Back(2);
    }
    // Off the stack at once: no collider for the ray, free of the stack, 1.5 further on.
    EXPECT_FALSE(world.ray_cast({0, 0, -5}, {0, 0, 1}, 100));
    for (auto& n : nodes) {
        EXPECT_FALSE(n.parent().valid());
        EXPECT_FLOAT_EQ(n.position().z, 1.5f);
    }
    Obj carried = nodes[2].child(0).object();
    // The last of three starts its flight 0.15 s in and has landed 0.4 s and a frame later.
    int landed_after = 0;
    while (manager->bg_target_trans_list_count < 3 && landed_after < 100) {
        frames(1);
        ++landed_after;
    }
    EXPECT_GT(landed_after, 30);
    EXPECT_LE(landed_after, 34);
    EXPECT_EQ(manager->old_target_score_text_temp, carried);
    frames(1);
    EXPECT_EQ(nodes[0].child_count(), 0);  // numbers of the others are gone
    EXPECT_EQ(nodes[1].child_count(), 0);
    ASSERT_TRUE(carried.valid());
    EXPECT_NEAR(carried.get<Text_Mesh>()->colour.a, 0.5f, 0.03f);  // faded in to half
}

TEST_F(Rings, ARingKnockedOffWhileGrowingStopsGrowing) {
    auto& r = make(3, 2);
    Node n = r.node();
    frames(2);
    ASSERT_TRUE(r.is_scaling);
    r.Jump_Back(2);
    EXPECT_FALSE(r.is_scaling);
    Vector waiting = n.local_scale();
    frames(5);  // still waiting for its turn to fly
    EXPECT_EQ(n.local_scale(), waiting);
    frames(35);
    ASSERT_NE(manager->trail_rings(), nullptr);
    EXPECT_EQ(manager->trail_rings()->scales.back(), Vector(3, 3, 1));
}

}  // namespace
