// References after destruction, templates and their copies, the scene graph.
#include <cmath>
#include <functional>

#include "engine/log.h"
#include "engine/physics.h"
#include "engine/scene_error.h"
#include "engine_fixture.h"

using namespace tumble;
using namespace tumble::testing;

namespace {

struct Holder : Component {
    Node target_node;
    Obj target_obj;
    Ref<Holder> other;
    std::vector<Node> nodes;
    int value = 0;
    template <class V>
    void fields(V& v) {
        v("target_node", target_node);
        v("target_obj", target_obj);
        v("other", other);
        v("nodes", nodes);
        v("value", value);
    }
};

struct Handles : World_Fixture {
    Handles() { register_component<Holder>("Holder"); }
};

TEST_F(Handles, ReferencesReadAsGoneAfterTheFrameOfTheirDestruction) {
    auto a = world.create_object("a");
    auto& h = a.add<Holder>();
    Ref<Holder> ref(&h);
    Node n = a.node();
    a.destroy();
    EXPECT_TRUE(ref.valid());  // until the frame ends
    frames(1);
    EXPECT_FALSE(ref.valid());
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_FALSE(n.valid());
    EXPECT_FALSE(a.valid());
    // The freed slots are reused; the old references still read as gone.
    auto b = world.create_object("b");
    auto& h2 = b.add<Holder>();
    EXPECT_EQ(b.id().index, a.id().index);
    EXPECT_FALSE(a.valid());
    EXPECT_FALSE(ref.valid());
    EXPECT_TRUE(Ref<Holder>(&h2).valid());
    // Operations on gone handles do nothing and do not crash.
    n.set_position({1, 2, 3});
    EXPECT_EQ(n.position(), Vector(0));
    a.set_active(true);
    EXPECT_EQ(a.get<Holder>(), nullptr);
}

TEST_F(Handles, DestroyingOneComponentKeepsTheObject) {
    auto a = world.create_object("a");
    auto& col = a.add<Box_Collider>();
    Ref<Box_Collider> ref(&col);
    col.destroy();
    EXPECT_EQ(a.get<Box_Collider>(), nullptr);  // gone for look-ups at once
    frames(1);
    EXPECT_FALSE(ref.valid());
    EXPECT_TRUE(a.valid());
}

TEST_F(Handles, TemplateCopiesPointInsideTheCopyAndKeepOutsideReferences) {
    auto outside = world.create_object("outside");
    Template t = world.create_template("ring");
    auto child = world.create_object("number", t.root.node());
    auto& root_holder = t.root.add<Holder>();
    auto& child_holder = child.add<Holder>();
    root_holder.target_node = child.node();
    root_holder.target_obj = outside;
    root_holder.other = Ref<Holder>(&child_holder);
    root_holder.nodes = {child.node(), outside.node()};
    root_holder.value = 7;
    t.root.node().set_local_scale({2, 2, 2});

    EXPECT_FALSE(world.find_single<Holder>().valid());  // templates are not in the scene
    auto parent = world.create_object("parent");
    parent.node().set_position({1, 0, 0});
    Obj copy = world.instantiate(t, parent.node());
    auto* h = copy.get<Holder>();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->value, 7);
    Node copied_child = copy.node().child(0);
    EXPECT_EQ(h->target_node, copied_child);
    EXPECT_EQ(h->target_obj, outside);
    EXPECT_EQ(h->other.get(), copied_child.object().get<Holder>());
    EXPECT_EQ(h->nodes[0], copied_child);
    EXPECT_EQ(h->nodes[1], outside.node());
    EXPECT_EQ(copy.node().local_scale(), Vector(2));
    EXPECT_EQ(copy.node().position(), Vector(1, 0, 0));
    EXPECT_TRUE(copy.active_in_hierarchy());
    EXPECT_EQ(world.find_all<Holder>().size(), 2u);
}

