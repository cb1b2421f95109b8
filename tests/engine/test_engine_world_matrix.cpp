// World matrices are kept between reads: every change to a node's placement, its parent or
// the nodes above it must be seen on the next read, bit for bit as if worked out afresh.
#include <cstring>
#include <functional>

#include "engine_fixture.h"

namespace tumble::testing {
namespace {

// The world matrix worked out afresh from the local placements up the chain, multiplied
// in the same order as the engine does.
Matrix afresh(Node n) {
    Node p = n.parent();
    return p.valid() ? afresh(p) * n.local_matrix() : n.local_matrix();
}

// The same floats to the bit (+0 and -0 apart).
bool same_bits(Vector a, Vector b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

struct World_Matrix : World_Fixture {
    // root > arm > hand > finger, and a second root to move things under.
    Obj root = world.create_object("root");
    Obj arm = world.create_object("arm", root.node());
    Obj hand = world.create_object("hand", arm.node());
    Obj finger = world.create_object("finger", hand.node());
    Obj other = world.create_object("other");

    World_Matrix() {
        root.node().set_position({1, 2, 3});
        arm.node().set_local_position({0, 1, 0});
        arm.node().set_local_euler_angles({0, 30, 0});
        hand.node().set_local_position({0, 0, 2});
        hand.node().set_local_scale({2, 2, 2});
        finger.node().set_local_position({0.5f, 0, 0});
        other.node().set_position({-4, 0, 0});
        other.node().set_local_euler_angles({90, 0, 0});
    }
    std::vector<Obj> all() const { return {root, arm, hand, finger, other}; }
    // Reads every matrix (so each is kept), then checks each against one worked out afresh.
    void read_all() {
        for (const Obj& o : all())
            if (o) o.node().world_matrix();
    }
    void expect_all_fresh(const std::string& after) {
        // Positions first: read before the matrices are, they take the short way.
        for (const Obj& o : all()) {
            if (!o) continue;
            EXPECT_TRUE(same_bits(o.node().position(), Vector(afresh(o.node())[3])))
                << o.name() << "'s position after " << after;
        }
        for (const Obj& o : all()) {
            if (!o) continue;
            EXPECT_EQ(o.node().world_matrix(), afresh(o.node())) << o.name() << " after " << after;
        }
    }
};

TEST_F(World_Matrix, EveryChangeAboveOrAtANodeIsSeenOnTheNextRead) {
    struct Case {
        const char* change;
        std::function<void(World_Matrix&)> apply;
    };
    const Case cases[] = {
        {"the root moved",
         [](World_Matrix& f) {
             f.root.node().set_position({5, 0, 0});
         }},
        {"the arm turned",
         [](World_Matrix& f) {
             f.arm.node().set_euler_angles({0, 0, 45});
         }},
        {"the arm turned locally",
         [](World_Matrix& f) {
             f.arm.node().set_local_rotation(glm::angleAxis(1.0f, Vector(1, 0, 0)));
         }},
        {"the hand moved in its parent",
         [](World_Matrix& f) {
             f.hand.node().set_local_position({3, 0, 0});
         }},
        {"the root scaled to nothing",
         [](World_Matrix& f) {
             f.root.node().set_local_scale({0, 0, 0});
         }},
        {"the root grown back",
         [](World_Matrix& f) {
             f.root.node().set_local_scale({1, 1, 1});
         }},
        {"the hand flattened on one axis",
         [](World_Matrix& f) {
             f.hand.node().set_local_scale({2, 0, 2});
         }},
        {"the finger placed in the world under a flat hand",
         [](World_Matrix& f) {
             f.finger.node().set_position({1, 1, 1});
         }},
        {"the hand moved under the other root, keeping its place",
         [](World_Matrix& f) { f.hand.node().set_parent(f.other.node(), true); }},
        {"the other root moved (the hand and finger with it)",
         [](World_Matrix& f) {
             f.other.node().set_position({0, -3, 0});
         }},
        {"the arm moved (no longer the hand's parent)",
         [](World_Matrix& f) {
             f.arm.node().set_position({9, 9, 9});
         }},
        {"the hand back under the arm, keeping its local placement",
         [](World_Matrix& f) { f.hand.node().set_parent(f.arm.node(), false); }},
        {"the hand made a root", [](World_Matrix& f) { f.hand.node().set_parent({}, true); }},
        {"the finger at minus nothing in its parent",
         [](World_Matrix& f) {
             f.finger.node().set_local_position({-0.0f, 0, -0.0f});
         }},
        {"the other root at minus nothing",
         [](World_Matrix& f) {
             f.other.node().set_local_position({-0.0f, -0.0f, 0});
         }},
        {"the finger looking somewhere",
         [](World_Matrix& f) { f.finger.node().look_at(Vector(0, 10, 0)); }},
    };
    for (const Case& c : cases) {
        read_all();
        c.apply(*this);
        expect_all_fresh(c.change);
    }
}

TEST_F(World_Matrix, UnderAParentScaledToNothingAChildIsNothingAndReturnsWithIt) {
    const Vector before = finger.node().position();
    read_all();
    root.node().set_local_scale({0, 0, 0});
    EXPECT_EQ(finger.node().lossy_scale(), Vector(0));
    EXPECT_EQ(finger.node().position(), root.node().position()) << "shrunk onto the root";
    root.node().set_local_scale({1, 1, 1});
    EXPECT_EQ(finger.node().position(), before);
    expect_all_fresh("the root shrunk and grown back");
}

TEST_F(World_Matrix, ANewObjectInADestroyedObjectsPlaceStartsAtTheOrigin) {
    read_all();
    hand.destroy();  // the finger goes with it
    frames(1);
    EXPECT_FALSE(hand);
    EXPECT_FALSE(finger);
    // New objects reuse the freed places: none may inherit a kept matrix.
    Obj a = world.create_object("a");
    Obj b = world.create_object("b", arm.node());
    EXPECT_EQ(a.node().world_matrix(), Matrix(1));
    EXPECT_EQ(b.node().world_matrix(), arm.node().world_matrix());
    arm.node().set_position({0, 0, 7});
    EXPECT_EQ(b.node().world_matrix(), afresh(b.node()));
    expect_all_fresh("the hand destroyed");
}

TEST_F(World_Matrix, ATemplateCopyIsPlacedUnderItsNewParent) {
    Template t = world.create_template("t");
    Obj inner = world.create_object("inner", t.root.node());
    inner.node().set_local_position({0, 1, 0});
    t.root.node().set_local_position({5, 5, 5});
    t.root.node().world_matrix();
    inner.node().world_matrix();
    Obj copy = world.instantiate(t, hand.node());
    EXPECT_EQ(copy.node().world_matrix(), afresh(copy.node()));
    EXPECT_EQ(copy.node().child(0).world_matrix(), afresh(copy.node().child(0)));
    hand.node().set_local_position({0, -2, 0});
    EXPECT_EQ(copy.node().child(0).world_matrix(), afresh(copy.node().child(0)));
}

}  // namespace
}  // namespace tumble::testing
