// What a replay's check compares: a change to any field of any node, or to a stored
// setting, must show in it (a field left out of the hash lets a replay that differs pass).
#include <gtest/gtest.h>

#include <functional>

#include "engine/component_types.h"
#include "engine/log.h"
#include "engine/recording.h"
#include "engine/render_components.h"
#include "engine/state_hash.h"
#include "engine/world.h"

namespace tumble {
namespace {

// Two nodes under a root, one beside it, two copies of a mesh under the root, and a
// stored setting.
struct Small_World {
    World world{1};
    Obj root, child, other;
    Mesh_Instances* copies = nullptr;
    Small_World() {
        register_engine_components();
        world.set_store(std::make_unique<Store>());
        world.store().set_text("total_score", "40");
        root = world.create_object("root");
        child = world.create_object("child", root.node());
        other = world.create_object("other");
        child.node().set_local_position({1, 2, 3});
        child.node().set_local_euler_angles({10, 20, 30});
        child.node().set_local_scale({1, 2, 1});
        copies = &root.add<Mesh_Instances>();
        copies->add({1, 0, 0}, identity_rotation, {1, 1, 1}, {1, 0, 0, 1});
        copies->add({2, 0, 0}, identity_rotation, {1, 1, 1}, {0, 1, 0, 1});
    }
};

TEST(State_Hash, EveryFieldOfANodeAndEveryStoredSettingChangesTheCheck) {
    struct Change {
        const char* field;
        std::function<void(Small_World&)> change;
    };
    const Change changes[] = {
        {"name", [](Small_World& t) { t.child.set_name("kid"); }},
        {"active", [](Small_World& t) { t.child.set_active(false); }},
        {"parent", [](Small_World& t) { t.child.node().set_parent(t.other.node(), false); }},
        {"position x",
         [](Small_World& t) {
             t.child.node().set_local_position({1.001f, 2, 3});
         }},
        {"position z",
         [](Small_World& t) {
             t.child.node().set_local_position({1, 2, 3.001f});
         }},
        {"rotation",
         [](Small_World& t) {
             t.child.node().set_local_euler_angles({10, 20, 30.01f});
         }},
        {"rotation's sign only",  // the same turn, another quaternion: kept apart
         [](Small_World& t) {
             t.child.node().set_local_rotation(-t.child.node().local_rotation());
         }},
        {"scale",
         [](Small_World& t) {
             t.child.node().set_local_scale({1, 2, 1.001f});
         }},
        {"a root's position",
         [](Small_World& t) {
             t.root.node().set_local_position({0, 0, 1});
         }},
        {"a new node", [](Small_World& t) { t.world.create_object("new"); }},
        // Copies are no nodes, but a replay must see them move as it sees nodes move.
        {"a copy's position", [](Small_World& t) { t.copies->positions[1].y = 0.001f; }},
        {"a copy's rotation",
         [](Small_World& t) {
             t.copies->rotations[0] = angle_axis(0.01f, {0, 0, 1});
         }},
        {"a copy's scale", [](Small_World& t) { t.copies->scales[0].x = 1.001f; }},
        {"a copy hidden", [](Small_World& t) { t.copies->shown[0] = 0; }},
        {"a new copy",
         [](Small_World& t) {
             t.copies->add({3, 0, 0}, identity_rotation, {1, 1, 1}, {0, 0, 1, 1});
         }},
        {"a stored value", [](Small_World& t) { t.world.store().set_text("total_score", "41"); }},
        {"a new stored key", [](Small_World& t) { t.world.store().set_int("dengji", 0); }},
    };
    Small_World untouched;
    const Run_Check before = Check_Taker::take(untouched.world);
    for (const Change& c : changes) {
        SCOPED_TRACE(c.field);
        Small_World fresh;
        ASSERT_EQ(Check_Taker::take(fresh.world), before) << "the same world, the same check";
        c.change(fresh);
        EXPECT_NE(Check_Taker::take(fresh.world), before);
        // Placement goes into the hash itself, settings into the check's stored values.
        const bool setting = std::string_view(c.field).find("stored") != std::string_view::npos;
        EXPECT_EQ(transform_hash(fresh.world) != before.hash, !setting);
    }
}

}  // namespace
}  // namespace tumble