TEST_F(Handles, ParentingKeepsOrDropsTheWorldPlacement) {
    auto p = world.create_object("p");
    p.node().set_position({10, 0, 0});
    p.node().set_euler_angles({0, 90, 0});
    p.node().set_local_scale({2, 2, 2});
    auto c = world.create_object("c");
    c.node().set_position({10, 0, 4});
    c.node().set_parent(p.node(), true);
    EXPECT_NEAR(glm::distance(c.node().position(), Vector(10, 0, 4)), 0, 1e-4f);
    EXPECT_NEAR(c.node().lossy_scale().x, 1, 1e-5f);
    c.node().set_parent({}, true);
    EXPECT_NEAR(glm::distance(c.node().position(), Vector(10, 0, 4)), 0, 1e-4f);
    c.node().set_parent(p.node(), false);  // local placement kept: (10, 0, 4) under p
    EXPECT_NEAR(glm::distance(c.node().local_position(), Vector(10, 0, 4)), 0, 1e-4f);
    // A node cannot be put under its own child.
    {
        log::Capture logged;
        p.node().set_parent(c.node());
        EXPECT_TRUE(logged.contains("cannot become a child of itself or of its own child"));
    }
    EXPECT_FALSE(p.node().parent().valid());
    // Directions in the world.
    EXPECT_NEAR(glm::distance(p.node().forward(), Vector(1, 0, 0)), 0, 1e-5f);
    EXPECT_EQ(p.node().child(0), c.node());
    EXPECT_FALSE(p.node().child(1).valid());
}

// A node under itself would make every walk up its parents endless: refused, with the
// hierarchy as it was, whether the world placement is kept or not.
TEST_F(Handles, ANodeIsNeverPutUnderItselfOrUnderItsOwnDescendant) {
    struct Case {
        const char* name;
        int new_parent;  // 0 the node itself, 1 its child, 2 its grandchild
        bool keep_world;
    };
    const Case cases[] = {
        {"itself", 0, false},
        {"its child", 1, false},
        {"its grandchild", 2, false},
        {"its grandchild, keeping the world placement", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w(1);
        Obj top = w.create_object("top");
        Obj mid = w.create_object("mid", top.node());
        Obj low = w.create_object("low", mid.node());
        const Obj chain[] = {top, mid, low};
        log::Capture logged;
        top.node().set_parent(chain[c.new_parent].node(), c.keep_world);
        EXPECT_TRUE(logged.contains("cannot become a child of itself or of its own child"));
        EXPECT_FALSE(top.node().parent().valid());
        EXPECT_EQ(mid.node().parent(), top.node());
        EXPECT_EQ(low.node().parent(), mid.node());
        EXPECT_EQ(top.node().child_count(), 1);
        EXPECT_EQ(low.node().child_count(), 0);
    }
}

TEST_F(Handles, AChildMovedAwayFromAParentBeingDestroyedStaysAndCanStillBeDestroyed) {
    auto parent = world.create_object("parent");
    auto kept = world.create_object("kept", parent.node());
    kept.add<Box_Collider>();
    auto asked = world.create_object("asked", parent.node());
    parent.destroy();
    asked.destroy();  // destroyed itself too: moving it does not save it
    kept.node().set_parent({});
    asked.node().set_parent({});
    frames(1);
    EXPECT_FALSE(parent.valid());
    EXPECT_FALSE(asked.valid());
    ASSERT_TRUE(kept.valid());
    EXPECT_EQ(world.ray_cast({0, 0, -5}, {0, 0, 1}, 10).collider, kept.get<Collider>());
    kept.destroy();
    frames(1);
    EXPECT_FALSE(kept.valid());
}

TEST_F(Handles, AChildMovedUnderAParentBeingDestroyedGoesWithIt) {
    auto parent = world.create_object("parent");
    auto child = world.create_object("child");
    child.add<Box_Collider>();
    parent.destroy();
    child.node().set_parent(parent.node());
    EXPECT_EQ(world.ray_cast({0, 0, -5}, {0, 0, 1}, 10).collider, nullptr);
    frames(1);
    EXPECT_FALSE(child.valid());
}

bool finite(Vector v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A parent shrunk to nothing (on one axis or all) while a child is placed under it in
// world space; then the parent grows back.
TEST_F(Handles, PlacingUnderAParentShrunkToNothingStaysFiniteAndRecovers) {
    struct Case {
        const char* name;
        Vector parent_scale, grown_scale;
        std::function<void(Node child, Node parent)> place;
    };
    const Vector target(3, -2, 5);
    const Case cases[] = {
        {"set_position, scale 0", Vector(0), Vector(1),
         [&](Node c, Node) { c.set_position(target); }},
        {"set_position, flat on y", Vector(2, 0, 2), Vector(2, 1, 2),
         [&](Node c, Node) { c.set_position(target); }},
        {"set_position_and_rotation", Vector(0), Vector(1),
         [&](Node c, Node) { c.set_position_and_rotation(target, identity_rotation); }},
        {"set_parent keeping the world placement", Vector(0), Vector(1),
         [&](Node c, Node p) {
             c.set_parent({});
             c.set_position(target);
             c.set_parent(p, true);
         }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        World w;
        auto grand = w.create_object("grand");
        grand.node().set_position({1, 1, 1});
        grand.node().set_euler_angles({0, 90, 0});
        auto parent = w.create_object("parent", grand.node());
        parent.node().set_local_position({0, 4, 0});
        parent.node().set_local_scale(k.parent_scale);
        auto child = w.create_object("child", parent.node());
        child.node().set_local_position({1, 0, 0});

        k.place(child.node(), parent.node());
        EXPECT_TRUE(finite(child.node().local_position()));
        EXPECT_TRUE(finite(child.node().local_scale()));
        EXPECT_TRUE(finite(child.node().position()));
        // Grown back (the shrunk axes to 1), the child is where it was put.
        parent.node().set_local_scale(k.grown_scale);
        EXPECT_NEAR(glm::distance(child.node().position(), target), 0, 1e-4f);
    }
}

}  // namespace

// Looking components up by class: a class and the classes made from it, whether the
// component was added in code, copied from a template, or is of a class the catalogue has
// never heard of; asked in either order (the answers are kept after the first).
struct Part : Component {};
struct Wheel : Part {};
struct Loose : Component {};  // never registered

TEST_F(Handles, ATemplateHoldingAClassNeverRegisteredIsNotCopiedInPart) {
    // The catalogue copies components; one it does not know would be left out of the
    // copy without a word. The copy is refused with the object's path, and nothing is made.
    Template t = world.create_template("cart");
    t.root.add<Holder>();
    Obj axle = world.create_object("axle", t.root.node());
    axle.add<Holder>();
    world.create_object("wheel", axle.node()).add<Loose>();
    const std::size_t before = world.live_object_count();
    try {
        world.instantiate(t);
        FAIL() << "a copy without its Loose component was made";
    } catch (const Scene_Error& e) {
        EXPECT_EQ(e.kind, Scene_Error_Kind::unknown_component);
        EXPECT_EQ(e.object_path, "cart/axle/wheel");
    }
    EXPECT_EQ(world.live_object_count(), before);
    EXPECT_TRUE(world.find_all<Holder>().empty());
}

TEST_F(Handles, ComponentsAreFoundByTheirClassAndTheClassesAbove) {
    register_component<Part>("Part");
    register_component<Wheel>("Wheel");
    Obj car = world.create_object("car");
    car.add<Loose>();
    car.add<Wheel>();
    Obj cart = world.create_object("cart");
    cart.add<Part>();
    Template t = world.create_template("wheel");
    t.root.add<Wheel>();
    Obj copy = world.instantiate(t);

    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(cart.get<Wheel>(), nullptr) << "a part is not a wheel";
        EXPECT_NE(cart.get<Part>(), nullptr);
        for (Obj o : {car, copy}) {
            ASSERT_NE(o.get<Wheel>(), nullptr) << o.name();
            EXPECT_EQ(o.get<Part>(), o.get<Wheel>()) << o.name() << ": a wheel is a part";
            EXPECT_EQ(o.get<Component>(), o.node().object().get<Component>());
        }
        EXPECT_NE(car.get<Loose>(), nullptr);
        EXPECT_EQ(cart.get<Loose>(), nullptr);
        EXPECT_EQ(world.find_all<Part>().size(), 3u);
        EXPECT_EQ(world.find_all<Wheel>().size(), 2u);
        EXPECT_EQ(world.find_all<Loose>().size(), 1u);
        EXPECT_EQ(world.find_all<Rigid_Body>().size(), 0u);
    }
}
